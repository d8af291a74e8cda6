// cpu-frequency-cli: the counter's rate measured from a terminal, without a window.

#include <unistd.h>

#include <exception>
#include <iostream>

#include "cli/InterruptCleanup.h"
#include "cli/Run.h"

int main(int argc, char** argv) {
  const bool errorsToTerminal = isatty(STDERR_FILENO) == 1;
  if (errorsToTerminal) {
    cli::ClearLineOnInterrupt(STDERR_FILENO);
  }
  try {
    return cli::RunCli(std::vector<std::string>(argv + 1, argv + argc),
                       platform::SystemMachine::Instance(), std::cout, std::cerr, errorsToTerminal);
  } catch (const std::exception& error) {
    std::cerr << "cpu-frequency-cli: " << error.what() << '\n';
    return cli::kExitMeasurementFailed;
  }
}
