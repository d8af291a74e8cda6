// The real machine's CPUs' own cycle counts on Linux: perf events counted on one CPU for every
// process, and the model-specific registers through the msr module's /dev/cpu/N/msr.

#include <fcntl.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/machine/RealMachine.h"

namespace engine {

namespace {

int ErrorOf(long result) {
  return result < 0 ? -errno : static_cast<int>(result);
}

}  // namespace

// glibc has no wrapper for perf_event_open. The count is read with both times, so that an event
// the PMU counted only part of the time says so.
int RealMachine::OpenCpuEvent(const PerfEventSpec& event, int cpu) {
  perf_event_attr attributes;
  std::memset(&attributes, 0, sizeof attributes);
  attributes.size = sizeof attributes;
  attributes.type = event.Type;
  attributes.config = event.Config;
  attributes.read_format = PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
  return ErrorOf(syscall(SYS_perf_event_open, &attributes, -1, cpu, -1, PERF_FLAG_FD_CLOEXEC));
}

int RealMachine::ReadCpuEvent(int handle, PerfCount& count) {
  std::uint64_t values[3] = {};
  const ssize_t got = read(handle, values, sizeof values);
  if (got < 0) {
    return -errno;
  }
  if (got != static_cast<ssize_t>(sizeof values)) {
    return -EIO;
  }
  count = PerfCount{values[0], values[1], values[2]};
  return 0;
}

int RealMachine::OpenCpuMsr(int cpu) {
  const std::string path = "/dev/cpu/" + std::to_string(cpu) + "/msr";
  return ErrorOf(open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// The msr module reads the register at the file's offset of its number, on the file's CPU.
int RealMachine::ReadMsr(int handle, std::uint32_t reg, std::uint64_t& value) {
  const ssize_t got = pread(handle, &value, sizeof value, static_cast<off_t>(reg));
  if (got < 0) {
    return -errno;
  }
  return got == static_cast<ssize_t>(sizeof value) ? 0 : -EIO;
}

void RealMachine::CloseCounter(int handle) {
  close(handle);
}

Readout<std::vector<ProcessorPerformanceSample>> RealMachine::ProcessorPerformance() {
  return Readout<std::vector<ProcessorPerformanceSample>>::Missing("only on Windows");
}

Readout<std::vector<CpuEfficiency>> RealMachine::EfficiencyClasses() {
  return Readout<std::vector<CpuEfficiency>>::Missing("only on Windows");
}

}  // namespace engine
