#include "cli/run/Progress.h"

#include <utility>

#include "cli/reports/Numbers.h"

namespace cli {

Progress::Progress(std::ostream& errors, bool toTerminal, SteadyNow now)
    : terminal_(toTerminal ? &errors : nullptr), now_(std::move(now)) {}

void Progress::TestStarting(int index, int tests, long double seconds) {
  Show("Test " + std::to_string(index + 1) + " of " + std::to_string(tests) + " running (" +
       ShortNumber(seconds) + " s)...");
}

void Progress::Show(const std::string& what) {
  if (terminal_ != nullptr) {
    *terminal_ << kClearLine << what << std::flush;
  }
}

AllCpusProgressEvent Progress::EveryCpu() {
  if (terminal_ == nullptr) {
    return {};
  }
  Show("Measuring every CPU...");
  cpus_.emplace(*terminal_, now_);
  return [this](const AllCpusProgress& step) { cpus_->Show(step); };
}

void Progress::Clear() {
  if (terminal_ != nullptr) {
    *terminal_ << kClearLine << std::flush;
  }
}

}  // namespace cli
