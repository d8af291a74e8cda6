#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/output/AtomicFile.h"
#include "cli/output/InterruptCleanup.h"

namespace {

namespace fs = std::filesystem;

// Every signal that ends a process by default and comes from outside it: Ctrl-C, Ctrl-\, a
// closed terminal or ssh session, kill and its friends, a reader gone, a limit reached, a timer,
// abort, and the real-time signals.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2,
                              SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                              SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    signals.push_back(signal);
  }
  return signals;
}

// A child that dumps no core when a signal ends it.
pid_t ForkWithoutCore() {
  const pid_t child = fork();
  if (child == 0) {
    const struct rlimit none {};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0);
  }
  return child;
}

TEST(InterruptCleanup, InterruptClearsTheLineThenEndsTheProcessByTheSignal) {
  for (const int signal : EndingSignals()) {
    SCOPED_TRACE(strsignal(signal));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = ForkWithoutCore();
    ASSERT_NE(child, -1);
    if (child == 0) {
      close(pipeFds[0]);
      cli::ClearLineOnInterrupt(pipeFds[1]);
      raise(signal);
      _exit(0);  // not reached: the signal ends the process
    }
    close(pipeFds[1]);
    std::string written;
    char buffer[16];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
      written.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(written, "\r\033[K");
  }
}

// Each signal removes the temporary file and ends the process by itself, unless the process was
// started with it ignored: then it goes on, and ends as it would have.
TEST(InterruptCleanup, ASignalRemovesTheTemporaryFileOfTheOutputUnlessItIsIgnored) {
  for (const int signal : EndingSignals()) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (ignored ? ", ignored" : ""));
      std::string folder = (fs::temp_directory_path() / "interrupt-XXXXXX").string();
      ASSERT_NE(mkdtemp(folder.data()), nullptr);
      const pid_t child = ForkWithoutCore();
      ASSERT_NE(child, -1);
      if (child == 0) {
        if (ignored) {
          ::signal(signal, SIG_IGN);
        }
        cli::AtomicFile file;
        if (file.Create(folder + "/cpu.prom")) {
          _exit(2);
        }
        raise(signal);  // as Ctrl-C in the middle of the measurement
        _exit(0);       // reached only when the signal is ignored; the file is left for the test
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      if (ignored) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(fs::is_empty(folder));  // the temporary file, still there
      } else {
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(fs::is_empty(folder));  // the temporary file was there and is gone
      }
      fs::remove_all(folder);
    }
  }
}

// A run with --output and --plot has two temporary files: a signal removes both, and once one is
// renamed over its file, the other still, while the renamed one stays.
TEST(InterruptCleanup, ASignalRemovesTheTemporaryFilesOfTheOutputAndThePicture) {
  for (const bool firstCommitted : {false, true}) {
    SCOPED_TRACE(firstCommitted);
    std::string folder = (fs::temp_directory_path() / "interrupt-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const pid_t child = ForkWithoutCore();
    ASSERT_NE(child, -1);
    if (child == 0) {
      cli::AtomicFile output;
      cli::AtomicFile plot;
      if (output.Create(folder + "/cpu.prom") || plot.Create(folder + "/cpu.svg")) {
        _exit(2);
      }
      if (firstCommitted && output.Commit("results\n")) {
        _exit(3);
      }
      raise(SIGTERM);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left,
              firstCommitted ? std::vector<std::string>{"cpu.prom"} : std::vector<std::string>{});
    fs::remove_all(folder);
  }
}

// A watch asks Ctrl-C and SIGTERM to stop it, after the progress line's clean-up was installed:
// the child lives on with the flag set and exits by itself; SIGHUP still ends it by the signal,
// and a Ctrl-C ignored at the start stays ignored (the flag stays clear).
TEST(InterruptCleanup, StopOnInterruptTurnsCtrlCAndTermIntoAFlag) {
  struct Row {
    int signal;
    bool ignoredAtStart;
    int exitStatus;  // -1: ended by the signal
  };
  const Row rows[] = {
      {SIGINT, false, 3}, {SIGTERM, false, 3}, {SIGINT, true, 4}, {SIGHUP, false, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(strsignal(row.signal));
    const pid_t child = ForkWithoutCore();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (row.ignoredAtStart) {
        signal(row.signal, SIG_IGN);
      }
      cli::ClearLineOnInterrupt(STDERR_FILENO);
      cli::StopOnInterrupt();
      raise(row.signal);
      _exit(cli::StopAsked() ? 3 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (row.exitStatus < 0) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), row.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), row.exitStatus);
    }
  }
}

}  // namespace
