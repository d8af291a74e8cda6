// The kernel's log buffer, read with klogctl as dmesg reads it.

#include <sys/klog.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/kernel/FileReader.h"
#include "engine/machine/linux/KernelInterfaces.h"

namespace engine {

namespace {

// klogctl's actions, as the kernel numbers them (the C library names none of them).
constexpr int kReadAllAction = 3;
constexpr int kBufferSizeAction = 10;

std::string RestrictSetting() {
  const std::optional<std::string> value = ReadWholeFile("/proc/sys/kernel/dmesg_restrict");
  if (value && !Trimmed(*value).empty()) {
    return "kernel.dmesg_restrict = " + Trimmed(*value) + "; ";
  }
  return "";
}

}  // namespace

Readout<std::string> ReadKernelLog() {
  const auto failure = [](int error) {
    if (error == EPERM) {
      return Readout<std::string>::Missing("the kernel log is not readable by this user (" +
                                           RestrictSetting() + "reading it needs CAP_SYSLOG)");
    }
    return Readout<std::string>::Missing(std::string("the kernel log cannot be read: ") +
                                         std::strerror(error));
  };
  const int size = klogctl(kBufferSizeAction, nullptr, 0);
  if (size < 0) {
    return failure(errno);
  }
  std::vector<char> buffer(static_cast<std::size_t>(size));
  const int read = klogctl(kReadAllAction, buffer.data(), size);
  if (read < 0) {
    return failure(errno);
  }
  return Readout<std::string>::Of(std::string(buffer.data(), static_cast<std::size_t>(read)));
}

}  // namespace engine
