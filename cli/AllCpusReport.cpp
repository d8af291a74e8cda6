#include "cli/AllCpusReport.h"

#include "cli/JsonReport.h"
#include "cli/RunReport.h"
#include "platform/NumberText.h"

namespace cli {

namespace {

std::string Number(long double value) {
  return platform::FloatToStrF(value, platform::FloatFormat::Fixed, 12, 4);
}

std::string Whole(long double value) {
  return platform::FloatToStrF(value, platform::FloatFormat::Fixed, 18, 0);
}

std::string Tenths(long double value) {
  return platform::FloatToStrF(value, platform::FloatFormat::Fixed, 12, 1);
}

std::string RateLine(const CpuRate& rate) {
  std::string text = "  CPU " + std::to_string(rate.Cpu) + ": ";
  if (rate.WentOffline) {
    return text + "offline (taken offline while it was measured)\n";
  }
  if (!rate.Result) {
    const bool offline = rate.Unavailable == kOfflineReason;
    return text + (offline ? "" : "not measured: ") + rate.Unavailable + "\n";
  }
  const cpufreq::Rate& r = *rate.Result;
  return text + Number(r.Hz) + " Hz  +/- " + Number(r.UncertaintyHz) + " Hz (" +
         PpmNumber(PartsPerMillion(r.UncertaintyHz, r.Hz)) + " ppm)\n";
}

std::string OffsetLines(const CpuOffset& offset, const AllCpusFindings& findings) {
  std::string text = "  CPU " + std::to_string(offset.Cpu) + ": ";
  if (offset.Bounds) {
    const cpufreq::OffsetBounds& b = *offset.Bounds;
    const long double ns = findings.NanosecondsPerCycle;
    text += "from " + Whole(b.LowerCycles) + " to " + Whole(b.UpperCycles) + " cycles (" +
            Tenths(b.LowerCycles * ns) + " to " + Tenths(b.UpperCycles * ns) + " ns)\n" +
            "         fastest round trip " + Whole(b.FastestRoundTripCycles) + " cycles (" +
            Tenths(b.FastestRoundTripCycles * ns) + " ns)\n         ";
  }
  return text + OffsetVerdict(offset, findings.FirstCpu, findings.NanosecondsPerCycle) + "\n";
}

std::string OrNull(bool present, const std::string& value) {
  return present ? value : "null";
}

std::string RateObject(const CpuRate& rate) {
  const bool ok = rate.Result.has_value();
  std::string text = "{\"cpu\": " + std::to_string(rate.Cpu);
  text += ", \"frequency_hz\": " + OrNull(ok, ok ? JsonNumber(rate.Result->Hz) : "");
  text += ", \"uncertainty_hz\": " + OrNull(ok, ok ? JsonNumber(rate.Result->UncertaintyHz) : "");
  text +=
      ", \"uncertainty_ppm\": " +
      OrNull(ok, ok ? JsonPpm(PartsPerMillion(rate.Result->UncertaintyHz, rate.Result->Hz)) : "");
  text += ", \"unavailable\": " + OrNull(!ok, JsonString(rate.Unavailable)) + "}";
  return text;
}

std::string OffsetObject(const CpuOffset& offset, const AllCpusFindings& findings) {
  const bool ok = offset.Bounds.has_value();
  const long double ns = findings.NanosecondsPerCycle;
  std::string text = "{\"cpu\": " + std::to_string(offset.Cpu);
  if (ok) {
    const cpufreq::OffsetBounds& b = *offset.Bounds;
    text += ", \"lower_cycles\": " + JsonNumber(b.LowerCycles);
    text += ", \"upper_cycles\": " + JsonNumber(b.UpperCycles);
    text += ", \"lower_ns\": " + JsonNumber(b.LowerCycles * ns);
    text += ", \"upper_ns\": " + JsonNumber(b.UpperCycles * ns);
    text += ", \"fastest_round_trip_cycles\": " + JsonNumber(b.FastestRoundTripCycles);
    text += ", \"fastest_round_trip_ns\": " + JsonNumber(b.FastestRoundTripCycles * ns);
    text += ", \"round_trips\": " + std::to_string(b.RoundTrips);
  }
  text += ", \"verdict\": " + JsonString(OffsetVerdict(offset, findings.FirstCpu, ns));
  text += ", \"unavailable\": " + OrNull(!ok, JsonString(offset.Unavailable)) + "}";
  return text;
}

template <typename Item, typename Write>
std::string Array(const std::vector<Item>& items, Write write) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += (i == 0 ? "\n      " : ",\n      ") + write(items[i]);
  }
  return text + (items.empty() ? "]" : "\n    ]");
}

}  // namespace

std::string TextAllCpus(const AllCpusFindings& findings, long double seconds) {
  std::string text = "Every CPU's counter (" + ShortNumber(seconds) + " s each):\n";
  for (const CpuRate& rate : findings.Rates) {
    text += RateLine(rate);
  }
  if (findings.Spread) {
    text += "  Spread across CPUs: " + Number(findings.Spread->DeviationHz) +
            " Hz = " + PpmNumber(findings.Spread->DeviationPpm) +
            " ppm of their mean (population)\n";
  }
  if (findings.Offsets.empty()) {
    text += "Offsets: only CPU " + std::to_string(findings.FirstCpu) +
            " may be used, so there is no other counter to compare\n";
  } else {
    text += "Offsets from CPU " + std::to_string(findings.FirstCpu) + "'s counter:\n";
    for (const CpuOffset& offset : findings.Offsets) {
      text += OffsetLines(offset, findings);
    }
  }
  text += "Kernel's view:      tsc ";
  text += findings.TscOffered ? "is" : "is not";
  text += " among the clock sources offered (" +
          (findings.AvailableClockSources.empty() ? std::string("list not readable")
                                                  : findings.AvailableClockSources) +
          ")\n";
  text += "                    ";
  if (findings.UnstableMark) {
    text += "the kernel log says \"" + *findings.UnstableMark + "\"\n";
  } else if (findings.LogUnavailable.empty()) {
    text += "the kernel log does not mark the counter unstable\n";
  } else {
    text += "unstable mark not known: " + findings.LogUnavailable + "\n";
  }
  return text;
}

std::pair<std::string, std::string> JsonAllCpusMember(const AllCpusFindings& findings) {
  std::string text = "{\n";
  text += "    \"rates\": " + Array(findings.Rates, RateObject) + ",\n";
  text += "    \"spread_hz\": " +
          OrNull(findings.Spread.has_value(),
                 findings.Spread ? JsonNumber(findings.Spread->DeviationHz) : "") +
          ",\n";
  text += "    \"spread_ppm\": " +
          OrNull(findings.Spread.has_value(),
                 findings.Spread ? JsonPpm(findings.Spread->DeviationPpm) : "") +
          ",\n";
  text += "    \"first_cpu\": " + std::to_string(findings.FirstCpu) + ",\n";
  text += "    \"offsets\": " +
          Array(findings.Offsets,
                [&findings](const CpuOffset& offset) { return OffsetObject(offset, findings); }) +
          ",\n";
  text += "    \"available_clock_sources\": " + JsonString(findings.AvailableClockSources) + ",\n";
  text += "    \"tsc_offered\": " + std::string(findings.TscOffered ? "true" : "false") + ",\n";
  text += "    \"unstable_mark\": " +
          OrNull(findings.UnstableMark.has_value(),
                 findings.UnstableMark ? JsonString(*findings.UnstableMark) : "") +
          ",\n";
  text += "    \"log_unavailable\": " +
          OrNull(!findings.LogUnavailable.empty(), JsonString(findings.LogUnavailable)) + "\n";
  return {"all_cpus", text + "  }"};
}

}  // namespace cli
