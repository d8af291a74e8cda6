#include "engine/CounterExchange.h"

#include <pthread.h>
#include <x86intrin.h>

#include <atomic>
#include <thread>

#include "engine/CpuPlacement.h"

namespace engine {

namespace {

constexpr std::size_t kCacheLineBytes = 64;

// lfence before: the read waits for the load that saw the message; lfence after: the store that
// sends (or answers) does not start before the counter is read.
inline std::uint64_t FencedCounter() {
  _mm_lfence();
  const std::uint64_t count = __rdtsc();
  _mm_lfence();
  return count;
}

// The message: the first CPU writes odd numbers, the second answers with the next even one. A
// line of its own, so that nothing else shares (and disturbs) it.
struct alignas(kCacheLineBytes) Line {
  std::atomic<std::uint64_t> Word{0};
  std::atomic<bool> Abandoned{false};  // set by a side that cannot go on
};

// Waits until the line holds expected, or the other side gives up. False when it gave up.
bool AwaitWord(const Line& line, std::uint64_t expected) {
  while (line.Word.load(std::memory_order_acquire) != expected) {
    if (line.Abandoned.load(std::memory_order_relaxed)) {
      return false;
    }
    _mm_pause();
  }
  return true;
}

}  // namespace

std::vector<RoundTrip> CacheLineExchange::Exchange(int first, int second, int rounds,
                                                   std::string& failure) {
  Line line;
  const auto count = static_cast<std::size_t>(rounds);
  // Each side writes only its own readings, in memory of its own, so that recording them adds
  // no traffic on the lines the other side touches.
  std::vector<std::uint64_t> seen(count);
  std::vector<RoundTrip> trips(count);
  std::atomic<bool> secondHeld{true};

  std::thread answering([&] {
    if (!HoldThreadOn(second)) {
      secondHeld = false;
      line.Abandoned = true;
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!AwaitWord(line, 2 * i + 1)) {
        return;
      }
      seen[i] = FencedCounter();
      line.Word.store(2 * i + 2, std::memory_order_release);
    }
  });

  cpu_set_t saved{};
  const bool savedAffinity = pthread_getaffinity_np(pthread_self(), sizeof saved, &saved) == 0;
  bool completed = HoldThreadOn(first);
  if (!completed) {
    failure = "the thread could not be held on CPU " + std::to_string(first);
    line.Abandoned = true;
  }
  for (std::size_t i = 0; completed && i < count; ++i) {
    trips[i].SentFirst = FencedCounter();
    line.Word.store(2 * i + 1, std::memory_order_release);
    completed = AwaitWord(line, 2 * i + 2);
    trips[i].AnsweredFirst = FencedCounter();
  }
  answering.join();
  if (savedAffinity) {
    pthread_setaffinity_np(pthread_self(), sizeof saved, &saved);
  }
  if (!secondHeld) {
    failure = "the thread could not be held on CPU " + std::to_string(second);
  }
  if (!completed || !secondHeld) {
    return {};
  }
  for (std::size_t i = 0; i < count; ++i) {
    trips[i].SeenSecond = seen[i];
  }
  return trips;
}

}  // namespace engine
