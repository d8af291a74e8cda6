#pragma once
// A clock read between two fenced counter reads. The clock's reading lies, in the counter, between
// the two: it is paired with their middle, and the bracket's width bounds that pairing's error (a
// counter read on one side only would count the clock read's own length into every span).

#include <cstdint>

#include "engine/machine/Host.h"

namespace engine {

struct CounterBracket {
  std::uint64_t Before = 0;
  std::int64_t Clock = 0;
  std::uint64_t After = 0;
  int Cpu = -1;  // the CPU the closing read says it was taken on; -1: not said, or not asked
  std::uint64_t Width() const { return After - Before; }
  std::uint64_t Middle() const { return Before + Width() / 2; }
};

// Which of the machine's clocks a bracket reads, and whether its closing read asks the CPU.
using HostClock = std::int64_t (Host::*)();
enum class ClosingRead { Plain, WithCpu };

inline CounterBracket TakeBracket(Host& host, HostClock clock,
                                  ClosingRead closing = ClosingRead::Plain) {
  CounterBracket b;
  b.Before = host.ReadFencedCounter();
  b.Clock = (host.*clock)();
  b.After = closing == ClosingRead::WithCpu ? host.ReadFencedCounterWithCpu(b.Cpu)
                                            : host.ReadFencedCounter();
  return b;
}

// The narrowest of attempts brackets (at least one): an interrupt, a preemption or a cold first
// call inside a bracket widens it and moves the clock read away from its middle.
inline CounterBracket NarrowestBracket(Host& host, HostClock clock, int attempts) {
  CounterBracket best = TakeBracket(host, clock);
  for (int attempt = 1; attempt < attempts; ++attempt) {
    const CounterBracket b = TakeBracket(host, clock);
    if (b.Width() < best.Width()) {
      best = b;
    }
  }
  return best;
}

}  // namespace engine
