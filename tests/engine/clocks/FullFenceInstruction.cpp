// Compiled to assembly by a test, never linked: the clocks' writer publishes an odd version and
// then reads the counter, and only a full fence keeps the processor from taking the read before
// the store is visible to other CPUs. On x86-64 that takes an instruction of its own (mfence, or a
// locked one); a fence weakened to release compiles to nothing there, and the test that reads
// this file's instructions fails.
#include "engine/clocks/ClockSegment.h"

void WritersFullFence() {
  engine::ProcessorFences::Full();
}
