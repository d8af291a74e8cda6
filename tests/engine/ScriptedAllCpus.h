#pragma once
// Scripts for --all-cpus: CPUs to move between, and a pair of counters with a known offset
// exchanging messages with scripted delays.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/CounterExchange.h"
#include "engine/CpuPlacement.h"
#include "tests/engine/ScriptedPreciseCounters.h"

namespace testing_support {

// Moving to a CPU makes the scripted counters pin to it and run at that CPU's rate.
class ScriptedPlacement : public engine::CpuPlacement {
 public:
  explicit ScriptedPlacement(ScriptedPreciseCounters& counters) : counters_(counters) {}
  std::vector<int> Cpus = {0, 1, 3};
  std::map<int, std::uint64_t> CyclesPerNanosecond;  // by CPU; 3 when not listed
  std::vector<int> Refused;                          // CPUs MoveTo fails for
  std::vector<int> Moves;
  int Restores = 0;

  std::vector<int> AllowedCpus() override { return Cpus; }
  bool MoveTo(int cpu) override {
    Moves.push_back(cpu);
    for (const int refused : Refused) {
      if (refused == cpu) {
        return false;
      }
    }
    counters_.CpuToPin = cpu;
    const auto rate = CyclesPerNanosecond.find(cpu);
    counters_.CyclesPerNanosecond = rate == CyclesPerNanosecond.end() ? 3 : rate->second;
    return true;
  }
  void Restore() override { ++Restores; }

 private:
  ScriptedPreciseCounters& counters_;
};

// Two counters, the second OffsetCycles ahead of the first. Each trip's message takes
// Delays[i].first cycles there and Delays[i].second back (the list repeats); between trips the
// first counter moves on by GapCycles.
class ScriptedExchange : public engine::CounterExchange {
 public:
  std::map<int, std::int64_t> OffsetCycles;  // by second CPU
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Delays = {{600, 600}};
  std::uint64_t GapCycles = 100;
  std::vector<int> Failing;  // second CPUs whose thread cannot be held there
  std::vector<std::pair<int, int>> Pairs;

  std::vector<engine::RoundTrip> Exchange(int first, int second, int rounds,
                                            std::string& failure) override {
    Pairs.emplace_back(first, second);
    for (const int failing : Failing) {
      if (failing == second) {
        failure = "the thread could not be held on CPU " + std::to_string(second);
        return {};
      }
    }
    std::vector<engine::RoundTrip> trips;
    std::uint64_t now = 1000000;
    for (int i = 0; i < rounds; ++i) {
      const auto [there, back] = Delays[static_cast<std::size_t>(i) % Delays.size()];
      engine::RoundTrip trip;
      trip.SentFirst = now;
      trip.SeenSecond = now + there + static_cast<std::uint64_t>(OffsetCycles[second]);
      trip.AnsweredFirst = now + there + back;
      trips.push_back(trip);
      now = trip.AnsweredFirst + GapCycles;
    }
    return trips;
  }
};

}  // namespace testing_support
