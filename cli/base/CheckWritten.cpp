/*
 * Flushes a stream and turns its failed state into an exception.
 */
#include "cli/base/CheckWritten.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "platform/Errors.h"

namespace cli {

void CheckWritten(std::ostream& out) {
  out.flush();
  if (!out) {
    // Read first, before building the message can change errno.
    const int code = errno;
    throw platform::Error(code == 0 ? std::string("write error")
                                    : std::string("write error: ") + std::strerror(code));
  }
}

}  // namespace cli
