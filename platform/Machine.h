#pragma once
// The one seam through which the time base reaches the machine: the two counters, the local
// clock and the plain message box. The program passes the real machine; tests pass a script.

#include <cstdint>
#include <string>

#include "platform/Counters.h"
#include "platform/LocalTime.h"

namespace platform {

class Machine {
 public:
  virtual ~Machine() = default;

  virtual CycleReading ReadTimeStampCounter() = 0;
  virtual bool QueryPerformanceFrequency(std::int64_t& ticksPerSecond) = 0;
  virtual bool QueryPerformanceCounter(std::int64_t& ticks) = 0;
  virtual LocalDateTime ReadLocalTime() = 0;

  // Shows text in a plain message box and returns once the user has closed it.
  virtual void ShowMessage(const std::string& text) = 0;
};

// The real counters and clock. Its message box writes the text to standard error; the window
// program replaces it with a real box.
class SystemMachine : public Machine {
 public:
  CycleReading ReadTimeStampCounter() override;
  bool QueryPerformanceFrequency(std::int64_t& ticksPerSecond) override;
  bool QueryPerformanceCounter(std::int64_t& ticks) override;
  LocalDateTime ReadLocalTime() override;
  void ShowMessage(const std::string& text) override;

  // The process-wide instance used when no other machine is given.
  static SystemMachine& Instance();
};

}  // namespace platform
