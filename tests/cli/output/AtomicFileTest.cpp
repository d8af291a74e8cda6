#include <gtest/gtest.h>

#include "tscrate/Platform.h"

#if !TSCRATE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

#include "cli/output/AtomicFile.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed after it.
class Folder : public testing_support::TemporaryFolder {
 public:
  Folder() : TemporaryFolder("atomic-file-") {}
};

std::string Content(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(AtomicFileTest, WritesANewFileAndReplacesAnOldOneWithNothingLeftBeside) {
  Folder folder;
  const std::string path = folder / "cpu.prom";
  EXPECT_FALSE(cli::WriteFileAtomically(path, "first\n"));
  EXPECT_EQ(Content(path), "first\n");
  EXPECT_FALSE(cli::WriteFileAtomically(path, "second\n"));
  EXPECT_EQ(Content(path), "second\n");
  EXPECT_EQ(folder.Entries(), 1);  // no temporary file stays behind

#if !TSCRATE_WINDOWS
  const mode_t mask = umask(022);
  EXPECT_FALSE(cli::WriteFileAtomically(path, "third\n"));
  umask(mask);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);  // readable by a collector of another user
#endif
}

// Names are UTF-8 whatever the system's code page: on Windows they reach the file system through
// its wide calls, and the file must carry exactly the name asked for.
TEST(AtomicFileTest, NamesBeyondAsciiAreWrittenAsGiven) {
  const char8_t* const names[] = {
      u8"r\u00e9sultat \u00e0 garder.prom", u8"\u30ab\u30a6\u30f3\u30bf.json",
      u8"\U0001F552 clock.txt",  // beyond the 16-bit plane: two UTF-16 units on Windows
  };
  for (const char8_t* name : names) {
    Folder folder;
    const std::u8string utf8(name);
    SCOPED_TRACE(std::string(utf8.begin(), utf8.end()));
    const fs::path expected = folder.Path() / fs::path(utf8);
    const std::u8string whole = (folder.Path() / fs::path(utf8)).u8string();
    const std::string path(whole.begin(), whole.end());
    ASSERT_FALSE(cli::WriteFileAtomically(path, "first\n"));
    ASSERT_FALSE(cli::WriteFileAtomically(path, "second\n"));
    EXPECT_TRUE(fs::exists(expected));
    EXPECT_EQ(folder.Entries(), 1);
    std::ifstream file(expected);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "second\n");
  }
}

// Each refused before any temporary file is made, with the reason: refused only at the rename,
// a folder would cost the whole measurement.
TEST(AtomicFileTest, APathThatCannotBeWrittenIsRefusedAtOnce) {
  Folder folder;
  const std::string inTheWay = folder / "in-the-way";
  fs::create_directory(inTheWay);
  const std::string isAFolder = ": Is a directory";
  const std::pair<std::string, std::string> rows[] = {
    {inTheWay, "cannot rename the temporary file over " + inTheWay + isAFolder},
    {inTheWay + "/.", "cannot rename the temporary file over " + inTheWay + "/." + isAFolder},
    {folder / "missing/cpu.prom", "cannot create a temporary file in "},
    {folder / "ends-in-slash/", folder / "ends-in-slash/ names a folder, not a file"},
#if TSCRATE_WINDOWS
    {folder / "ends-in-backslash\\", folder / "ends-in-backslash\\ names a folder, not a file"},
#else
    // sysfs takes no new file, even from root.
    {"/sys/cpu.prom", "cannot create a temporary file in /sys/: "},
#endif
  };
  for (const auto& [path, reason] : rows) {
    SCOPED_TRACE(path);
    cli::AtomicFile file;
    const auto failure = file.Create(path);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->rfind(reason, 0), 0u) << *failure;
    EXPECT_EQ(folder.Entries(), 1);  // the folder in the way, and no temporary file
    EXPECT_TRUE(fs::is_directory(inTheWay));
  }

#if !TSCRATE_WINDOWS
  // A link to a folder is not a folder: rename replaces the link, as it does any link.
  const std::string link = folder / "link";
  fs::create_directory_symlink(inTheWay, link);
  EXPECT_FALSE(cli::WriteFileAtomically(link, "new\n"));
  EXPECT_EQ(Content(link), "new\n");
  EXPECT_TRUE(fs::is_empty(inTheWay));
#endif
}

#if !TSCRATE_WINDOWS
// In a sticky folder, as /tmp is, rename replaces only the user's own files: another user's file
// is refused at once, and a new name is not.
TEST(AtomicFileTest, AnotherUsersFileInAStickyFolderIsRefusedAtOnce) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to write as another user";
  }
  Folder folder;
  const fs::path sticky = folder.Path() / "sticky";
  fs::create_directory(sticky);
  fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
  const std::string roots = (sticky / "roots.prom").string();
  ASSERT_FALSE(cli::WriteFileAtomically(roots, "root's\n"));
  const std::string fresh = (sticky / "fresh.prom").string();
  // The child is forked, so that it writes in this folder; it runs as nobody.
  EXPECT_EXIT(
      {
        constexpr uid_t kNobody = 65534;
        if (setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0) {
          std::exit(2);
        }
        cli::AtomicFile file;
        const auto refused = file.Create(roots);
        std::cerr << refused.value_or("not refused") << "\n";
        std::exit(refused && !cli::WriteFileAtomically(fresh, "nobody's\n") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "cannot rename the temporary file over .*roots.prom: Operation not permitted");
  EXPECT_EQ(Content(roots), "root's\n");
  EXPECT_EQ(Content(fresh), "nobody's\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(sticky), fs::directory_iterator()), 2);
}
#endif

TEST(AtomicFileTest, AFolderMadeAfterTheStartFailsTheRenameAndLeavesTheOldFileWhole) {
  Folder folder;
  const std::string old = folder / "kept.prom";
  ASSERT_FALSE(cli::WriteFileAtomically(old, "old\n"));
  // (Permissions would not stop the rename when the tests run as root.)
  const std::string inTheWay = folder / "in-the-way";
  cli::AtomicFile file;
  ASSERT_FALSE(file.Create(inTheWay));
  fs::create_directory(inTheWay);
  const auto failure = file.Commit("new\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("cannot rename the temporary file over " + inTheWay, 0), 0u) << *failure;
  EXPECT_TRUE(fs::is_directory(inTheWay));
  EXPECT_EQ(folder.Entries(), 2);  // the old file and the folder; the temporary one is gone
  EXPECT_EQ(Content(old), "old\n");
}

TEST(AtomicFileTest, TheTemporaryFileIsMadeAtOnceAndGoesUnlessCommitted) {
  Folder folder;
  {
    cli::AtomicFile file;
    ASSERT_FALSE(file.Create(folder / "cpu.prom"));
    EXPECT_EQ(folder.Entries(), 1);  // the temporary file, before anything is written
  }
  EXPECT_EQ(folder.Entries(), 0);
  cli::AtomicFile file;
  const auto failure = file.Create(folder / "missing/cpu.prom");
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("cannot create a temporary file in"), std::string::npos) << *failure;
}

}  // namespace
