// A program that reads the three clocks as a user's would, run under valgrind's memcheck by a test
// that fails on any error memcheck reports: the library's reads of the kernel's pages included,
// which memcheck cannot know of unless the library tells it. It reads them through the first
// re-anchorings of the library's thread and asks for the verdict, so that the thread's work runs
// under memcheck too. Exits 1 when a steady clock went back.

#include <tscrate/tscrate.h>

#include <chrono>
#include <cstdio>

int main() {
  using namespace std::chrono_literals;
  // The re-anchorings come 1 ms after the start, then twice as late each time: a few hundred
  // milliseconds see several of them.
  constexpr auto kReadFor = 300ms;
  const auto start = tscrate::steady_clock::now();
  auto lastSteady = start;
  auto lastRelaxed = tscrate::relaxed_steady_clock::now();
  auto systemNow = tscrate::system_clock::now();
  while (lastSteady - start < kReadFor) {
    const auto steady = tscrate::steady_clock::now();
    const auto relaxed = tscrate::relaxed_steady_clock::now();
    systemNow = tscrate::system_clock::now();
    if (steady < lastSteady || relaxed < lastRelaxed) {
      std::fprintf(stderr, "a steady clock went back\n");
      return 1;
    }
    lastSteady = steady;
    lastRelaxed = relaxed;
  }
  const tscrate::ClockVerdict verdict = tscrate::ReadClockVerdict();
  std::printf("%s; %lld s since the epoch\n", verdict.Trusted ? "trusted" : "not trusted",
              static_cast<long long>(tscrate::system_clock::to_time_t(systemNow)));
  return 0;
}
