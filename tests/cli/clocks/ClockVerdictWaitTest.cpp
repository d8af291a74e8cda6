#include <gtest/gtest.h>

#include <chrono>
#include <vector>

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

// With somewhere to put them, the clocks' drift is sampled after each read, on the script's
// timeline from 10 s on, and each sample's time counts from the first.
TEST(AwaitCompleteVerdict, SamplesTheDriftAfterEachReadFromTheFirstSamplesTime) {
  ScriptedVerdict script{2};
  cli::VerdictReader reader = script.Reader();
  int samples = 0;
  reader.Sample = [&] {
    const std::chrono::nanoseconds at = std::chrono::seconds(10) + samples * milliseconds(25);
    ++samples;
    return cli::ClockDriftSample{at, 100 * samples, 30};
  };
  std::vector<cli::ClockDriftSample> drift;
  cli::AwaitCompleteVerdict(reader, &drift);
  ASSERT_EQ(drift.size(), 3u);  // the reads: the first and one after each of two pauses
  for (std::size_t i = 0; i < drift.size(); ++i) {
    EXPECT_EQ(drift[i].At, static_cast<int>(i) * milliseconds(25)) << i;
    EXPECT_EQ(drift[i].DriftNanoseconds, 100 * static_cast<int>(i + 1)) << i;
  }
  // Without, nothing is sampled.
  samples = 0;
  cli::AwaitCompleteVerdict(reader);
  EXPECT_EQ(samples, 0);
}
