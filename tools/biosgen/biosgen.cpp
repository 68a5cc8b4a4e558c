// The BIOS image of the PC emulator, written byte by byte: no assembler is
// involved. The class of an opcode stands for a family of instructions
// (ADD r/m,reg in its four forms is one class); each class row gives the
// routine (group), its subfunction, the flags the interpreter's finish
// step sets and the instruction length it adds. Classes whose routine sets
// IP itself have length 0.
#include "tools/biosgen/biosgen.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32_t LOAD = 0xF0100;  // physical address of image byte 0

struct class_row {
  uint8_t cls, group, sub;
  uint8_t szp, arith, logic;  // flag rules of the finish step
  uint8_t base, width, modrm;  // length: base + (w + 1) * width + modrm * disp
};

// No group: the routine runs nothing.
constexpr uint8_t NONE = 49;

// Flag offsets in the register file.
constexpr uint8_t CF = 40, PF = 41, AF = 42, ZF = 43, SF = 44, TF = 45, IF = 46, DF = 47, OF = 48, Z = 49;

constexpr class_row classes[] = {
    {0, 0, 0, 0, 0, 0, 2, 0, 0},      // Jcc
    {1, 1, 0, 0, 0, 0, 1, 1, 0},      // MOV reg, imm
    {2, 2, 0, 0, 0, 0, 1, 0, 0},      // INC reg16
    {3, 2, 1, 0, 0, 0, 1, 0, 0},      // DEC reg16
    {4, 5, 0, 0, 0, 0, 2, 0, 1},      // FE/FF: INC DEC CALL JMP PUSH r/m
    {5, 3, 0, 0, 0, 0, 1, 0, 0},      // PUSH reg16
    {6, 4, 0, 0, 0, 0, 1, 0, 0},      // POP reg16
    {7, 6, 21, 0, 0, 0, 2, 0, 1},     // F6/F7; TEST takes AND's class
    {8, 9, 8, 0, 0, 0, 2, 0, 1},      // MOV r/m, reg
    {9, 8, 0, 0, 0, 0, 2, 0, 1},      // ALU r/m, imm
    {10, 10, 0, 0, 0, 0, 2, 0, 1},    // MOV sreg, LEA, POP r/m
    {11, 11, 0, 0, 0, 0, 1, 0, 1},    // MOV AL/AX and [offset]
    {12, 12, 0, 0, 0, 0, 2, 0, 1},    // shifts by 1 or CL
    {13, 12, 1, 0, 0, 0, 2, 0, 1},    // shifts by imm8
    {14, 13, 0, 0, 0, 0, 2, 0, 0},    // LOOPNZ LOOPZ LOOP JCXZ
    {15, 14, 0, 0, 0, 0, 0, 0, 0},    // CALL near, JMP near, far, short
    {16, 15, 0, 1, 0, 1, 2, 0, 1},    // TEST r/m, reg
    {17, 9, 0, 1, 1, 0, 2, 0, 1},     // ADD
    {18, 9, 1, 1, 0, 1, 2, 0, 1},     // OR
    {19, 9, 2, 1, 0, 0, 2, 0, 1},     // ADC (sets AF and OF itself)
    {20, 9, 3, 1, 0, 0, 2, 0, 1},     // SBB (sets AF and OF itself)
    {21, 9, 4, 1, 0, 1, 2, 0, 1},     // AND
    {22, 9, 5, 1, 1, 0, 2, 0, 1},     // SUB
    {23, 9, 6, 1, 0, 1, 2, 0, 1},     // XOR
    {24, 9, 7, 1, 1, 0, 2, 0, 1},     // CMP
    {25, 16, 0, 0, 0, 0, 1, 0, 0},    // XCHG AX, reg16
    {26, 17, 0, 0, 0, 0, 1, 0, 0},    // MOVS
    {27, 17, 1, 0, 0, 0, 1, 0, 0},    // STOS
    {28, 17, 2, 0, 0, 0, 1, 0, 0},    // LODS
    {29, 18, 0, 0, 0, 0, 1, 0, 0},    // CMPS
    {30, 18, 1, 0, 0, 0, 1, 0, 0},    // SCAS
    {31, 19, 0, 0, 0, 0, 0, 0, 0},    // RET, RET imm
    {32, 19, 1, 0, 0, 0, 0, 0, 0},    // RETF, RETF imm
    {33, 19, 2, 0, 0, 0, 0, 0, 0},    // IRET
    {34, 20, 0, 0, 0, 0, 2, 1, 1},    // MOV r/m, imm
    {35, 21, 0, 0, 0, 0, 2, 0, 0},    // IN imm8
    {36, 21, 1, 0, 0, 0, 1, 0, 0},    // IN DX
    {37, 22, 0, 0, 0, 0, 2, 0, 0},    // OUT imm8
    {38, 22, 1, 0, 0, 0, 1, 0, 0},    // OUT DX
    {39, 23, 0, 0, 0, 0, 1, 0, 0},    // REPNZ, REPZ
    {40, 24, 0, 0, 0, 0, 2, 0, 1},    // XCHG r/m, reg
    {41, 25, 8, 0, 0, 0, 1, 0, 0},    // PUSH ES
    {42, 25, 9, 0, 0, 0, 1, 0, 0},    // PUSH CS
    {43, 25, 10, 0, 0, 0, 1, 0, 0},   // PUSH SS
    {44, 25, 11, 0, 0, 0, 1, 0, 0},   // PUSH DS
    {45, 26, 8, 0, 0, 0, 1, 0, 0},    // POP ES
    {46, 26, 10, 0, 0, 0, 1, 0, 0},   // POP SS
    {47, 26, 11, 0, 0, 0, 1, 0, 0},   // POP DS
    {48, 27, 8, 0, 0, 0, 1, 0, 0},    // ES:
    {49, 27, 9, 0, 0, 0, 1, 0, 0},    // CS:
    {50, 27, 10, 0, 0, 0, 1, 0, 0},   // SS:
    {51, 27, 11, 0, 0, 0, 1, 0, 0},   // DS:
    {52, 28, 27, 1, 0, 0, 1, 0, 0},   // DAA: tables 26-37
    {53, 28, 39, 1, 0, 0, 1, 0, 0},   // DAS: tables 38-49
    {54, 29, 2, 0, 0, 0, 1, 0, 0},    // AAA
    {55, 29, 0, 0, 0, 0, 1, 0, 0},    // AAS
    {56, 30, 0, 0, 0, 0, 1, 0, 0},    // CBW
    {57, 2, 0, 1, 0, 0, 1, 0, 0},     // INC/DEC reg16 once run
    {58, 31, 0, 0, 0, 0, 1, 0, 0},    // CWD
    {59, 32, 0, 0, 0, 0, 0, 0, 0},    // CALL far
    {60, 33, 0, 0, 0, 0, 1, 0, 0},    // PUSHF
    {61, 34, 0, 0, 0, 0, 1, 0, 0},    // POPF
    {62, 35, 0, 0, 0, 0, 1, 0, 0},    // SAHF
    {63, 36, 0, 0, 0, 0, 1, 0, 0},    // LAHF
    {64, 37, 16, 0, 0, 0, 2, 0, 1},   // LES
    {65, 37, 22, 0, 0, 0, 2, 0, 1},   // LDS
    {66, 38, 0, 0, 0, 0, 0, 0, 0},    // INT 3
    {67, NONE, 0, 0, 0, 0, 0, 0, 0},  // indirect JMP/CALL once run
    {68, 39, 0, 0, 0, 0, 0, 0, 0},    // INT imm8
    {69, 40, 0, 0, 0, 0, 0, 0, 0},    // INTO
    {70, 41, 0, 1, 0, 0, 2, 0, 0},    // AAM
    {71, 42, 0, 1, 0, 0, 2, 0, 0},    // AAD
    {72, 43, 0, 0, 0, 0, 1, 0, 0},    // SALC
    {73, 44, 0, 0, 0, 0, 1, 0, 0},    // XLAT
    {74, 45, 0, 0, 0, 0, 1, 0, 0},    // CMC
    {75, 46, 2 * CF, 0, 0, 0, 1, 0, 0},      // CLC
    {76, NONE, 0, 0, 0, 0, 0, 0, 0},         // interrupt entry
    {77, 46, 2 * CF + 1, 0, 0, 0, 1, 0, 0},  // STC
    {78, 46, 2 * IF, 0, 0, 0, 1, 0, 0},      // CLI
    {79, 46, 2 * IF + 1, 0, 0, 0, 1, 0, 0},  // STI
    {80, 46, 2 * DF, 0, 0, 0, 1, 0, 0},      // CLD
    {81, 46, 2 * DF + 1, 0, 0, 0, 1, 0, 0},  // STD
    {82, 47, 0, 1, 0, 1, 1, 1, 0},    // TEST AL/AX, imm
    {83, 48, 0, 0, 0, 0, 2, 0, 0},    // host hook
    {84, 7, 0, 0, 0, 0, 0, 0, 0},     // ADD AL/AX, imm (84-91: the eight operations)
    {85, 7, 1, 0, 0, 0, 0, 0, 0},
    {86, 7, 2, 0, 0, 0, 0, 0, 0},
    {87, 7, 3, 0, 0, 0, 0, 0, 0},
    {88, 7, 4, 0, 0, 0, 0, 0, 0},
    {89, 7, 5, 0, 0, 0, 0, 0, 0},
    {90, 7, 6, 0, 0, 0, 0, 0, 0},
    {91, 7, 7, 0, 0, 0, 0, 0, 0},
    {92, 18, 0, 1, 1, 0, 1, 0, 0},    // CMPS/SCAS once run
    {93, NONE, 0, 0, 0, 0, 2, 0, 1},  // ESC
    {94, NONE, 0, 0, 0, 0, 1, 0, 0},  // WAIT, LOCK, HLT, F1
};

// Opcode ranges and their class.
struct opcode_range {
  uint8_t first, last, cls;
};
constexpr opcode_range opcodes[] = {
    {0x00, 0x03, 17}, {0x04, 0x05, 84}, {0x06, 0x06, 41}, {0x07, 0x07, 45}, {0x08, 0x0B, 18},
    {0x0C, 0x0D, 85}, {0x0E, 0x0E, 42}, {0x0F, 0x0F, 83}, {0x10, 0x13, 19}, {0x14, 0x15, 86},
    {0x16, 0x16, 43}, {0x17, 0x17, 46}, {0x18, 0x1B, 20}, {0x1C, 0x1D, 87}, {0x1E, 0x1E, 44},
    {0x1F, 0x1F, 47}, {0x20, 0x23, 21}, {0x24, 0x25, 88}, {0x26, 0x26, 48}, {0x27, 0x27, 52},
    {0x28, 0x2B, 22}, {0x2C, 0x2D, 89}, {0x2E, 0x2E, 49}, {0x2F, 0x2F, 53}, {0x30, 0x33, 23},
    {0x34, 0x35, 90}, {0x36, 0x36, 50}, {0x37, 0x37, 54}, {0x38, 0x3B, 24}, {0x3C, 0x3D, 91},
    {0x3E, 0x3E, 51}, {0x3F, 0x3F, 55}, {0x40, 0x47, 2},  {0x48, 0x4F, 3},  {0x50, 0x57, 5},
    {0x58, 0x5F, 6},  {0x60, 0x7F, 0},  {0x80, 0x83, 9},  {0x84, 0x85, 16}, {0x86, 0x87, 40},
    {0x88, 0x8B, 8},  {0x8C, 0x8F, 10}, {0x90, 0x97, 25}, {0x98, 0x98, 56}, {0x99, 0x99, 58},
    {0x9A, 0x9A, 59}, {0x9B, 0x9B, 94}, {0x9C, 0x9C, 60}, {0x9D, 0x9D, 61}, {0x9E, 0x9E, 62},
    {0x9F, 0x9F, 63}, {0xA0, 0xA3, 11}, {0xA4, 0xA5, 26}, {0xA6, 0xA7, 29}, {0xA8, 0xA9, 82},
    {0xAA, 0xAB, 27}, {0xAC, 0xAD, 28}, {0xAE, 0xAF, 30}, {0xB0, 0xBF, 1},  {0xC0, 0xC1, 13},
    {0xC2, 0xC3, 31}, {0xC4, 0xC4, 64}, {0xC5, 0xC5, 65}, {0xC6, 0xC7, 34}, {0xC8, 0xCB, 32},
    {0xCC, 0xCC, 66}, {0xCD, 0xCD, 68}, {0xCE, 0xCE, 69}, {0xCF, 0xCF, 33}, {0xD0, 0xD3, 12},
    {0xD4, 0xD4, 70}, {0xD5, 0xD5, 71}, {0xD6, 0xD6, 72}, {0xD7, 0xD7, 73}, {0xD8, 0xDF, 93},
    {0xE0, 0xE3, 14}, {0xE4, 0xE5, 35}, {0xE6, 0xE7, 37}, {0xE8, 0xEB, 15}, {0xEC, 0xED, 36},
    {0xEE, 0xEF, 38}, {0xF0, 0xF1, 94}, {0xF2, 0xF3, 39}, {0xF4, 0xF4, 94}, {0xF5, 0xF5, 74},
    {0xF6, 0xF7, 7},  {0xF8, 0xF8, 75}, {0xF9, 0xF9, 77}, {0xFA, 0xFA, 78}, {0xFB, 0xFB, 79},
    {0xFC, 0xFC, 80}, {0xFD, 0xFD, 81}, {0xFE, 0xFF, 4},
};

// Register indices: AX CX DX BX SP BP SI DI ES CS SS DS ZERO.
constexpr uint8_t BX = 3, BP = 5, SI = 6, DI = 7, SS = 10, DS = 11, ZERO = 12;

// Decode of the r/m field: base registers, displacement multiplier and
// default segment, for mod 1 or 2 and for mod 0 (where r/m 6 is a bare
// 16-bit offset).
constexpr uint8_t rm_base1[8] = {BX, BX, BP, BP, SI, DI, BP, BX};
constexpr uint8_t rm_base2[8] = {SI, DI, SI, DI, ZERO, ZERO, ZERO, ZERO};
constexpr uint8_t rm_seg[8] = {DS, DS, SS, SS, DS, DS, SS, DS};
constexpr uint8_t rm0_base1[8] = {BX, BX, BP, BP, SI, DI, ZERO, BX};
constexpr uint8_t rm0_seg[8] = {DS, DS, SS, SS, DS, DS, DS, DS};

// Conditional jumps by (opcode >> 1) & 7: A | B | (C ^ D).
constexpr uint8_t jump_a[8] = {OF, CF, ZF, CF, SF, PF, Z, ZF};
constexpr uint8_t jump_b[8] = {Z, Z, Z, ZF, Z, Z, Z, Z};
constexpr uint8_t jump_c[8] = {Z, Z, Z, Z, Z, Z, SF, SF};
constexpr uint8_t jump_d[8] = {Z, Z, Z, Z, Z, Z, OF, OF};

constexpr uint8_t flag_bits[9] = {0, 2, 4, 6, 7, 8, 9, 10, 11};

// Decimal adjust of AL for AF and CF in: {AL, CF, AF} out.
std::array<uint8_t, 3> decimal_adjust(uint8_t al, bool af, bool cf, bool subtract) {
  const uint8_t old = al;
  bool out_cf = false, out_af = false;
  if ((al & 15) > 9 || af) {
    out_cf = cf || (subtract ? al < 6 : al > 0xF9);
    al = uint8_t(subtract ? al - 6 : al + 6);
    out_af = true;
  }
  if (old > 0x99 || cf) {
    al = uint8_t(subtract ? al - 0x60 : al + 0x60);
    out_cf = true;
  }
  return {al, uint8_t(out_cf), uint8_t(out_af)};
}

// A growing image with the few encodings the handlers and the start
// program use.
struct image {
  std::vector<uint8_t> b;
  uint16_t ip() const { return uint16_t(0x100 + b.size()); }
  void bytes(std::initializer_list<uint8_t> v) { b.insert(b.end(), v); }
  void word(uint16_t v) { bytes({uint8_t(v), uint8_t(v >> 8)}); }
  // A short jump back to ip.
  void jump_back(uint8_t opcode, uint16_t to) { bytes({opcode, uint8_t(to - (ip() + 2))}); }
  // A short forward jump; patch() points it at the current place.
  size_t jump_ahead(uint8_t opcode) {
    bytes({opcode, 0});
    return b.size() - 1;
  }
  void patch(size_t at) { b[at] = uint8_t(b.size() - (at + 1)); }
  // A table whose physical address goes into directory entry k.
  void table(int k, const uint8_t* v, size_t n) {
    const uint32_t a = LOAD + uint32_t(b.size());
    for (int i = 0; i < 4; ++i) b[3 + 4 * k + i] = uint8_t(a >> (8 * i));
    b.insert(b.end(), v, v + n);
  }
};

void tables(image& im) {
  im.table(0, rm_base1, 8);
  im.table(1, rm_base2, 8);
  const uint8_t ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  im.table(2, ones, 8);
  im.table(3, rm_seg, 8);
  im.table(4, rm0_base1, 8);
  const uint8_t zeros[256] = {};
  uint8_t mul0[8] = {};
  mul0[6] = 1;
  im.table(5, rm_base2, 8);
  im.table(6, mul0, 8);
  im.table(7, rm0_seg, 8);
  uint8_t col[8][256] = {};
  for (const class_row& c : classes) {
    const uint8_t v[8] = {c.group, c.sub, c.szp, c.arith, c.logic, c.base, c.width, c.modrm};
    for (int i = 0; i < 8; ++i) col[i][c.cls] = v[i];
  }
  const int class_tables[8] = {8, 14, 15, 16, 17, 18, 19, 20};
  for (int i = 0; i < 8; ++i) im.table(class_tables[i], col[i], 256);
  for (int k = 9; k <= 13; ++k) im.table(k, zeros, 0);  // unused: point at the next table
  im.table(21, jump_a, 8);
  im.table(22, jump_b, 8);
  im.table(23, jump_c, 8);
  im.table(24, jump_d, 8);
  im.table(25, flag_bits, 9);
  for (int subtract = 0; subtract < 2; ++subtract)
    for (int cf = 0; cf < 2; ++cf)
      for (int af = 0; af < 2; ++af) {
        const int s = (subtract ? 39 : 27) + 3 * af + 6 * cf;
        uint8_t out[3][256];
        for (int al = 0; al < 256; ++al) {
          const auto r = decimal_adjust(uint8_t(al), af, cf, subtract);
          for (int j = 0; j < 3; ++j) out[j][al] = r[size_t(j)];
        }
        for (int j = 0; j < 3; ++j) im.table(s - 1 + j, out[j], 256);
      }
  uint8_t parity[256];
  for (int v = 0; v < 256; ++v) parity[v] = uint8_t(!(__builtin_popcount(unsigned(v)) & 1));
  im.table(50, parity, 256);
  uint8_t cls[256] = {};
  for (const opcode_range& r : opcodes)
    for (int op = r.first; op <= r.last; ++op) cls[op] = r.cls;
  im.table(51, cls, 256);
}

// Keyboard entry: a character (not a scan code) goes to the start
// program's one-key buffer at 0000:04A8, with its flag at 0000:04A9.
uint16_t keyboard_handler(image& im) {
  const uint16_t at = im.ip();
  im.bytes({0x1E, 0x50, 0x31, 0xC0, 0x8E, 0xD8});  // push ds; push ax; xor ax,ax; mov ds,ax
  im.bytes({0x80, 0x3E, 0xA5, 0x04, 0x00});        // cmp byte [0x4A5],0
  const size_t skip = im.jump_ahead(0x75);          // jnz
  im.bytes({0xA0, 0xA6, 0x04});                     // mov al,[0x4A6]
  im.bytes({0xA2, 0xA8, 0x04});                     // mov [0x4A8],al
  im.bytes({0xC6, 0x06, 0xA9, 0x04, 0x01});         // mov byte [0x4A9],1
  im.patch(skip);
  im.bytes({0x58, 0x1F, 0xCF});  // pop ax; pop ds; iret
  return at;
}

// Timer: counts ticks in the word at 0000:046C.
uint16_t timer_handler(image& im) {
  const uint16_t at = im.ip();
  im.bytes({0x1E, 0x50, 0x31, 0xC0, 0x8E, 0xD8});  // push ds; push ax; xor ax,ax; mov ds,ax
  im.bytes({0xFF, 0x06, 0x6C, 0x04});              // inc word [0x46C]
  im.bytes({0x58, 0x1F, 0xCF});                    // pop ax; pop ds; iret
  return at;
}

void start_program(image& im, uint16_t iret, uint16_t keyboard, uint16_t timer) {
  im.bytes({0xFA, 0x31, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C});  // cli; xor ax,ax; mov ss,ax; mov sp,0x7C00
  im.bytes({0x8E, 0xD8, 0x8E, 0xC0, 0x31, 0xFF, 0xFC});        // mov ds,ax; mov es,ax; xor di,di; cld
  im.bytes({0xB9, 0x00, 0x01});                                // mov cx,256
  const uint16_t fill = im.ip();
  im.bytes({0xB8}), im.word(iret), im.bytes({0xAB});  // mov ax,iret; stosw
  im.bytes({0xB8, 0x00, 0xF0, 0xAB});                 // mov ax,0xF000; stosw
  im.jump_back(0xE2, fill);                           // loop
  im.bytes({0xC7, 0x06, 0x1C, 0x00}), im.word(keyboard);  // vector 7
  im.bytes({0xC7, 0x06, 0x20, 0x00}), im.word(timer);     // vector 8
  im.bytes({0xC6, 0x06, 0xA9, 0x04, 0x00});               // no key buffered
  // Grey-on-black blanks over the text screen.
  im.bytes({0xB8, 0x00, 0xB8, 0x8E, 0xC0, 0x31, 0xFF});  // mov ax,0xB800; mov es,ax; xor di,di
  im.bytes({0xB9, 0xD0, 0x07, 0xB8, 0x20, 0x07});        // mov cx,2000; mov ax,0x0720
  im.bytes({0xF3, 0xAB});                                // rep stosw
  im.bytes({0xB4, 0x02, 0x31, 0xD2, 0xCD, 0x10});        // cursor home: mov ah,2; xor dx,dx; int 0x10
  const size_t message = im.b.size() + 1;
  im.bytes({0xBE, 0x00, 0x00});  // mov si,greeting
  const uint16_t print = im.ip();
  im.bytes({0x2E, 0xAC, 0x08, 0xC0});  // cs lodsb; or al,al
  const size_t printed = im.jump_ahead(0x74);
  im.bytes({0xB4, 0x0E, 0xCD, 0x10});  // mov ah,0x0E; int 0x10
  im.jump_back(0xEB, print);
  im.patch(printed);
  im.bytes({0xFB});  // sti
  // Echo: wait for a buffered key and print it (Enter as a new line).
  const uint16_t echo = im.ip();
  im.bytes({0x80, 0x3E, 0xA9, 0x04, 0x00});  // cmp byte [0x4A9],0
  im.jump_back(0x74, echo);
  im.bytes({0xC6, 0x06, 0xA9, 0x04, 0x00, 0xA0, 0xA8, 0x04});  // mov byte [0x4A9],0; mov al,[0x4A8]
  im.bytes({0x3C, 0x0D});                                      // cmp al,13
  const size_t plain = im.jump_ahead(0x75);
  im.bytes({0xB4, 0x0E, 0xCD, 0x10, 0xB0, 0x0A});  // mov ah,0x0E; int 0x10; mov al,10
  im.patch(plain);
  im.bytes({0xB4, 0x0E, 0xCD, 0x10});  // mov ah,0x0E; int 0x10
  im.jump_back(0xEB, echo);
  const uint16_t text = im.ip();
  im.b[message] = uint8_t(text), im.b[message + 1] = uint8_t(text >> 8);
  im.b.insert(im.b.end(), BIOSGEN_GREETING, BIOSGEN_GREETING + std::strlen(BIOSGEN_GREETING));
  im.bytes({13, 10, 0});
}

}  // namespace

std::vector<uint8_t> biosgen_image(const std::vector<uint8_t>& program) {
  image im;
  im.bytes({0xE9, 0, 0});
  im.b.resize(3 + 4 * 52, 0);
  tables(im);
  const uint16_t iret = im.ip();
  im.bytes({0xCF});  // every other vector, 0x10 included: the host console already ran
  const uint16_t keyboard = keyboard_handler(im);
  const uint16_t timer = timer_handler(im);
  const uint16_t start = im.ip();
  const uint16_t rel = uint16_t(start - 0x103);
  im.b[1] = uint8_t(rel), im.b[2] = uint8_t(rel >> 8);
  start_program(im, iret, keyboard, timer);
  if (!program.empty()) {
    im.b.resize(BIOSGEN_TEST_OFFSET, 0);
    im.b.insert(im.b.end(), program.begin(), program.end());
    im.bytes({0xEA, 0, 0, 0, 0});  // jmp far 0000:0000
  }
  return im.b;
}
