#include "win32/CaptionFit.h"

#include <algorithm>
#include <string>

#include "win32/Wide.h"

namespace {

// The room a caption has inside its control, in pixels at 96 dpi: a button's edges and a group
// box's frame take some of its width. An output field leaves room for its edges and caret.
constexpr int kButtonEdgePixels = 4;
constexpr int kGroupBoxEdgePixels = 10;
constexpr int kEditEdgePixels = 6;
// The widest number an output field shows in full: twelve significant digits, four decimals.
constexpr wchar_t kWidestNumber[] = L"00000000000.0000";

HFONT NewFont(int heightPixels, int averageWidth) {
  return CreateFontW(-heightPixels, averageWidth, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     VARIABLE_PITCH | FF_SWISS, kWindowFace);
}

struct Measure {
  int TextWidth;
  int AverageWidth;
};

Measure MeasureText(HDC dc, HFONT font, const std::wstring& text) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  return {size.cx, metrics.tmAveCharWidth};
}

}  // namespace

HFONT FittedFont(HWND control, const ControlRow& row, UINT dpi) {
  const int height = MulDiv(row.FontPixels, static_cast<int>(dpi), 96);
  std::wstring text;
  int edge = 0;
  switch (row.Kind) {
    case ControlKind::Label:
      text = ToWide(row.Caption);
      break;
    case ControlKind::Button:
      text = ToWide(row.Caption);
      edge = kButtonEdgePixels;
      break;
    case ControlKind::GroupBox:
      text = ToWide(row.Caption);
      edge = kGroupBoxEdgePixels;
      break;
    case ControlKind::Edit:
      if (!(row.Id == Control::Edit1 || row.Id == Control::Edit4)) {
        return NewFont(height, 0);
      }
      text = kWidestNumber;
      edge = kEditEdgePixels;
      break;
    case ControlKind::List:
      return NewFont(height, 0);
  }
  const int room = MulDiv(row.Bounds.Width - 2 * edge, static_cast<int>(dpi), 96);
  HFONT font = NewFont(height, 0);
  HDC dc = GetDC(control);
  Measure natural = MeasureText(dc, font, text);
  // A narrower average width condenses a TrueType face; one step less until the text fits.
  for (int width = natural.AverageWidth * room / std::max(natural.TextWidth, 1);
       natural.TextWidth > room && width > 0; --width) {
    DeleteObject(font);
    font = NewFont(height, width);
    natural.TextWidth = MeasureText(dc, font, text).TextWidth;
  }
  ReleaseDC(control, dc);
  return font;
}
