/*
 * Plans which CPUs exchange messages at once so that each waiting CPU's counter gets tied to the
 * first CPU's. The caller takes pairs from NextRound and reports each through Compared or
 * RelayLost before asking for the next round; a CPU whose bounds hold zero then serves as a relay
 * itself. Afterwards Rechecks names the composed ties in doubt, and Rechecked replaces them with
 * direct ones.
 */
#include "cli/allcpus/OffsetPlan.h"

#include <algorithm>

namespace cli {

namespace {

bool Contains(const std::vector<int>& cpus, int cpu) {
  return std::find(cpus.begin(), cpus.end(), cpu) != cpus.end();
}

bool Crossed(const tscrate::OffsetBounds& bounds) {
  return bounds.LowerCycles > bounds.UpperCycles;
}

bool HoldZero(const tscrate::OffsetBounds& bounds) {
  return bounds.LowerCycles <= 0 && bounds.UpperCycles >= 0;
}

OffsetTie DirectTie(int first, const tscrate::OffsetBounds& bounds) {
  OffsetTie tie;
  tie.Bounds = bounds;
  tie.ComparedWith = first;
  tie.ExchangeCrossed = Crossed(bounds);
  return tie;
}

}  // namespace

std::int64_t BoundsWidth(const tscrate::OffsetBounds& bounds) {
  return bounds.UpperCycles - bounds.LowerCycles;
}

OffsetPlan::OffsetPlan(int first, const std::vector<int>& others) : first_(first) {
  for (const int cpu : others) {
    if (cpu != first && !Contains(waiting_, cpu)) {
      waiting_.push_back(cpu);
    }
  }
}

bool OffsetPlan::Relays(int cpu) const {
  if (Contains(lostRelays_, cpu)) {
    return false;
  }
  if (cpu == first_) {
    return true;
  }
  const auto tie = ties_.find(cpu);
  return tie != ties_.end() && !tie->second.ExchangeCrossed && HoldZero(tie->second.Bounds);
}

std::vector<OffsetPair> OffsetPlan::NextRound() {
  // The narrowest relays first: each CPU compared with one is at least that much wider.
  std::vector<std::pair<std::int64_t, int>> relays;
  if (Relays(first_)) {
    relays.emplace_back(0, first_);
  }
  for (const auto& [cpu, tie] : ties_) {
    if (Relays(cpu)) {
      relays.emplace_back(BoundsWidth(tie.Bounds), cpu);
    }
  }
  std::stable_sort(relays.begin(), relays.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // A relay serves one CPU per round. No pairs come back when nothing waits or no relay is left,
  // so an empty round does not mean that every CPU has a tie.
  const std::size_t count = std::min(relays.size(), waiting_.size());
  std::vector<OffsetPair> pairs;
  pairs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    pairs.push_back(OffsetPair{relays[i].second, waiting_[i]});
  }
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
  if (!pairs.empty()) {
    ++rounds_;
  }
  return pairs;
}

int OffsetPlan::RoundsLeftAtBest() const {
  std::size_t relays = Relays(first_) ? 1 : 0;
  for (const auto& entry : ties_) {
    relays += Relays(entry.first) ? 1 : 0;
  }
  int rounds = 0;
  for (std::size_t left = waiting_.size(); left > 0 && relays > 0; ++rounds) {
    left -= std::min(left, relays);
    // Supposes that each exchange yields a new relay: with 7 waiting and one relay, 1, 2 and 4 are
    // served, which makes 3 rounds.
    relays *= 2;
  }
  return rounds;
}

void OffsetPlan::Compared(const OffsetPair& pair, const tscrate::OffsetBounds& bounds) {
  if (pair.Relay == first_) {
    ties_[pair.Cpu] = DirectTie(first_, bounds);
    return;
  }
  const OffsetTie& relay = ties_.at(pair.Relay);
  OffsetTie tie;
  tie.Bounds = bounds;
  // Offsets along the path add up, and so do the widths: an exchange of -20 to 30 through a relay
  // at -40 to 50 gives -60 to 80.
  tie.Bounds.LowerCycles = bounds.LowerCycles + relay.Bounds.LowerCycles;
  tie.Bounds.UpperCycles = bounds.UpperCycles + relay.Bounds.UpperCycles;
  tie.ComparedWith = pair.Relay;
  tie.Through = relay.Through;
  tie.Through.push_back(pair.Relay);
  // Taken from the exchange alone, as the sum can hide it: 5 to -3 is crossed, but with a relay at
  // -10 to 10 it becomes -5 to 7.
  tie.ExchangeCrossed = Crossed(bounds);
  ties_[pair.Cpu] = tie;
}

void OffsetPlan::RelayLost(const OffsetPair& pair) {
  if (!Contains(lostRelays_, pair.Relay)) {
    lostRelays_.push_back(pair.Relay);
  }
  // Back at the front, so that the CPU is among the first served in the next round, by another
  // relay.
  waiting_.insert(waiting_.begin(), pair.Cpu);
}

std::vector<int> OffsetPlan::Rechecks() const {
  std::vector<int> cpus;
  for (const auto& [cpu, tie] : ties_) {
    if (!tie.Through.empty() && (tie.ExchangeCrossed || !HoldZero(tie.Bounds))) {
      cpus.push_back(cpu);
    }
  }
  return cpus;
}

void OffsetPlan::Rechecked(int cpu, const tscrate::OffsetBounds& bounds) {
  ties_[cpu] = DirectTie(first_, bounds);
}

}  // namespace cli
