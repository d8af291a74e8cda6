#pragma once
// A folder of the test's own under the system's temporary folder, made empty and removed with
// everything in it when the object goes.

#include <filesystem>
#include <string>

namespace testing_support {

class TemporaryFolder {
 public:
  // The folder's name begins with prefix; the rest makes it new. Throws when none can be made.
  explicit TemporaryFolder(const std::string& prefix);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of name in the folder, as the program takes a path.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  int Entries() const;

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
