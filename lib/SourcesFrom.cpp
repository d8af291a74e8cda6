/*
 * Converts each rate source the timebase reader returns into the library's own record, one for one
 * and in the reader's order, those without a figure included.
 */
#include "lib/SourcesFrom.h"

#include "timebase/RateSources.h"

namespace cpufreq::detail {

namespace {

RateSource Public(const timebase::RateSource& source) {
  RateSource out;
  out.Key = source.Key;
  out.Name = source.Name;
  out.Description = source.Description;
  out.Available = source.Hz.has_value();
  // The optional rate becomes a flag and a plain double. Without a rate, Hz and ResolutionHz are
  // left unset and the reason is copied, so callers must test Available first.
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

std::vector<RateSource> ReadSourcesFrom(platform::SourceMachine& machine,
                                        const platform::ClockContext& context,
                                        const platform::Readout<std::string>& kernelLog) {
  std::vector<RateSource> sources;
  for (const timebase::RateSource& source :
       timebase::ReadRateSources(machine, context, kernelLog)) {
    sources.push_back(Public(source));
  }
  return sources;
}

}  // namespace cpufreq::detail
