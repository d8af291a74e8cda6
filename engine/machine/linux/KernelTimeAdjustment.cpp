// The kernel's discipline of the system clock, asked with ntp_adjtime in read-only mode.

#include <sys/timex.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/machine/linux/KernelInterfaces.h"

namespace engine {

Readout<KernelTimeAdjustment> ReadKernelTimeAdjustment() {
  timex query{};  // modes 0: read only
  const int state = ntp_adjtime(&query);
  if (state < 0) {
    return Readout<KernelTimeAdjustment>::Missing(std::string("ntp_adjtime failed: ") +
                                                  std::strerror(errno));
  }
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  KernelTimeAdjustment adjustment;
  adjustment.Synchronized = state != TIME_ERROR && (query.status & STA_UNSYNC) == 0;
  adjustment.ScaledFrequencyPpm = query.freq;
  adjustment.TickMicroseconds = query.tick;
  adjustment.NominalTickMicroseconds =
      ticksPerSecond > 0 ? (1000000 + ticksPerSecond / 2) / ticksPerSecond : query.tick;
  return Readout<KernelTimeAdjustment>::Of(adjustment);
}

}  // namespace engine
