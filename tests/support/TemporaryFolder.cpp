#include "tests/support/TemporaryFolder.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace testing_support {

namespace {
// Names tried before giving up; a clash needs another folder of the same random name.
constexpr int kNameTries = 100;
}  // namespace

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  // create_directory makes the folder only when nothing has its name, as mkdtemp does, and is
  // there on every system the tests run on.
  std::random_device seed;
  std::mt19937_64 names(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int i = 0; i < kNameTries; ++i) {
    const std::filesystem::path candidate = base / (prefix + std::to_string(names() % 1000000000));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no new folder " + prefix + "* could be made in " + base.string());
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

int TemporaryFolder::Entries() const {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_)) {
    ++count;
  }
  return count;
}

}  // namespace testing_support
