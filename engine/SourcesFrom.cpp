/*
 * Reads the rate's sources from a given machine through the engine and converts each entry to the
 * library's public type, keeping their order.
 */
#include "engine/SourcesFrom.h"

#include "engine/SourceReading.h"

namespace cpufreq::detail {

namespace {

RateSource Public(const engine::RateSource& source) {
  RateSource out;
  out.Key = source.Key;
  out.Name = source.Name;
  out.Description = source.Description;
  // The engine marks an unreadable source by an empty Hz, the public type by a flag. Either the
  // rate and its resolution are copied or the reason is, not both.
  out.Available = source.Hz.has_value();
  if (source.Hz) {
    out.Hz = static_cast<double>(*source.Hz);
    out.ResolutionHz = static_cast<double>(source.ResolutionHz);
  } else {
    out.Unavailable = source.Unavailable;
  }
  out.ClockScaling = source.ClockScaling;
  return out;
}

}  // namespace

std::vector<RateSource> ReadSourcesFrom(engine::SourceMachine& machine,
                                        const engine::ClockContext& context,
                                        const engine::Readout<std::string>& kernelLog) {
  std::vector<RateSource> sources;
  for (const engine::RateSource& source :
       engine::ReadRateSources(machine, context, kernelLog)) {
    sources.push_back(Public(source));
  }
  return sources;
}

}  // namespace cpufreq::detail
