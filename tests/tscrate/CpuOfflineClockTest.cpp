// A real fault, injected as root: a CPU taken offline and brought back while the clocks run. No
// reading goes back, the clocks stay on CLOCK_MONOTONIC, and the CPU that came back is compared
// again before the verdict is complete. The CPU is put back online on every way out of the test,
// and by the cleanup test should the test itself be killed (it leaves the CPU's number in the
// file CPUFREQ_OFFLINE_MARKER names while the CPU is down).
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
#include <string>
#include <thread>
#include <vector>

#include "tscrate/tscrate.h"

namespace {

using namespace std::chrono_literals;

std::int64_t Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string OnlineFile(int cpu) {
  return "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/online";
}

// Takes a CPU offline for as long as it lives.
class OfflineCpu {
 public:
  explicit OfflineCpu(int cpu) : cpu_(cpu) {
    if (const char* marker = std::getenv("CPUFREQ_OFFLINE_MARKER")) {
      marker_ = marker;
      std::ofstream(marker_) << cpu << '\n';
    }
    std::ofstream online(OnlineFile(cpu));
    online << "0\n";
    online.flush();
    down_ = static_cast<bool>(online);
  }
  OfflineCpu(const OfflineCpu&) = delete;
  OfflineCpu& operator=(const OfflineCpu&) = delete;
  ~OfflineCpu() { BringBack(); }
  bool Down() const { return down_; }
  void BringBack() {
    std::ofstream(OnlineFile(cpu_)) << "1\n";
    if (!marker_.empty()) {
      std::remove(marker_.c_str());
    }
    down_ = false;
  }

 private:
  int cpu_;
  std::string marker_;
  bool down_ = false;
};

// Reads steady_clock beside a tight bracket of CLOCK_MONOTONIC until told to stop.
struct Reader {
  std::atomic<bool> Stop{false};
  bool WentBack = false;
  std::int64_t WorstNanoseconds = 0;  // beyond the bracket
  std::int64_t Brackets = 0;

  void Run() {
    std::int64_t previous = 0;
    while (!Stop.load(std::memory_order_relaxed)) {
      const std::int64_t before = Monotonic();
      const std::int64_t reading = tscrate::steady_clock::now().time_since_epoch().count();
      const std::int64_t after = Monotonic();
      WentBack = WentBack || reading < previous;
      previous = reading;
      if (after - before > 150) {
        continue;  // a bracket this wide says little
      }
      ++Brackets;
      const std::int64_t beyond =
          std::max(before - reading, reading - after);  // negative inside the bracket
      WorstNanoseconds = std::max(WorstNanoseconds, beyond);
    }
  }
};

TEST(CpuOffline, ClocksStayOnTheClockAndTheCpuIsComparedAgain) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "taking a CPU offline needs root";
  }
  const std::vector<int> cpus = tscrate::AllowedCpus();
  if (cpus.size() < 2) {
    GTEST_SKIP() << "needs two CPUs this process may use";
  }
  const int target = cpus.back();
  if (access(OnlineFile(target).c_str(), W_OK) != 0) {
    GTEST_SKIP() << "CPU " << target << " cannot be taken offline (no writable online file)";
  }
  const tscrate::ClockVerdict first = tscrate::ReadClockVerdict();
  if (!first.Trusted) {
    GTEST_SKIP() << "the counter is refused here, so the clocks read clock_gettime";
  }

  Reader reader;
  std::thread readerThread([&reader] {
    cpu_set_t only{};
    CPU_SET(0, &only);
    pthread_setaffinity_np(pthread_self(), sizeof only, &only);
    reader.Run();
  });
  std::this_thread::sleep_for(1500ms);  // past the first tenth of a second, the verdict complete
  {
    OfflineCpu offline(target);
    ASSERT_TRUE(offline.Down()) << "CPU " << target << " could not be taken offline";
    std::this_thread::sleep_for(500ms);
    offline.BringBack();
    std::this_thread::sleep_for(300ms);
  }
  // The CPU that came back is compared again: the verdict is complete once more.
  bool complete = false;
  for (int wait = 0; wait < 40 && !complete; ++wait) {
    complete = tscrate::ReadClockVerdict().Complete;
    std::this_thread::sleep_for(50ms);
  }
  reader.Stop = true;
  readerThread.join();
  const tscrate::ClockVerdict verdict = tscrate::ReadClockVerdict();
  RecordProperty("worst_beyond_bracket_ns", std::to_string(reader.WorstNanoseconds));
  RecordProperty("brackets", std::to_string(reader.Brackets));
  EXPECT_TRUE(complete);
  EXPECT_TRUE(verdict.Trusted);
  EXPECT_FALSE(reader.WentBack);
  EXPECT_GT(reader.Brackets, 1000);
  EXPECT_LE(reader.WorstNanoseconds, 50) << "beyond a bracket of CLOCK_MONOTONIC";
}

}  // namespace
