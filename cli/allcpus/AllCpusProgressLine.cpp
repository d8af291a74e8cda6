#include "cli/allcpus/AllCpusProgressLine.h"

#include <cmath>
#include <iterator>
#include <utility>

namespace cli {

namespace {

using Seconds = std::chrono::duration<double>;

// The line for one step, with the time the stage still takes when it is known.
std::string ProgressText(const AllCpusProgress& step, std::optional<Seconds> left) {
  std::string text = step.Stage == AllCpusStage::Rates ? "Measuring every CPU: "
                                                       : "Comparing the CPUs' counters: ";
  text += std::to_string(step.Done) + " of " + std::to_string(step.Total) + " done";
  if (left) {
    text += ", " + TimeLeftText(*left);
  }
  return text;
}

// The rounds' pace so far carried over the rounds still to come, or before the first round ends,
// what is left of the rounds' known length.
std::optional<Seconds> TimeLeft(const AllCpusProgress& step, Seconds elapsed) {
  if (step.RoundsDone >= step.Rounds) {
    return std::nullopt;
  }
  if (step.RoundsDone > 0) {
    return elapsed * (step.Rounds - step.RoundsDone) / step.RoundsDone;
  }
  const Seconds left = step.RoundLength * step.Rounds - elapsed;
  if (left > Seconds::zero()) {
    return left;
  }
  return std::nullopt;
}

}  // namespace

std::string TimeLeftText(Seconds left) {
  constexpr long long kSecondsPerMinute = 60;
  constexpr long long kSecondsPerHour = 60 * kSecondsPerMinute;
  const auto seconds = static_cast<long long>(std::ceil(left.count()));
  // The two largest units that are there: "1 h 5 min", "7 min 40 s", "42 s".
  const struct {
    long long Count;
    const char* Unit;
  } parts[] = {{seconds / kSecondsPerHour, "h"},
               {seconds % kSecondsPerHour / kSecondsPerMinute, "min"},
               {seconds % kSecondsPerMinute, "s"}};
  std::string text = "about";
  int shown = 0;
  for (std::size_t i = 0; i < std::size(parts) && shown < 2; ++i) {
    const bool last = i + 1 == std::size(parts);
    if (parts[i].Count > 0 || (shown == 0 && last)) {
      text.append(" ").append(std::to_string(parts[i].Count)).append(" ").append(parts[i].Unit);
      ++shown;
    } else if (shown > 0) {
      break;  // "1 h 0 min 5 s" reads as "1 h"
    }
  }
  return text + " left";
}

AllCpusProgressLine::AllCpusProgressLine(std::ostream& terminal, SteadyNow now)
    : terminal_(terminal), now_(std::move(now)) {}

void AllCpusProgressLine::Show(const AllCpusProgress& step) {
  const auto now = now_();
  if (!workStart_) {
    workStart_ = now;
  }
  if (!stage_ || *stage_ != step.Stage) {
    stage_ = step.Stage;
    stageStart_ = now;
  }
  if (now - *workStart_ < kProgressAfter) {
    return;
  }
  terminal_ << kClearLine << ProgressText(step, TimeLeft(step, Seconds(now - stageStart_)))
            << std::flush;
}

}  // namespace cli
