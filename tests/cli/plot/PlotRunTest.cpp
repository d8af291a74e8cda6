#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/plot/PlotDrawing.h"
#include "cli/plot/PlotLayout.h"
#include "cli/run/Run.h"
#include "platform/NumberText.h"
#include "tests/cli/FailingHost.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/support/ScriptedMachine.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The whole program on a scripted machine with --plot.
struct PlotRunTest : ::testing::Test {
  PlotRunTest() { platform::SetDecimalSeparator('.'); }

  int Run(std::vector<std::string> arguments) {
    out.str("");
    errors.str("");
    const testing_support::MachineUnderTest underCalls(host);
    arguments.insert(arguments.end(), {"--seconds", "0.01"});
    return cli::RunCli(arguments, machine, out, errors, false, cli::SteadyClockNow, cli::RunInTurn);
  }

  testing_support::ScriptedMachine machine;
  testing_support::FailingHost host;
  testing_support::TemporaryFolder folder{"plot-run-test"};
  std::ostringstream out;
  std::ostringstream errors;
};

// A file whose name asks for a format there is no drawing of is refused as a bad argument, and
// one that cannot be written as --output's is, both before anything is measured: ten minutes a
// test would take the scripted machine far longer still, so the run can only end at once.
TEST_F(PlotRunTest, AnUnusableFileIsRefusedBeforeMeasuring) {
  fs::create_directory(folder.Path() / "a-folder.svg");
  struct Case {
    std::string Path;
    int Status;
    std::string Says;
  };
  const Case cases[] = {
      {folder / "run.jpeg", cli::kExitBadArguments,
       "cpu-frequency-cli: --plot: '" + (folder / "run.jpeg") +
           "' ends in none of .svg, .png, .pdf (see --help)\n"},
      {folder / "run", cli::kExitBadArguments, "ends in none of .svg, .png, .pdf"},
      {folder / "missing/run.svg", cli::kExitMeasurementFailed,
       "cpu-frequency-cli: cannot create a temporary file in "},
      {folder / "a-folder.svg", cli::kExitMeasurementFailed, "Is a directory"},
      {"", cli::kExitBadArguments, "cpu-frequency-cli: --plot needs a file name (see --help)\n"},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.Path);
    // A build that draws nothing (Windows') refuses every picture it would have drawn.
    if (!cli::PlotDrawingAvailable() && c.Status == cli::kExitMeasurementFailed) {
      c = {c.Path, cli::kExitBadArguments,
           std::string("cpu-frequency-cli: --plot: ") + cli::kNoPlotDrawing + " (see --help)\n"};
    }
    EXPECT_EQ(Run({"--plot", c.Path, "--seconds", "600", "--tests", "3"}), c.Status);
    EXPECT_EQ(host.PinCalls, 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(errors.str().find(c.Says), std::string::npos) << errors.str();
  }
  EXPECT_EQ(folder.Entries(), 1);  // the folder alone: no temporary file was left
}

// Each format by its extension, in either case, checked by what a reader looks for first: the
// file's magic and, for the vector formats, their end. The text report still goes where it goes.
TEST_F(PlotRunTest, EachFormatIsWrittenByItsExtension) {
  if (!cli::PlotDrawingAvailable()) {
    GTEST_SKIP() << cli::kNoPlotDrawing;
  }
  struct Case {
    const char* Name;
    std::string Starts;
    std::string Ends;
  };
  const Case cases[] = {
      {"run.svg", "<?xml", "</svg>\n"},
      {"run.PNG", "\x89PNG\r\n\x1a\n", std::string("IEND\xae\x42\x60\x82", 8)},
      {"run.pdf", "%PDF-", "%%EOF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / c.Name;
    ASSERT_EQ(Run({"--plot", path, "--tests", "2"}), cli::kExitDone) << errors.str();
    const std::string picture = Contents(path);
    EXPECT_EQ(picture.rfind(c.Starts, 0), 0u);
    ASSERT_GE(picture.size(), c.Ends.size());
    EXPECT_EQ(picture.substr(picture.size() - c.Ends.size()), c.Ends);
    EXPECT_NE(out.str().find("Mean:"), std::string::npos);
  }
}

// The picture is written whole at the end or not at all: a run that stops with an error after
// the series (every CPU asked for, none to measure) leaves the old file as it was and no
// temporary file beside it; one whose tests all failed still draws them, as the report does.
// Beside --output, each file is its own.
TEST_F(PlotRunTest, APictureIsWrittenWholeOrNotAtAll) {
  if (!cli::PlotDrawingAvailable()) {
    GTEST_SKIP() << cli::kNoPlotDrawing;
  }
  const std::string path = folder / "run.svg";
  std::ofstream(path) << "the old picture\n";
  host.Cpus = {};
  EXPECT_EQ(Run({"--plot", path, "--tests", "1", "--all-cpus"}), cli::kExitMeasurementFailed);
  EXPECT_EQ(Contents(path), "the old picture\n");
  EXPECT_EQ(folder.Entries(), 1);

  // With --output too, both are written, each whole, and nothing is left beside them.
  host.Cpus = {0};
  const std::string results = folder / "run.json";
  EXPECT_EQ(Run({"--plot", path, "--json", "--output", results, "--tests", "1"}), cli::kExitDone);
  EXPECT_EQ(Contents(path).rfind("<?xml", 0), 0u);
  EXPECT_EQ(Contents(results).rfind("{", 0), 0u);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(folder.Entries(), 2);
  fs::remove(results);

  host.ClockReadsLeft = 0;  // every test fails
  EXPECT_EQ(Run({"--plot", path, "--tests", "2"}), cli::kExitMeasurementFailed);
  EXPECT_EQ(Contents(path).rfind("<?xml", 0), 0u);  // what it says is the layout's to test
  EXPECT_EQ(folder.Entries(), 1);
}

}  // namespace
