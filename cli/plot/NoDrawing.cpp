/*
 * Refuses every picture with the same reason and leaves the bytes untouched.
 */
#include "cli/plot/PlotDrawing.h"

namespace cli {

bool PlotDrawingAvailable() {
  return false;
}

std::optional<std::string> DrawPlot(const Figure&, PlotFormat, std::string&) {
  return std::string(kNoPlotDrawing);
}

}  // namespace cli
