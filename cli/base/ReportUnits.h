#pragma once
// The unit conversions the command's figures go through, each defined once.

namespace cli {

inline constexpr long double kNanosecondsPerSecond = 1.0e9L;
inline constexpr long double kSecondsPerNanosecond = 1.0e-9L;
inline constexpr long double kPartsPerMillion = 1.0e6L;  // millionths in a whole

}  // namespace cli
