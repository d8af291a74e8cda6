#pragma once
// The window's lettering. The form was drawn for a narrow bitmap sans-serif at 11 and 16 pixels;
// the desktop's sans-serif at the same pixel sizes is wider. A label then grows to its caption,
// as the form's auto-sized labels always did; a button or group box keeps its size and its
// caption is narrowed instead, never made lower.

#include <QFont>
#include <QString>
#include <functional>

#include "form/ControlTable.h"

class QWidget;

// Below this share of its natural width a narrowed caption gets hard to read.
constexpr int kNarrowestStretchPercent = 80;

// The desktop's sans-serif at the given pixel size.
QFont WindowFont(int pixelSize);

// The caption of a label, button or group box; empty for other controls.
QString CaptionOf(const QWidget& control);

// The width the style gives the caption inside its control: a label's contents, a button's
// face inside its frame, a group box's title line between its margins.
int CaptionRoom(const QWidget& control);

// Narrows the control's font (its stretch) in steps of one percent, down to narrowestPercent,
// until `fits` holds. Returns whether it does; a control that fits as it is keeps its font.
bool NarrowFontUntil(QWidget& control, int narrowestPercent, const std::function<bool()>& fits);

// Makes the caption fit: a label whose caption is wider than its room grows to the right; a button
// or group box narrows its font (its stretch) in steps of one percent until the caption fits, down
// to kNarrowestStretchPercent. Returns whether the caption fits.
bool FitCaption(QWidget& control);
