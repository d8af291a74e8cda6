// A real fault, injected as root: the kernel's clock source switched from the one it runs on to
// the other of tsc and kvm-clock and back, while a reader on every CPU reads the clocks. No
// reading goes back, and away from the switches the clocks stay on CLOCK_MONOTONIC. The clock
// source found is put back on every way out of the test.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tscrate/tscrate.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kCurrent = "/sys/devices/system/clocksource/clocksource0/current_clocksource";
constexpr const char* kAvailable =
    "/sys/devices/system/clocksource/clocksource0/available_clocksource";
// Readings within this of a switch are left out of the error: the kernel stops every CPU to
// switch, and CLOCK_MONOTONIC itself may step a little.
constexpr std::int64_t kAroundSwitchNanoseconds = 5000000;

std::int64_t Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string FirstWord(const char* path) {
  std::ifstream file(path);
  std::string word;
  file >> word;
  return word;
}

bool Offers(const std::string& source) {
  std::ifstream file(kAvailable);
  std::string word;
  while (file >> word) {
    if (word == source) {
      return true;
    }
  }
  return false;
}

bool Switch(const std::string& source) {
  std::ofstream file(kCurrent);
  file << source << '\n';
  file.flush();
  return static_cast<bool>(file) && FirstWord(kCurrent) == source;
}

// Puts back the clock source it found.
class ClockSourceGuard {
 public:
  ClockSourceGuard() : found_(FirstWord(kCurrent)) {}
  ClockSourceGuard(const ClockSourceGuard&) = delete;
  ClockSourceGuard& operator=(const ClockSourceGuard&) = delete;
  ~ClockSourceGuard() { Switch(found_); }
  const std::string& Found() const { return found_; }

 private:
  std::string found_;
};

struct Reading {
  std::int64_t Before = 0;
  std::int64_t Clock = 0;
  std::int64_t After = 0;
};

TEST(ClockSourceSwitch, ClocksFollowTscToKvmClockAndBack) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "switching the kernel's clock source needs root";
  }
  if (!Offers("tsc") || !Offers("kvm-clock")) {
    std::string offered;
    std::getline(std::ifstream(kAvailable) >> std::ws, offered);
    GTEST_SKIP() << "the kernel offers only \"" << offered << "\", not both tsc and kvm-clock";
  }
  ClockSourceGuard guard;
  const std::string other = guard.Found() == "tsc" ? "kvm-clock" : "tsc";
  if (guard.Found() != "tsc" && guard.Found() != "kvm-clock") {
    GTEST_SKIP() << "the kernel runs on " << guard.Found() << ", neither tsc nor kvm-clock";
  }
  if (!tscrate::ReadClockVerdict().Trusted) {
    GTEST_SKIP() << "the counter is refused here, so the clocks read clock_gettime";
  }

  std::atomic<bool> stop{false};
  const std::vector<int> cpus = tscrate::AllowedCpus();
  std::vector<std::vector<Reading>> readings(cpus.size());
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < cpus.size(); ++i) {
    readers.emplace_back([&, i] {
      cpu_set_t only{};
      CPU_SET(static_cast<std::size_t>(cpus[i]), &only);
      pthread_setaffinity_np(pthread_self(), sizeof only, &only);
      while (!stop.load(std::memory_order_relaxed)) {
        Reading r;
        r.Before = Monotonic();
        r.Clock = tscrate::steady_clock::now().time_since_epoch().count();
        r.After = Monotonic();
        readings[i].push_back(r);
        std::this_thread::sleep_for(20us);
      }
    });
  }
  // Each switch from the write's start to its end: the kernel switches inside the write, which
  // stops every CPU and may itself take milliseconds on a busy machine.
  struct Span {
    std::int64_t Start = 0;
    std::int64_t End = 0;
  };
  std::vector<Span> switches;
  std::this_thread::sleep_for(1500ms);
  switches.push_back({Monotonic(), 0});
  ASSERT_TRUE(Switch(other)) << "could not switch to " << other;
  switches.back().End = Monotonic();
  std::this_thread::sleep_for(1s);
  switches.push_back({Monotonic(), 0});
  ASSERT_TRUE(Switch(guard.Found())) << "could not switch back to " << guard.Found();
  switches.back().End = Monotonic();
  std::this_thread::sleep_for(1s);
  stop = true;
  for (std::thread& reader : readers) {
    reader.join();
  }

  const tscrate::ClockVerdict verdict = tscrate::ReadClockVerdict();
  EXPECT_TRUE(verdict.Trusted);
  std::int64_t worst = 0;
  // Around each switch, for the record: the worst beyond the bracket, and how long after the
  // write of the switch returned a reading last fell more than 50 ns beyond it.
  std::vector<std::int64_t> worstNear(switches.size(), 0);
  std::vector<std::int64_t> lastAbove50(switches.size(), 0);
  for (const std::vector<Reading>& own : readings) {
    for (std::size_t k = 1; k < own.size(); ++k) {
      ASSERT_GE(own[k].Clock, own[k - 1].Clock) << "a reading went back";
    }
    for (const Reading& r : own) {
      if (r.After - r.Before > 150) {
        continue;
      }
      const std::int64_t beyond = std::max(r.Before - r.Clock, r.Clock - r.After);
      bool nearSwitch = false;
      for (std::size_t s = 0; s < switches.size(); ++s) {
        if (r.Before > switches[s].Start - kAroundSwitchNanoseconds &&
            r.Before < switches[s].End + kAroundSwitchNanoseconds) {
          nearSwitch = true;
          worstNear[s] = std::max(worstNear[s], beyond);
          if (beyond > 50) {
            lastAbove50[s] = std::max(lastAbove50[s], r.Before - switches[s].End);
          }
        }
      }
      if (!nearSwitch) {
        worst = std::max(worst, beyond);
      }
    }
  }
  for (std::size_t s = 0; s < switches.size(); ++s) {
    RecordProperty("switch_" + std::to_string(s + 1) + "_worst_ns", std::to_string(worstNear[s]));
    RecordProperty("switch_" + std::to_string(s + 1) + "_last_above_50_ns_us",
                   std::to_string(lastAbove50[s] / 1000));
  }
  RecordProperty("worst_away_from_switches_ns", std::to_string(worst));
  EXPECT_LE(worst, 50) << "beyond a bracket of CLOCK_MONOTONIC, away from the switches";
}

}  // namespace
