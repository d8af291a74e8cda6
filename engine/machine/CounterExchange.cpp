#include "engine/machine/CounterExchange.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "tscrate/CounterClock.h"
#include "tscrate/Platform.h"
#include "engine/base/MeasureFailure.h"
#include "engine/machine/PinnedThread.h"
#include "engine/machine/RealMachine.h"

namespace engine {

namespace {

constexpr std::size_t kCacheLineBytes = 64;

// The message: the first CPU writes odd numbers, the second answers with the next even one and,
// before it, its counter's reading and its CPU. Those two are plain fields: the answer's release
// and its acquire hand them over, and the first side reads them before it sends again, which
// hands them back. A line of its own, so that nothing else shares (and disturbs) it.
struct alignas(kCacheLineBytes) Line {
  std::atomic<std::uint64_t> Word{0};
  std::uint64_t Seen = 0;
  int SeenCpu = -1;
  std::atomic<bool> Abandoned{false};  // set by a side that cannot go on
};

// Tells the core that this thread spins, so that it yields to its sibling: pause on x86-64,
// yield on aarch64, nothing elsewhere.
inline void PauseWhileSpinning() noexcept {
#if TSCRATE_X86_64
  __builtin_ia32_pause();
#elif TSCRATE_AARCH64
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

// A thread running run, or ThreadStartFailure naming why the system would not start one.
template <typename Run>
std::thread Started(Run&& run) {
  try {
    return std::thread(std::forward<Run>(run));
  } catch (const std::system_error& error) {
    throw ThreadStartFailure(error);
  }
}

}  // namespace

void ExchangeThroughCacheLine(RealMachine& host, int first, int second, int rounds,
                              const RoundTripSink& each) {
  Line line;
  const auto count = static_cast<std::size_t>(rounds);
  std::atomic<bool> secondHeld{true};

  // The answering thread is a thread of its own and ends with the exchange: held on its CPU
  // without anything to give back.
  std::thread answering = Started([&] {
    if (!host.SetAffinity({second})) {
      secondHeld = false;
      line.Abandoned = true;
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!AwaitWord(line, 2 * i + 1)) {
        return;
      }
      line.Seen = host.ReadFencedCounterWithCpu(line.SeenCpu);
      line.Word.store(2 * i + 2, std::memory_order_release);
    }
  });

  bool firstHeld = false;
  std::exception_ptr failure;
  {
    const PinnedThread pinned(host, first);
    firstHeld = pinned.Cpu() == first;
    bool going = firstHeld;
    for (std::size_t i = 0; going && i < count; ++i) {
      RoundTrip trip;
      trip.SentFirst = tscrate::CounterClock::ReadFenced();
      line.Word.store(2 * i + 1, std::memory_order_release);
      going = AwaitWord(line, 2 * i + 2);
      trip.AnsweredFirst = host.ReadFencedCounterWithCpu(trip.FirstCpu);
      if (going) {
        trip.SeenSecond = line.Seen;
        trip.SecondCpu = line.SeenCpu;
        try {
          each(trip);
        } catch (...) {
          failure = std::current_exception();
          going = false;
        }
      }
    }
    if (!going) {
      line.Abandoned = true;
    }
  }
  answering.join();
  if (!firstHeld) {
    throw MeasureFailure(tscrate::MeasureError::CannotPin, CannotHold(first));
  }
  if (!secondHeld) {
    throw MeasureFailure(tscrate::MeasureError::CannotPin, CannotHold(second));
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

}  // namespace engine
