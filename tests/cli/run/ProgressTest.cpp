#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "cli/run/Progress.h"

namespace {

using std::chrono::seconds;

// Each step of a run as the progress line draws it on a terminal, and that off a terminal the
// same steps write nothing and give MeasureAllCpus no event to tell.
TEST(ProgressTest, DrawsEachStepOnATerminalAndNothingElsewhere) {
  const std::string clear = "\r\033[K";
  for (const bool toTerminal : {true, false}) {
    SCOPED_TRACE(toTerminal);
    std::ostringstream errors;
    std::chrono::steady_clock::time_point now{};
    cli::Progress progress(errors, toTerminal, [&now] { return now; });
    const auto drawn = [&errors] {
      std::string text = errors.str();
      errors.str("");
      return text;
    };
    const auto shown = [&](const std::string& text) { return toTerminal ? text : ""; };

    progress.TestStarting(1, 5, 0.25L);
    EXPECT_EQ(drawn(), shown(clear + "Test 2 of 5 (0.25 s each), about 1 s left"));
    progress.Clear();
    EXPECT_EQ(drawn(), shown(clear));
    progress.Show("Estimating the core clock...");
    EXPECT_EQ(drawn(), shown(clear + "Estimating the core clock..."));
    progress.Redraw();  // a step of unknown length is not drawn again
    EXPECT_EQ(drawn(), "");

    const cli::AllCpusProgressEvent step = progress.EveryCpu();
    EXPECT_EQ(drawn(), shown(clear + "Measuring every CPU..."));
    ASSERT_EQ(static_cast<bool>(step), toTerminal);
    if (step) {
      step({cli::AllCpusStage::Rates, 0, 2, 0, 1, {}});
      now += std::chrono::seconds(2);
      step({cli::AllCpusStage::Rates, 1, 2, 0, 1, {}});
      EXPECT_EQ(drawn(), clear + "Measuring every CPU: 1 of 2 done");
    }
  }
}

// A long series and the clocks' wait count down as the time passes: the time left is what
// remains of this test and the ones after it, or of the wait's usual length, and a step that
// overruns says so rather than counting below zero.
TEST(ProgressTest, TimedStepsCountDownAsTheTimePasses) {
  const std::string clear = "\r\033[K";
  std::ostringstream errors;
  std::chrono::steady_clock::time_point now{};
  cli::Progress progress(errors, true, [&now] { return now; });
  const auto redrawnAfter = [&](seconds passed) {
    errors.str("");
    now += passed;
    progress.Redraw();
    return errors.str();
  };

  progress.TestStarting(2, 10, 60);  // 8 tests of a minute to go
  EXPECT_EQ(errors.str(), clear + "Test 3 of 10 (60 s each), about 8 min left");
  EXPECT_EQ(redrawnAfter(seconds(90)), clear + "Test 3 of 10 (60 s each), about 6 min 30 s left");
  EXPECT_EQ(redrawnAfter(seconds(400)),
            clear + "Test 3 of 10 (60 s each), taking longer than usual");

  errors.str("");
  progress.Timed("Waiting for the clocks' verdict", seconds(1), seconds(5));
  EXPECT_EQ(errors.str(), clear + "Waiting for the clocks' verdict, about 1 s left, at most 5 s");
  EXPECT_EQ(redrawnAfter(seconds(2)),
            clear + "Waiting for the clocks' verdict, taking longer than usual, at most 5 s");
  progress.Clear();
  EXPECT_EQ(redrawnAfter(seconds(1)), "");  // done: nothing comes back
}

}  // namespace
