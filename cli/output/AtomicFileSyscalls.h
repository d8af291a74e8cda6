#pragma once
// The system calls of writing a file whole on Linux whose order is the file's durability, which
// no test can see on a disk that does not crash: AtomicFileCalls.cpp makes them through this
// table, and a test puts its own recorder in (and the system's back).

namespace cli::atomic_file {

struct Syscalls {
  int (*Fsync)(int descriptor);
  int (*Rename)(const char* from, const char* to);
};

// The table in use, the system's unless a test has changed it.
Syscalls& SyscallsInUse();

}  // namespace cli::atomic_file
