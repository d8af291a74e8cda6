#include "engine/machine/CounterExchange.h"

#include <atomic>
#include <thread>

#include "cpufreq/CounterClock.h"
#include "cpufreq/Platform.h"
#include "engine/base/MeasureFailure.h"
#include "engine/machine/PinnedThread.h"
#include "engine/machine/RealMachine.h"

namespace engine {

namespace {

constexpr std::size_t kCacheLineBytes = 64;

// The message: the first CPU writes odd numbers, the second answers with the next even one. A
// line of its own, so that nothing else shares (and disturbs) it.
struct alignas(kCacheLineBytes) Line {
  std::atomic<std::uint64_t> Word{0};
  std::atomic<bool> Abandoned{false};  // set by a side that cannot go on
};

// Tells the core that this thread spins, so that it yields to its sibling: pause on x86-64,
// yield on aarch64, nothing elsewhere.
inline void PauseWhileSpinning() noexcept {
#if CPUFREQ_X86_64
  __builtin_ia32_pause();
#elif CPUFREQ_AARCH64
  asm volatile("yield");
#endif
}

// Waits until the line holds expected, or the other side gives up. False when it gave up.
bool AwaitWord(const Line& line, std::uint64_t expected) {
  while (line.Word.load(std::memory_order_acquire) != expected) {
    if (line.Abandoned.load(std::memory_order_relaxed)) {
      return false;
    }
    PauseWhileSpinning();
  }
  return true;
}

std::string CannotHold(int cpu) {
  return "the thread could not be held on CPU " + std::to_string(cpu);
}

}  // namespace

std::vector<RoundTrip> ExchangeThroughCacheLine(RealMachine& host, int first, int second,
                                                int rounds) {
  Line line;
  const auto count = static_cast<std::size_t>(rounds);
  // Each side writes only its own readings, in memory of its own, so that recording them adds
  // no traffic on the lines the other side touches.
  std::vector<std::uint64_t> seen(count);
  std::vector<int> seenCpu(count, -1);
  std::vector<RoundTrip> trips(count);
  std::atomic<bool> secondHeld{true};

  // The answering thread is a thread of its own and ends with the exchange: held on its CPU
  // without anything to give back.
  std::thread answering([&] {
    if (!host.SetAffinity({second})) {
      secondHeld = false;
      line.Abandoned = true;
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!AwaitWord(line, 2 * i + 1)) {
        return;
      }
      seen[i] = host.ReadFencedCounterWithCpu(seenCpu[i]);
      line.Word.store(2 * i + 2, std::memory_order_release);
    }
  });

  bool completed = false;
  bool firstHeld = false;
  {
    const PinnedThread pinned(host, first);
    firstHeld = pinned.Cpu() == first;
    completed = firstHeld;
    if (!firstHeld) {
      line.Abandoned = true;
    }
    for (std::size_t i = 0; completed && i < count; ++i) {
      trips[i].SentFirst = cpufreq::CounterClock::ReadFenced();
      line.Word.store(2 * i + 1, std::memory_order_release);
      completed = AwaitWord(line, 2 * i + 2);
      trips[i].AnsweredFirst = host.ReadFencedCounterWithCpu(trips[i].FirstCpu);
    }
  }
  answering.join();
  if (!firstHeld) {
    throw MeasureFailure(cpufreq::MeasureError::CannotPin, CannotHold(first));
  }
  if (!secondHeld) {
    throw MeasureFailure(cpufreq::MeasureError::CannotPin, CannotHold(second));
  }
  for (std::size_t i = 0; i < count; ++i) {
    trips[i].SeenSecond = seen[i];
    trips[i].SecondCpu = seenCpu[i];
  }
  return trips;
}

}  // namespace engine
