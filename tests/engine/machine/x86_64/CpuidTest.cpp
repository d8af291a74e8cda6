// What the processor declares, from the CPUID leaves it answers.

#include "engine/machine/x86_64/Cpuid.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/machine/Host.h"
#include "tests/engine/ScriptedHost.h"

namespace {

TEST(ReadCpuDeclarations, AsksEachLeafOnlyWhenItsRangeReachesIt) {
  struct DeclarationRow {
    const char* name;
    std::uint32_t highestExtended;
    std::uint32_t powerEdx;
    std::uint32_t featureEcx;
    bool invariant;
    bool hypervisor;
  };
  const DeclarationRow rows[] = {
      {"both declared", 0x80000008u, 1u << 8, 1u << 31, true, true},
      {"power leaf the highest", 0x80000007u, 1u << 8, 0, true, false},
      {"neither", 0x80000008u, 0, 0, false, false},
      // A leaf above the highest may answer anything; it is not asked.
      {"power leaf out of range", 0x80000006u, 1u << 8, 0, false, false},
  };
  for (const DeclarationRow& row : rows) {
    testing_support::ScriptedHost host;
    host.Leaves[0] = {1, 0, 0, 0};
    host.Leaves[1] = {0, 0, row.featureEcx, 1u << 4};
    host.Leaves[0x80000000u] = {row.highestExtended, 0, 0, 0};
    host.Leaves[0x80000007u] = {0, 0, 0, row.powerEdx};
    const engine::CpuDeclarations declared = engine::ReadCpuDeclarations(host);
    EXPECT_EQ(declared.InvariantCounter, row.invariant) << row.name;
    EXPECT_EQ(declared.Hypervisor, row.hypervisor) << row.name;
  }
}

}  // namespace
