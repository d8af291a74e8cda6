#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "cli/run/Progress.h"

namespace {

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
    EXPECT_EQ(drawn(), shown(clear + "Test 2 of 5 running (0.25 s)..."));
    progress.Clear();
    EXPECT_EQ(drawn(), shown(clear));
    progress.Show("Estimating the core clock...");
    EXPECT_EQ(drawn(), shown(clear + "Estimating the core clock..."));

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

}  // namespace
