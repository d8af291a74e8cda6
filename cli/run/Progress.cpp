/*
 * Keeps one line of progress on a terminal, redrawn in place, with the time left for timed steps.
 * Callers and an optional redraw thread both draw it, so a mutex guards the current step and the
 * drawing, and the methods ending in Locked expect it held. Without a terminal no thread starts
 * and nothing is drawn.
 */
#include "cli/run/Progress.h"

#include <algorithm>
#include <utility>

#include "cli/reports/Numbers.h"

namespace cli {

Progress::Progress(std::ostream& errors, bool toTerminal, SteadyNow now,
                   std::chrono::milliseconds redrawEvery)
    : terminal_(toTerminal ? &errors : nullptr), now_(std::move(now)) {
  if (terminal_ != nullptr && redrawEvery > std::chrono::milliseconds::zero()) {
    redraws_ = std::thread([this, redrawEvery] {
      std::unique_lock lock(mutex_);
      // The wait releases the mutex; a timeout yields false and redraws, while stopping_ ends the
      // loop.
      while (!wake_.wait_for(lock, redrawEvery, [this] { return stopping_; })) {
        if (timed_) {
          DrawTimedLocked();
        }
      }
    });
  }
}

Progress::~Progress() {
  {
    // Set under the mutex so the thread cannot miss it between testing and waiting; the join below
    // keeps it from using destroyed members.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (redraws_.joinable()) {
    redraws_.join();
  }
}

void Progress::TestStarting(int index, int tests, long double seconds) {
  const std::lock_guard lock(mutex_);
  const std::chrono::duration<double> wait(static_cast<double>(seconds));
  // The running test counts too: index 1 of 3 tests at 10 s leaves 10 * (3 - 1) = 20 s.
  timed_ = TimedStep{"Test " + std::to_string(index + 1) + " of " + std::to_string(tests) + " (" +
                         ShortNumber(seconds) + " s each), ",
                     "", now_(), wait * (tests - index)};
  DrawTimedLocked();
}

void Progress::Timed(const std::string& what, std::chrono::duration<double> typical,
                     std::chrono::duration<double> longest) {
  const std::lock_guard lock(mutex_);
  timed_ =
      TimedStep{what + ", ", ", at most " + ShortNumber(longest.count()) + " s", now_(), typical};
  DrawTimedLocked();
}

void Progress::Show(const std::string& what) {
  const std::lock_guard lock(mutex_);
  // Otherwise the redraw thread would paint the timed step over this text.
  timed_.reset();
  DrawLocked(what);
}

void Progress::Redraw() {
  const std::lock_guard lock(mutex_);
  if (timed_) {
    DrawTimedLocked();
  }
}

AllCpusProgressEvent Progress::EveryCpu() {
  if (terminal_ == nullptr) {
    return {};
  }
  Show("Measuring every CPU...");
  cpus_.emplace(*terminal_, now_);
  // The callback holds this, so it must not be called after the Progress is gone.
  return [this](const AllCpusProgress& step) {
    const std::lock_guard lock(mutex_);
    cpus_->Show(step);
  };
}

void Progress::Clear() {
  const std::lock_guard lock(mutex_);
  timed_.reset();
  DrawLocked("");
}

void Progress::DrawLocked(const std::string& what) {
  if (terminal_ != nullptr) {
    *terminal_ << kClearLine << what << std::flush;
  }
}

// A step that overruns its length says so rather than counting below zero.
void Progress::DrawTimedLocked() {
  const std::chrono::duration<double> left = timed_->Length - (now_() - timed_->Start);
  DrawLocked(timed_->Before +
             (left.count() > 0 ? TimeLeftText(left) : std::string("taking longer than usual")) +
             timed_->After);
}

}  // namespace cli
