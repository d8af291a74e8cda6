#pragma once
// The whole library: measure the time-stamp counter's rate, set it beside the machine's own
// figures for it, convert its cycles to nanoseconds.

#include "cpufreq/CounterClock.h"
#include "cpufreq/Export.h"
#include "cpufreq/RateMeasurement.h"
#include "cpufreq/RateSources.h"
#include "cpufreq/Version.h"
