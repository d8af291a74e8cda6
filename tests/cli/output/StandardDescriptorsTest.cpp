#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/output/StandardDescriptors.h"
#include "cli/run/Run.h"
#include "platform/NumberText.h"
#include "tests/cli/FailingHost.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/support/ScriptedMachine.h"
#include "tests/support/TemporaryFolder.h"

namespace {

// Started with standard error closed, a run whose test fails writes its failure to standard
// error while the output's temporary file is open: that file must not be standard error.
TEST(StandardDescriptors, AClosedStandardErrorTakesNoneOfTheOutputFile) {
  testing_support::TemporaryFolder folder("standard-descriptors-");
  const std::string file = folder / "cpu.json";
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    close(STDERR_FILENO);
    if (!cli::OpenClosedStandardDescriptors()) {
      _exit(3);
    }
    platform::SetDecimalSeparator('.');
    testing_support::ScriptedMachine machine;
    testing_support::FailingHost host;
    host.ClockReadsLeft = 0;  // the test fails, and says so on standard error
    const testing_support::MachineUnderTest underCalls(host);
    _exit(cli::RunCli({"--json", "--tests", "1", "--seconds", "0.01", "--output", file}, machine,
                      std::cout, std::cerr, false, cli::SteadyClockNow, cli::RunInTurn));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), cli::kExitMeasurementFailed);
  std::ifstream written(file);
  const std::string text{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(nlohmann::json::accept(text)) << text;
  EXPECT_FALSE(nlohmann::json::parse(text).at("results")[0].at("error").get<std::string>().empty());
}

std::string Described(int descriptor, const struct stat& null) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    return "closed";
  }
  const bool isNull = S_ISCHR(status.st_mode) && status.st_rdev == null.st_rdev;
  const int access = fcntl(descriptor, F_GETFL) & O_ACCMODE;
  return std::string(isNull ? "/dev/null" : "other") + (access == O_WRONLY   ? " for writing"
                                                        : access == O_RDONLY ? " for reading"
                                                                             : " both ways");
}

// Each closed one is opened on /dev/null, the way it is not used in, and an open one is left as
// it is: standard output, a pipe here, still carries the child's answer.
TEST(StandardDescriptors, EachClosedOneIsOpenedOnDevNullTheWayItIsNotUsed) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    struct stat null {};
    if (stat("/dev/null", &null) != 0 || dup2(pipeFds[1], STDOUT_FILENO) < 0) {
      _exit(2);
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
    close(STDIN_FILENO);
    close(STDERR_FILENO);
    const bool opened = cli::OpenClosedStandardDescriptors();
    const std::string answer = std::string(opened ? "opened" : "refused") + ", 0 " +
                               Described(STDIN_FILENO, null) + ", 2 " +
                               Described(STDERR_FILENO, null);
    _exit(write(STDOUT_FILENO, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size())
              ? 0
              : 1);
  }
  close(pipeFds[1]);
  std::string answer;
  char buffer[64];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(answer, "opened, 0 /dev/null for writing, 2 /dev/null for reading");
}

}  // namespace
