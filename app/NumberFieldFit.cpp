#include "app/NumberFieldFit.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <string>

#include "app/CaptionFit.h"
#include "app/WindowNumbers.h"
#include "form/NumberFormat.h"
#include "platform/NumberText.h"

namespace {

// Below 100 GHz.
constexpr int kIntegerDigits = 11;
// A line edit keeps this many pixels free on either side of its text (fixed inside Qt).
constexpr int kLineEditTextMarginPx = 2;
// A line edit scrolls a text whose width, rounded, plus one pixel for the caret exceeds its room.
constexpr int kCaretPx = 1;

// The rectangle the style leaves inside the field's frame, as the field itself asks for it.
QRect ContentsRect(const QLineEdit& field) {
  QStyleOptionFrame option;
  option.initFrom(&field);
  option.rect = field.contentsRect();
  option.lineWidth = field.hasFrame()
                         ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field)
                         : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  option.features = QStyleOptionFrame::None;
  return field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
}

// Whether the field shows `text` in its font without scrolling it.
bool ShowsWhole(const QLineEdit& field, const QString& text) {
  const QRect contents = ContentsRect(field).marginsRemoved(field.textMargins());
  const int room = contents.width() - 2 * kLineEditTextMarginPx;
  const int used = qRound(QFontMetricsF(field.font()).horizontalAdvance(text)) + kCaretPx;
  return used <= room;
}

}  // namespace

QString WidestFrequencyText(const QFont& font) {
  const QFontMetricsF metrics(font);
  QChar widest = QLatin1Char('0');
  for (char digit = '1'; digit <= '9'; ++digit) {
    if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest)) {
      widest = QLatin1Char(digit);
    }
  }
  return QString(kIntegerDigits, widest) + ToControl(std::string(1, platform::DecimalSeparator())) +
         QString(kNumberDecimals, widest);
}

bool FitNumbers(QLineEdit& field) {
  return NarrowFontUntil(field, kNarrowestNumberStretchPercent,
                         [&field] { return ShowsWhole(field, WidestFrequencyText(field.font())); });
}
