#pragma once
// The emulated PC of the "ms-dos" source: an 8086 interpreter whose decode
// tables come from the BIOS image in its own memory, a text console for
// interrupt 0x10, a display-port cursor model, a timer and a keyboard latch.
// One machine per process, shared by every deck that shows the source.
#include <cstdint>
#include <ctime>
#include <mutex>

constexpr uint32_t PCEMU_MEM_SIZE = 0x10FFF0;  // one megabyte plus the 64 KB above it
constexpr uint32_t PCEMU_PORTS = 0x10000;
// Slack behind memory and ports: a word at FFFF:FFFF, the bytes of an
// instruction near the top and a word port at 0xFFFF stay inside the arrays.
constexpr uint32_t PCEMU_PAD = 16;
constexpr uint32_t PCEMU_REGS = 0xF0000;   // register file
constexpr uint32_t PCEMU_TABLES = 0xF0103;  // 52 decode-table addresses
constexpr int PCEMU_TABLE_COUNT = 52;
constexpr uint32_t PCEMU_SCREEN = 0xB8000;
constexpr int PCEMU_COLS = 80, PCEMU_ROWS = 25;

// Register indices of the register file (16-bit words from PCEMU_REGS).
enum pcemu_reg : uint8_t {
  PC_AX, PC_CX, PC_DX, PC_BX, PC_SP, PC_BP, PC_SI, PC_DI,
  PC_ES, PC_CS, PC_SS, PC_DS, PC_ZERO, PC_SCRATCH,
};
// Byte offsets of the nine flags in the register file, and the zero byte.
enum pcemu_flag : uint8_t {
  PC_CF = 40, PC_PF, PC_AF, PC_ZF, PC_SF, PC_TF, PC_IF, PC_DF, PC_OF, PC_ZERO_BYTE,
};

// Table numbers of the decode-table directory.
enum : uint8_t {
  PCT_CLASS_GROUP = 8,
  PCT_CLASS_SUB = 14,
  PCT_FLAGS_SZP = 15,
  PCT_FLAGS_ARITH = 16,
  PCT_FLAGS_LOGIC = 17,
  PCT_LEN_BASE = 18,
  PCT_LEN_WIDTH = 19,
  PCT_LEN_MODRM = 20,
  PCT_JUMP_A = 21,
  PCT_FLAG_BITS = 25,
  PCT_PARITY = 50,
  PCT_OPCODE_CLASS = 51,
};

// Class numbers the interpreter itself gives an instruction.
enum : uint8_t {
  PCC_ALU = 17,       // + k for the ALU operation k, r/m-and-register form
  PCC_ADC = 19,
  PCC_SUB = 22,
  PCC_INCDEC = 57,
  PCC_INDIRECT = 67,
  PCC_INTERRUPT = 76,
  PCC_COMPARE = 92,
};

struct pcemu_machine {
  uint8_t mem[PCEMU_MEM_SIZE + PCEMU_PAD];
  uint8_t ports[PCEMU_PORTS + PCEMU_PAD];
  uint16_t ip;
  // The instruction being run.
  uint8_t opcode, w, d, reg4, mod, reg, rm;
  uint8_t cls, group, sub;
  int16_t data0, data1, data2;
  uint16_t far_segment;
  uint32_t rm_addr, from_addr, to_addr;
  uint32_t src, dst, res;
  // Prefixes run for the instruction after them: a counter of 2 set by the
  // prefix is 1 (running) while the next instruction runs.
  uint8_t seg_count, seg_reg;
  uint8_t rep_count, rep_mode;
  uint8_t trap;
  uint16_t counter;  // instructions, wraps at the end of each batch
  uint8_t stopped;   // the last batch reached 0000:0000
  // The host console's cursor (column, row).
  uint8_t cursor_x, cursor_y;
  // The key latch filled by pcemu_key.
  uint8_t key_char, key_scan, key_pending;
};

extern pcemu_machine pcemu;
// Held around a batch with the screen read that follows it, around key
// input and around the set-up: decks render on several threads at once
// while the engine thread hands over keys.
extern std::mutex pcemu_lock;

// Host services, replaceable by tests: one byte to standard output and the
// local time.
struct pcemu_host {
  void (*put_byte)(uint8_t b);
  void (*local_time)(std::tm* out);
};
extern pcemu_host pcemu_services;

// The whole machine, ports and latch to zero, the host services to the
// process's own.
void pcemu_reset();
// One batch: runs until the instruction counter wraps (65,536 instructions
// from a counter of 0) or CS:IP reaches 0000:0000.
void pcemu_run();
// Raises interrupt n, with the host console first for 0x10.
void pcemu_console(uint8_t n);
// One key press for the machine (Alt and Ctrl rules, then the latch).
void pcemu_key(int ch, int scan, int ctrl, int alt);

// Register access for the source and the tests.
uint16_t pcemu_reg16(int r);
void pcemu_set_reg16(int r, uint16_t v);
uint16_t pcemu_flags_word();
