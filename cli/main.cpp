// cpu-frequency-cli: the counter's rate measured from a terminal, without a window.

#include <unistd.h>

#include <exception>
#include <iostream>

#include "cli/InterruptCleanup.h"
#include "cli/Run.h"
#include "engine/AddChain.h"

int main(int argc, char** argv) {
  const bool errorsToTerminal = isatty(STDERR_FILENO) == 1;
  if (errorsToTerminal) {
    cli::ClearLineOnInterrupt(STDERR_FILENO);
  }
  try {
    engine::SystemPreciseCounters counters;
    engine::SystemSourceMachine sources;
    engine::SystemCpuPlacement placement;
    engine::CacheLineExchange exchange;
    cli::Environment environment{
        platform::SystemMachine::Instance(),
        counters,
        [] { return engine::ReadClockContext("/", engine::ReadCpuDeclarations()); },
        engine::RunDependentAdds,
        engine::kAdditionsPerBlock,
        errorsToTerminal,
        &sources,
        &placement,
        &exchange,
        cli::InstalledRateLibrary(),
    };
    return cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), environment, std::cout,
                       std::cerr);
  } catch (const std::exception& error) {
    std::cerr << "cpu-frequency-cli: " << error.what() << '\n';
    return cli::kExitMeasurementFailed;
  }
}
