#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "cli/allcpus/OffsetPlan.h"

namespace {

// Bounds of an exchange whose counters are offset cycles apart, width wide.
tscrate::OffsetBounds Around(std::int64_t offset, std::int64_t width = 200) {
  return tscrate::OffsetBounds{offset - width / 2, offset + width / 2, 300, 50};
}

std::vector<int> Range(int from, int to) {
  std::vector<int> cpus;
  for (int cpu = from; cpu < to; ++cpu) {
    cpus.push_back(cpu);
  }
  return cpus;
}

// Runs the plan to its end with every CPU's counter offset[cpu] ahead of CPU 0's, returning the
// rounds' pairs.
std::vector<std::vector<cli::OffsetPair>> RunPlan(cli::OffsetPlan& plan,
                                                  const std::map<int, std::int64_t>& offsets) {
  const auto offsetOf = [&](int cpu) {
    const auto found = offsets.find(cpu);
    return found == offsets.end() ? 0 : found->second;
  };
  std::vector<std::vector<cli::OffsetPair>> rounds;
  for (auto pairs = plan.NextRound(); !pairs.empty(); pairs = plan.NextRound()) {
    for (const cli::OffsetPair& pair : pairs) {
      plan.Compared(pair, Around(offsetOf(pair.Cpu) - offsetOf(pair.Relay)));
    }
    rounds.push_back(pairs);
  }
  return rounds;
}

TEST(OffsetPlanTest, FiveHundredTwelveCpusTakeNineRoundsOfDisjointPairs) {
  cli::OffsetPlan plan(0, Range(1, 512));
  EXPECT_EQ(plan.RoundsLeftAtBest(), 9);
  const auto rounds = RunPlan(plan, {});
  ASSERT_EQ(rounds.size(), 9u);
  std::set<int> compared;
  for (std::size_t r = 0; r < rounds.size(); ++r) {
    // The tied CPUs double each round: 1, 2, 4, ... 256 pairs.
    EXPECT_EQ(rounds[r].size(), std::size_t{1} << r) << r;
    std::set<int> busy;  // a CPU takes part in one exchange of a round at most
    for (const cli::OffsetPair& pair : rounds[r]) {
      EXPECT_TRUE(busy.insert(pair.Relay).second) << "round " << r << " CPU " << pair.Relay;
      EXPECT_TRUE(busy.insert(pair.Cpu).second) << "round " << r << " CPU " << pair.Cpu;
      EXPECT_TRUE(pair.Relay == 0 || compared.count(pair.Relay) == 1);  // tied before
      EXPECT_TRUE(compared.insert(pair.Cpu).second) << pair.Cpu;        // compared once
    }
  }
  EXPECT_EQ(compared.size(), 511u);
  EXPECT_TRUE(plan.Waiting().empty());
  EXPECT_TRUE(plan.Rechecks().empty());
  // Each CPU's bounds add up those of the exchanges on its path from CPU 0, at most one a round.
  for (const auto& [cpu, tie] : plan.Ties()) {
    EXPECT_LE(tie.Through.size(), 8u) << cpu;
    const auto hops = static_cast<std::int64_t>(tie.Through.size()) + 1;
    EXPECT_EQ(tie.Bounds.LowerCycles, -100 * hops) << cpu;
    EXPECT_EQ(tie.Bounds.UpperCycles, 100 * hops) << cpu;
    EXPECT_EQ(tie.ComparedWith, tie.Through.empty() ? 0 : tie.Through.back()) << cpu;
  }
}

TEST(OffsetPlanTest, ComposedBoundsAddUpAndHoldTheOffset) {
  // CPU 1 is 100 cycles ahead of CPU 0 and CPU 3 is 40 behind CPU 1: its bounds through CPU 1
  // hold its 60 cycles ahead of CPU 0, with both exchanges' widths.
  cli::OffsetPlan plan(0, {1, 2, 3});
  EXPECT_EQ(plan.NextRound(), (std::vector<cli::OffsetPair>{{0, 1}}));
  plan.Compared({0, 1}, {-20, 150, 300, 50});  // wide enough to relay
  EXPECT_EQ(plan.NextRound(), (std::vector<cli::OffsetPair>{{0, 2}, {1, 3}}));
  plan.Compared({0, 2}, Around(0));
  plan.Compared({1, 3}, {-90, 10, 280, 50});
  const cli::OffsetTie& tie = plan.Ties().at(3);
  EXPECT_EQ(tie.Bounds.LowerCycles, -110);
  EXPECT_EQ(tie.Bounds.UpperCycles, 160);
  EXPECT_EQ(tie.Bounds.FastestRoundTripCycles, 280);  // its own exchange's
  EXPECT_EQ(tie.Through, std::vector<int>{1});
  EXPECT_EQ(tie.ComparedWith, 1);
  EXPECT_EQ(plan.RoundsSoFar(), 2);
  EXPECT_TRUE(plan.NextRound().empty());
}

// A CPU whose counter certainly differs from the first's, or whose exchange saw the counters move,
// relays to nobody; one tied through another CPU that way is compared with the first directly.
TEST(OffsetPlanTest, OnlyCpusThatMayAgreeRelayAndDifferingOnesAreRechecked) {
  const struct {
    const char* Case;
    tscrate::OffsetBounds Exchange;
    bool Agrees;
  } rows[] = {
      {"agrees", Around(0), true},
      {"ahead", Around(5000), false},
      {"behind", Around(-5000), false},
      {"crossed", {300, -300, 300, 50}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    // Round 1: 0-1. Round 2: 0-2 and 1-3. Round 3: the relays, narrowest first, with 4, 5, 6:
    // 0, 1, then 2 before 3 (as wide) when CPU 2 relays.
    cli::OffsetPlan plan(0, {1, 2, 3, 4, 5, 6});
    plan.NextRound();
    plan.Compared({0, 1}, Around(0, 100));
    plan.NextRound();
    plan.Compared({0, 2}, row.Exchange);
    plan.Compared({1, 3}, Around(0, 100));
    const std::vector<cli::OffsetPair> third = plan.NextRound();
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(third[2], (cli::OffsetPair{row.Agrees ? 2 : 3, 6}));
    // CPU 2 was compared with the first CPU itself: nothing to check again.
    EXPECT_TRUE(plan.Rechecks().empty());

    // The same exchange through a relay.
    cli::OffsetPlan through(0, {1, 2, 3});
    through.NextRound();
    through.Compared({0, 1}, Around(0, 100));
    through.NextRound();
    through.Compared({0, 2}, Around(0, 400));
    through.Compared({1, 3}, row.Exchange);
    EXPECT_EQ(through.Rechecks(), row.Agrees ? std::vector<int>{} : std::vector<int>{3});
    through.Rechecked(3, Around(5000, 100));
    EXPECT_EQ(through.Ties().at(3).Bounds.LowerCycles, 4950);
    EXPECT_TRUE(through.Ties().at(3).Through.empty());
    EXPECT_EQ(through.Ties().at(3).ComparedWith, 0);
  }
}

TEST(OffsetPlanTest, ACpuWhoseRelayWentOfflineWaitsForAnother) {
  cli::OffsetPlan plan(0, {1, 2, 3, 4});
  plan.NextRound();
  plan.Compared({0, 1}, Around(0));
  EXPECT_EQ(plan.NextRound(), (std::vector<cli::OffsetPair>{{0, 2}, {1, 3}}));
  plan.Compared({0, 2}, Around(0));
  plan.RelayLost({1, 3});
  // CPU 1 relays no more; CPU 3 comes first of those waiting.
  EXPECT_EQ(plan.NextRound(), (std::vector<cli::OffsetPair>{{0, 3}, {2, 4}}));
  plan.Compared({0, 3}, Around(0));
  plan.Compared({2, 4}, Around(0));
  EXPECT_TRUE(plan.NextRound().empty());
  EXPECT_EQ(plan.Ties().size(), 4u);  // CPU 1's bounds stand

  // With the first CPU lost and nobody tied, nobody is left to relay.
  cli::OffsetPlan alone(0, {1, 2});
  alone.RelayLost(alone.NextRound().front());
  EXPECT_TRUE(alone.NextRound().empty());
  EXPECT_EQ(alone.Waiting(), (std::vector<int>{1, 2}));
  EXPECT_EQ(alone.RoundsLeftAtBest(), 0);
}

}  // namespace
