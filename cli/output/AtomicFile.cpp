/*
 * Carries content to a path in two steps. Create opens either a stream or a temporary file, Commit
 * uses it up, and Remove, which the destructor also calls, clears what is left. The fields hold
 * the state between them: descriptor_ is 0 or more from a successful Create until Commit closes
 * it, and an empty temporary_ beside it marks a stream. Failures come back as one line of text.
 */
#include "cli/output/AtomicFile.h"

#include <cerrno>
#include <cstring>

#include "cli/output/AtomicFileCalls.h"
#include "cli/output/InterruptCleanup.h"

namespace cli {

namespace {

// Reads errno, so it has to follow the failed call before another call can change it.
std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

AtomicFile::~AtomicFile() {
  Remove();
}

std::optional<std::string> AtomicFile::Create(const std::string& path) {
  Remove();
  const atomic_file::PathParts parts = atomic_file::SplitPath(path);
  if (parts.Name.empty()) {
    return path + " names a folder, not a file";
  }
  int stream = -1;
  if (std::optional<std::string> failure = atomic_file::OpenStream(path, stream)) {
    return failure;
  }
  if (stream >= 0) {
    path_ = path;
    descriptor_ = stream;
    return std::nullopt;  // no temporary file: the stream takes the results as they are written
  }
  if (std::optional<std::string> refusal = atomic_file::ReplaceRefusal(path, parts.Folder)) {
    return refusal;
  }
  // A leading dot keeps the half-written file out of collectors that read only *.prom files.
  const std::string stem = parts.Folder + (parts.Bare ? "/." : ".") + parts.Name;
  std::string temporary;
  int descriptor = -1;
  if (std::optional<std::string> failure =
          atomic_file::CreateTemporary(stem, parts.Folder, temporary, descriptor)) {
    return failure;
  }
  path_ = path;
  folder_ = parts.Folder;
  temporary_ = temporary;
  descriptor_ = descriptor;
  RemoveOnInterrupt(temporary_);
  return std::nullopt;
}

std::optional<std::string> AtomicFile::Commit(const std::string& content) {
  // Also ends a second Commit, since the first one sets descriptor_ to -1 whatever its outcome.
  if (descriptor_ < 0) {
    return std::string("no temporary file to write");
  }
  if (temporary_.empty()) {
    return CommitToStream(content);
  }
  std::optional<std::string> failure =
      atomic_file::PrepareForReaders(descriptor_, temporary_, path_);
  if (!failure && !atomic_file::WriteAll(descriptor_, content)) {
    failure = Reason("cannot write " + temporary_);
  }
  if (!failure && atomic_file::Flush(descriptor_) != 0) {
    failure = Reason("cannot flush " + temporary_);
  }
  const int descriptor = descriptor_;
  // Cleared before the close, so that Remove does not close the same descriptor again after a
  // failure.
  descriptor_ = -1;
  // Closes even after a failure, but keeps the earlier reason.
  if (atomic_file::Close(descriptor) != 0 && !failure) {
    failure = Reason("cannot close " + temporary_);
  }
  if (!failure) {
    failure = atomic_file::Replace(temporary_, path_);
  }
  if (failure) {
    Remove();
    return failure;
  }
  KeepOnInterrupt(temporary_);  // renamed: nothing is left to remove
  temporary_.clear();
  // A failure here is reported with the new content already in place; temporary_ is empty by now,
  // so Remove has nothing to delete.
  if (atomic_file::FlushFolder(folder_) != 0) {
    return Reason(path_ + " is written, but its folder cannot be flushed to the disk");
  }
  return std::nullopt;
}

// A device, a FIFO or a socket keeps no file to flush, and has nothing to give back of what it
// has taken.
std::optional<std::string> AtomicFile::CommitToStream(const std::string& content) {
  std::optional<std::string> failure;
  if (!atomic_file::WriteAll(descriptor_, content)) {
    failure = Reason("cannot write to " + path_);
  }
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (atomic_file::Close(descriptor) != 0 && !failure) {
    failure = Reason("cannot close " + path_);
  }
  return failure;
}

// Skips what is already cleared, so Create, Commit and the destructor can each call it, in
// whatever state the object is.
void AtomicFile::Remove() {
  if (descriptor_ >= 0) {
    atomic_file::Close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporary_.empty()) {
    KeepOnInterrupt(temporary_);
    atomic_file::Delete(temporary_);
    temporary_.clear();
  }
}

}  // namespace cli
