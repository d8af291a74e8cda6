#pragma once
// The figure painted into a file's bytes, by cairo where the build has it.

#include <optional>
#include <string>

#include "cli/options/Options.h"
#include "cli/plot/Figure.h"

namespace cli {

// Whether this build draws pictures at all: not without cairo (on Windows, always).
bool PlotDrawingAvailable();

// Why this build draws none, for the refusal of --plot.
inline constexpr const char* kNoPlotDrawing =
    "this build of cpu-frequency-cli draws no pictures: it was built without cairo, which "
    "Windows builds never have";

// Paints figure as format into bytes. Returns nothing when done, else the reason in one line.
std::optional<std::string> DrawPlot(const Figure& figure, PlotFormat format, std::string& bytes);

}  // namespace cli
