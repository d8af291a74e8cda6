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
#include "tests/app/ScriptedBoxes.h"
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

  const std::string expected =
      "Use this program only with a Pentium (or compatible) processor. \n"
      "This program will test the frequency of  the CPU.  \n"
      " Press the button at the top of the form and wait some time. \n"
      " This test can not be stopped, check the time and number of the tests. \n"
      "Then the frequency will be shown. \n"
      "(To copy, press the right  mouse button in the edit field) \n"
      " The result may be uncertain about +- 0.0002 % \n"
      "The frequency the CPU works at \n"
      " may vary form the frequency printed on the CPU. \n"
      "( in most cases about  +- 0.1-0.2 % ) \n"
      " you can fill in a time, the longer the time, the more exact should be the result \n"
      " you can fill in the number of tests, the program should do \n"
      " about 1 test and 8 sec should be exact enough \n"
      " you can test the frequency of the CPU over a long time, while \n"
      "   running this program in the background \n"
      " but first make one test with 8 sec , the tests in the background may be uncertain \n"
      " Press Start and after a while End \n"
      " or press Constant time to make many tests in the background \n"
      " pressing Increasing time, the time increases with every test \n"
      " after this, you have to calculate mean and deviation form the ListBox \n"
      " running DOS programs while making tests in the background you may get wrong results \n"
      " This program compares the values of the clock cycle counter \n"
      " and the PerformanceCounter to calculate the frequency of the CPU \n"
      "  \n"
      " no warranty \n";
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Message);
  EXPECT_EQ(boxes.Shown[0].Text, expected);
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 25);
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
