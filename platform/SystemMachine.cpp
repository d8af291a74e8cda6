#include <iostream>

#include "platform/Machine.h"

namespace platform {

CycleReading SystemMachine::ReadTimeStampCounter() { return platform::ReadTimeStampCounter(); }

bool SystemMachine::QueryPerformanceFrequency(std::int64_t& ticksPerSecond) {
  return platform::QueryPerformanceFrequency(ticksPerSecond);
}

bool SystemMachine::QueryPerformanceCounter(std::int64_t& ticks) {
  return platform::QueryPerformanceCounter(ticks);
}

LocalDateTime SystemMachine::ReadLocalTime() { return platform::ReadLocalTime(); }

void SystemMachine::ShowMessage(const std::string& text) { std::cerr << text << '\n'; }

SystemMachine& SystemMachine::Instance() {
  static SystemMachine machine;
  return machine;
}

}  // namespace platform
