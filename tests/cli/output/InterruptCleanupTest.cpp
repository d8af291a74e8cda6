#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "cli/output/AtomicFile.h"
#include "cli/output/InterruptCleanup.h"

namespace {

TEST(InterruptCleanup, InterruptClearsTheLineThenEndsTheProcessByTheSignal) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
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

TEST(InterruptCleanup, InterruptRemovesTheTemporaryFileOfTheOutput) {
  namespace fs = std::filesystem;
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    std::string folder = (fs::temp_directory_path() / "interrupt-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      cli::AtomicFile file;
      if (file.Create(folder + "/cpu.prom")) {
        _exit(2);
      }
      raise(signal);  // as Ctrl-C in the middle of the measurement
      _exit(0);       // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(fs::is_empty(folder));  // the temporary file was there and is gone
    fs::remove_all(folder);
  }
}

}  // namespace
