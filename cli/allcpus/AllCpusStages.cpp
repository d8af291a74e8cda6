/*
 * Answers whether a CPU is online, by a list reread on demand, and passes a stage's progress from
 * the counting tasks to the listener.
 */
#include "cli/allcpus/AllCpusStages.h"

#include <algorithm>
#include <thread>

namespace cli {

OnlineList::OnlineList() : cpus_(tscrate::OnlineCpus()) {}

bool OnlineList::Has(int cpu) const {
  return cpus_.empty() || std::binary_search(cpus_.begin(), cpus_.end(), cpu);
}

void OnlineList::Reread() {
  cpus_ = tscrate::OnlineCpus();
}

bool WentOffline(OnlineList& online, int cpu, tscrate::MeasureError error,
                 std::chrono::milliseconds grace) {
  constexpr std::chrono::milliseconds kStep{10};
  for (auto waited = std::chrono::milliseconds::zero();; waited += kStep) {
    online.Reread();
    if (!online.Has(cpu)) {
      return true;
    }
    // With a grace of 500 ms a moved thread's CPU is looked up at 0, 10 and so on to 500 ms, 51
    // times; other errors get one look.
    if (error != tscrate::MeasureError::ThreadMoved || waited >= grace) {
      return false;
    }
    std::this_thread::sleep_for(kStep);
  }
}

StageProgress::StageProgress(const AllCpusProgressEvent& event, AllCpusStage stage, int total)
    : event_(event) {
  step_.Stage = stage;
  step_.Total = total;
}

void StageProgress::Round(int roundsDone, int rounds, std::chrono::duration<double> length) {
  step_.RoundsDone = roundsDone;
  step_.Rounds = rounds;
  step_.RoundLength = length;
  Tell();
}

void StageProgress::Tell() {
  if (event_) {
    step_.Done = done_.load(std::memory_order_relaxed);
    event_(step_);
  }
}

Tick StageProgress::Ticker() {
  // Captures this, so the ticker must not outlive the StageProgress.
  return [this] { Tell(); };
}

}  // namespace cli
