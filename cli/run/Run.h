#pragma once
// One run of cpu-frequency-cli from its arguments to its exit status. It measures through
// libtscrate's public calls, and the classic method on the counters it is given: main passes the
// real ones, tests scripts (and link a scripted machine under the library).

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/allcpus/RunTasks.h"
#include "cli/base/ProgressLine.h"
#include "platform/Machine.h"

namespace cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitMeasurementFailed = 1;
inline constexpr int kExitBadArguments = 2;

// arguments without the program's name. Results go to out, progress and errors to errors; a
// progress line is written only when errorsToTerminal says that errors go to a terminal, and it
// reads the time, where it says how long is left, from now. --all-cpus runs the measurements of
// each of its rounds with runRound: at once, or in turn on a scripted machine. With redrawEvery
// above zero (the program's; a test's scripted time stands still), a timed step's line is redrawn
// that often as its time left runs down.
int RunCli(const std::vector<std::string>& arguments, platform::Machine& classic, std::ostream& out,
           std::ostream& errors, bool errorsToTerminal = false,
           const SteadyNow& now = SteadyClockNow, const RunTasks& runRound = RunAtOnce,
           std::chrono::milliseconds redrawEvery = std::chrono::milliseconds::zero());

}  // namespace cli
