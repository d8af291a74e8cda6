#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/CaptionFit.h"
#include "app/NumberFieldFit.h"
#include "app/SaveFileDialog.h"
#include "app/WindowNumbers.h"
#include "app/kalvex.h"
#include "tests/app/CalibrationScript.h"
#include "tests/app/ScriptedBoxes.h"
#include "tests/support/ScriptedMachine.h"

namespace {

// A window built on scripted counters, the question answered Yes by the script's default.
struct FormTest : ::testing::Test {
  testing_support::ScriptedMachine machine;
  testing_support::ScriptedBoxes boxes;
  TForm1 form{machine};
};

struct Component {
  const char* name;
  const char* parent;
  QRect geometry;  // left, top, width, height within the parent
  const char* text;
  const char* hint;
  int fontPixels;
  bool hidden;
  bool enabled;
};

constexpr bool kShown = false;
constexpr bool kHidden = true;
constexpr bool kEnabled = true;
constexpr bool kDisabled = false;

// The form as drawn, in creation order.
const Component kComponents[] = {
    {"Label3",
     "Form1",
     {24, 8, 393, 13},
     "This program will work only on a computer with a Pentium (or compatible) processor.",
     "",
     11,
     kShown,
     kEnabled},
    {"Label1", "Form1", {24, 88, 161, 20}, "Frequency  of the CPU", "", 16, kShown, kEnabled},
    {"Label2", "Form1", {368, 88, 20, 20}, "Hz", "1 000 000 Hz= 1MHz", 16, kShown, kEnabled},
    {"Label4", "Form1", {408, 88, 32, 13}, "(mean)", "", 11, kShown, kEnabled},
    {"Label5", "Form1", {32, 144, 79, 13}, "Time for one test", "", 11, kShown, kEnabled},
    {"Label6", "Form1", {32, 208, 72, 13}, "number of tests", "", 11, kShown, kEnabled},
    {"Label7", "Form1", {40, 280, 85, 13}, "standard devation", "", 11, kShown, kEnabled},
    {"Label8", "Form1", {128, 168, 17, 13}, "sec", "", 11, kShown, kEnabled},
    {"Label9", "Form1", {136, 304, 13, 13}, "Hz", "", 11, kShown, kEnabled},
    {"GroupBox1",
     "Form1",
     {24, 360, 337, 97},
     "Test the frequency, while running this program in the background ",
     "",
     11,
     kHidden,
     kEnabled},
    {"Label10", "GroupBox1", {40, 24, 40, 13}, "one time", "", 11, kHidden, kEnabled},
    {"GroupBox2",
     "GroupBox1",
     {8, 48, 313, 41},
     "In the background, many tests, calculate mean form ListBox",
     "",
     11,
     kHidden,
     kEnabled},
    {"Button1",
     "Form1",
     {8, 32, 537, 33},
     "Test the frequency of the CPU (it will last some time, can not be stopped)",
     "Start the test.",
     16,
     kShown,
     kEnabled},
    {"Button2", "Form1", {424, 376, 81, 33}, "Exit", "Quitt the program", 16, kShown, kEnabled},
    {"Button3", "Form1", {472, 336, 75, 33}, "Help", "Show help", 11, kShown, kEnabled},
    {"Button4", "Form1", {376, 336, 75, 33}, "Info", "Show info", 11, kShown, kEnabled},
    {"Edit1",
     "Form1",
     {208, 80, 137, 28},
     "",
     "To copy, press the right mouse button in this field",
     16,
     kShown,
     kEnabled},
    {"ListBox1", "Form1", {160, 152, 369, 169}, "", "", 11, kShown, kEnabled},
    {"Edit2", "Form1", {24, 160, 97, 21}, "8", "", 11, kShown, kEnabled},
    {"Edit3", "Form1", {24, 224, 97, 21}, "1", "", 11, kShown, kEnabled},
    {"Edit4", "Form1", {24, 296, 105, 21}, "", "", 11, kShown, kDisabled},
    {"Button5", "Form1", {200, 128, 113, 25}, "Save ListBox to file", "", 11, kShown, kEnabled},
    {"Button6",
     "Form1",
     {184, 320, 153, 25},
     "Calculate mean form ListBox",
     "",
     11,
     kShown,
     kEnabled},
    {"Button7", "Form1", {120, 376, 97, 25}, "Start", "", 11, kHidden, kEnabled},
    {"Button8", "Form1", {232, 376, 89, 25}, "End", "", 11, kHidden, kEnabled},
    {"Button9", "Form1", {344, 128, 75, 25}, "Clear ListBox", "", 11, kShown, kEnabled},
    {"Button10", "Form1", {424, 136, 89, 17}, "Delete selected", "", 11, kShown, kEnabled},
    {"Button11", "Form1", {128, 424, 91, 17}, "Increasing time", "", 11, kHidden, kEnabled},
    {"Button12", "Form1", {240, 424, 91, 17}, "Stop", "", 11, kHidden, kEnabled},
    {"Button13", "Form1", {40, 424, 75, 17}, "Constant time", "", 11, kHidden, kEnabled},
};

QString TextOf(const QWidget& widget) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
    return edit->text();
  }
  return CaptionOf(widget);
}

TEST_F(FormTest, EveryComponentIsWhereTheFormPutsItAndLooksAsDrawn) {
  form.show();
  std::vector<QWidget*> placed;
  for (const Component& row : kComponents) {
    SCOPED_TRACE(row.name);
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(row.name));
    ASSERT_NE(widget, nullptr);
    placed.push_back(widget);
    EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), row.parent);
    if (qobject_cast<QLabel*>(widget) != nullptr) {
      // A label may only grow to the right, when the desktop's font needs more room than it was
      // drawn for; that it then neither cuts its caption nor reaches into a neighbour is
      // checked below.
      EXPECT_EQ(widget->pos(), row.geometry.topLeft());
      EXPECT_EQ(widget->height(), row.geometry.height());
      EXPECT_GE(widget->width(), row.geometry.width());
    } else {
      EXPECT_EQ(widget->geometry(), row.geometry);
    }
    EXPECT_EQ(TextOf(*widget).toStdString(), row.text);
    EXPECT_EQ(widget->toolTip().toStdString(), row.hint);
    EXPECT_EQ(widget->font().pixelSize(), row.fontPixels);
    EXPECT_EQ(widget->isHidden(), row.hidden);
    EXPECT_EQ(widget->isVisible(), !row.hidden);
    EXPECT_EQ(widget->isEnabled(), row.enabled);
  }
  // No control beyond the drawn ones (the list's own scroll bars and viewport aside).
  for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_NE(std::find(placed.begin(), placed.end(), child), placed.end())
        << child->metaObject()->className() << " " << child->objectName().toStdString();
  }
}

TEST_F(FormTest, WindowHasItsCaptionAndClientAreaAndHoldsEveryControl) {
  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_EQ(form.windowTitle(), "Test frequency");
  EXPECT_EQ(form.size(), QSize(568, 465));
  EXPECT_EQ(form.font().pixelSize(), 11);
  for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(form.rect().contains(child->geometry())) << child->objectName().toStdString();
  }
  for (QWidget* child : form.GroupBox1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(form.GroupBox1->rect().contains(child->geometry()))
        << child->objectName().toStdString();
  }
}

TEST_F(FormTest, EveryCaptionFitsItsControl) {
  for (const Component& row : kComponents) {
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(row.name));
    if (CaptionOf(*widget).isEmpty()) {
      continue;
    }
    SCOPED_TRACE(row.name);
    const QFontMetrics metrics(widget->font());
    EXPECT_LE(metrics.horizontalAdvance(CaptionOf(*widget)), CaptionRoom(*widget))
        << "stretch " << widget->font().stretch();
    if (qobject_cast<QGroupBox*>(widget) == nullptr) {
      EXPECT_LE(metrics.height(), widget->contentsRect().height());
    }
  }
}

// A label widened for the desktop's font must still end before the next control begins, as
// Label1 before Edit1.
TEST_F(FormTest, NoLabelReachesIntoAnotherControl) {
  for (const Component& row : kComponents) {
    auto* label = form.findChild<QLabel*>(QString::fromLatin1(row.name));
    if (label == nullptr) {
      continue;
    }
    SCOPED_TRACE(row.name);
    for (QWidget* sibling :
         label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (sibling != label) {
        EXPECT_FALSE(label->geometry().intersects(sibling->geometry()))
            << sibling->objectName().toStdString();
      }
    }
  }
}

// Whether the field, as Qt draws it, shows the text whole: a text too wide for the field scrolls
// to keep the caret in view, so the field then looks different with the caret at the end than
// with the caret at the start. The field has no focus, so the caret itself is not drawn.
bool LooksWhole(QLineEdit& field, const QString& text) {
  field.setText(text);
  field.setCursorPosition(0);
  const QImage atStart = field.grab().toImage();
  field.setCursorPosition(static_cast<int>(text.size()));
  const QImage atEnd = field.grab().toImage();
  return atStart == atEnd;
}

// Every number the window writes for a frequency below 100 GHz, in the desktop's real font and
// with either separator, shows whole in both output fields; the fields keep their places, as
// the first test checks.
TEST(OutputFieldTest, EveryFrequencyBelow100GHzShowsWholeInEdit1AndEdit4) {
  for (const char separator : {'.', ','}) {
    const testing_support::DecimalSeparatorScope scope(separator);
    testing_support::ScriptedMachine machine;
    testing_support::ScriptedBoxes boxes;
    TForm1 form{machine};
    for (QLineEdit* field : {form.Edit1, form.Edit4}) {
      SCOPED_TRACE(field->objectName().toStdString() + " with '" + separator + "'");
      const QString texts[] = {ToControl(FormatNumber(2096019402.68L)),
                               ToControl(FormatNumber(99999999999.9L)),
                               WidestFrequencyText(field->font())};
      for (const QString& text : texts) {
        EXPECT_TRUE(LooksWhole(*field, text))
            << text.toStdString() << " stretch " << field->font().stretch();
      }
      // The comparison does see a number cut off.
      EXPECT_FALSE(LooksWhole(*field, QString(20, QLatin1Char('9'))));
    }
  }
}

TEST_F(FormTest, EveryFieldRefersToTheComponentOfItsName) {
  const std::map<std::string, QObject*> fields = {
      {"Button1", form.Button1},
      {"Edit1", form.Edit1},
      {"Label1", form.Label1},
      {"Label2", form.Label2},
      {"Button2", form.Button2},
      {"Button3", form.Button3},
      {"Button4", form.Button4},
      {"Label3", form.Label3},
      {"ListBox1", form.ListBox1},
      {"Edit2", form.Edit2},
      {"Edit3", form.Edit3},
      {"Label4", form.Label4},
      {"Label5", form.Label5},
      {"Label6", form.Label6},
      {"Edit4", form.Edit4},
      {"Label7", form.Label7},
      {"Label8", form.Label8},
      {"Button5", form.Button5},
      {"SaveDialog1", form.SaveDialog1},
      {"Button6", form.Button6},
      {"Button7", form.Button7},
      {"Button8", form.Button8},
      {"GroupBox1", form.GroupBox1},
      {"Button9", form.Button9},
      {"Button10", form.Button10},
      {"Label9", form.Label9},
      {"Button11", form.Button11},
      {"Timer1", form.Timer1},
      {"Button12", form.Button12},
      {"Timer2", form.Timer2},
      {"Button13", form.Button13},
      {"GroupBox2", form.GroupBox2},
      {"Label10", form.Label10},
  };
  ASSERT_EQ(fields.size(), 33u);
  for (const auto& [name, field] : fields) {
    SCOPED_TRACE(name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->objectName().toStdString(), name);
    // Owned by the window, directly or through GroupBox1.
    EXPECT_TRUE(field->parent() == &form || field->parent() == form.GroupBox1);
  }
}

TEST_F(FormTest, StartsWithEmptyOutputsStoppedTimersAndZeroFields) {
  for (QTimer* timer : {form.Timer1, form.Timer2}) {
    SCOPED_TRACE(timer->objectName().toStdString());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
  }
  EXPECT_EQ(form.ListBox1->count(), 0);
  EXPECT_EQ(form.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(form.ListBox1->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(form.ListBox1->isSortingEnabled());
  form.ListBox1->addItem(QStringLiteral("233012345.6790"));
  EXPECT_EQ(form.ListBox1->sizeHintForRow(0), 13);
  EXPECT_TRUE(form.SaveDialog1->FileName.empty());
  EXPECT_EQ(form.Started, 0);
  EXPECT_EQ(form.TestCount, 0);
  EXPECT_EQ(form.LastResult, 0.0L);
}

TEST_F(FormTest, TabOrderFollowsTheForm) {
  // The group boxes come between Button8 and Button9 but take no focus.
  EXPECT_EQ(form.GroupBox1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.GroupBox2->focusPolicy(), Qt::NoFocus);
  const std::vector<QWidget*> expected = {
      form.Button1, form.Edit1,   form.Button2,  form.Button3,  form.Button4,  form.ListBox1,
      form.Edit2,   form.Edit3,   form.Edit4,    form.Button5,  form.Button6,  form.Button7,
      form.Button8, form.Button9, form.Button10, form.Button11, form.Button12, form.Button13};
  std::vector<QWidget*> chain;
  QWidget* widget = form.Button1;
  do {
    if (std::find(expected.begin(), expected.end(), widget) != expected.end()) {
      chain.push_back(widget);
    }
    widget = widget->nextInFocusChain();
  } while (widget != form.Button1 && chain.size() <= expected.size());
  EXPECT_EQ(chain, expected);
}

TEST_F(FormTest, TabKeyVisitsTheShownEnabledControlsInTabOrder) {
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.Button1->setFocus();
  const std::vector<QWidget*> expected = {form.Edit1,    form.Button2, form.Button3,  form.Button4,
                                          form.ListBox1, form.Edit2,   form.Edit3,    form.Button5,
                                          form.Button6,  form.Button9, form.Button10, form.Button1};
  std::vector<QWidget*> visited;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(visited, expected);
}

}  // namespace
