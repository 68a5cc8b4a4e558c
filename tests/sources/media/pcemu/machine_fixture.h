#pragma once
// Shared by the emulator tests: the generated BIOS in memory with a test
// program at its known offset, every interrupt vector at an IRET, stack
// and data segments apart from the code, host services that collect the
// output bytes and give a fixed time, and tables of small programs with
// their registers, flags and memory before and after.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sources/media/pcemu/pcemu.h"
#include "tools/biosgen/biosgen.h"

namespace pcemu_test {

using regs = std::vector<std::pair<int, uint16_t>>;
using bytes = std::vector<std::pair<uint32_t, uint8_t>>;

struct program_case {
  const char* name;
  std::vector<uint8_t> code;
  regs in, out;
  const char* flags_in = "";   // set before the run: letters of "CPAZSTIDO"
  const char* flags_set = "";  // expected set afterwards
  const char* flags_clear = "";
  bytes mem_in = {}, mem_out = {};
};

inline std::string output;
inline void collect(uint8_t b) { output.push_back(char(b)); }
inline void fixed_time(std::tm* t) {
  *t = std::tm{};
  t->tm_sec = 1, t->tm_min = 2, t->tm_hour = 3, t->tm_mday = 4, t->tm_mon = 5;
  t->tm_year = 126, t->tm_wday = 6, t->tm_yday = 7, t->tm_isdst = 1;
}

inline uint8_t flag_offset(char c) {
  const char* letters = "CPAZSTIDO";
  return uint8_t(PC_CF + (std::strchr(letters, c) - letters));
}
inline uint8_t& flag(char c) { return pcemu.mem[PCEMU_REGS + flag_offset(c)]; }

// Program byte k runs at F000:ip_of(k).
constexpr uint16_t ip_of(uint32_t k) { return uint16_t(BIOSGEN_TEST_IP + k); }
constexpr uint16_t IRET_IP = BIOSGEN_TEST_IP - 1;  // an IRET just before the program

inline void set_vector(uint8_t n, uint16_t ip, uint16_t seg = 0xF000) {
  pcemu.mem[4 * n] = uint8_t(ip), pcemu.mem[4 * n + 1] = uint8_t(ip >> 8);
  pcemu.mem[4 * n + 2] = uint8_t(seg), pcemu.mem[4 * n + 3] = uint8_t(seg >> 8);
}

// A fresh machine with the program ready at F000:ip_of(0).
inline void load(const std::vector<uint8_t>& program) {
  pcemu_reset();
  output.clear();
  pcemu_services = {collect, fixed_time};
  const std::vector<uint8_t> image = biosgen_image(program);
  std::memcpy(pcemu.mem + 0xF0100, image.data(), image.size());
  pcemu.mem[0xF0000 + IRET_IP] = 0xCF;
  for (int n = 0; n < 256; ++n) set_vector(uint8_t(n), IRET_IP);
  pcemu_set_reg16(PC_CS, 0xF000);
  pcemu_set_reg16(PC_SS, 0x3000);
  pcemu_set_reg16(PC_SP, 0xFFF0);
  pcemu_set_reg16(PC_DS, 0x1000);
  pcemu_set_reg16(PC_ES, 0x2000);
  pcemu.ip = ip_of(0);
}

inline bool at_end() { return pcemu.stopped && pcemu_reg16(PC_CS) == 0 && pcemu.ip == 0; }

inline void run_case(const program_case& c) {
  SCOPED_TRACE(c.name);
  load(c.code);
  for (auto [r, v] : c.in) pcemu_set_reg16(r, v);
  for (const char* f = c.flags_in; *f; ++f) flag(*f) = 1;
  for (auto [a, v] : c.mem_in) pcemu.mem[a] = v;
  pcemu_run();
  EXPECT_TRUE(at_end());
  for (auto [r, v] : c.out) EXPECT_EQ(pcemu_reg16(r), v) << "register " << r;
  for (const char* f = c.flags_set; *f; ++f) EXPECT_EQ(flag(*f), 1) << "flag " << *f;
  for (const char* f = c.flags_clear; *f; ++f) EXPECT_EQ(flag(*f), 0) << "flag " << *f;
  for (auto [a, v] : c.mem_out) EXPECT_EQ(pcemu.mem[a], v) << "memory " << std::hex << a;
}

inline void run_cases(const std::vector<program_case>& cases) {
  for (const program_case& c : cases) run_case(c);
}

}  // namespace pcemu_test
