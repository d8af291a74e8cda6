#pragma once
// Two CPUs' counters compared by messages: a thread on each CPU, one cache line between them.
// The first sends, the second answers the moment it sees the message, and each reads its own
// counter as it does so. Since the answer is read after the message was sent and before the
// reply arrived, the second CPU's reading lies, in the first CPU's counter, between the send
// and the arrival of the answer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One round trip, each reading from the counter of the CPU that took it.
struct RoundTrip {
  std::uint64_t SentFirst = 0;      // the first CPU's counter as it sent the message
  std::uint64_t SeenSecond = 0;     // the second CPU's counter as it saw it and answered
  std::uint64_t AnsweredFirst = 0;  // the first CPU's counter as the answer arrived
};

class CounterExchange {
 public:
  virtual ~CounterExchange() = default;
  // rounds round trips between the two CPUs; the calling thread may be moved and is given its
  // affinity back. Empty with the reason in failure when a thread could not be held on its CPU.
  virtual std::vector<RoundTrip> Exchange(int first, int second, int rounds,
                                          std::string& failure) = 0;
};

// The real exchange through one cache line of shared memory.
class CacheLineExchange : public CounterExchange {
 public:
  std::vector<RoundTrip> Exchange(int first, int second, int rounds, std::string& failure) override;
};

}  // namespace engine
