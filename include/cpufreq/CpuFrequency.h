#pragma once
// The whole library: measure the time-stamp counter's rate, on one CPU or on each, set it beside
// the machine's own figures for it and the clocks it depends on, compare the CPUs' counters,
// estimate the core clock, convert the counter's cycles to nanoseconds.

#include "cpufreq/Clock.h"
#include "cpufreq/ClockContext.h"
#include "cpufreq/CoreClock.h"
#include "cpufreq/CounterClock.h"
#include "cpufreq/Cpus.h"
#include "cpufreq/Export.h"
#include "cpufreq/Platform.h"
#include "cpufreq/RateMeasurement.h"
#include "cpufreq/RateSources.h"
#include "cpufreq/Version.h"
