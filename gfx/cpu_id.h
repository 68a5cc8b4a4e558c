#pragma once
// Names the processor from its CPUID vendor text and signature through a
// fixed table, and measures its clock from time-stamp ticks over one second.
// Neither keeps state; the engine itself does not call them.
#include <cstdint>

// Runs CPUID and looks the name up; "unknown" (after one log line) when no
// row fits or the machine has no CPUID.
const char* cpu_identify();

// The look-up alone: vendor is the 12-character vendor text, signature the
// value CPUID leaf 1 gives in EAX. Logs
// "unknown cpu - vendor: %s family: %d model: %d family_ex: %d model_ex: %d"
// and returns "unknown" when no row fits.
const char* cpu_name(const char* vendor, uint32_t signature);

// CPUID leaves 0 and 1: false on a machine without CPUID.
bool cpu_read_id(char vendor[13], uint32_t* signature);

// Time-stamp ticks in one second, divided by 2^20; blocks for one second.
// 0 where there is no time-stamp counter.
uint32_t cpu_measure_clock();

// The figure for ticks counted from t0 to t1 over one second.
uint32_t cpu_clock_figure(uint64_t t0, uint64_t t1);
