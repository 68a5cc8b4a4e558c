// Processor name and clock.
#include "gfx/cpu_id.h"

#include <cstring>
#include <ctime>

#include "core/base/log.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
// LV_HAVE_CPUID selects at build time between real CPUID and time-stamp reads and the fallbacks in
// cpu_read_id and cpu_measure_clock. Without it neither x86 header is included, so each use of
// their intrinsics has to stay inside an #if.
#define LV_HAVE_CPUID 1
#else
#define LV_HAVE_CPUID 0
#endif

namespace {

// The signature fields are masked out of an unsigned value and so are never negative; -1 can't be
// mistaken for a real one.
constexpr int32_t ANY = -1;

// First row that fits wins; ANY fits every value.
struct cpu_row {
  const char* vendor;
  int32_t family;
  int32_t model;
  int32_t family_ex;
  int32_t model_ex;
  const char* name;
};

// Order matters. A row with ANY must stand after the narrower rows of its family, or it would hide
// them: Intel family 6 model 15 has to reach the Core 2 Duo row before the family 6 catch-all. AMD
// has no catch-all, so an AMD part without a row ends as "unknown". The last row's null vendor
// stops the search.
constexpr cpu_row cpu_names[] = {
    {"GenuineIntel", 4, 0, ANY, ANY, "INTEL 486 DX-25/33"},
    {"GenuineIntel", 4, 1, ANY, ANY, "INTEL 486 DX-50"},
    {"GenuineIntel", 4, 2, ANY, ANY, "INTEL 486 SX"},
    {"GenuineIntel", 4, 3, ANY, ANY, "INTEL 486 DX2"},
    {"GenuineIntel", 4, 4, ANY, ANY, "INTEL 486 SL"},
    {"GenuineIntel", 4, 5, ANY, ANY, "INTEL 486 SX2"},
    {"GenuineIntel", 4, 7, ANY, ANY, "INTEL 486 DX2-WB"},
    {"GenuineIntel", 4, 8, ANY, ANY, "INTEL 486 DX4"},
    {"GenuineIntel", 4, 9, ANY, ANY, "INTEL 486 DX4-WB"},
    {"GenuineIntel", 4, ANY, ANY, ANY, "INTEL 486 Unknown"},
    {"GenuineIntel", 5, 0, ANY, ANY, "INTEL Pentium 60/66 A-step"},
    {"GenuineIntel", 5, 1, ANY, ANY, "INTEL Pentium 60/66"},
    {"GenuineIntel", 5, 2, ANY, ANY, "INTEL Pentium 75-200"},
    {"GenuineIntel", 5, 3, ANY, ANY, "INTEL OverDrive PODP5V83"},
    {"GenuineIntel", 5, 4, ANY, ANY, "INTEL Pentium MMX"},
    {"GenuineIntel", 5, 7, ANY, ANY, "INTEL Mobile Pentium 75-200"},
    {"GenuineIntel", 5, 8, ANY, ANY, "INTEL Mobile Pentium MMX"},
    {"GenuineIntel", 5, ANY, ANY, ANY, "INTEL Unknown fam=5"},
    {"GenuineIntel", 6, 1, ANY, ANY, "INTEL Pentium Pro A-Step"},
    {"GenuineIntel", 6, 2, ANY, ANY, "INTEL Pentium Pro"},
    {"GenuineIntel", 6, 3, ANY, ANY, "INTEL Pentium II Klamath"},
    {"GenuineIntel", 6, 5, ANY, ANY, "INTEL Pentium II Deschutes"},
    {"GenuineIntel", 6, 6, ANY, ANY, "INTEL Celeron Mendocino"},
    {"GenuineIntel", 6, 7, ANY, ANY, "INTEL Pentium III Katmai"},
    {"GenuineIntel", 6, 8, ANY, ANY, "INTEL Pentium III Coppermine"},
    {"GenuineIntel", 6, 9, ANY, ANY, "INTEL Mobile Pentium III"},
    {"GenuineIntel", 6, 10, ANY, ANY, "INTEL Pentium III (0.18um)"},
    {"GenuineIntel", 6, 11, ANY, ANY, "INTEL Pentium III (0.13um)"},
    {"GenuineIntel", 6, 15, ANY, ANY, "INTEL Core 2 Duo"},
    {"GenuineIntel", 6, ANY, ANY, ANY, "INTEL unknown fam=6"},
    {"GenuineIntel", 7, ANY, ANY, ANY, "INTEL Itanium"},
    {"GenuineIntel", 15, ANY, 0, 0, "INTEL Pentium IV (0.18 um)"},
    {"GenuineIntel", 15, ANY, 0, 1, "INTEL Pentium IV (0.18 um)"},
    {"GenuineIntel", 15, ANY, 0, 2, "INTEL Pentium IV (0.13 um)"},
    {"GenuineIntel", 15, ANY, 0, 3, "INTEL Pentium IV (0.09 um)"},
    {"GenuineIntel", 15, ANY, 0, ANY, "INTEL Pentium IV"},
    {"GenuineIntel", 15, ANY, 1, ANY, "INTEL Itanium 2 (IA-64)"},
    {"AuthenticAMD", 4, 3, ANY, ANY, "AMD 486 DX2"},
    {"AuthenticAMD", 4, 7, ANY, ANY, "AMD 486 DX2-WB"},
    {"AuthenticAMD", 4, 8, ANY, ANY, "AMD 486 DX4"},
    {"AuthenticAMD", 4, 9, ANY, ANY, "AMD 486 DX4-WB"},
    {"AuthenticAMD", 4, 14, ANY, ANY, "AMD Am5x86-WT"},
    {"AuthenticAMD", 4, 15, ANY, ANY, "AMD Am5x86-WB"},
    {"AuthenticAMD", 5, 0, ANY, ANY, "AMD K5 SSA5"},
    {"AuthenticAMD", 5, 1, ANY, ANY, "AMD K5"},
    {"AuthenticAMD", 5, 2, ANY, ANY, "AMD K5"},
    {"AuthenticAMD", 5, 3, ANY, ANY, "AMD K5"},
    {"AuthenticAMD", 5, 6, ANY, ANY, "AMD K6"},
    {"AuthenticAMD", 5, 7, ANY, ANY, "AMD K6"},
    {"AuthenticAMD", 5, 8, ANY, ANY, "AMD K6-2"},
    {"AuthenticAMD", 5, 9, ANY, ANY, "AMD K6-3"},
    {"AuthenticAMD", 5, 13, ANY, ANY, "AMD K6-3+"},
    {"AuthenticAMD", 6, 0, ANY, ANY, "AMD Athlon (25um)"},
    {"AuthenticAMD", 6, 1, ANY, ANY, "AMD Athlon (25um)"},
    {"AuthenticAMD", 6, 2, ANY, ANY, "AMD Athlon (18um)"},
    {"AuthenticAMD", 6, 3, ANY, ANY, "AMD Duron"},
    {"AuthenticAMD", 6, 4, ANY, ANY, "AMD Athlon Thunderbird"},
    {"AuthenticAMD", 6, 6, ANY, ANY, "AMD Athlon Palamino"},
    {"AuthenticAMD", 6, 7, ANY, ANY, "AMD Duron Morgan"},
    {"AuthenticAMD", 6, 8, ANY, ANY, "AMD Athlon Thoroughbred"},
    {"AuthenticAMD", 6, 10, ANY, ANY, "AMD Athlon Barton"},
    {"AuthenticAMD", 15, 3, ANY, ANY, "AMD Athlon 64x2 dual"},
    {"AuthenticAMD", 15, 4, ANY, ANY, "AMD Turion 64"},
    {"AuthenticAMD", 15, 12, ANY, ANY, "AMD Athlon 64"},
    {"AuthenticAMD", 15, ANY, 0, 4, "AMD Athlon 64"},
    {"AuthenticAMD", 15, ANY, 0, 5, "AMD Athlon 64FX Operon"},
    {"CyrixInstead", ANY, ANY, ANY, ANY, "Cyrix"},
    {"CentaurHauls", ANY, ANY, ANY, ANY, "Centaur"},
    {nullptr, 0, 0, 0, 0, nullptr},
};

bool fits(int32_t want, int32_t have) { return want == ANY || want == have; }

}  // namespace

// Splits the signature into its bit fields and walks cpu_names from the top. The vendor must be
// zero-terminated and match a row's text exactly. The result points to a string literal, so the
// caller must not free it.
const char* cpu_name(const char* vendor, uint32_t signature) {
  int32_t model = static_cast<int32_t>((signature >> 4) & 0xF);
  int32_t family = static_cast<int32_t>((signature >> 8) & 0xF);
  // The extended fields are always taken from the signature.
  int32_t model_ex = static_cast<int32_t>((signature >> 16) & 0xF);
  // The extended fields are matched on their own and not folded into family or model. 0x000906EA
  // gives model 14, family 6, model_ex 9 and family_ex 0; no Intel row has family 6 with model 14,
  // so the catch-all "INTEL unknown fam=6" answers.
  int32_t family_ex = static_cast<int32_t>((signature >> 20) & 0xFF);
  for (const cpu_row* row = cpu_names; row->vendor; ++row) {
    if (std::strcmp(row->vendor, vendor) != 0) continue;
    if (fits(row->family, family) && fits(row->model, model) && fits(row->family_ex, family_ex) &&
        fits(row->model_ex, model_ex))
      return row->name;
  }
  log_line("unknown cpu - vendor: %s family: %d model: %d family_ex: %d model_ex: %d", vendor, family, model,
           family_ex, model_ex);
  return "unknown";
}

// Both outputs are cleared first, so they are defined even when this returns false. Clearing all
// 13 bytes also supplies the terminator, since only 12 are copied in.
bool cpu_read_id(char vendor[13], uint32_t* signature) {
  std::memset(vendor, 0, 13);
  *signature = 0;
#if LV_HAVE_CPUID
  unsigned a, b, c, d;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return false;
  // Leaf 0 spreads the text over EBX, EDX, ECX in that order: "Genu", "ineI", "ntel". Copying in
  // register-name order would scramble it.
  std::memcpy(vendor, &b, 4);
  std::memcpy(vendor + 4, &d, 4);
  std::memcpy(vendor + 8, &c, 4);
  // __get_cpuid returns 0 when the processor doesn't offer the leaf. Failing here leaves the
  // vendor text filled in and the signature 0.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  *signature = a;
  return true;
#else
  return false;
#endif
}

const char* cpu_identify() {
  char vendor[13];
  uint32_t signature;
  // The result can be ignored because a failed read still leaves a terminated vendor and a
  // signature to look up. If leaf 0 failed, the vendor is empty, matches no row, and cpu_name logs
  // it and returns "unknown".
  cpu_read_id(vendor, &signature);
  return cpu_name(vendor, signature);
}

// The difference is taken in 64 bits and only then shifted and narrowed. 3,000,000,000 ticks give
// 2861, not 3000, because the divisor is 1,048,576.
uint32_t cpu_clock_figure(uint64_t t0, uint64_t t1) { return static_cast<uint32_t>((t1 - t0) >> 20); }

uint32_t cpu_measure_clock() {
#if LV_HAVE_CPUID
  // The first tick count is read before the clock and the second after the loop, so the ticks span
  // at least the full second. The loop spins without sleeping and keeps the calling thread busy
  // throughout.
  uint64_t t0 = __rdtsc();
  timespec now;
  // The monotonic clock keeps a change of the wall clock from stretching or cutting the wait.
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds are widened before the multiplication so the nanosecond total can't overflow a 32-bit
  // time_t. A start of 5 s and 300 ns gives an end of 6,000,000,300.
  const int64_t end = (static_cast<int64_t>(now.tv_sec) + 1) * 1000000000 + now.tv_nsec;
  do {
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while (static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec < end);
  uint64_t t1 = __rdtsc();
  return cpu_clock_figure(t0, t1);
#else
  return 0;
#endif
}
