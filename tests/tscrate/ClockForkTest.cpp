// A child after fork: its clocks still read on, in order after the parent's, and start their own
// re-anchoring. No figure here is timed: real clocks get plausibility checks only.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tscrate/tscrate.h"

namespace {

using namespace std::chrono_literals;

// Far wider than any error of the clocks: a clock this far off is not following the system's.
constexpr auto kPlausible = 10ms;

template <typename Duration>
Duration Distance(Duration a, Duration b) {
  return a > b ? a - b : b - a;
}

// A child of fork has none of the parent's threads; its clocks still read on, in order after the
// parent's, and start their own re-anchoring.
TEST(Clock, ChildAfterForkHasWorkingClocks) {
#if defined(__SANITIZE_ADDRESS__)
  // GCC 12's AddressSanitizer does not hold its allocator across fork, so a child forked while
  // the clock's thread allocates (its first checks do, right after the first now()) can wait
  // forever in its own first allocation; glibc's allocator is fork-safe. The plain build runs it.
  GTEST_SKIP() << "AddressSanitizer's allocator is not fork-safe with other threads running";
#endif
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer does not allow a child of a process with threads to start threads of its
  // own, and the child's clocks start their re-anchoring thread. The plain build runs it.
  GTEST_SKIP() << "ThreadSanitizer allows no threads in a child forked from a threaded process";
#endif
  const auto parent = tscrate::steady_clock::now();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's exit status says what failed: 1, its first reading before the parent's; 2, a
    // reading back; 3, the clock far from the system's.
    auto previous = tscrate::steady_clock::now();
    int failed = previous >= parent ? 0 : 1;
    // Past the line's expiry, so that the child draws a new line of its own.
    const auto until = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < until) {
      const auto now = tscrate::steady_clock::now();
      failed = failed != 0 || now >= previous ? failed : 2;
      previous = now;
    }
    const auto before = std::chrono::steady_clock::now().time_since_epoch();
    const auto reading = tscrate::steady_clock::now().time_since_epoch();
    const auto after = std::chrono::steady_clock::now().time_since_epoch();
    const bool far = Distance<std::chrono::nanoseconds>(reading, before) >= kPlausible &&
                     Distance<std::chrono::nanoseconds>(reading, after) >= kPlausible;
    failed = failed != 0 || !far ? failed : 3;
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: first reading before the parent's; 2: a reading went "
                                       "back; 3: far from the system's clock";
}

}  // namespace
