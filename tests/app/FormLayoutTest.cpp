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
  const std::map<std::string, QObject*> fields = {
      {"Button1", form.Button1},     {"Edit1", form.Edit1},       {"Label1", form.Label1},
      {"Label2", form.Label2},       {"Button2", form.Button2},   {"Button3", form.Button3},
      {"Button4", form.Button4},     {"Label3", form.Label3},     {"ListBox1", form.ListBox1},
      {"Edit2", form.Edit2},         {"Edit3", form.Edit3},       {"Label4", form.Label4},
      {"Label5", form.Label5},       {"Label6", form.Label6},     {"Edit4", form.Edit4},
      {"Label7", form.Label7},       {"Label8", form.Label8},     {"Button5", form.Button5},
      {"Button6", form.Button6},     {"Button7", form.Button7},   {"Button8", form.Button8},
      {"GroupBox1", form.GroupBox1}, {"Button9", form.Button9},   {"Button10", form.Button10},
      {"Label9", form.Label9},       {"Button11", form.Button11}, {"Timer1", form.Timer1},
      {"Button12", form.Button12},   {"Timer2", form.Timer2},     {"Button13", form.Button13},
      {"GroupBox2", form.GroupBox2}, {"Label10", form.Label10},
  };
  ASSERT_EQ(fields.size(), 32u);  // SaveDialog1 is the form's, no widget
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
  EXPECT_EQ(form.ListBox1->sizeHintForRow(0), kWindowRow.ListRowHeight);
  EXPECT_TRUE(form.Logic.SaveDialog1.FileName.empty());
  EXPECT_EQ(form.Logic.Started, 0);
  EXPECT_EQ(form.Logic.TestCount, 0);
  EXPECT_EQ(form.Logic.LastResult, 0.0L);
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
