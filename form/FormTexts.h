#pragma once
// Texts that more than one action of the window shows.

// The series and Start refuse to measure on a machine without a performance counter.
inline constexpr const char* kNoCounterMessage =
    " Run only on a computer with a Pentium (or compatible) processor ";
