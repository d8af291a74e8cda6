#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <vector>

#include "app/CaptionFit.h"
#include "app/NumberFieldFit.h"
#include "app/kalvex.h"
#include "form/ControlTable.h"

namespace {

// Rows of the result list keep one height whatever the font's line spacing.
class FixedRowHeight : public QStyledItemDelegate {
 public:
  FixedRowHeight(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(height_);
    return size;
  }

 private:
  int height_;
};

QRect Geometry(const PixelRect& bounds) {
  return {bounds.Left, bounds.Top, bounds.Width, bounds.Height};
}

QWidget* NewControl(const ControlRow& row, QWidget* parent) {
  const QString caption = QString::fromLatin1(row.Caption);
  switch (row.Kind) {
    case ControlKind::Label: {
      auto* label = new QLabel(caption, parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::Button:
      return new QPushButton(caption, parent);
    case ControlKind::GroupBox:
      return new QGroupBox(caption, parent);
    case ControlKind::Edit:
      return new QLineEdit(caption, parent);
    case ControlKind::List: {
      auto* list = new QListWidget(parent);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setEditTriggers(QAbstractItemView::NoEditTriggers);
      list->setUniformItemSizes(true);
      list->setItemDelegate(new FixedRowHeight(kWindowRow.ListRowHeight, list));
      return list;
    }
  }
  return nullptr;
}

QTimer* NewTimer(QObject* owner, const char* name) {
  auto* timer = new QTimer(owner);
  timer->setObjectName(QString::fromLatin1(name));
  timer->setInterval(kWindowRow.TimerIntervalMs);
  // A coarse timer may tick up to 5 % early, and periods of 20 s or more only to the whole
  // second; a run's k-th tick must come k periods after its start and never before.
  timer->setTimerType(Qt::PreciseTimer);
  return timer;
}

template <typename Widget>
Widget* As(const ControlWidgets& widgets, Control control) {
  return qobject_cast<Widget*>(widgets[static_cast<std::size_t>(control)]);
}

}  // namespace

bool TForm1::CreateComponents() {
  setObjectName(QString::fromLatin1(kWindowRow.Name));
  setWindowTitle(QString::fromLatin1(kWindowRow.Caption));
  move(kWindowRow.Left, kWindowRow.Top);
  resize(kWindowRow.ClientWidth, kWindowRow.ClientHeight);
  setFont(WindowFont(kWindowRow.FontPixels));

  for (const ControlRow& row : kControlTable) {
    QWidget* parent = row.Parent ? widgets_[static_cast<std::size_t>(*row.Parent)] : this;
    QWidget* control = NewControl(row, parent);
    control->setObjectName(QString::fromLatin1(row.Name));
    control->setGeometry(Geometry(row.Bounds));
    if (row.FontPixels != kWindowRow.FontPixels) {
      control->setFont(WindowFont(row.FontPixels));
    }
    if (*row.Hint != '\0') {
      control->setToolTip(QString::fromLatin1(row.Hint));
    }
    control->setEnabled(row.Enabled);
    // Hidden before the window is shown; a shown window's children show with it.
    if (!row.Visible) {
      control->setVisible(false);
    }
    widgets_[static_cast<std::size_t>(row.Id)] = control;
  }
  // The captions fit once every control has its font; the output fields show the mean and the
  // deviation whole.
  for (const ControlRow& row : kControlTable) {
    QWidget& control = *widgets_[static_cast<std::size_t>(row.Id)];
    if (row.Kind == ControlKind::Label || row.Kind == ControlKind::Button ||
        row.Kind == ControlKind::GroupBox) {
      FitCaption(control);
    }
  }
  for (Control output : {Control::Edit1, Control::Edit4}) {
    FitNumbers(*As<QLineEdit>(widgets_, output));
  }

  Timer1 = NewTimer(this, "Timer1");
  Timer2 = NewTimer(this, "Timer2");

  // The keyboard's order among the window's own controls.
  const std::vector<Control> order = KeyboardOrder();
  for (std::size_t i = 1; i < order.size(); ++i) {
    setTabOrder(widgets_[static_cast<std::size_t>(order[i - 1])],
                widgets_[static_cast<std::size_t>(order[i])]);
  }

  Button1 = As<QPushButton>(widgets_, Control::Button1);
  Edit1 = As<QLineEdit>(widgets_, Control::Edit1);
  Label1 = As<QLabel>(widgets_, Control::Label1);
  Label2 = As<QLabel>(widgets_, Control::Label2);
  Button2 = As<QPushButton>(widgets_, Control::Button2);
  Button3 = As<QPushButton>(widgets_, Control::Button3);
  Button4 = As<QPushButton>(widgets_, Control::Button4);
  Label3 = As<QLabel>(widgets_, Control::Label3);
  ListBox1 = As<QListWidget>(widgets_, Control::ListBox1);
  Edit2 = As<QLineEdit>(widgets_, Control::Edit2);
  Edit3 = As<QLineEdit>(widgets_, Control::Edit3);
  Label4 = As<QLabel>(widgets_, Control::Label4);
  Label5 = As<QLabel>(widgets_, Control::Label5);
  Label6 = As<QLabel>(widgets_, Control::Label6);
  Edit4 = As<QLineEdit>(widgets_, Control::Edit4);
  Label7 = As<QLabel>(widgets_, Control::Label7);
  Label8 = As<QLabel>(widgets_, Control::Label8);
  Button5 = As<QPushButton>(widgets_, Control::Button5);
  Button6 = As<QPushButton>(widgets_, Control::Button6);
  Button7 = As<QPushButton>(widgets_, Control::Button7);
  Button8 = As<QPushButton>(widgets_, Control::Button8);
  GroupBox1 = As<QGroupBox>(widgets_, Control::GroupBox1);
  Button9 = As<QPushButton>(widgets_, Control::Button9);
  Button10 = As<QPushButton>(widgets_, Control::Button10);
  Label9 = As<QLabel>(widgets_, Control::Label9);
  Button11 = As<QPushButton>(widgets_, Control::Button11);
  Button12 = As<QPushButton>(widgets_, Control::Button12);
  Button13 = As<QPushButton>(widgets_, Control::Button13);
  GroupBox2 = As<QGroupBox>(widgets_, Control::GroupBox2);
  Label10 = As<QLabel>(widgets_, Control::Label10);
  return true;
}
