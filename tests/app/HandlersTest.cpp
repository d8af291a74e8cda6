#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/Dispatch.h"
#include "app/kalvex.h"
#include "platform/Errors.h"
#include "tests/form/ScriptedBoxes.h"
#include "tests/support/ScriptedMachine.h"

namespace {

using testing_support::BoxKind;
using testing_support::ShownBox;

struct HandlersTest : ::testing::Test {
  HandlersTest() { form.show(); }

  // Everything a handler could change that the user sees.
  std::vector<std::string> WindowState() const {
    std::vector<std::string> state;
    for (QLineEdit* edit : {form.Edit1, form.Edit2, form.Edit3, form.Edit4}) {
      state.push_back(edit->text().toStdString());
    }
    for (int i = 0; i < form.ListBox1->count(); ++i) {
      state.push_back(form.ListBox1->item(i)->text().toStdString());
    }
    state.push_back(form.isVisible() ? "visible" : "hidden");
    return state;
  }

  testing_support::ScriptedMachine machine;
  testing_support::ScriptedBoxes boxes;
  TForm1 form{machine};
};

TEST_F(HandlersTest, HelpShowsTheTwentyFiveLinesInOnePlainBox) {
  boxes.Shown.clear();  // the start-up question
  form.Button3->click();

  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Message);
  const std::string& text = boxes.Shown[0].Text;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(text.back(), '\n');
  // Lines whose spacing and spelling are the program's own, by number from 1.
  const std::pair<std::size_t, const char*> spots[] = {
      {1, "Use this program only with a Pentium (or compatible) processor. "},
      {2, "This program will test the frequency of  the CPU.  "},
      {7, " The result may be uncertain about +- 0.0002 % "},
      {9, " may vary form the frequency printed on the CPU. "},
      {20, " after this, you have to calculate mean and deviation form the ListBox "},
      {24, "  "},
      {25, " no warranty "},
  };
  for (const auto& [number, line] : spots) {
    EXPECT_EQ(lines.at(number - 1), line) << "line " << number;
  }
}

TEST_F(HandlersTest, InfoShowsTheAddressesAndIgnoresWhateverTheUserDoes) {
  const std::vector<testing_support::BoxAnswer> answers = {
      {mrOk, "edited text"}, {mrOk, ""}, {mrCancel, "edited text"}};
  const std::vector<std::string> before = WindowState();
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.Text + " / " + std::to_string(answer.Result));
    boxes.Shown.clear();
    boxes.Answers = {answer};

    form.Button4->click();

    ASSERT_EQ(boxes.Shown.size(), 1u);
    const ShownBox& box = boxes.Shown[0];
    EXPECT_EQ(box.Kind, BoxKind::Input);
    EXPECT_EQ(box.Caption, "This program is written by Vorlan");
    EXPECT_EQ(box.Text, "eMail: " CPUFREQ_AUTHOR_EMAIL "    Hompage: ");
    EXPECT_EQ(box.Default, CPUFREQ_HOMEPAGE);
    EXPECT_TRUE(boxes.Answers.empty());
    EXPECT_EQ(WindowState(), before);
  }
}

TEST_F(HandlersTest, ExitClosesTheWindow) {
  form.Button2->click();
  EXPECT_FALSE(form.isVisible());
}

// A handler that does one step and then fails, connected the way the window connects its own.
class FailingHandler : public QObject {
 public:
  FailingHandler(TForm1& form, std::function<void()> failure)
      : form_(form), failure_(std::move(failure)) {}
  void Click(QObject* /*Sender*/) {
    form_.ListBox1->addItem(QStringLiteral("done before the failure"));
    failure_();
    form_.ListBox1->addItem(QStringLiteral("never reached"));
  }

 private:
  TForm1& form_;
  std::function<void()> failure_;
};

TEST_F(HandlersTest, ExceptionFromAHandlerReachesTheErrorReportAndTheWindowGoesOn) {
  struct Row {
    const char* what;
    std::function<void()> failure;
    std::string report;
  };
  const Row rows[] = {
      {"the platform's conversion error",
       [] { throw platform::ConversionError("'abc' is not a valid integer value"); },
       "'abc' is not a valid integer value."},
      {"an arithmetic fault", [] { throw platform::DivisionByZero(); },
       "Floating point division by zero."},
      {"a library exception", [] { throw std::bad_alloc(); }, "std::bad_alloc."},
      {"something that is no exception class", [] { throw 42; }, "An unknown error occurred."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    form.ListBox1->clear();
    boxes.Shown.clear();
    FailingHandler handler(form, row.failure);
    QPushButton button(QStringLiteral("fails"), &form);
    ConnectHandler(&button, &QPushButton::clicked, &handler, &FailingHandler::Click);

    button.click();

    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Error);
    EXPECT_EQ(boxes.Shown[0].Text, row.report);
    ASSERT_EQ(form.ListBox1->count(), 1);  // the step before the failure stays done
    EXPECT_EQ(form.ListBox1->item(0)->text(), "done before the failure");
    EXPECT_TRUE(form.isVisible());
    form.Button3->click();  // the window still answers
    EXPECT_EQ(boxes.Shown.back().Kind, BoxKind::Message);
  }
}

// Receives events and fails at each one.
class FailingReceiver : public QObject {
 public:
  bool event(QEvent* /*event*/) override { throw platform::Overflow(); }
};

TEST_F(HandlersTest, ExceptionReachingTheEventDispatchIsReportedThere) {
  boxes.Shown.clear();
  FailingReceiver receiver;
  QEvent event(QEvent::User);

  EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));

  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Error);
  EXPECT_EQ(boxes.Shown[0].Text, "Floating point overflow.");
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
