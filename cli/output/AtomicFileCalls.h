#pragma once
// The system's part of writing a file whole (AtomicFile.h), one file per system: the protocol
// (check, create the temporary file, write, flush, close, rename over the target, flush its
// folder, remove on every other way out; or write to a stream) is AtomicFile.cpp's, and these are
// the calls it makes. Every reason is one line, in the words the protocol reports.

#include <optional>
#include <string>

namespace cli::atomic_file {

// The folder that holds path's file, with its separator ("." when path names none), and the
// file's name in it; bare when path names no folder.
struct PathParts {
  std::string Folder;
  std::string Name;
  bool Bare = false;
};
PathParts SplitPath(const std::string& path);

// A path that is written to as a stream, never replaced: on Linux one that leads to a device, a
// FIFO or a socket, directly or through links, or through a link to the process's own standard
// output or error (as /dev/stdout is). Opens it for writing, as the kernel allows, and puts its
// descriptor in descriptor; -1 there and nothing returned when path is not such a stream, the
// reason when it is one and cannot be opened.
std::optional<std::string> OpenStream(const std::string& path, int& descriptor);

// Why the file at path could not be replaced by a file renamed over it from folder, found before
// any work is done for it; nothing when it can.
std::optional<std::string> ReplaceRefusal(const std::string& path, const std::string& folder);

// A new temporary file named stem and a suffix of the system's, open for writing: its name in
// temporary and its descriptor in descriptor, or the reason it cannot be made in folder.
std::optional<std::string> CreateTemporary(const std::string& stem, const std::string& folder,
                                           std::string& temporary, int& descriptor);

// Gives the written file what readers of the file at path expect once it is renamed there: on
// Linux the mode, owner and group of the regular file it replaces, else the mode a newly created
// file gets; the reason when it cannot.
std::optional<std::string> PrepareForReaders(int descriptor, const std::string& temporary,
                                             const std::string& path);

// Writes everything, through short writes; false on failure, errno saying why.
bool WriteAll(int descriptor, const std::string& content);
// Flushes the file to the disk, and closes it: 0 when done, else errno says why.
int Flush(int descriptor);
int Close(int descriptor);

// Renames temporary over path in one step; the reason when it cannot.
std::optional<std::string> Replace(const std::string& temporary, const std::string& path);
// Flushes folder's entries to the disk once a file is renamed into it, so that the rename
// outlives a crash: 0 when done, else errno says why.
int FlushFolder(const std::string& folder);
// Removes the temporary file.
void Delete(const std::string& temporary);

}  // namespace cli::atomic_file
