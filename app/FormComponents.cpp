#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>

#include "app/CaptionFit.h"
#include "app/Dispatch.h"
#include "app/NumberFieldFit.h"
#include "app/SaveFileDialog.h"
#include "app/kalvex.h"

namespace {

// A classic sizeable frame, a 4 px border all round and a 19 px caption bar, turns this client
// area into the form's outer size of 576 x 492; the window manager adds its own frame instead.
constexpr int kClientWidth = 568;
constexpr int kClientHeight = 465;
constexpr int kWindowLeft = 125;
constexpr int kWindowTop = 92;
constexpr int kListRowHeight = 13;
constexpr int kTimerIntervalMs = 1000;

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

template <typename Control>
Control* Place(Control* control, const char* name, QRect geometry, int fontPixels) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(geometry);
  if (fontPixels != kWindowFontPixels) {
    control->setFont(WindowFont(fontPixels));
  }
  return control;
}

template <typename Control>
Control* Captioned(Control* control) {
  FitCaption(*control);
  return control;
}

QLabel* NewLabel(QWidget* parent, const char* name, QRect geometry, const char* caption,
                 int fontPixels = kWindowFontPixels) {
  auto* label = Place(new QLabel(QString::fromLatin1(caption), parent), name, geometry, fontPixels);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return Captioned(label);
}

QPushButton* NewButton(QWidget* parent, const char* name, QRect geometry, const char* caption,
                       int fontPixels = kWindowFontPixels) {
  return Captioned(
      Place(new QPushButton(QString::fromLatin1(caption), parent), name, geometry, fontPixels));
}

QGroupBox* NewGroupBox(QWidget* parent, const char* name, QRect geometry, const char* caption) {
  return Captioned(Place(new QGroupBox(QString::fromLatin1(caption), parent), name, geometry,
                         kWindowFontPixels));
}

QLineEdit* NewEdit(QWidget* parent, const char* name, QRect geometry, const char* text,
                   int fontPixels = kWindowFontPixels) {
  return Place(new QLineEdit(QString::fromLatin1(text), parent), name, geometry, fontPixels);
}

QTimer* NewTimer(QObject* owner, const char* name) {
  auto* timer = new QTimer(owner);
  timer->setObjectName(QString::fromLatin1(name));
  timer->setInterval(kTimerIntervalMs);
  // A coarse timer may tick up to 5 % early, and periods of 20 s or more only to the whole
  // second; a run's k-th tick must come k periods after its start and never before.
  timer->setTimerType(Qt::PreciseTimer);
  return timer;
}

}  // namespace

void TForm1::CreateComponents() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Test frequency"));
  move(kWindowLeft, kWindowTop);
  resize(kClientWidth, kClientHeight);
  setFont(WindowFont(kWindowFontPixels));

  Label3 = NewLabel(this, "Label3", {24, 8, 393, 13},
                    "This program will work only on a computer with a Pentium (or compatible) "
                    "processor.");
  Label1 = NewLabel(this, "Label1", {24, 88, 161, 20}, "Frequency  of the CPU", kLargeFontPixels);
  Label2 = NewLabel(this, "Label2", {368, 88, 20, 20}, "Hz", kLargeFontPixels);
  Label2->setToolTip(QStringLiteral("1 000 000 Hz= 1MHz"));
  Label4 = NewLabel(this, "Label4", {408, 88, 32, 13}, "(mean)");
  Label5 = NewLabel(this, "Label5", {32, 144, 79, 13}, "Time for one test");
  Label6 = NewLabel(this, "Label6", {32, 208, 72, 13}, "number of tests");
  Label7 = NewLabel(this, "Label7", {40, 280, 85, 13}, "standard devation");
  Label8 = NewLabel(this, "Label8", {128, 168, 17, 13}, "sec");
  Label9 = NewLabel(this, "Label9", {136, 304, 13, 13}, "Hz");

  GroupBox1 = NewGroupBox(this, "GroupBox1", {24, 360, 337, 97},
                          "Test the frequency, while running this program in the background ");
  Label10 = NewLabel(GroupBox1, "Label10", {40, 24, 40, 13}, "one time");
  GroupBox2 = NewGroupBox(GroupBox1, "GroupBox2", {8, 48, 313, 41},
                          "In the background, many tests, calculate mean form ListBox");

  Button1 = NewButton(this, "Button1", {8, 32, 537, 33},
                      "Test the frequency of the CPU (it will last some time, can not be stopped)",
                      kLargeFontPixels);
  Button1->setToolTip(QStringLiteral("Start the test."));
  Button2 = NewButton(this, "Button2", {424, 376, 81, 33}, "Exit", kLargeFontPixels);
  Button2->setToolTip(QStringLiteral("Quitt the program"));
  Button3 = NewButton(this, "Button3", {472, 336, 75, 33}, "Help");
  Button3->setToolTip(QStringLiteral("Show help"));
  Button4 = NewButton(this, "Button4", {376, 336, 75, 33}, "Info");
  Button4->setToolTip(QStringLiteral("Show info"));

  Edit1 = NewEdit(this, "Edit1", {208, 80, 137, 28}, "", kLargeFontPixels);
  Edit1->setToolTip(QStringLiteral("To copy, press the right mouse button in this field"));
  ListBox1 = Place(new QListWidget(this), "ListBox1", {160, 152, 369, 169}, kWindowFontPixels);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setItemDelegate(new FixedRowHeight(kListRowHeight, ListBox1));
  Edit2 = NewEdit(this, "Edit2", {24, 160, 97, 21}, "8");
  Edit3 = NewEdit(this, "Edit3", {24, 224, 97, 21}, "1");
  Edit4 = NewEdit(this, "Edit4", {24, 296, 105, 21}, "");
  Edit4->setEnabled(false);
  // The two output fields show the mean and the deviation whole.
  for (QLineEdit* output : {Edit1, Edit4}) {
    FitNumbers(*output);
  }

  Button5 = NewButton(this, "Button5", {200, 128, 113, 25}, "Save ListBox to file");
  Button6 = NewButton(this, "Button6", {184, 320, 153, 25}, "Calculate mean form ListBox");
  Button7 = NewButton(this, "Button7", {120, 376, 97, 25}, "Start");
  Button8 = NewButton(this, "Button8", {232, 376, 89, 25}, "End");
  Button9 = NewButton(this, "Button9", {344, 128, 75, 25}, "Clear ListBox");
  Button10 = NewButton(this, "Button10", {424, 136, 89, 17}, "Delete selected");
  Button11 = NewButton(this, "Button11", {128, 424, 91, 17}, "Increasing time");
  Button12 = NewButton(this, "Button12", {240, 424, 91, 17}, "Stop");
  Button13 = NewButton(this, "Button13", {40, 424, 75, 17}, "Constant time");

  SaveDialog1 = new SaveFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  Timer1 = NewTimer(this, "Timer1");
  Timer2 = NewTimer(this, "Timer2");

  // The background-run controls are laid out but never offered.
  for (QWidget* hidden : {static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(Label10),
                          static_cast<QWidget*>(GroupBox2), static_cast<QWidget*>(Button7),
                          static_cast<QWidget*>(Button8), static_cast<QWidget*>(Button11),
                          static_cast<QWidget*>(Button12), static_cast<QWidget*>(Button13)}) {
    hidden->setVisible(false);
  }

  // The group boxes, between Button8 and Button9 in the form's order, take no focus and hold
  // nothing that does, so the chain leaves them out.
  QWidget* const tabOrder[] = {Button1, Edit1,   Button2,  Button3,  Button4,  ListBox1,
                               Edit2,   Edit3,   Edit4,    Button5,  Button6,  Button7,
                               Button8, Button9, Button10, Button11, Button12, Button13};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }

  ConnectHandler(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  ConnectHandler(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  ConnectHandler(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  ConnectHandler(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  ConnectHandler(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  ConnectHandler(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  ConnectHandler(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  ConnectHandler(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
  ConnectHandler(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
  ConnectHandler(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  ConnectHandler(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
  ConnectHandler(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
  ConnectHandler(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
  // End is also the tick of the increasing-time run's timer.
  ConnectHandler(Timer1, &QTimer::timeout, this, &TForm1::Button8Click);
  ConnectHandler(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
}
