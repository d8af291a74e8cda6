#pragma once
// How far --all-cpus has got, on the terminal's progress line: the CPUs done of how many in the
// stage under way and about how long that stage still takes, redrawn in place at each step.
// Nothing of it shows in the work's first kProgressAfter, so a short run looks as it always did.

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "cli/allcpus/AllCpus.h"
#include "cli/base/ProgressLine.h"

namespace cli {

inline constexpr std::chrono::seconds kProgressAfter{1};

// "about 7 min 40 s left", the time rounded up to a whole second. In seconds of a double, which
// hold a stage of million-second waits on thousands of CPUs.
std::string TimeLeftText(std::chrono::duration<double> left);

class AllCpusProgressLine {
 public:
  AllCpusProgressLine(std::ostream& terminal, SteadyNow now);

  // Draws the line for step once the work has run for kProgressAfter. The time left is the
  // stage's pace so far carried over its rounds still to come: each round of a stage costs about
  // the same (the wait of one measurement, or one exchange of messages, however many CPUs it
  // holds). Before the first round ends, it is what is left of the rounds' known length, if any.
  void Show(const AllCpusProgress& step);

 private:
  std::ostream& terminal_;
  SteadyNow now_;
  std::optional<std::chrono::steady_clock::time_point> workStart_;
  std::optional<AllCpusStage> stage_;
  std::chrono::steady_clock::time_point stageStart_;
};

}  // namespace cli
