#pragma once
// Two CPUs' counters compared by messages: a thread on each CPU, one cache line between them.
// The first sends, the second answers the moment it sees the message, and each reads its own
// counter as it does so. Since the answer is read after the message was sent and before the
// reply arrived, the second CPU's reading lies, in the first CPU's counter, between the send
// and the arrival of the answer.

#include <vector>

#include "engine/machine/RoundTrip.h"

namespace engine {

class RealMachine;

// The real exchange through one cache line of shared memory, on the real machine, which holds the
// threads on their CPUs and reads each CPU's counter with the CPU's number. The answer carries
// the second CPU's reading back in the same line, so each trip is told to each (on the calling
// thread, between trips) and none is stored. Throws MeasureFailure (CannotPin), naming the CPU,
// when a thread cannot be held on its CPU, and what each throws once the other side has stopped;
// the calling thread's affinity is what it was before on every way out.
void ExchangeThroughCacheLine(RealMachine& host, int first, int second, int rounds,
                              const RoundTripSink& each);

}  // namespace engine
