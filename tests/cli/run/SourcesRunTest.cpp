/*
 * Runs the whole program on a scripted host that also answers for other sources of the counter's
 * rate, and checks how their findings appear in text, JSON and metrics. The constructor sets up a
 * Linux guest whose sources agree on 3 GHz; a test then changes or removes single answers, calls
 * Run and reads the exit status and both streams. Changes to the host last for the rest of the
 * test, so the order of settings and runs matters where a test runs the program several times.
 * Later cases cover output to a file, the choice of format, the comparison of CPUs and a Windows
 * host.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run/Run.h"
#include "platform/NumberText.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/ScriptedHost.h"
#include "tests/support/ScriptedMachine.h"
#include "tests/support/TemporaryFolder.h"

namespace {

// The program on scripts with every source of the rate scripted too: 3 GHz precise counters
// on a kvm-clock guest whose pvclock page says 3 GHz exactly.
struct SourcesRunTest : ::testing::Test {
  SourcesRunTest() {
    platform::SetDecimalSeparator('.');
    host.SetClockSource("kvm-clock");
    host.DeclareInvariantCounter();
    host.DeclareHypervisor();
    // Given in the layout of the kernel's own file, since the program reads the rate out of this
    // text.
    host.Files["/proc/cpuinfo"] = "processor\t: 0\ncpu MHz\t\t: 3000.000\n";
    // mul 2^32 / 3 rounded, shift 0: 3 cycles a nanosecond to within one step.
    host.PvclockAnswer = engine::Readout<engine::PvclockScaling>::Of({1431655765u, 0, 1});
    // A kernel log line with its time stamp; the boot log row takes its 3000.000 MHz from it.
    host.LogAnswer =
        engine::Readout<std::string>::Of("[    0.000329] tsc: Detected 3000.000 MHz processor\n");
  }

  // The run is never on a terminal, so no progress line mixes with the error messages the tests
  // look for.
  int Run(const std::vector<std::string>& arguments) {
    out.str("");
    errors.str("");
    const testing_support::MachineUnderTest underCalls(host);
    return cli::RunCli(arguments, machine, out, errors, false, cli::SteadyClockNow, cli::RunInTurn);
  }

  testing_support::ScriptedMachine machine;
  testing_support::ScriptedHost host;
  std::ostringstream out;
  std::ostringstream errors;
};

TEST_F(SourcesRunTest, SourcesTableShowsEachSourceAndTheTrueSecondsLine) {
  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "2", "--sources"}), cli::kExitDone)
      << errors.str();
  const std::string text = out.str();
  // The page's rate is 10^9 x 2^32 / 1431655765. As 2^32 is 3 x 1431655765 + 1, that is 3 GHz plus
  // 10^9 / 1431655765, or 0.6985 Hz: the rounding of the multiplier, seen in the fourth decimal.
  EXPECT_NE(text.find("  pvclock page      3000000000.6985 Hz"), std::string::npos) << text;
  EXPECT_NE(text.find("agrees\n"), std::string::npos) << text;
  // A source that cannot be read keeps its row and gives the reason in place of a rate.
  EXPECT_NE(text.find("perf page         not available: perf events not permitted"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("boot log          3000000000.0000 Hz"), std::string::npos) << text;
  // The fixture scripts no synchronized clock, so there is no correction to apply and the line
  // says why.
  EXPECT_NE(text.find("True seconds:       none: the system clock is not synchronized"),
            std::string::npos)
      << text;
}

TEST_F(SourcesRunTest, SourcesAreLeftOutOfTextUnlessAskedButAlwaysInJson) {
  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1"}), cli::kExitDone);
  EXPECT_EQ(out.str().find("Sources of"), std::string::npos);

  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--json"}), cli::kExitDone);
  const std::string json = out.str();
  // The piece runs from the opening bracket to the first key, so it also checks that the pvclock
  // page leads the list.
  EXPECT_NE(json.find("\"sources\": [\n    {\n      \"key\": \"pvclock\""), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"hz\": 3000000000.6985"), std::string::npos) << json;
  EXPECT_NE(json.find("\"clock_scaling\": true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"unavailable\": \"perf events not permitted\""), std::string::npos) << json;
  // Without synchronization the rate is null and not 0, while the correction is still written as a
  // number.
  EXPECT_NE(json.find("\"true_seconds\": {\n    \"synchronized\": false,\n    "
                      "\"correction_ppm\": 0.0,\n    \"frequency_hz\": null"),
            std::string::npos)
      << json;
  // JSON has no way to write these values. The colon and space before each limit the search to
  // values, so a word that merely contains the letters does not match.
  for (const char* notJson : {": nan", ": -nan", ": inf", ": -inf"}) {
    EXPECT_EQ(json.find(notJson), std::string::npos) << notJson;
  }
}

TEST_F(SourcesRunTest, SynchronizedClockGivesTheTrueSecondsRate) {
  engine::KernelTimeAdjustment adjustment;
  adjustment.Synchronized = true;
  // The kernel gives this in ppm with 16 fraction bits, so 10 x 65536 stands for 10 ppm.
  adjustment.ScaledFrequencyPpm = 10L * 65536;
  // The tick equals its nominal length and adds nothing, which leaves the 10 ppm above as the
  // whole correction.
  adjustment.TickMicroseconds = 10000;
  adjustment.NominalTickMicroseconds = 10000;
  host.AdjustmentAnswer = engine::Readout<engine::KernelTimeAdjustment>::Of(adjustment);
  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--sources"}), cli::kExitDone);
  // 3 GHz / 1.00001
  EXPECT_NE(out.str().find("True seconds:       2999970000.3000 Hz per true second (the "
                           "kernel's correction 10.0 ppm applied)"),
            std::string::npos)
      << out.str();
}

TEST_F(SourcesRunTest, AMachineThatGivesNoSourceIsStillMeasured) {
  // Missing carries the reason instead of a value, and that text must reach the report unchanged.
  // Three sources are taken away here; the measured mean must not depend on any of them.
  host.PvclockAnswer = engine::Readout<engine::PvclockScaling>::Missing("not a KVM guest");
  host.LogAnswer = engine::Readout<std::string>::Missing("needs CAP_SYSLOG");
  host.Files.erase("/proc/cpuinfo");
  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--json", "--sources"}), cli::kExitDone);
  // The mean comes from the counters alone, so it stays at 3 GHz.
  EXPECT_NE(out.str().find("\"mean_hz\": 3000000000"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("needs CAP_SYSLOG"), std::string::npos) << out.str();
}

TEST_F(SourcesRunTest, OutputGoesToTheFileWholeAndAFailedWriteExitsWithOne) {
  const testing_support::TemporaryFolder temporary("sources-run-");
  const std::string folder = temporary.Path().string();
  const std::string file = temporary / "cpu.prom";
  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--format", "openmetrics", "--output", file}),
            cli::kExitDone)
      << errors.str();
  // With a file named, the result stream must stay empty.
  EXPECT_EQ(out.str(), "");
  std::ifstream written(file);
  std::ostringstream content;
  content << written.rdbuf();
  // Looks for the type line at the very start, so nothing may come before the first metric.
  EXPECT_EQ(content.str().rfind("# TYPE cpu_frequency_machine_info gauge\n", 0), 0u);
  // Cut after the first decimal, so the check does not depend on how many digits the metrics
  // carry.
  EXPECT_NE(content.str().find("cpu_frequency_source_hertz{source=\"pvclock\"} 3000000000.6"),
            std::string::npos);

  // A folder where the file should go: refused, and nothing is printed instead.
  EXPECT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--output", folder}),
            cli::kExitMeasurementFailed);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(errors.str().find("cpu-frequency-cli: cannot rename the temporary file over " + folder),
            std::string::npos)
      << errors.str();
}

TEST_F(SourcesRunTest, FormatAndJsonChooseTheDocumentTheLaterWins) {
  // Both options set the same choice, so what counts is their order and not their kind; the first
  // characters of the output tell which document was written.
  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--format", "openmetrics", "--json"}),
            cli::kExitDone);
  EXPECT_EQ(out.str().front(), '{');
  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--json", "--format", "openmetrics"}),
            cli::kExitDone);
  EXPECT_EQ(out.str().rfind("# TYPE", 0), 0u);
  // Text can be chosen back after JSON, so --json is not final.
  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--json", "--format", "text"}),
            cli::kExitDone);
  EXPECT_EQ(out.str().rfind("Clock source:", 0), 0u);
  // Each row pairs the arguments with a part of the message they must give: an unknown value, a
  // missing one, an empty one, and values given to options that take none.
  const std::pair<std::vector<std::string>, const char*> refused[] = {
      {{"--format", "xml"}, "--format: 'xml' is none of text, json, openmetrics"},
      {{"--format"}, "--format needs a value"},
      {{"--output="}, "--output needs a file name"},
      {{"--sources=yes"}, "--sources takes no value"},
      {{"--all-cpus=1"}, "--all-cpus takes no value"},
      {{"--clock=yes"}, "--clock takes no value"},
  };
  // The three runs above pinned their threads, so the count starts again from 0 before the refused
  // ones.
  host.PinCalls = 0;
  for (const auto& [arguments, message] : refused) {
    EXPECT_EQ(Run(arguments), cli::kExitBadArguments) << message;
    EXPECT_NE(errors.str().find(message), std::string::npos) << errors.str();
  }
  EXPECT_EQ(host.PinCalls, 0);
}

TEST_F(SourcesRunTest, AllCpusInTextJsonAndMetrics) {
  host.Cpus = {0, 1};
  host.OffsetCycles[1] = -9000;  // CPU 0's counter 3000 ns ahead at 3 GHz
  // Leaves tsc out of the offered sources, which gives the kernel's view its sentence below.
  host.SetAvailableClockSources("kvm-clock");
  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--all-cpus"}), cli::kExitDone)
      << errors.str();
  const std::string text = out.str();
  EXPECT_NE(text.find("Every CPU's counter (0.01 s each):\n  CPU 0: 3000000000.0000 Hz"),
            std::string::npos)
      << text;
  // The bounds lie half a round trip to each side of the scripted -9000: 1200 / 2 = 600 cycles
  // gives -9600 and -8400. At 3 cycles a nanosecond these are -3200 and -2800 ns, and the bound
  // nearer zero is the lead that is certain, at least 2800 ns.
  EXPECT_NE(text.find("  CPU 1: from -9600 to -8400 cycles (-3200.0 to -2800.0 ns)\n"
                      "         fastest round trip 1200 cycles (400.0 ns)\n"
                      "         CPU 0's counter is ahead by at least 2800.0 ns\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("tsc is not among the clock sources offered (kvm-clock)"), std::string::npos);

  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--all-cpus", "--json"}), cli::kExitDone);
  // JSON gives the same bounds in cycles, with the lower one first.
  EXPECT_NE(out.str().find("\"lower_cycles\": -9600.0,\n        \"upper_cycles\": -8400.0"),
            std::string::npos)
      << out.str();
  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--all-cpus", "--format", "openmetrics"}),
            cli::kExitDone);
  // The metric is in seconds: -8400 cycles / 3 GHz is -2.8e-06. The sign stays, so a negative
  // value means CPU 1 is behind CPU 0.
  EXPECT_NE(out.str().find("cpu_frequency_cpu_offset_upper_seconds{cpu=\"1\"} -2.8e-06\n"),
            std::string::npos)
      << out.str();
}

// Windows: its own sources after the CPUID leaves, Linux's saying so, and its one clock.
TEST_F(SourcesRunTest, OnWindowsTheSourcesAndTheKernelsViewAreWindows) {
  // Changes the host the constructor set up as a Linux guest. The pvclock page and the boot log
  // had answers there, yet both rows must now say that they do not exist on Windows.
  host.BecomeWindows();
  // In whole MHz: 3000 becomes the 3000000000.0000 Hz of the ~MHz row.
  host.MegahertzAnswer = engine::Readout<std::uint32_t>::Of(3000);
  // 10,000,000 counts a second is the 10 MHz named in the reason. The counter's frequency can be
  // read, but at this rate its row gives no rate for the time-stamp counter.
  host.PerformanceCounterAnswer = engine::Readout<std::int64_t>::Of(10000000);
  ASSERT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--sources", "--all-cpus"}), cli::kExitDone)
      << errors.str();
  const std::string text = out.str();
  for (const char* line :
       {"Clock source:       QueryPerformanceCounter (computed from the time-stamp counter)\n",
        "  pvclock page      not available: not on Windows\n",
        "  boot log          not available: not on Windows\n",
        "  QPC frequency     not available: the performance counter runs at 10 MHz, a\n",
        "  Windows' ~MHz     3000000000.0000 Hz",
        "Kernel's view:      Windows offers no choice of clock sources\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

TEST_F(SourcesRunTest, AllCpusWhereTheCpusCannotBeReadFailsWithStatusOne) {
  // An empty list counts as one that could not be read, not as a machine with nothing to compare,
  // so the run fails instead of leaving the part out.
  host.Cpus = {};
  EXPECT_EQ(Run({"--seconds", "0.01", "--tests", "1", "--all-cpus"}), cli::kExitMeasurementFailed);
  EXPECT_NE(errors.str().find("The CPUs this process may use cannot be read"), std::string::npos)
      << errors.str();
}

}  // namespace
