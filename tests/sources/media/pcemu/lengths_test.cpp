// The generated BIOS's instruction lengths against an 8086 length table
// written apart from it: every opcode, and every mod/r/m form of the
// opcodes that have one, run as a single instruction.
#include "tests/sources/media/pcemu/machine_fixture.h"

namespace {

using namespace pcemu_test;

bool has_modrm(uint8_t op) {
  if (op < 0x40) return (op & 7) < 4 && op != 0x0F;
  return (op >= 0x80 && op <= 0x8F) || op == 0xC0 || op == 0xC1 || (op >= 0xC4 && op <= 0xC7) ||
         (op >= 0xD0 && op <= 0xD3) || (op >= 0xD8 && op <= 0xDF) || op == 0xF6 || op == 0xF7 || op == 0xFE ||
         op == 0xFF;
}

// Immediate and offset bytes after the opcode (and its mod/r/m bytes).
int immediate(uint8_t op, uint8_t reg) {
  if (op < 0x40) return (op & 7) == 4 ? 1 : (op & 7) == 5 ? 2 : op == 0x0F ? 1 : 0;
  if (op >= 0x60 && op <= 0x7F) return 1;
  switch (op) {
    case 0x80: case 0x82: case 0x83: case 0xC0: case 0xC1: case 0xC6: case 0xA8: case 0xCD: case 0xD4:
    case 0xD5: case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0xE6: case 0xE7:
    case 0xEB:
      return 1;
    case 0x81: case 0xC7: case 0xA9: case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xC2: case 0xC8:
    case 0xCA: case 0xE8: case 0xE9:
      return 2;
    case 0x9A: case 0xEA:
      return 4;
    case 0xF6: return reg == 0 ? 1 : 0;
    case 0xF7: return reg == 0 ? 2 : 0;
    default: break;
  }
  if (op >= 0xB0 && op <= 0xB7) return 1;
  if (op >= 0xB8 && op <= 0xBF) return 2;
  return 0;
}

int length_8086(uint8_t op, uint8_t modrm) {
  if (!has_modrm(op)) return 1 + immediate(op, 0);
  const int mod = modrm >> 6, rm = modrm & 7;
  const int disp = mod == 1 ? 1 : mod == 2 || (mod == 0 && rm == 6) ? 2 : 0;
  return 2 + disp + immediate(op, modrm >> 3 & 7);
}

// Instructions that move CS:IP by themselves: their classes must add
// nothing (checked in the tables) instead of being run.
bool sets_ip(uint8_t op, uint8_t reg) {
  switch (op) {
    case 0x9A: case 0xC2: case 0xC3: case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD:
    case 0xCF: case 0xEA:
      return true;
    case 0xFF: return reg >= 2 && reg != 6;
    case 0xFE: return reg >= 2 && reg != 6;
    default: return false;
  }
}

uint8_t tab(int k, uint32_t i) {
  uint32_t a;
  std::memcpy(&a, pcemu.mem + PCEMU_TABLES + 4 * k, 4);
  return pcemu.mem[a + i];
}

TEST(PcemuBios, InstructionLengthsMatchThe8086) {
  load({});
  for (uint8_t cls : {PCC_INDIRECT, PCC_INTERRUPT})
    EXPECT_EQ(tab(PCT_LEN_BASE, cls) + tab(PCT_LEN_WIDTH, cls) + tab(PCT_LEN_MODRM, cls), 0) << int(cls);
  std::vector<uint8_t> base(pcemu.mem + 0xF0000, pcemu.mem + 0x100000);
  for (int op = 0; op < 256; ++op) {
    const int forms = has_modrm(uint8_t(op)) ? 256 : 1;
    for (int modrm = 0; modrm < forms; ++modrm) {
      const uint8_t reg = uint8_t(modrm >> 3 & 7);
      if (sets_ip(uint8_t(op), reg)) {
        // The indirect forms run under the class the interpreter gives them.
        const uint8_t cls = op >= 0xFE ? uint8_t(PCC_INDIRECT) : tab(PCT_OPCODE_CLASS, uint32_t(op));
        EXPECT_EQ(tab(PCT_LEN_BASE, cls) + tab(PCT_LEN_WIDTH, cls) + tab(PCT_LEN_MODRM, cls), 0) << op;
        continue;
      }
      if ((op == 0xF6 || op == 0xF7) && reg >= 6) continue;  // division may fault; NOT's class is the same
      std::memcpy(pcemu.mem + 0xF0000, base.data(), base.size());
      std::memset(pcemu.mem + PCEMU_REGS, 0, 50);
      for (int r = 0; r < 8; ++r) pcemu_set_reg16(r, 0x0101);
      pcemu_set_reg16(PC_CS, 0xF000);
      pcemu_set_reg16(PC_SS, 0x3000);
      pcemu_set_reg16(PC_DS, 0x1000);
      pcemu_set_reg16(PC_ES, 0x2000);
      pcemu.seg_count = pcemu.rep_count = 0;
      uint8_t* at = pcemu.mem + 0xF0000 + ip_of(0);
      // Relative targets of 0 keep a taken jump on its own length.
      std::memset(at, has_modrm(uint8_t(op)) ? 1 : 0, 8);
      at[0] = uint8_t(op);
      if (has_modrm(uint8_t(op))) at[1] = uint8_t(modrm);
      if (op == 0xD4 || op == 0xD5) at[1] = 10;
      pcemu.ip = ip_of(0);
      pcemu.counter = 0xFFFF;  // one instruction
      pcemu_run();
      EXPECT_EQ(pcemu.ip - ip_of(0), length_8086(uint8_t(op), uint8_t(modrm)))
          << std::hex << "opcode " << op << " mod/r/m " << modrm;
    }
  }
}

}  // namespace
