#pragma once
// One run of cpu-frequency-cli from its arguments to its exit status, on whatever machine it is
// given: main passes the real one, tests pass scripts.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/RateLibrary.h"
#include "engine/ClockContext.h"
#include "engine/CounterExchange.h"
#include "engine/CpuPlacement.h"
#include "platform/Machine.h"
#include "engine/PreciseCounters.h"
#include "engine/SourceMachine.h"

namespace cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitMeasurementFailed = 1;
inline constexpr int kExitBadArguments = 2;

struct Environment {
  platform::Machine& Machine;           // the classic method's counters
  engine::PreciseCounters& Counters;  // the core clock
  std::function<engine::ClockContext()> ReadContext;
  // Runs n blocks of AdditionsPerBlock dependent additions, for the core clock.
  std::function<void(std::uint64_t)> RunAddBlocks;
  std::uint64_t AdditionsPerBlock = 1;
  // Whether errors go to a terminal: only then is a progress line written there.
  bool ErrorsToTerminal = false;
  // The other sources of the counter's rate; without it the run reports none.
  engine::SourceMachine* SourceReads = nullptr;
  // For --all-cpus: moving the thread between CPUs, and messages between two CPUs' counters.
  engine::CpuPlacement* Placement = nullptr;
  engine::CounterExchange* Exchange = nullptr;
  // The precise method and the sources of the rate: libcpufreq, or scripts in tests.
  RateLibrary Library{};
};

// arguments without the program's name. Results go to out, progress and errors to errors.
int RunCli(const std::vector<std::string>& arguments, Environment& environment, std::ostream& out,
           std::ostream& errors);

}  // namespace cli
