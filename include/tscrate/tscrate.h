#pragma once
// The whole library: measure the time-stamp counter's rate, on one CPU or on each, set it beside
// the machine's own figures for it and the clocks it depends on, compare the CPUs' counters,
// estimate the core clock, sample every CPU's clock and group the CPUs by kind of core, convert
// the counter's cycles to nanoseconds.

#include "tscrate/Clock.h"
#include "tscrate/ClockContext.h"
#include "tscrate/CoreClock.h"
#include "tscrate/CoreClocks.h"
#include "tscrate/CounterClock.h"
#include "tscrate/Cpus.h"
#include "tscrate/Export.h"
#include "tscrate/Platform.h"
#include "tscrate/RateMeasurement.h"
#include "tscrate/RateSources.h"
#include "tscrate/Version.h"
