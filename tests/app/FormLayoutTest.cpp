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
#include <set>
#include <string>
#include <vector>

#include "app/CaptionFit.h"
#include "app/NumberFieldFit.h"
#include "app/WindowNumbers.h"
#include "app/kalvex.h"
#include "form/ControlTable.h"
#include "form/NumberFormat.h"
#include "tests/app/WindowLooks.h"
#include "tests/form/CalibrationScript.h"
#include "tests/form/ScriptedBoxes.h"
#include "tests/support/ScriptedMachine.h"

namespace {

// A window built on scripted counters, the question answered Yes by the script's default.
struct FormTest : ::testing::Test {
  testing_support::ScriptedMachine machine;
  testing_support::ScriptedBoxes boxes;
  TForm1 form{machine};
};

QRect Geometry(const PixelRect& bounds) {
  return {bounds.Left, bounds.Top, bounds.Width, bounds.Height};
}

std::string ParentName(const ControlRow& row) {
  return row.Parent ? RowOf(*row.Parent).Name : kWindowRow.Name;
}

QWidget* WidgetOf(const TForm1& form, Control control) {
  return form.findChild<QWidget*>(QString::fromLatin1(RowOf(control).Name));
}

QString TextOf(const QWidget& widget) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
    return edit->text();
  }
  return CaptionOf(widget);
}

TEST_F(FormTest, EveryComponentIsWhereTheFormPutsItAndLooksAsDrawn) {
  form.show();
  std::vector<QWidget*> placed;
  for (const ControlRow& row : kControlTable) {
    SCOPED_TRACE(row.Name);
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(row.Name));
    ASSERT_NE(widget, nullptr);
    placed.push_back(widget);
    EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), ParentName(row));
    if (qobject_cast<QLabel*>(widget) != nullptr) {
      // A label may only grow to the right, when the desktop's font needs more room than it was
      // drawn for; that it then neither cuts its caption nor reaches into a neighbour is
      // checked below.
      const QRect drawn = Geometry(row.Bounds);
      EXPECT_EQ(widget->pos(), drawn.topLeft());
      EXPECT_EQ(widget->height(), drawn.height());
      EXPECT_GE(widget->width(), drawn.width());
    } else {
      EXPECT_EQ(widget->geometry(), Geometry(row.Bounds));
    }
    EXPECT_EQ(TextOf(*widget).toStdString(), row.Caption);
    EXPECT_EQ(widget->toolTip().toStdString(), row.Hint);
    EXPECT_EQ(widget->font().pixelSize(), row.FontPixels);
    EXPECT_EQ(widget->isHidden(), !row.Visible);
    EXPECT_EQ(widget->isVisible(), row.Visible);
    EXPECT_EQ(widget->isEnabled(), row.Enabled);
  }
  // No control beyond the drawn ones (the list's own scroll bars and viewport aside).
  for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_NE(std::find(placed.begin(), placed.end(), child), placed.end())
        << child->metaObject()->className() << " " << child->objectName().toStdString();
  }
}

TEST_F(FormTest, WindowHasItsCaptionAndClientAreaAndHoldsEveryControl) {
  EXPECT_EQ(form.objectName().toStdString(), kWindowRow.Name);
  EXPECT_EQ(form.windowTitle().toStdString(), kWindowRow.Caption);
  EXPECT_EQ(form.size(), QSize(kWindowRow.ClientWidth, kWindowRow.ClientHeight));
  EXPECT_EQ(form.font().pixelSize(), kWindowRow.FontPixels);
  for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(form.rect().contains(child->geometry())) << child->objectName().toStdString();
  }
  for (QWidget* child : form.GroupBox1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(form.GroupBox1->rect().contains(child->geometry()))
        << child->objectName().toStdString();
  }
}

TEST_F(FormTest, EveryCaptionFitsItsControl) {
  for (const ControlRow& row : kControlTable) {
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(row.Name));
    if (CaptionOf(*widget).isEmpty()) {
      continue;
    }
    SCOPED_TRACE(row.Name);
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
  for (const ControlRow& row : kControlTable) {
    auto* label = form.findChild<QLabel*>(QString::fromLatin1(row.Name));
    if (label == nullptr) {
      continue;
    }
    SCOPED_TRACE(row.Name);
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
  // Each field once, its name taken from the field itself.
#define FIELD(name) std::pair<std::string, QObject*>(#name, form.name)
  const std::vector<std::pair<std::string, QObject*>> fields = {
      FIELD(Button1),   FIELD(Edit1),     FIELD(Label1),   FIELD(Label2),   FIELD(Button2),
      FIELD(Button3),   FIELD(Button4),   FIELD(Label3),   FIELD(ListBox1), FIELD(Edit2),
      FIELD(Edit3),     FIELD(Label4),    FIELD(Label5),   FIELD(Label6),   FIELD(Edit4),
      FIELD(Label7),    FIELD(Label8),    FIELD(Button5),  FIELD(Button6),  FIELD(Button7),
      FIELD(Button8),   FIELD(GroupBox1), FIELD(Button9),  FIELD(Button10), FIELD(Label9),
      FIELD(Button11),  FIELD(Timer1),    FIELD(Button12), FIELD(Timer2),   FIELD(Button13),
      FIELD(GroupBox2), FIELD(Label10),
  };
#undef FIELD
  std::set<std::string> names;
  for (const auto& [name, field] : fields) {
    SCOPED_TRACE(name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->objectName().toStdString(), name);
    // Owned by the window, directly or through GroupBox1.
    EXPECT_TRUE(field->parent() == &form || field->parent() == form.GroupBox1);
    names.insert(name);
  }
  // A field for every control of the table, and the two timers (SaveDialog1 is the form's, no
  // widget).
  for (const ControlRow& row : kControlTable) {
    EXPECT_TRUE(names.erase(row.Name)) << row.Name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"Timer1", "Timer2"}));
}

TEST_F(FormTest, StartsWithEmptyOutputsStoppedTimersAndZeroFields) {
  for (QTimer* timer : {form.Timer1, form.Timer2}) {
    SCOPED_TRACE(timer->objectName().toStdString());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->interval(), kWindowRow.TimerIntervalMs);
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
  }
  EXPECT_EQ(form.ListBox1->count(), 0);
  EXPECT_EQ(form.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(form.ListBox1->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(form.ListBox1->isSortingEnabled());
  form.ListBox1->addItem(QStringLiteral("233012345.6790"));
  EXPECT_EQ(form.ListBox1->sizeHintForRow(0), kWindowRow.ListRowHeight);
  EXPECT_TRUE(form.Logic.SaveDialog1.FileName.empty());
  EXPECT_EQ(form.Logic.Started, 0);
  EXPECT_EQ(form.Logic.TestCount, 0);
  EXPECT_EQ(form.Logic.LastResult, 0.0L);
}

TEST_F(FormTest, TabOrderFollowsTheForm) {
  // The group boxes come between Button8 and Button9 but take no focus.
  for (const ControlRow& row : kControlTable) {
    if (row.Kind == ControlKind::GroupBox) {
      EXPECT_EQ(WidgetOf(form, row.Id)->focusPolicy(), Qt::NoFocus) << row.Name;
    }
  }
  std::vector<QWidget*> expected;
  for (Control control : KeyboardOrder()) {
    expected.push_back(WidgetOf(form, control));
  }
  ASSERT_FALSE(expected.empty());
  std::vector<QWidget*> chain;
  QWidget* widget = expected.front();
  do {
    if (std::find(expected.begin(), expected.end(), widget) != expected.end()) {
      chain.push_back(widget);
    }
    widget = widget->nextInFocusChain();
  } while (widget != expected.front() && chain.size() <= expected.size());
  EXPECT_EQ(chain, expected);
}

// From the first control, Tab goes through the others that are shown and enabled, and back.
TEST_F(FormTest, TabKeyVisitsTheShownEnabledControlsInTabOrder) {
  std::vector<QWidget*> reachable;
  for (Control control : KeyboardOrder()) {
    if (RowOf(control).Visible && RowOf(control).Enabled) {
      reachable.push_back(WidgetOf(form, control));
    }
  }
  ASSERT_GT(reachable.size(), 1u);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  reachable.front()->setFocus();
  std::vector<QWidget*> expected(reachable.begin() + 1, reachable.end());
  expected.push_back(reachable.front());
  std::vector<QWidget*> visited;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(visited, expected);
}

}  // namespace
