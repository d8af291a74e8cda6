#include "app/CaptionFit.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

namespace {
constexpr int kNaturalStretchPercent = 100;

int CaptionWidth(const QWidget& control) {
  return QFontMetrics(control.font()).horizontalAdvance(CaptionOf(control));
}
}  // namespace

QFont WindowFont(int pixelSize) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

QString CaptionOf(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    return label->text();
  }
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
    return button->text();
  }
  if (const auto* box = qobject_cast<const QGroupBox*>(&control)) {
    return box->title();
  }
  return {};
}

int CaptionRoom(const QWidget& control) {
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
  }
  if (const auto* box = qobject_cast<const QGroupBox*>(&control)) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The title rectangle is the text plus the style's padding, placed after a margin that the
    // style keeps on the right as well.
    const int padding = title.width() - CaptionWidth(*box);
    return box->width() - 2 * title.left() - padding;
  }
  return control.contentsRect().width();
}

bool FitCaption(QWidget& control) {
  if (CaptionWidth(control) <= CaptionRoom(control)) {
    return true;  // the control keeps its size and the font it inherits
  }
  if (qobject_cast<const QLabel*>(&control) != nullptr) {
    control.resize(control.width() + CaptionWidth(control) - CaptionRoom(control),
                   control.height());
    return true;
  }
  return NarrowFontUntil(control, kNarrowestStretchPercent,
                         [&control] { return CaptionWidth(control) <= CaptionRoom(control); });
}

bool NarrowFontUntil(QWidget& control, int narrowestPercent, const std::function<bool()>& fits) {
  if (fits()) {
    return true;
  }
  QFont font = control.font();
  for (int stretch = kNaturalStretchPercent - 1; stretch >= narrowestPercent; --stretch) {
    font.setStretch(stretch);
    control.setFont(font);
    if (fits()) {
      return true;
    }
  }
  return false;
}
