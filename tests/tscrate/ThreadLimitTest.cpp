// A process that may start no thread, as under `ulimit -v` or a cgroup's pids.max: the calls that
// need one name the cause instead of failing with the generic sentence, and the clocks, whose
// checks need the library's thread, refuse the counter saying why and read clock_gettime. Each
// case runs in a child process of its own (a death test), its address space held to what it uses
// and a little more, too little for a thread's stack.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tscrate/tscrate.h"

namespace {

constexpr const char* kCause = "cannot start a thread: Resource temporarily unavailable";

// Room for what a call allocates, far less than a thread's stack (8 MiB unless ulimit -s says
// otherwise).
constexpr unsigned long kHeadroomKiB = 1024;

// This process's address space now and the headroom, in bytes; 0 when it cannot be read.
rlim_t LimitedSize() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) {
      return (std::stoul(line.substr(7)) + kHeadroomKiB) * 1024;
    }
  }
  return 0;
}

// Holds the child's address space to its size now and the headroom.
void LimitAddressSpace() {
  const rlimit limit{LimitedSize(), LimitedSize()};
  if (limit.rlim_cur == 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
    std::fprintf(stderr, "the address space cannot be limited\n");
    std::_Exit(2);
  }
}

// Whether a limit on the address space stops a mapping of a thread's stack's size here: a
// user-mode emulator (qemu) takes the limit without passing it on. Tried with the soft limit alone,
// which is put back at once.
bool LimitHolds() {
  rlimit old{};
  if (getrlimit(RLIMIT_AS, &old) != 0) {
    return false;
  }
  rlimit tried = old;
  tried.rlim_cur = LimitedSize();
  if (tried.rlim_cur == 0 || setrlimit(RLIMIT_AS, &tried) != 0) {
    return false;
  }
  constexpr std::size_t kStackBytes = 8 << 20;
  void* const mapped =
      mmap(nullptr, kStackBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  setrlimit(RLIMIT_AS, &old);
  if (mapped != MAP_FAILED) {
    munmap(mapped, kStackBytes);
    return false;
  }
  return true;
}

// Whether the clocks trust the counter at their start here, asked in a child process, so that this
// one's clocks stay unstarted.
bool TrustedAtStart() {
  const pid_t child = fork();
  if (child == 0) {
    _exit(tscrate::ReadClockVerdict().Trusted ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

class ThreadLimit : public testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers map their own memory for every thread and abort when they cannot.
    GTEST_SKIP() << "a sanitizer cannot run with its address space limited";
#endif
    if (!LimitHolds()) {
      GTEST_SKIP() << "a limit on the address space does not hold here (an emulator)";
    }
    // The child runs the test program afresh: a child forked from a process whose threads ran
    // would start its threads on their stacks, which it keeps.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(ThreadLimit, ComparingTwoCpusNamesTheCause) {
  const std::vector<int> cpus = tscrate::AllowedCpus();
  if (cpus.size() < 2) {
    GTEST_SKIP() << "one CPU: nothing to compare";
  }
  EXPECT_EXIT(
      {
        LimitAddressSpace();
        const tscrate::OffsetResult result = tscrate::MeasureOffset(cpus[0], cpus[1], 100);
        std::fprintf(stderr, "%s\n", result.Detail.c_str());
        std::exit(result.Error == tscrate::MeasureError::Failed ? 0 : 1);
      },
      testing::ExitedWithCode(0), kCause);
}

TEST_F(ThreadLimit, TheClocksRefuseTheCounterNamingTheCauseAndReadTheSystemsClock) {
  if (!TrustedAtStart()) {
    GTEST_SKIP() << "the counter is refused here anyway";
  }
  EXPECT_EXIT(
      {
        LimitAddressSpace();
        const auto reading = tscrate::steady_clock::now();
        const tscrate::ClockVerdict verdict = tscrate::ReadClockVerdict();
        for (const tscrate::ClockCheck& check : verdict.Checks) {
          std::fprintf(stderr, "%s %s: %s\n", check.Key.c_str(), check.Passed ? "passed" : "failed",
                       check.Detail.c_str());
        }
        const bool onward = tscrate::steady_clock::now() >= reading;
        std::exit(!verdict.Trusted && verdict.Complete && verdict.RateHz == 0 && onward ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      std::string("offsets failed: the CPUs' counters cannot be compared: ") + kCause);
}

}  // namespace
