// The decimal separator as a user's environment sets it: a locale with a decimal comma is built
// with localedef into a temporary folder and handed to a fresh process through LOCPATH.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCommaLocale = "de_DE.UTF-8";

struct Finished {
  int status = -1;
  std::string output;  // what the program wrote to its standard output
};

// Runs `argv` with exactly the environment `env` (or the test's own when null), its errors
// discarded; nothing when it could not be started or did not exit.
std::optional<Finished> RunProgram(const std::vector<std::string>& argv,
                                   const std::vector<std::string>* env) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  std::vector<char*> vars;
  if (env != nullptr) {
    for (const std::string& var : *env) {
      vars.push_back(const_cast<char*>(var.c_str()));
    }
    vars.push_back(nullptr);
  }
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(),
                                   env != nullptr ? vars.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  Finished finished;
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
    finished.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  if (spawned != 0) {
    return std::nullopt;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return std::nullopt;
  }
  finished.status = WEXITSTATUS(status);
  return finished;
}

class LocaleSeparatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "locales-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    const std::optional<Finished> built = RunProgram(
        {"localedef", "-i", "de_DE", "-f", "UTF-8", (folder_ / kCommaLocale).string()}, nullptr);
    if (!built || !fs::exists(folder_ / kCommaLocale / "LC_NUMERIC")) {
      GTEST_SKIP() << "localedef could not build " << kCommaLocale
                   << " (it comes with libc-bin, its sources with the package locales)";
    }
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The separator a fresh process reads with the locale variables `vars` and the built locales.
  // The rest of its environment is the test's own (a sanitizer's options among it), without
  // any locale variable.
  std::string SeparatorWith(const std::vector<std::string>& vars) const {
    std::vector<std::string> env;
    for (char** var = environ; *var != nullptr; ++var) {
      const std::string_view entry(*var);
      if (!entry.starts_with("LC_") && !entry.starts_with("LANG=") &&
          !entry.starts_with("LANGUAGE=") && !entry.starts_with("LOCPATH=")) {
        env.emplace_back(entry);
      }
    }
    env.push_back("LOCPATH=" + folder_.string());
    env.insert(env.end(), vars.begin(), vars.end());
    const std::optional<Finished> probe = RunProgram({CPUFREQ_SEPARATOR_PROBE}, &env);
    if (!probe || probe->status != 0) {
      ADD_FAILURE() << "the probe did not run, or failed with status "
                    << (probe ? probe->status : -1);
      return {};
    }
    return probe->output;
  }

  fs::path folder_;
};

TEST_F(LocaleSeparatorTest, NumericLocaleOfTheEnvironmentGivesTheSeparator) {
  const std::string comma = std::string("=") + kCommaLocale;
  struct Row {
    std::vector<std::string> vars;
    const char* separator;
  };
  const Row rows[] = {
      {{"LC_NUMERIC" + comma}, ",\n"},
      {{"LANG" + comma}, ",\n"},
      {{"LANG" + comma, "LC_NUMERIC=C"}, ".\n"},         // the numeric category before the language
      {{"LC_ALL" + comma, "LC_NUMERIC=C"}, ",\n"},       // and LC_ALL before both
      {{"LC_NUMERIC=C", "LC_MONETARY" + comma}, ".\n"},  // only the numeric category counts
      {{}, ".\n"},
      {{"LC_NUMERIC=xx_XX.UTF-8"}, ".\n"},  // a locale that does not exist
  };
  for (const Row& row : rows) {
    std::string name;
    for (const std::string& var : row.vars) {
      name += var + " ";
    }
    SCOPED_TRACE(name);
    EXPECT_EQ(SeparatorWith(row.vars), row.separator);
  }
}

}  // namespace
