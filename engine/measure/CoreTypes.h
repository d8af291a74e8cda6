#pragma once
// The CPUs grouped by kind of core (tscrate::ReadCoreTypes), from what the machine says of them.

#include "engine/machine/Host.h"
#include "tscrate/CoreClocks.h"

namespace engine {

// CPUID leaf 7's EDX bit 15 declares a hybrid processor; leaf 0x1A then gives each CPU's kind of
// core in EAX bits 24 to 31.
inline constexpr std::uint32_t kStructuredFeatureLeaf = 7;
inline constexpr std::uint32_t kHybridBit = 1U << 15;  // EDX of the structured feature leaf
inline constexpr std::uint32_t kCoreTypeLeaf = 0x1A;
inline constexpr std::uint32_t kCoreTypeShift = 24;
inline constexpr std::uint32_t kAtomCoreType = 0x20;
inline constexpr std::uint32_t kPerformanceCoreType = 0x40;

tscrate::CoreTypes ReadCoreTypesOf(Host& host);

}  // namespace engine
