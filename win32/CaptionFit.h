#pragma once
// The fonts of the window's controls in Windows: the table's pixel sizes at the window's dpi in
// the nearest Windows face to the design's sans serif, condensed just enough where a caption
// would not fit its control, as the Linux window does it.

#include <windows.h>

#include "form/ControlTable.h"

// The face every control is shown in.
inline constexpr wchar_t kWindowFace[] = L"Tahoma";

// A new font for `control` (the owner deletes it): the row's size at `dpi`, and for a caption
// (label, button, group box) or an output field's number too wide for the room inside the
// control, the same face condensed until it fits.
HFONT FittedFont(HWND control, const ControlRow& row, UINT dpi);
