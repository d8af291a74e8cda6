#pragma once
// Two CPUs' counters compared by messages: a thread on each CPU, one cache line between them.
// The first sends, the second answers the moment it sees the message, and each reads its own
// counter as it does so. Since the answer is read after the message was sent and before the
// reply arrived, the second CPU's reading lies, in the first CPU's counter, between the send
// and the arrival of the answer.

#include <cstdint>
#include <vector>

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

class Host;

// The real exchange through one cache line of shared memory, on the real machine (host is the
// SystemHost, which holds the threads on their CPUs). Throws MeasureFailure (CannotPin), naming
// the CPU, when a thread cannot be held on its CPU; the calling thread's affinity is what it was
// before on every way out.
std::vector<RoundTrip> ExchangeThroughCacheLine(Host& host, int first, int second, int rounds);

}  // namespace engine
