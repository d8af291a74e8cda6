#pragma once
// The output fields show every number the window writes for a frequency below 100 GHz whole:
// eleven digits, the decimal separator and four decimals. The desktop's sans-serif is wider than
// the font the form was drawn for, so a field keeps its size and narrows its font instead, as a
// button does with its caption.

class QFont;
class QLineEdit;
class QString;

// A cut-off number is a wrong number, a narrow one is only narrow: digits may narrow further
// than captions do.
constexpr int kNarrowestNumberStretchPercent = 70;

// The widest such number in `font`: the font's widest digit in every place, with the decimal
// separator in use.
QString WidestFrequencyText(const QFont& font);

// Narrows the field's font, down to kNarrowestNumberStretchPercent, until it shows
// WidestFrequencyText whole. Returns whether it does.
bool FitNumbers(QLineEdit& field);
