/*
 * Checks how a vendor string and a packed signature become a processor name, what is logged when
 * none fits, and how two tick counts become a clock figure. The table cases pack their own
 * signatures, so they do not depend on the processor running them; the last case reads the real
 * one.
 */
#include "gfx/cpu_id.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/log.h"
#include "tests/support/log_capture.h"

namespace {

// The fields are not masked, so model and family must stay within 0 to 15 or they spill into their
// neighbours. sig(15, 2, 0, 1) gives 0x10F20; the low four bits stay 0.
uint32_t sig(int family, int model, int family_ex = 0, int model_ex = 0) {
  return static_cast<uint32_t>(model << 4 | family << 8 | model_ex << 16 | family_ex << 20);
}

TEST(CpuId, NamesFromVendorAndSignature) {
  const struct {
    const char* vendor;
    uint32_t signature;
    const char* name;
  } rows[] = {
      {"GenuineIntel", sig(6, 0), "INTEL unknown fam=6"},
      {"GenuineIntel", sig(6, 15), "INTEL Core 2 Duo"},
      {"GenuineIntel", sig(4, 6), "INTEL 486 Unknown"},
      {"GenuineIntel", sig(4, 8), "INTEL 486 DX4"},
      {"GenuineIntel", sig(5, 9), "INTEL Unknown fam=5"},
      {"GenuineIntel", sig(7, 3), "INTEL Itanium"},
      {"GenuineIntel", sig(15, 0, 1), "INTEL Itanium 2 (IA-64)"},
      {"GenuineIntel", sig(15, 2, 0, 1), "INTEL Pentium IV (0.18 um)"},
      {"GenuineIntel", sig(15, 2, 0, 2), "INTEL Pentium IV (0.13 um)"},
      {"GenuineIntel", sig(15, 4, 0, 3), "INTEL Pentium IV (0.09 um)"},
      {"GenuineIntel", sig(15, 6, 0, 6), "INTEL Pentium IV"},
      {"AuthenticAMD", sig(15, 4, 0, 5), "AMD Turion 64"},
      {"AuthenticAMD", sig(15, 1, 0, 4), "AMD Athlon 64"},
      {"AuthenticAMD", sig(15, 15, 0, 5), "AMD Athlon 64FX Operon"},
      {"AuthenticAMD", sig(5, 2), "AMD K5"},
      {"AuthenticAMD", sig(6, 10), "AMD Athlon Barton"},
      {"CyrixInstead", sig(9, 9, 3, 3), "Cyrix"},
      {"CentaurHauls", sig(6, 7), "Centaur"},
  };
  for (const auto& r : rows) EXPECT_STREQ(cpu_name(r.vendor, r.signature), r.name) << r.vendor << " " << r.signature;
}

TEST(CpuId, UnknownLogsOneLine) {
  // Near misses of known names: family 15, model 1, model_ex 4 is an Athlon 64 above, but
  // family_ex 1 makes it unknown, and one wrong last letter spoils the vendor.
  const struct {
    const char* vendor;
    uint32_t signature;
    const char* line;
  } rows[] = {
      {"AuthenticAMD", sig(4, 6), "unknown cpu - vendor: AuthenticAMD family: 4 model: 6 family_ex: 0 model_ex: 0"},
      {"GenuineIntel", sig(15, 1, 2, 3), "unknown cpu - vendor: GenuineIntel family: 15 model: 1 family_ex: 2 model_ex: 3"},
      {"GenuineIntek", sig(6, 15), "unknown cpu - vendor: GenuineIntek family: 6 model: 15 family_ex: 0 model_ex: 0"},
      {"GenuineIntel", sig(9, 1), "unknown cpu - vendor: GenuineIntel family: 9 model: 1 family_ex: 0 model_ex: 0"},
      {"AuthenticAMD", sig(15, 1, 1, 4), "unknown cpu - vendor: AuthenticAMD family: 15 model: 1 family_ex: 1 model_ex: 4"},
      {"", 0, "unknown cpu - vendor:  family: 0 model: 0 family_ex: 0 model_ex: 0"},
  };
  for (const auto& r : rows) {
    // A new capture for each row, so the one-element comparison also catches extra lines.
    log_capture cap;
    EXPECT_STREQ(cpu_name(r.vendor, r.signature), "unknown");
    EXPECT_EQ(cap.messages(), std::vector<std::string>{r.line});
  }
  log_reset();
}

TEST(CpuId, ClockFigureFromTicks) {
  // The figure counts units of 1048576 ticks, rounded down: 3000000000 / 1048576 is 2861.02, hence
  // 2861 and not 3000.
  EXPECT_EQ(cpu_clock_figure(0, 3000000000ull), 2861u);
  EXPECT_EQ(cpu_clock_figure(1000, 1000 + 2000000000ull), 1907u);
  // The start is 2^64 - 100, so unsigned subtraction still gives 3000000000 ticks.
  EXPECT_EQ(cpu_clock_figure(~0ull - 99, 3000000000ull - 100), 2861u);  // counter wrapped
}

TEST(CpuId, ThisMachine) {
  char vendor[13];
  uint32_t signature = 0;
  if (!cpu_read_id(vendor, &signature)) GTEST_SKIP() << "no CPUID";
  EXPECT_EQ(std::strlen(vendor), 12u);
  EXPECT_NE(cpu_identify(), nullptr);
  log_reset();
}

}  // namespace
