#pragma once
// The rounds in which --all-cpus compares every CPU's counter with the first CPU's. An exchange
// of messages holds two CPUs, so exchanges between disjoint pairs run at once: in each round
// every CPU already tied to the first (a relay) is compared with one CPU still waiting, which
// doubles the tied CPUs a round, so N CPUs take about log2 N rounds instead of N - 1 exchanges
// one after another.
//
// A CPU compared with a relay has its bounds relative to the first CPU composed: its offset from
// the relay plus the relay's from the first, each bound the sum of the two. Composed bounds hold
// as surely as a direct exchange's, but are wider by the relay's width. Only a CPU whose bounds
// contain zero relays, so that a counter that certainly differs from the first CPU's widens no
// other CPU's bounds; and a CPU whose composed bounds say its counter differs, or whose exchange
// saw the counters move, is compared with the first CPU directly (Recheck), so that it gets the
// direct exchange's verdict.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tscrate/Cpus.h"

namespace cli {

struct OffsetPair {
  int Relay = -1;  // tied to the first CPU already (or the first CPU itself)
  int Cpu = -1;    // compared with the relay in this round

  friend bool operator==(const OffsetPair&, const OffsetPair&) = default;
};

// A CPU's bounds relative to the first CPU and how they were found.
struct OffsetTie {
  // Lower and upper bounds composed over the path; the fastest round trip and the number of
  // trips are those of the CPU's own exchange with the relay.
  tscrate::OffsetBounds Bounds;
  int ComparedWith = -1;
  // The CPUs between the first CPU and this one, in order from the first; empty for a direct
  // exchange.
  std::vector<int> Through;
  bool ExchangeCrossed = false;  // its own exchange's bounds crossed
};

class OffsetPlan {
 public:
  // others: the CPUs to compare with first, in the order they are to be paired.
  OffsetPlan(int first, const std::vector<int>& others);

  // The pairs of the next round: the relays, narrowest bounds first, each with one waiting CPU in
  // order. Empty when no CPU waits, or when none is left to relay to those that do.
  std::vector<OffsetPair> NextRound();
  int RoundsSoFar() const { return rounds_; }
  // About how many rounds are left when every CPU from now on relays.
  int RoundsLeftAtBest() const;

  // What became of a pair of the last round: bounds of pair.Cpu's counter minus pair.Relay's;
  // or the relay lost (gone offline), so that the CPU waits for another and the relay relays no
  // more. A pair told neither leaves its CPU without bounds (the caller says why).
  void Compared(const OffsetPair& pair, const tscrate::OffsetBounds& bounds);
  void RelayLost(const OffsetPair& pair);

  // The CPUs tied through relays whose bounds should be had from a direct exchange instead, and
  // the outcome of that exchange.
  std::vector<int> Rechecks() const;
  void Rechecked(int cpu, const tscrate::OffsetBounds& bounds);

  // The CPUs still waiting once NextRound gives no pair: no relay was left for them.
  const std::vector<int>& Waiting() const { return waiting_; }
  const std::map<int, OffsetTie>& Ties() const { return ties_; }

 private:
  bool Relays(int cpu) const;

  int first_;
  std::vector<int> waiting_;
  std::map<int, OffsetTie> ties_;
  std::vector<int> lostRelays_;
  int rounds_ = 0;
};

// The width of bounds that hold (upper minus lower), in cycles.
std::int64_t BoundsWidth(const tscrate::OffsetBounds& bounds);

}  // namespace cli
