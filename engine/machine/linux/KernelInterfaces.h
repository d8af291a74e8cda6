#pragma once
// The reads of Linux's kernel interfaces behind the real machine's system part.

#include "engine/machine/Host.h"

namespace engine {

// The file at path, whole; empty when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The kernel's interfaces, each read as the machine's method of the same purpose promises.
Readout<std::string> ReadKernelLog();
Readout<PerfTimeScaling> ReadPerfTimeScaling();
Readout<KernelTimeAdjustment> ReadKernelTimeAdjustment();
// The pvclock record the kernel maps for this process: the first page of the "[vvar_vclock]"
// mapping of /proc/self/maps, filled only when kvm-clock runs in its vDSO mode. A read of an
// unfilled page would raise SIGBUS, so the page is first probed through a pipe, where the fault
// becomes an error code. Empty with the reason when there is none.
// monotonicOffset, here and below: the time namespace's offset of CLOCK_MONOTONIC
// (ReadMonotonicOffset), which the kernel's clock data does not hold.
Readout<const PvclockTimeInfo*> FindVdsoPvclockRecord(std::int64_t monotonicOffset);
// The kernel's clock data: the first page of the "[vvar]" mapping, probed as above, and the
// layout in it whose line is plausibly CLOCK_MONOTONIC's; looked for once per process.
struct VdsoClockPage {
  const unsigned char* Page = nullptr;
  VdsoClockLayout Layout;
};
const Readout<VdsoClockPage>& FindVdsoClockPage(std::int64_t monotonicOffset);
// A reading of the kernel's line through that page, checked against CLOCK_MONOTONIC.
Readout<KernelClockReading> ReadVdsoKernelClock(std::int64_t monotonicOffset);

}  // namespace engine
