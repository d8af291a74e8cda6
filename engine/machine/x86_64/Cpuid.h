#pragma once
// x86-64's CPUID: the leaves the engine asks and the bits it reads in them, named once, and the
// two declarations of the processor that decide how a counter rate is to be read. The seam asks
// it on every processor (Host::Cpuid); one without CPUID answers zeros, a leaf not reported.

#include <cstdint>

namespace engine {

// The four registers a leaf answers in.
struct CpuidRegisters {
  std::uint32_t Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
};

// Each range answers its highest leaf in EAX of its first; a leaf above it is not to be asked.
inline constexpr std::uint32_t kBasicRange = 0;
inline constexpr std::uint32_t kExtendedRange = 0x80000000U;
inline constexpr std::uint32_t kHypervisorRange = 0x40000000U;

inline constexpr std::uint32_t kFeatureLeaf = 1;
inline constexpr std::uint32_t kTimeStampCounterBit = 1U << 4;  // EDX of the feature leaf
inline constexpr std::uint32_t kHypervisorBit = 1U << 31;       // ECX of the feature leaf
inline constexpr std::uint32_t kCrystalLeaf = 0x15;
inline constexpr std::uint32_t kFrequencyLeaf = 0x16;
inline constexpr std::uint32_t kExtendedFeatureLeaf = 0x80000001U;
inline constexpr std::uint32_t kRdtscpBit = 1U << 27;  // EDX of the extended feature leaf
inline constexpr std::uint32_t kPowerManagementLeaf = 0x80000007U;
inline constexpr std::uint32_t kInvariantCounterBit = 1U << 8;  // EDX of the power leaf
inline constexpr std::uint32_t kHypervisorTimingLeaf = 0x40000010U;

struct CpuDeclarations {
  // The counter runs at one rate in every power state.
  bool InvariantCounter = false;
  // A hypervisor runs this system.
  bool Hypervisor = false;
};

// The declarations from cpuid(leaf), which answers the registers of one leaf; each leaf is asked
// only when its range reaches it.
template <typename Cpuid>
CpuDeclarations DeclarationsFrom(Cpuid&& cpuid) {
  CpuDeclarations result;
  if (cpuid(kExtendedRange).Eax >= kPowerManagementLeaf) {
    result.InvariantCounter = (cpuid(kPowerManagementLeaf).Edx & kInvariantCounterBit) != 0;
  }
  if (cpuid(kBasicRange).Eax >= kFeatureLeaf) {
    result.Hypervisor = (cpuid(kFeatureLeaf).Ecx & kHypervisorBit) != 0;
  }
  return result;
}

}  // namespace engine
