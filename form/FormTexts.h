#pragma once
// Texts that more than one action of the window shows.

// The series and Start refuse to measure on a machine without a performance counter.
inline constexpr const char* kNoCounterMessage =
    " Run only on a computer with a Pentium (or compatible) processor ";

// The caption of the plain boxes and of the error report.
inline constexpr const char* kApplicationTitle = "Test the frequency of the CPU";
