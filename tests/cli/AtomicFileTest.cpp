#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed after it.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "atomic-file-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    path_ = pattern;
  }
  ~Folder() { fs::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  int Entries() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path_)) {
      ++count;
    }
    return count;
  }

 private:
  fs::path path_;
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

  const mode_t mask = umask(022);
  EXPECT_FALSE(cli::WriteFileAtomically(path, "third\n"));
  umask(mask);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);  // readable by a collector of another user
}

TEST(AtomicFileTest, AFailureSaysWhyAndLeavesTheOldFileWhole) {
  Folder folder;
  const std::string old = folder / "kept.prom";
  ASSERT_FALSE(cli::WriteFileAtomically(old, "old\n"));
  // A folder in the way: the temporary file is written, the rename over the folder fails.
  // (Permissions would not stop the tests when they run as root.)
  const std::string inTheWay = folder / "in-the-way";
  fs::create_directory(inTheWay);
  const auto failure = cli::WriteFileAtomically(inTheWay, "new\n");
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("cannot rename the temporary file over " + inTheWay), std::string::npos)
      << *failure;
  EXPECT_TRUE(fs::is_directory(inTheWay));
  EXPECT_EQ(folder.Entries(), 2);  // the old file and the folder; the temporary one is gone
  EXPECT_EQ(Content(old), "old\n");

  const auto noFolder = cli::WriteFileAtomically(folder / "missing/cpu.prom", "new\n");
  ASSERT_TRUE(noFolder);
  EXPECT_NE(noFolder->find("cannot create a temporary file in"), std::string::npos);
  EXPECT_TRUE(cli::WriteFileAtomically(folder / "ends-in-slash/", "new\n"));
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
