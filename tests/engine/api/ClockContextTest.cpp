// ReadClockContext on a scripted machine: what Windows, which names no clock source, is said to
// run on.

#include <gtest/gtest.h>

#include "tscrate/ClockContext.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using testing_support::ScriptedHost;

TEST(ClockContext, WindowsClockIsThePerformanceCounterFollowingAnInvariantCounter) {
  for (const bool invariant : {true, false}) {
    ScriptedHost host = ScriptedHost::Windows(invariant);
    const tscrate::ClockContext context =
        testing_support::On(host, [] { return tscrate::ReadClockContext(); });
    EXPECT_EQ(context.ClockSource, "QueryPerformanceCounter");
    EXPECT_FALSE(context.ClockSourcesListed);
    EXPECT_EQ(context.InvariantCounter, invariant);
    EXPECT_EQ(context.ClockFollowsCounter, invariant);
    EXPECT_EQ(context.AvailableClockSources, "");
    EXPECT_FALSE(context.KernelFrequencyAvailable);
  }
}

// The processor's declarations join what the kernel's files say.
TEST(ClockContext, LinuxClockIsTheKernelsClockSource) {
  ScriptedHost host;
  host.DeclareInvariantCounter();
  host.DeclareHypervisor();
  host.SetClockSource("hpet");
  const tscrate::ClockContext context =
      testing_support::On(host, [] { return tscrate::ReadClockContext(); });
  EXPECT_EQ(context.ClockSource, "hpet");
  EXPECT_FALSE(context.ClockFollowsCounter);
  EXPECT_TRUE(context.ClockSourcesListed);
  EXPECT_TRUE(context.InvariantCounter);
  EXPECT_TRUE(context.Hypervisor);
}

}  // namespace
