// Compiled in a room that may not see WRONG_WAY_HEADER: that include must fail to build. The one
// before it, of the room every other sees, must not.
#include "cli/base/Spread.h"
#include WRONG_WAY_HEADER
