#pragma once
// The whole library: measure the time-stamp counter's rate, convert its cycles to nanoseconds.

#include "cpufreq/CounterClock.h"
#include "cpufreq/Export.h"
#include "cpufreq/RateMeasurement.h"
#include "cpufreq/Version.h"
