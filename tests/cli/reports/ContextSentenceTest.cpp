/*
 * Checks the sentence that tells the reader what was measured and how the reference clock relates
 * to the counter, by looking for the phrases that set one case apart from another.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/reports/RunReport.h"

namespace {

TEST(ContextSentence, SaysWhatWasMeasuredAndAgainstWhichClock) {
  struct SentenceRow {
    std::string clockSource;
    bool follows;
    bool invariant;
    const char* mustContain;
    const char* mustNotContain;
  };
  // Each row also names a phrase of the opposite case, so a sentence claiming both would fail. The
  // empty clock source stands for a name that could not be read.
  const SentenceRow rows[] = {
      {"tsc", true, true, "tsc, is itself computed from this counter", "independent"},
      {"kvm-clock", true, true, "kvm-clock, is itself computed from this counter", "independent"},
      {"hpet", false, true, "hpet, does not come from this counter", "computed from"},
      {"", false, true, "could not be read", "computed from"},
      {"tsc", true, false, "does not declare an invariant counter", "independent"},
  };
  for (const SentenceRow& row : rows) {
    tscrate::ClockContext context;
    context.ClockSource = row.clockSource;
    context.ClockFollowsCounter = row.follows;
    context.InvariantCounter = row.invariant;
    const std::string text = cli::ContextSentence(context);
    EXPECT_EQ(text.rfind("The result is the rate of the processor's time-stamp counter", 0), 0u);
    EXPECT_NE(text.find(row.mustContain), std::string::npos) << text;
    EXPECT_EQ(text.find(row.mustNotContain), std::string::npos) << text;
    // Works in both directions: the word must appear when the counter is not declared invariant,
    // and must not when it is.
    EXPECT_EQ(text.find("invariant") != std::string::npos, !row.invariant) << text;
  }
}

}  // namespace
