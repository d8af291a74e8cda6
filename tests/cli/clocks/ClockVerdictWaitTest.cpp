#include <gtest/gtest.h>

#include <chrono>

#include "cli/clocks/ClockVerdictWait.h"

namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

// The longest wait for the checks, as --help and the docs give it, and the reads it allows after
// its first: one after each pause.
constexpr std::chrono::seconds kLongestWait = 5s;
constexpr int kLastRead = static_cast<int>(kLongestWait / cli::kVerdictReadInterval);

// A verdict that completes at a given read, counted from 0, and the pauses the wait took.
struct ScriptedVerdict {
  int CompleteFromRead = 0;
  int Reads = 0;
  milliseconds Paused{0};
  int Pauses = 0;

  cli::VerdictReader Reader() {
    return {[this] {
              tscrate::ClockVerdict verdict;
              verdict.Trusted = true;
              verdict.Complete = Reads++ >= CompleteFromRead;
              return verdict;
            },
            [this](milliseconds wait) {
              Paused += wait;
              ++Pauses;
            }};
  }
};

TEST(AwaitCompleteVerdict, ReadsUntilCompletePausingBetweenReads) {
  struct Row {
    int CompleteFromRead;
    int Pauses;
  };
  // At once (a refusal), after the library's second of checks, and at the last read allowed.
  const Row rows[] = {{0, 0}, {41, 41}, {kLastRead, kLastRead}};
  for (const Row& row : rows) {
    ScriptedVerdict script{row.CompleteFromRead};
    const tscrate::ClockVerdict verdict = cli::AwaitCompleteVerdict(script.Reader());
    EXPECT_TRUE(verdict.Complete) << row.CompleteFromRead;
    EXPECT_EQ(script.Pauses, row.Pauses) << row.CompleteFromRead;
    EXPECT_EQ(script.Reads, row.Pauses + 1) << row.CompleteFromRead;
    EXPECT_EQ(script.Paused, row.Pauses * cli::kVerdictReadInterval) << row.CompleteFromRead;
  }
}

TEST(AwaitCompleteVerdict, GivesUpAfterTheLongestWaitWithTheVerdictAsItStands) {
  ScriptedVerdict script{kLastRead + 1};
  const tscrate::ClockVerdict verdict = cli::AwaitCompleteVerdict(script.Reader());
  EXPECT_FALSE(verdict.Complete);
  EXPECT_TRUE(verdict.Trusted);
  EXPECT_EQ(script.Paused, kLongestWait);
  EXPECT_EQ(script.Reads, script.Pauses + 1);  // the last pause is followed by a read
}

}  // namespace
