#pragma once
// The record of one message between two CPUs' counters (see CounterExchange.h).

#include <cstdint>
#include <functional>

namespace engine {

// One round trip, each reading from the counter of the CPU that took it.
struct RoundTrip {
  std::uint64_t SentFirst = 0;      // the first CPU's counter as it sent the message
  std::uint64_t SeenSecond = 0;     // the second CPU's counter as it saw it and answered
  std::uint64_t AnsweredFirst = 0;  // the first CPU's counter as the answer arrived
  // The CPUs on which AnsweredFirst and SeenSecond were read, -1 when the system did not say: a
  // side that moved off its CPU between two trips shows in the next.
  int FirstCpu = -1;
  int SecondCpu = -1;
};

// Told each round trip as it completes, on the thread that sent the message: nothing of an
// exchange is kept but what the receiver keeps.
using RoundTripSink = std::function<void(const RoundTrip&)>;

}  // namespace engine
