#pragma once
// What the run is doing, on the progress line of the terminal its errors go to (ProgressLine.h):
// each step drawn in place, and the line cleared once the step is done. When errors do not go to
// a terminal, the object shows nothing at all, so a run tells it every step either way.

#include <optional>
#include <ostream>
#include <string>

#include "cli/allcpus/AllCpus.h"
#include "cli/allcpus/AllCpusProgressLine.h"
#include "cli/base/ProgressLine.h"

namespace cli {

class Progress {
 public:
  // On errors when toTerminal says that they go to a terminal; every CPU's line reads the time
  // from now.
  Progress(std::ostream& errors, bool toTerminal, SteadyNow now);

  // "Test 2 of 5 running (1 s)..."; index counts from 0.
  void TestStarting(int index, int tests, long double seconds);
  // "Estimating the core clock...": what is under way.
  void Show(const std::string& what);
  // "Measuring every CPU...", and the event that redraws the line at each of MeasureAllCpus'
  // steps (AllCpusProgressLine.h); no event when nothing shows.
  AllCpusProgressEvent EveryCpu();
  void Clear();

 private:
  std::ostream* terminal_;  // null when nothing shows
  SteadyNow now_;
  std::optional<AllCpusProgressLine> cpus_;
};

}  // namespace cli
