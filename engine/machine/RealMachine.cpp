// What the real machine does alike on every processor and system.

#include "engine/machine/RealMachine.h"

#include "tscrate/CounterClock.h"
#include "engine/machine/AddChain.h"
#include "engine/machine/CounterExchange.h"

namespace engine {

std::uint64_t RealMachine::ReadFencedCounter() {
  return tscrate::CounterClock::ReadFenced();
}

void RealMachine::Exchange(int first, int second, int rounds, const RoundTripSink& each) {
  ExchangeThroughCacheLine(*this, first, second, rounds, each);
}

std::uint64_t RealMachine::AdditionsPerBlock() {
  return kAdditionsPerBlock;
}

}  // namespace engine
