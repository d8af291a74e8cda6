// CoreClockSampler, EstimateCoreClockOn and ReadCoreTypes: every CPU's clock, sampled, and the
// CPUs' kinds of core, behind the library's failure boundary.

#include "tscrate/CoreClocks.h"

#include "engine/base/FailureBoundary.h"
#include "engine/base/MeasureFailure.h"
#include "engine/machine/PinnedThread.h"
#include "engine/measure/CoreClockSampling.h"
#include "engine/measure/CoreClockUnderLoad.h"
#include "engine/measure/CoreTypes.h"

namespace tscrate {

// Binds the engine's sampling to this machine and to the caller's settings. A sampler without a
// State is a valid empty one, so each method that uses state_ tests it first.
struct CoreClockSampler::State {
  explicit State(const CoreClockSettings& settings) : Sampling(engine::TheMachine(), settings) {}
  engine::CoreClockSampling Sampling;
};

const char* SourceKey(CoreClockSource source) noexcept {
  return engine::SourceKeyOf(source);
}

const char* SourceName(CoreClockSource source) noexcept {
  return engine::SourceNameOf(source);
}

// A source not listed here, None included, answers false, so a new source that counts cycles has
// to be added by hand.
bool CountsCycles(CoreClockSource source) noexcept {
  return source == CoreClockSource::MsrPmu || source == CoreClockSource::MsrDevice ||
         source == CoreClockSource::PmuCycles;
}

CoreClockSampler::CoreClockSampler() noexcept = default;
// Defaulted here, after State is defined, because destroying the owned State needs its complete
// type.
CoreClockSampler::~CoreClockSampler() = default;
// The moved-from sampler is left without a State and from then on behaves like a
// default-constructed one.
CoreClockSampler::CoreClockSampler(CoreClockSampler&& other) noexcept = default;
CoreClockSampler& CoreClockSampler::operator=(CoreClockSampler&& other) noexcept = default;

// Building the State may throw; ResultOf then gives a result with the error and its detail, so a
// sampler is handed out as the value only once its State exists.
CoreClockSamplerResult CoreClockSampler::Start(const CoreClockSettings& settings) noexcept {
  return engine::ResultOf<CoreClockSamplerResult>([&] {
    CoreClockSampler sampler;
    sampler.state_ = std::make_unique<State>(settings);
    return sampler;
  });
}

// Without a State this fails and leaves readings untouched. Whatever the engine throws also
// becomes plain Failed: the reason and sentence of a MeasureFailure are dropped, as there is no
// result to carry them.
MeasureError CoreClockSampler::Sample(std::vector<CoreClockReading>& readings) noexcept {
  if (!state_) {
    return MeasureError::Failed;
  }
  try {
    state_->Sampling.Sample(readings);
    return MeasureError::None;
  } catch (...) {
    return MeasureError::Failed;
  }
}

std::vector<CoreClockNotice> CoreClockSampler::TakeNotices() noexcept {
  return engine::NothingWhenThrown(
      [&] { return state_ ? state_->Sampling.TakeNotices() : std::vector<CoreClockNotice>{}; });
}

std::vector<int> CoreClockSampler::Cpus() const noexcept {
  return engine::NothingWhenThrown(
      [&] { return state_ ? state_->Sampling.Cpus() : std::vector<int>{}; });
}

// None is also the answer of a sampler without a State.
CoreClockSource CoreClockSampler::SourceOf(int cpu) const noexcept {
  return state_ ? state_->Sampling.SourceOf(cpu) : CoreClockSource::None;
}

CoreClockResult EstimateCoreClockOn(int cpu, double counterHz,
                                    std::chrono::nanoseconds length) noexcept {
  return engine::ResultOf<CoreClockResult>([&] {
    engine::Host& host = engine::TheMachine();
    const engine::LoadPlan plan = engine::ShortLoadPlan(length, counterHz);
    // Has to stay in scope until the measurement returns, so it is a named object and not a
    // temporary.
    const engine::PinnedThread held(host, cpu);
    // A move that did not happen shows in Cpu(). Without this test the clock of another CPU would
    // be returned as the one asked for.
    if (held.Cpu() != cpu) {
      throw engine::MeasureFailure(MeasureError::CannotPin,
                                   "the thread could not be moved to CPU " + std::to_string(cpu));
    }
    return engine::CoreClockUnderLoad(host, counterHz, plan);
  });
}

CoreTypes ReadCoreTypes() noexcept {
  return engine::NothingWhenThrown([] { return engine::ReadCoreTypesOf(engine::TheMachine()); });
}

}  // namespace tscrate
