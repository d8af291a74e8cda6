// cpu-frequency-cli: the counter's rate measured from a terminal, without a window.

#include "tscrate/Platform.h"

#if TSCRATE_WINDOWS
#include "cli/windows/Console.h"
#else
#include <unistd.h>

#include "cli/output/StandardDescriptors.h"
#endif

#include <exception>
#include <iostream>

#include "cli/output/InterruptCleanup.h"
#include "cli/run/Run.h"

// Prepares the error stream and the arguments as the platform needs, then passes them to RunCli,
// whose return value is the exit status.
int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if TSCRATE_WINDOWS
  const bool errorsToTerminal = cli::PrepareErrorConsole();
  const std::vector<std::string> arguments = cli::CommandLineArguments();
  constexpr int kErrorsFd = 2;
#else
  // A closed descriptor 0, 1 or 2 would be given to the next file opened, which would then receive
  // the program's own output.
  if (!cli::OpenClosedStandardDescriptors()) {
    std::cerr << "cpu-frequency-cli: a standard input, output or error is closed, and /dev/null "
                 "cannot be opened in its place\n";  // lost if it is standard error
    return cli::kExitMeasurementFailed;
  }
  const bool errorsToTerminal = isatty(STDERR_FILENO) == 1;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  constexpr int kErrorsFd = STDERR_FILENO;
#endif
  // Skipped when standard error is redirected, as there is no terminal line to clear.
  if (errorsToTerminal) {
    cli::ClearLineOnInterrupt(kErrorsFd);
  }
  try {
    return cli::RunCli(arguments, platform::SystemMachine::Instance(), std::cout, std::cerr,
                       errorsToTerminal, cli::SteadyClockNow, cli::RunAtOnce,
                       std::chrono::seconds(1));
  } catch (const std::exception& error) {
    // Catching here ends the run with a message and a status rather than through std::terminate.
    std::cerr << "cpu-frequency-cli: " << error.what() << '\n';
    return cli::kExitMeasurementFailed;
  }
}
