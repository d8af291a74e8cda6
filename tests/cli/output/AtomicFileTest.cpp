#include <gtest/gtest.h>

#include "tscrate/Platform.h"

#if !TSCRATE_WINDOWS
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/output/AtomicFile.h"
#if !TSCRATE_WINDOWS
#include "cli/output/AtomicFileSyscalls.h"
#endif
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
  // A new file, as a replaced one keeps the old one's mode.
  const std::string fresh = folder / "fresh.prom";
  const mode_t mask = umask(022);
  EXPECT_FALSE(cli::WriteFileAtomically(fresh, "third\n"));
  umask(mask);
  struct stat status {};
  ASSERT_EQ(stat(fresh.c_str(), &status), 0);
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

#if !TSCRATE_WINDOWS
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// What a row of the table below puts at the output's path, and how the child that writes there
// runs.
struct Planted {
  std::string Path;
  int Reader = -1;          // where a stream's content can be read back (non-blocking)
  int StandardOutput = -1;  // the child's standard output, when not the test's
  bool AsNobody = false;
};

// What reached the reader, without waiting: nothing, when the stream was never written.
std::string Drained(int reader) {
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

int NonBlocking(int descriptor) {
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
  return descriptor;
}

// A terminal, a device any user can make: its master end reads what is written to it, raw.
std::pair<int, std::string> Terminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    return {-1, ""};
  }
  const std::string device = ptsname(master);
  const int terminal = open(device.c_str(), O_RDWR | O_NOCTTY);
  struct termios raw {};
  tcgetattr(terminal, &raw);
  cfmakeraw(&raw);
  tcsetattr(terminal, TCSANOW, &raw);
  close(terminal);
  return {NonBlocking(master), device};
}

// Creates and commits "new\n" at the planted path in a child process, which writes its failure,
// if any, to the returned text.
std::string WrittenByAChild(const Planted& planted) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return "no pipe";
  }
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    if (planted.StandardOutput >= 0) {
      dup2(planted.StandardOutput, STDOUT_FILENO);
    }
    if (planted.AsNobody && (setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
                             setresuid(kNobody, kNobody, kNobody) != 0)) {
      _exit(2);
    }
    cli::AtomicFile file;
    std::optional<std::string> failure = file.Create(planted.Path);
    if (!failure) {
      failure = file.Commit("new\n");
    }
    const std::string said = failure.value_or("");
    _exit(write(pipeFds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 3);
  }
  close(pipeFds[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return status == 0 ? said : "the child ended with status " + std::to_string(status);
}

enum class Needs { Anyone, Root, RootAndProtectedSymlinks };

struct OutputTarget {
  const char* Name;
  Needs Needed;
  std::function<Planted(const fs::path& folder)> Plant;
  std::string Refusal;  // the failure's beginning, empty when the file is written
  fs::file_type After;  // what is at the path afterwards, the path's own entry (not followed)
  // What the test reads back where the content should have gone (or where it must not have).
  std::function<std::string(const fs::path& folder, const Planted&)> Received;
  std::string Expected;
};

std::string ContentOf(const fs::path& path) {
  return Content(path.string());
}

fs::path StickyFolder(const fs::path& folder) {
  fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec);
  const fs::path sticky = folder / "sticky";
  fs::create_directory(sticky);
  fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
  return sticky;
}

bool ProtectedSymlinks() {
  return Content("/proc/sys/fs/protected_symlinks") == "1\n";
}

const OutputTarget kOutputTargets[] = {
    {"RegularFile", Needs::Anyone,
     [](const fs::path& folder) {
       std::ofstream(folder / "cpu.prom") << "old\n";
       return Planted{(folder / "cpu.prom").string()};
     },
     "", fs::file_type::regular, [](auto&, const Planted& p) { return ContentOf(p.Path); },
     "new\n"},
    {"Missing", Needs::Anyone,
     [](const fs::path& folder) { return Planted{(folder / "cpu.prom").string()}; }, "",
     fs::file_type::regular, [](auto&, const Planted& p) { return ContentOf(p.Path); }, "new\n"},
    // The link is replaced and its target left: a link planted by another user must not aim the
    // run at a file of theirs choosing.
    {"LinkToARegularFile", Needs::Anyone,
     [](const fs::path& folder) {
       std::ofstream(folder / "target") << "old\n";
       fs::create_symlink(folder / "target", folder / "link");
       return Planted{(folder / "link").string()};
     },
     "", fs::file_type::regular,
     [](const fs::path& folder, const Planted& p) {
       return ContentOf(p.Path) + ContentOf(folder / "target");
     },
     "new\nold\n"},
    {"DanglingLink", Needs::Anyone,
     [](const fs::path& folder) {
       fs::create_symlink(folder / "nowhere", folder / "link");
       return Planted{(folder / "link").string()};
     },
     "", fs::file_type::regular,
     [](const fs::path& folder, const Planted& p) {
       return ContentOf(p.Path) + (fs::exists(folder / "nowhere") ? "and its target" : "");
     },
     "new\n"},
    {"Device", Needs::Anyone,
     [](const fs::path&) {
       const auto [master, device] = Terminal();
       return Planted{device, master};
     },
     "", fs::file_type::character, [](auto&, const Planted& p) { return Drained(p.Reader); },
     "new\n"},
    {"LinkToADevice", Needs::Anyone,
     [](const fs::path& folder) {
       const auto [master, device] = Terminal();
       fs::create_symlink(device, folder / "link");
       return Planted{(folder / "link").string(), master};
     },
     "", fs::file_type::symlink, [](auto&, const Planted& p) { return Drained(p.Reader); },
     "new\n"},
    // The test holds the FIFO open both ways, so that the child's open finds a reader.
    {"Fifo", Needs::Anyone,
     [](const fs::path& folder) {
       const std::string fifo = (folder / "fifo").string();
       mkfifo(fifo.c_str(), 0600);
       return Planted{fifo, NonBlocking(open(fifo.c_str(), O_RDWR))};
     },
     "", fs::file_type::fifo, [](auto&, const Planted& p) { return Drained(p.Reader); }, "new\n"},
    // /dev/stdout is such a link, through /proc/self/fd/1. A regular file that is the standard
    // output is written through it, not replaced, and a socket (systemd's journal) cannot be
    // opened by its path at all.
    {"LinkToTheStandardOutputAFile", Needs::Anyone,
     [](const fs::path& folder) {
       const std::string output = (folder / "output").string();
       fs::create_symlink("/proc/self/fd/1", folder / "stdout");
       return Planted{(folder / "stdout").string(), -1,
                      open(output.c_str(), O_WRONLY | O_CREAT, 0600)};
     },
     "", fs::file_type::symlink,
     [](const fs::path& folder, auto&) { return ContentOf(folder / "output"); }, "new\n"},
    {"LinkToTheStandardOutputASocket", Needs::Anyone,
     [](const fs::path& folder) {
       int ends[2] = {-1, -1};
       socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
       fs::create_symlink("/proc/self/fd/1", folder / "stdout");
       return Planted{(folder / "stdout").string(), NonBlocking(ends[0]), ends[1]};
     },
     "", fs::file_type::symlink, [](auto&, const Planted& p) { return Drained(p.Reader); },
     "new\n"},
    {"Folder", Needs::Anyone,
     [](const fs::path& folder) {
       fs::create_directory(folder / "in-the-way");
       return Planted{(folder / "in-the-way").string()};
     },
     "cannot rename the temporary file over ", fs::file_type::directory,
     [](auto&, const Planted& p) { return fs::is_empty(p.Path) ? "" : "written in"; }, ""},
    // Rename would refuse it at the end; it is refused before anything is measured.
    {"AnotherUsersFileInAStickyFolder", Needs::Root,
     [](const fs::path& folder) {
       const fs::path file = StickyFolder(folder) / "cpu.prom";
       std::ofstream(file) << "old\n";
       return Planted{file.string(), -1, -1, true};
     },
     "cannot rename the temporary file over ", fs::file_type::regular,
     [](auto&, const Planted& p) { return ContentOf(p.Path); }, "old\n"},
    // The kernel refuses to follow it, even for root, and the command takes its refusal.
    {"AnotherUsersLinkInAStickyFolder", Needs::RootAndProtectedSymlinks,
     [](const fs::path& folder) {
       const std::string fifo = (folder / "fifo").string();
       mkfifo(fifo.c_str(), 0666);
       const int reader = NonBlocking(open(fifo.c_str(), O_RDWR));
       const fs::path link = StickyFolder(folder) / "link";
       fs::create_symlink(fifo, link);
       lchown(link.c_str(), kNobody, kNoGroup);
       return Planted{link.string(), reader};
     },
     "cannot open ", fs::file_type::symlink,
     [](auto&, const Planted& p) { return Drained(p.Reader); }, ""},
};

void PrintTo(const OutputTarget& target, std::ostream* out) {
  *out << target.Name;
}

class OutputTargetTest : public ::testing::TestWithParam<OutputTarget> {};

// Whatever the path names, the results go where a shell's redirection would put them, or the
// path is refused at once, and no temporary file stays behind.
TEST_P(OutputTargetTest, TheResultsGoWhereThePathLeadsOrItIsRefused) {
  const OutputTarget& target = GetParam();
  if (target.Needed != Needs::Anyone && geteuid() != 0) {
    GTEST_SKIP() << "needs root, to write as another user or plant another user's link";
  }
  if (target.Needed == Needs::RootAndProtectedSymlinks && !ProtectedSymlinks()) {
    GTEST_SKIP() << "needs fs.protected_symlinks = 1";
  }
  Folder folder;
  const Planted planted = target.Plant(folder.Path());
  ASSERT_FALSE(planted.Path.empty());
  const std::string said = WrittenByAChild(planted);
  if (target.Refusal.empty()) {
    EXPECT_EQ(said, "");
  } else {
    EXPECT_EQ(said.rfind(target.Refusal + planted.Path, 0), 0u) << said;
  }
  EXPECT_EQ(fs::symlink_status(planted.Path).type(), target.After);
  EXPECT_EQ(target.Received(folder.Path(), planted), target.Expected);
  for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
  for (const int descriptor : {planted.Reader, planted.StandardOutput}) {
    if (descriptor >= 0) {
      close(descriptor);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, OutputTargetTest, ::testing::ValuesIn(kOutputTargets),
                         [](const auto& row) { return std::string(row.param.Name); });
#endif

#if !TSCRATE_WINDOWS
// Readers of the old file can read the new one: it keeps the old one's mode, and its owner and
// group where the writer may give them. Another name of the old file (a hard link) keeps the old
// content.
TEST(AtomicFileTest, TheReplacedFileKeepsItsModeAndWhereItMayItsOwnerAndGroup) {
  struct Row {
    const char* Name;
    bool NeedsRoot;
    uid_t Owner;
    gid_t Group;
    mode_t Mode;
    bool AsNobody;  // in a folder of nobody's
    uid_t ExpectedOwner;
    gid_t ExpectedGroup;
  };
  const uid_t self = geteuid();
  const gid_t group = getegid();
  const Row rows[] = {
      {"the writer's own", false, self, group, 0640, false, self, group},
      {"nobody's, written by root", true, kNobody, kNoGroup, 0640, false, kNobody, kNoGroup},
      // Nobody may not give the file to root, nor to root's group.
      {"root's, written by nobody", true, 0, 0, 0604, true, kNobody, kNoGroup},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    if (row.NeedsRoot && self != 0) {
      continue;
    }
    Folder folder;
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::others_exec);
    const fs::path place = folder.Path() / "place";
    fs::create_directory(place);
    if (row.AsNobody) {
      ASSERT_EQ(chown(place.c_str(), kNobody, kNoGroup), 0);
    }
    const std::string path = (place / "cpu.prom").string();
    std::ofstream(path) << "old\n";
    const std::string other = (folder.Path() / "other-name").string();
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    ASSERT_EQ(chown(path.c_str(), row.Owner, row.Group), 0);
    ASSERT_EQ(chmod(path.c_str(), row.Mode), 0);

    EXPECT_EQ(WrittenByAChild(Planted{path, -1, -1, row.AsNobody}), "");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(Content(path), "new\n");
    EXPECT_EQ(status.st_mode & 07777, row.Mode);
    EXPECT_EQ(status.st_uid, row.ExpectedOwner);
    EXPECT_EQ(status.st_gid, row.ExpectedGroup);
    EXPECT_EQ(Content(other), "old\n");
  }
  if (self != 0) {
    GTEST_SKIP() << "the owner and group of another user's file need root";
  }
}

// The system's calls of the durable rename, recorded in order. A folder's fsync answers
// FolderFsyncError when it is not 0.
struct RecordedSyscalls {
  RecordedSyscalls() : before_(cli::atomic_file::SyscallsInUse()) {
    cli::atomic_file::SyscallsInUse() = {Fsync, Rename};
    Calls().clear();
  }
  ~RecordedSyscalls() { cli::atomic_file::SyscallsInUse() = before_; }
  RecordedSyscalls(const RecordedSyscalls&) = delete;
  RecordedSyscalls& operator=(const RecordedSyscalls&) = delete;

  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }
  static inline int FolderFsyncError = 0;

 private:
  static int Fsync(int descriptor) {
    struct stat status {};
    fstat(descriptor, &status);
    const bool folder = S_ISDIR(status.st_mode);
    Calls().push_back(folder ? "fsync the folder" : "fsync the file");
    if (folder && FolderFsyncError != 0) {
      errno = FolderFsyncError;
      return -1;
    }
    return fsync(descriptor);
  }
  static int Rename(const char* from, const char* to) {
    Calls().push_back("rename");
    return rename(from, to);
  }

  cli::atomic_file::Syscalls before_;
};

// The new content is on the disk before the rename, and the rename itself once the folder is
// flushed: a crash at any moment leaves the old file or the new one. A folder that cannot be
// flushed fails the write with the reason, but for a file system that flushes no folder (EINVAL).
TEST(AtomicFileTest, TheFileAndThenItsFolderAreFlushedAroundTheRename) {
  const std::pair<int, std::string> rows[] = {
      {0, ""},
      {EINVAL, ""},
      {EIO, " is written, but its folder cannot be flushed to the disk: Input/output error"},
  };
  for (const auto& [error, reason] : rows) {
    SCOPED_TRACE(error);
    Folder folder;
    const std::string path = folder / "cpu.prom";
    const RecordedSyscalls recorded;
    RecordedSyscalls::FolderFsyncError = error;
    const auto failure = cli::WriteFileAtomically(path, "new\n");
    EXPECT_EQ(failure.value_or(""), reason.empty() ? "" : path + reason);
    EXPECT_EQ(RecordedSyscalls::Calls(),
              (std::vector<std::string>{"fsync the file", "rename", "fsync the folder"}));
    EXPECT_EQ(Content(path), "new\n");
    EXPECT_EQ(folder.Entries(), 1);
  }
}
#endif

#if TSCRATE_WINDOWS
// NUL is a device in every folder: it takes the results as they are, and nothing is made for it.
TEST(AtomicFileTest, TheNullDeviceIsWrittenToNotReplaced) {
  Folder folder;
  EXPECT_EQ(cli::WriteFileAtomically(folder / "NUL", "new\n").value_or(""), "");
  EXPECT_EQ(folder.Entries(), 0);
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
