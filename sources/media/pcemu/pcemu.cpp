// The 8086 interpreter. Every instruction is decoded through the BIOS's
// tables: the opcode gives a class, the class a group (the routine below),
// a subfunction, its length and the flags the finish step sets. All
// arithmetic is on fixed-width unsigned values, truncated where stored.
#include "sources/media/pcemu/pcemu.h"

#include <unistd.h>

#include <cstring>

#include "core/base/log.h"
#include "plat/localtime.h"

// Interprets 8086 code whose registers, flags, decode tables and text screen all live in one
// memory array. The run loop calls a step that fetches and decodes an instruction, lets the
// group's routine work on the operand addresses, and then adds the length and sets flags by the
// class that routine left behind. Interrupts, whether from instructions, the trap flag or the
// timer, go through one entry that pushes flags, CS and IP and jumps through the vector table. The
// key function leaves a key in a latch for the next tick. It takes the lock itself, while the run
// loop relies on its caller holding it.
pcemu_machine pcemu;
std::mutex pcemu_lock;

namespace {

void put_stdout(uint8_t b) {
  ssize_t n = write(1, &b, 1);
  static_cast<void>(n);
}

constexpr pcemu_host default_host = {put_stdout, local_time_now};

// A reset zeroes the object in place, so this reference stays valid.
pcemu_machine& m = pcemu;

// ---- memory, registers and tables ----

inline uint32_t rd(uint32_t a, int wide) {
  if (!wide) return m.mem[a];
  uint16_t v;
  std::memcpy(&v, m.mem + a, 2);  // the machine and the host are both little-endian
  return v;
}
inline void wr(uint32_t a, int wide, uint32_t v) {
  m.mem[a] = uint8_t(v);
  if (wide) m.mem[a + 1] = uint8_t(v >> 8);
}
inline uint16_t r16(int r) { return uint16_t(rd(PCEMU_REGS + 2 * uint32_t(r), 1)); }
inline void s16(int r, uint32_t v) { wr(PCEMU_REGS + 2 * uint32_t(r), 1, v); }
inline uint8_t& flag(uint8_t off) { return m.mem[PCEMU_REGS + off]; }
inline uint8_t& al() { return m.mem[PCEMU_REGS]; }
inline uint8_t& ah() { return m.mem[PCEMU_REGS + 1]; }
inline uint8_t& cl() { return m.mem[PCEMU_REGS + 2]; }

// Register-file address of register r: bytes AL CL DL BL AH CH DH BH.
inline uint32_t reg_addr(uint32_t r, int wide) {
  // Byte registers 4 to 7 are the high halves: AH is r = 4, (8 + 1) % 8 = 1, and BH is r = 7, (14
  // + 1) % 8 = 7.
  return PCEMU_REGS + (wide ? 2 * r : (2 * r + r / 4) % 8);
}
// The sum does not wrap at 1 MB: FFFF:FFFF gives 0x10FFEF.
inline uint32_t phys(uint16_t seg, uint16_t off) { return 16 * uint32_t(seg) + off; }

// Table k at i. The directory and the tables come from the BIOS file, so a
// read outside memory gives 0.
inline uint8_t table(uint32_t k, uint32_t i) {
  // This also catches a table number that wrapped below 0, as s - 1 in group 28 does when s is 0.
  if (k >= uint32_t(PCEMU_TABLE_COUNT)) return 0;
  uint32_t a;
  std::memcpy(&a, m.mem + PCEMU_TABLES + 4 * k, 4);
  return a < PCEMU_MEM_SIZE - i && i < PCEMU_MEM_SIZE ? m.mem[a + i] : 0;
}

inline uint32_t mask(int wide) { return wide ? 0xFFFFu : 0xFFu; }
inline uint32_t top_bit(int wide) { return wide ? 15u : 7u; }
inline uint8_t sign(uint32_t v, int wide) { return uint8_t(v >> top_bit(wide) & 1); }

void push(uint32_t v) {
  const uint16_t sp = uint16_t(r16(PC_SP) - 2);
  s16(PC_SP, sp);
  wr(phys(r16(PC_SS), sp), 1, v);
}
uint16_t pop() {
  const uint16_t sp = r16(PC_SP);
  // SP moves before the caller stores the value, so a pop into SP itself ends with the popped
  // word.
  s16(PC_SP, uint16_t(sp + 2));
  return uint16_t(rd(phys(r16(PC_SS), sp), 1));
}

// The flags are held as nine separate bytes, and the table gives each one's bit in the flags word.
// The & 15 keeps the shift in range whatever the BIOS file holds. pcemu_flags_word does the
// reverse.
void set_flags(uint16_t word) {
  for (uint8_t i = 0; i < 9; ++i) flag(uint8_t(PC_CF + i)) = uint8_t(word >> (table(PCT_FLAG_BITS, i) & 15) & 1);
}

// ---- decoding ----

inline int16_t word_at(uint32_t a) { return int16_t(uint16_t(rd(a, 1))); }

// Turns the mod, reg and r/m fields into places in the memory array. Registers live there too, so
// the routines read and write both kinds of operand alike. The result is fixed at decode: changing
// a base or segment register later in the instruction does not move the operand.
void addresses() {
  if (m.mod < 3) {
    // Mode 0 has its own set of four tables: two registers to add, a factor for the displacement,
    // and the default segment.
    const uint32_t t = m.mod == 0 ? 4 : 0;
    const uint16_t seg = m.seg_count ? r16(m.seg_reg) : r16(table(t + 3, m.rm));
    const uint32_t off = r16(table(t, m.rm)) + r16(table(t + 1, m.rm)) +
                         table(t + 2, m.rm) * uint32_t(uint16_t(m.data1));
    m.rm_addr = phys(seg, uint16_t(off));
  } else {
    m.rm_addr = reg_addr(m.rm, m.w);
  }
  const uint32_t reg = reg_addr(m.reg, m.w);
  m.to_addr = m.d ? reg : m.rm_addr;
  m.from_addr = m.d ? m.rm_addr : reg;
}

// The arithmetic rule for AF and OF.
void arith_flags() {
  const uint32_t v = m.src ^ m.dst ^ m.res;
  flag(PC_AF) = uint8_t(v >> 4 & 1);
  flag(PC_OF) = m.res == m.dst ? 0 : uint8_t(flag(PC_CF) ^ (v >> top_bit(m.w) & 1));
}

// Replaces the class used by the finish step for length and flags. The routine already chosen by
// the group runs on.
void set_class(uint8_t c) { m.cls = c; }

// ---- groups ----

void alu() {  // group 9
  const uint32_t mk = mask(m.w);
  m.dst = rd(m.to_addr, m.w);
  m.src = rd(m.from_addr, m.w);
  const uint32_t cf = flag(PC_CF);
  switch (m.sub) {
    case 0: m.res = (m.dst + m.src) & mk; flag(PC_CF) = m.res < m.dst; break;
    case 1: m.res = m.dst | m.src; break;
    case 2:
      m.res = (m.dst + m.src + cf) & mk;
      // With a carry in, the result can equal dst although the sum overflowed: 0x10 + 0xFF + 1 is
      // 0x10 again, which res < dst alone would miss.
      flag(PC_CF) = (cf && m.res == m.dst) || m.res < m.dst;
      arith_flags();
      break;
    case 3:
      m.res = (m.dst - m.src - cf) & mk;
      flag(PC_CF) = (cf && m.res == m.dst) || m.res > m.dst;
      arith_flags();
      break;
    case 4: m.res = m.dst & m.src; break;
    case 5: case 7: m.res = (m.dst - m.src) & mk; flag(PC_CF) = m.res > m.dst; break;
    case 6: m.res = m.dst ^ m.src; break;
    case 8: m.res = m.src; break;
    default: return;
  }
  // Subfunction 7 is the compare: it subtracts for the flags and leaves the operand as it was.
  if (m.sub != 7) wr(m.to_addr, m.w, m.res);
}

void inc_dec_or_branch() {  // group 5
  if (m.reg < 2) {
    m.dst = rd(m.from_addr, m.w);
    m.src = 1;
    m.res = (m.reg ? m.dst - 1 : m.dst + 1) & mask(m.w);
    wr(m.from_addr, m.w, m.res);
    flag(PC_AF) = uint8_t((m.src ^ m.dst ^ m.res) >> 4 & 1);
    // INC overflows when dst + 1 is the top bit (0x7F to 0x80), DEC when dst itself is (0x80 to
    // 0x7F). Adding 1 - reg covers both with one test.
    flag(PC_OF) = ((m.dst + 1 - m.reg) & 0x1FFFFu) == 1u << top_bit(m.w);
    set_class(m.cls & 4 ? PCC_ADC : PCC_INCDEC);
  } else if (m.reg == 6) {
    push(rd(m.rm_addr, 1));
  } else {
    // IP must be past the instruction before a call pushes it: opcode and mode byte, mod % 3
    // displacement bytes, and 2 more for a direct address. Mode 2 gives 4 bytes.
    m.ip = uint16_t(m.ip + 2 + m.mod % 3 + 2 * (m.mod == 0 && m.rm == 6));
    if (m.reg == 3) push(r16(PC_CS));
    if (m.reg == 2 || m.reg == 3) push(m.ip);
    // Odd subfunctions are the far forms. Loading CS first does not disturb the read of the new
    // IP, as from_addr is already a physical address.
    if (m.reg & 1) s16(PC_CS, rd(m.rm_addr + 2, 1));
    m.ip = uint16_t(rd(m.from_addr, m.w));
    set_class(PCC_INDIRECT);
  }
}

// Interrupt 0 for a zero divisor or a quotient that does not fit.
void divide() {
  const uint32_t divisor = rd(m.rm_addr, m.w);
  const bool is_signed = m.reg == 7;
  if (!m.w) {
    const uint16_t ax = r16(PC_AX);
    int32_t q, r;
    if (is_signed) {
      const int32_t a = int16_t(ax), b = int8_t(uint8_t(divisor));
      if (!b) return pcemu_console(0);
      q = a / b, r = a % b;
      if (q < -128 || q > 127) return pcemu_console(0);
    } else {
      if (!divisor) return pcemu_console(0);
      q = int32_t(ax / divisor), r = int32_t(ax % divisor);
      if (q > 0xFF) return pcemu_console(0);
    }
    // C++ division truncates towards 0, so the remainder takes the dividend's sign: -7 / 2 leaves
    // -3 in AL and -1 in AH.
    al() = uint8_t(q), ah() = uint8_t(r);
    return;
  }
  const uint32_t num = uint32_t(r16(PC_DX)) << 16 | r16(PC_AX);
  int64_t q, r;
  if (is_signed) {
    // 64 bits keep -2147483648 / -1 representable, so the range check below can turn it away.
    const int64_t a = int32_t(num), b = int16_t(uint16_t(divisor));
    if (!b) return pcemu_console(0);
    q = a / b, r = a % b;
    if (q < -32768 || q > 32767) return pcemu_console(0);
  } else {
    if (!divisor) return pcemu_console(0);
    q = num / divisor, r = num % divisor;
    if (q > 0xFFFF) return pcemu_console(0);
  }
  s16(PC_AX, uint32_t(q) & 0xFFFF);
  s16(PC_DX, uint32_t(r) & 0xFFFF);
}

void multiply() {
  const uint32_t b = rd(m.rm_addr, m.w);
  uint8_t wide_result;
  if (!m.w) {
    const uint8_t a = al();
    uint16_t p;
    if (m.reg == 5) {
      const int32_t sp = int32_t(int8_t(a)) * int8_t(uint8_t(b));
      p = uint16_t(sp);
      wide_result = sp != int8_t(uint8_t(p));
    } else {
      p = uint16_t(a * b);
      wide_result = p >> 8 != 0;
    }
    s16(PC_AX, p);
    m.res = p & 0xFF;
  } else {
    const uint16_t a = r16(PC_AX);
    uint32_t p;
    if (m.reg == 5) {
      const int64_t sp = int64_t(int16_t(a)) * int16_t(uint16_t(b));
      p = uint32_t(sp);
      wide_result = sp != int16_t(uint16_t(p));
    } else {
      p = uint32_t(a) * b;
      wide_result = p >> 16 != 0;
    }
    s16(PC_AX, p & 0xFFFF);
    s16(PC_DX, p >> 16);
    m.res = p & 0xFFFF;
  }
  // CF and OF tell whether the upper half holds more than an extension of the lower. Signed 0xFF *
  // 1 is -1 and clears them; unsigned 0xFF * 2 is 0x1FE and sets them.
  flag(PC_CF) = flag(PC_OF) = wide_result;
  set_class(PCC_ADC);
}

void unary() {  // group 6
  switch (m.reg) {
    case 0:
      m.res = rd(m.rm_addr, m.w) & uint32_t(uint16_t(m.data2)) & mask(m.w);
      // Only this subfunction carries an immediate, so its 1 or 2 bytes are added here and not by
      // the length tables.
      m.ip = uint16_t(m.ip + m.w + 1);
      set_class(m.sub);
      break;
    case 2: wr(m.rm_addr, m.w, ~rd(m.rm_addr, m.w)); break;
    case 3:
      m.src = rd(m.rm_addr, m.w);
      m.dst = 0;
      m.res = (0 - m.src) & mask(m.w);
      wr(m.rm_addr, m.w, m.res);
      set_class(PCC_SUB);
      flag(PC_CF) = m.res != 0;
      break;
    case 4: case 5: multiply(); break;
    case 6: case 7: divide(); break;
    default: break;
  }
}

// Shifts and rotates, every shift in 32-bit unsigned arithmetic with its
// count taken modulo 32.
inline uint32_t shl(uint32_t x, uint32_t n) { return x << (n & 31); }
inline uint32_t shr(uint32_t x, uint32_t n) { return x >> (n & 31); }

void shift() {  // group 12
  uint32_t count;
  if (m.sub) {
    count = uint32_t(int32_t(int8_t(uint8_t(m.data1))));
    m.ip = uint16_t(m.ip + 1);
  } else {
    count = m.d ? cl() & 31u : 1u;
  }
  const int wide = m.w;
  const uint32_t n = wide ? 16 : 8;
  const uint32_t x = rd(m.rm_addr, wide);
  const uint32_t s = sign(x, wide);
  const uint32_t old_cf = flag(PC_CF);
  uint32_t res = x;
  if (count) {
    // Plain rotates repeat after 8 or 16 steps, those through the carry after 9 or 17, as CF is
    // one more bit in the ring. reg / 2 supplies that 1, so a byte rotated through carry by 10
    // moves by 1.
    if (m.reg < 4) count %= n + m.reg / 2u;
    res = m.reg & 1 ? shr(x, count) : shl(x, count);
    if (m.reg >= 4) set_class(PCC_ADC);
    if (m.reg >= 5) flag(PC_CF) = uint8_t(shr(x, count - 1) & 1);
  }
  uint8_t cf = flag(PC_CF);
  switch (m.reg) {
    case 0:
      // The bits pushed out at the top come back at the bottom. For x = 0x81 and count 1, 0x102 +
      // 1 = 0x103, CF is 1, and the mask at the end leaves 0x03.
      res += shr(x, n - count);
      cf = res & 1;
      flag(PC_OF) = sign(res, wide) ^ cf;
      break;
    case 1:
      res += shl(x & (shl(1, count) - 1), n - count);
      cf = sign(res, wide);
      flag(PC_OF) = sign(res * 2, wide) ^ cf;
      break;
    case 2:
      // The old carry enters at bit count - 1, above it the bits that have already passed through
      // CF. With x = 0x80, CF 1 and count 1 the result is 0x01 and CF stays 1.
      res += shl(old_cf, count - 1) + shr(x, n + 1 - count);
      cf = uint8_t(shr(x, n - count) & 1);
      flag(PC_OF) = sign(res, wide) ^ cf;
      break;
    case 3:
      res += shl(old_cf, n - count) + shl(x, n + 1 - count);
      cf = uint8_t(shr(x, count - 1) & 1);
      flag(PC_OF) = sign(res, wide) ^ sign(res * 2, wide);
      break;
    case 4:
      cf = sign(shl(x, count - 1), wide);
      flag(PC_OF) = sign(res, wide) ^ cf;
      break;
    case 5: flag(PC_OF) = uint8_t(s); break;
    case 6: break;
    case 7:
      // Fills the vacated top bits with the sign: for 0x80 by 2, 0x20 plus the inverse of 0x3F
      // gives 0xE0 after the mask.
      res += s * ~shr(mask(wide), count);
      // Beyond the operand's width the plain shift has only zeros left to give, while the sign
      // keeps coming out.
      if (count >= n) cf = uint8_t(s);
      flag(PC_OF) = 0;
      break;
  }
  flag(PC_CF) = cf;
  m.src = count, m.dst = x;
  m.res = res & mask(wide);
  wr(m.rm_addr, wide, m.res);
}

// Moves one element per step. Subfunction 1 stores from AL or AX and leaves SI alone, 2 loads into
// it and leaves DI alone, and the others copy memory to memory.
void string_move() {  // group 17
  if (m.rep_count && !r16(PC_CX)) return;
  const uint16_t seg = m.seg_count ? r16(m.seg_reg) : r16(PC_DS);
  const uint32_t from = m.sub == 1 ? PCEMU_REGS : phys(seg, r16(PC_SI));
  const uint32_t to = m.sub == 2 ? PCEMU_REGS : phys(r16(PC_ES), r16(PC_DI));
  wr(to, m.w, rd(from, m.w));
  const uint16_t step = uint16_t((m.w + 1) * (flag(PC_DF) ? -1 : 1));
  if (m.sub != 1) s16(PC_SI, uint16_t(r16(PC_SI) + step));
  if (m.sub != 2) s16(PC_DI, uint16_t(r16(PC_DI) + step));
  if (m.rep_count) {
    s16(PC_CX, uint16_t(r16(PC_CX) - 1));
    if (r16(PC_CX)) {
      // To repeat, the prefix counts are raised against the decrement in step, and IP goes back
      // one byte, so that the length added at the end lands on this instruction again.
      ++m.rep_count;
      if (m.seg_count) ++m.seg_count;
      m.ip = uint16_t(m.ip - 1);
    }
  }
}

void string_compare() {  // group 18
  if (m.rep_count && !r16(PC_CX)) return;
  const uint16_t seg = m.seg_count ? r16(m.seg_reg) : r16(PC_DS);
  m.dst = rd(m.sub ? PCEMU_REGS : phys(seg, r16(PC_SI)), m.w);
  m.src = rd(phys(r16(PC_ES), r16(PC_DI)), m.w);
  m.res = (m.dst - m.src) & mask(m.w);
  set_class(PCC_COMPARE);
  // ZF is set here and not left to the finish step, because the repeat test below needs it at
  // once. The loop goes on while ZF equals the low bit of the prefix opcode.
  flag(PC_ZF) = m.res == 0;
  flag(PC_CF) = m.res > m.dst;
  const uint16_t step = uint16_t((m.w + 1) * (flag(PC_DF) ? -1 : 1));
  if (!m.sub) s16(PC_SI, uint16_t(r16(PC_SI) + step));
  s16(PC_DI, uint16_t(r16(PC_DI) + step));
  if (m.rep_count) {
    s16(PC_CX, uint16_t(r16(PC_CX) - 1));
    if (r16(PC_CX) && flag(PC_ZF) == m.rep_mode) {
      ++m.rep_count;
      if (m.seg_count) ++m.seg_count;
      m.ip = uint16_t(m.ip - 1);
    }
  }
}

// The display ports: 0x3D4 selects a cursor register, 0x3D5 reads or
// writes one byte of the cursor offset kept at 0x49D/0x49E.
uint16_t port_of() { return m.sub ? r16(PC_DX) : uint16_t(uint8_t(m.data0)); }

void port_in() {  // group 21
  // Flipped by a read of any port, so a program polling 0x3DA for a change sees one.
  m.ports[0x3DA] ^= 9;
  const uint16_t port = port_of();
  const uint8_t sel = m.ports[0x3D4];
  if (port == 0x3D5 && (sel == 14 || sel == 15)) {
    const uint32_t off = m.mem[0x49E] * 80u + m.mem[0x49D];
    m.ports[0x3D5] = uint8_t(sel == 15 ? off : off >> 8);
  }
  const uint32_t v = m.ports[port] | (m.w ? uint32_t(m.ports[port + 1]) << 8 : 0);
  wr(PCEMU_REGS, m.w, v);
}

void port_out() {  // group 22
  const uint16_t port = port_of();
  const uint32_t v = rd(PCEMU_REGS, m.w);
  m.ports[port] = uint8_t(v);
  if (m.w) m.ports[port + 1] = uint8_t(v >> 8);
  const uint8_t sel = m.ports[0x3D4];
  if (port == 0x3D5 && (sel == 14 || sel == 15)) {
    uint32_t off = m.mem[0x49E] * 80u + m.mem[0x49D];
    // One byte of the offset is replaced and the offset split again. From row 2, column 5 (165),
    // writing 0xA0 as the low byte gives 160, which is row 2, column 0.
    off = sel == 15 ? (off & 0xFF00) | al() : (off & 0xFF) | uint32_t(al()) << 8;
    m.mem[0x49E] = uint8_t(off / 80);
    m.mem[0x49D] = uint8_t(off % 80);
  }
}

void host_hook() {  // group 48
  switch (uint8_t(m.data0)) {
    case 0: pcemu_services.put_byte(al()); break;
    case 1: {
      std::tm t{};
      pcemu_services.local_time(&t);
      // Stored for the guest as nine 32-bit little-endian values, 36 bytes, with the month from 0
      // and the year from 1900 as in std::tm.
      const int32_t v[9] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon,
                            t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
      // ES:BX may lie near the top: only the bytes inside memory are written.
      const uint32_t at = phys(r16(PC_ES), r16(PC_BX));
      for (uint32_t i = 0; i < 36 && at + i < PCEMU_MEM_SIZE; ++i)
        m.mem[at + i] = uint8_t(uint32_t(v[i / 4]) >> (8 * (i % 4)));
      break;
    }
    case 2: case 3: al() = 0; break;
    default: break;
  }
}

void execute() {
  switch (m.group) {
    case 0: {  // Jcc
      const uint32_t j = m.opcode >> 1 & 7;
      // The tables name four flag bytes per condition. The first two are ORed with the XOR of the
      // other two, which can express "SF differs from OF", and the low opcode bit inverts the
      // outcome.
      const auto f = [&](uint32_t k) { return m.mem[PCEMU_REGS + table(PCT_JUMP_A + k, j)]; };
      if ((m.w ^ (f(0) | f(1) | (f(2) ^ f(3)))) & 1) m.ip = uint16_t(m.ip + int8_t(uint8_t(m.data0)));
      break;
    }
    case 1:
      // These opcodes hold the width in bit 3: 0xB0 loads a byte, 0xB8 a word.
      m.w = m.opcode >> 3 & 1;
      wr(reg_addr(m.reg4, m.w), m.w, uint16_t(m.data0));
      break;
    case 2:
      m.w = 1, m.d = 0;
      m.from_addr = reg_addr(m.reg4, 1);
      m.reg = m.sub;
      inc_dec_or_branch();
      break;
    case 3: push(r16(m.reg4)); break;
    case 4: s16(m.reg4, pop()); break;
    case 5: inc_dec_or_branch(); break;
    case 6: unary(); break;
    case 7:
      // The accumulator form has no mode byte, so it is recast as the general immediate form with
      // AL or AX as the operand, and IP is set back by that missing byte.
      m.rm_addr = PCEMU_REGS;
      m.data2 = m.data0;
      m.mod = 3;
      m.reg = m.sub;
      m.ip = uint16_t(m.ip - 1);
      [[fallthrough]];
    case 8:
      m.d |= !m.w;
      // The immediate goes into a scratch register so that alu can read it through an address like
      // any operand. A byte is sign-extended: 0xFE becomes 0xFFFE.
      s16(PC_SCRATCH, m.d ? uint16_t(int8_t(uint8_t(m.data2))) : uint16_t(m.data2));
      m.to_addr = m.rm_addr;
      m.from_addr = reg_addr(PC_SCRATCH, 1);
      m.ip = uint16_t(m.ip + !m.d + 1);
      m.sub = m.reg;
      set_class(uint8_t(PCC_ALU + m.reg));
      [[fallthrough]];
    case 9: alu(); break;
    case 10:
      if (!m.w) {
        m.w = 1;
        // The segment registers follow the eight general ones. The decode took reg as a byte
        // register, so the addresses are worked out again.
        m.reg = uint8_t(m.reg + 8);
        addresses();
        wr(m.to_addr, 1, rd(m.from_addr, 1));
      } else if (m.d) {
        wr(m.rm_addr, 1, pop());
      } else {
        // The effective address alone: segment ZERO for this instruction.
        const uint8_t count = m.seg_count, seg = m.seg_reg;
        m.seg_count = 1, m.seg_reg = PC_ZERO;
        addresses();
        m.seg_count = count, m.seg_reg = seg;
        s16(m.reg, m.rm_addr & 0xFFFF);
      }
      break;
    case 11:
      // The address follows the opcode directly, so a direct-address mode is made up for the
      // decoder.
      m.mod = 0, m.rm = 6, m.reg = 0;
      m.data1 = m.data0;
      addresses();
      if (m.d) wr(m.rm_addr, m.w, rd(PCEMU_REGS, m.w));
      else wr(PCEMU_REGS, m.w, rd(m.rm_addr, m.w));
      break;
    case 12: shift(); break;
    case 13: {
      // CX is lowered before the test, so entering with 0 leaves 65535 and jumps. Form 3 only
      // tests CX and puts the old value back.
      uint16_t cx = uint16_t(r16(PC_CX) - 1);
      bool go = cx != 0;
      if (m.reg4 == 0) go = go && !flag(PC_ZF);
      if (m.reg4 == 1) go = go && flag(PC_ZF);
      if (m.reg4 == 3) cx = r16(PC_CX), go = cx == 0;
      s16(PC_CX, cx);
      if (go) m.ip = uint16_t(m.ip + int8_t(uint8_t(m.data0)));
      break;
    }
    case 14: {
      // The short jump has 2 bytes, the near call and jump 3. A far jump takes its offset from 0,
      // the rest from the following instruction, and only the call pushes that address.
      const uint16_t base = uint16_t(m.ip + 3 - m.d);
      uint16_t start = base;
      if (!m.w) {
        if (m.d) {
          start = 0;
          s16(PC_CS, m.far_segment);
        } else {
          push(base);
        }
      }
      const uint16_t offset = m.d && m.w ? uint16_t(int8_t(uint8_t(m.data0))) : uint16_t(m.data0);
      m.ip = uint16_t(start + offset);
      break;
    }
    case 15:
      m.res = rd(m.to_addr, m.w) & rd(m.from_addr, m.w);
      break;
    case 16:
      m.w = 1;
      m.to_addr = PCEMU_REGS;
      m.from_addr = reg_addr(m.reg4, 1);
      [[fallthrough]];
    case 24:
      if (m.to_addr != m.from_addr) {
        const uint32_t a = rd(m.to_addr, m.w);
        wr(m.to_addr, m.w, rd(m.from_addr, m.w));
        wr(m.from_addr, m.w, a);
      }
      break;
    case 17: string_move(); break;
    case 18: string_compare(); break;
    case 19:
      m.d = m.w;
      // Pops in the reverse of the order pcemu_console pushes: IP, CS, flags.
      m.ip = pop();
      if (m.sub) s16(PC_CS, pop());
      if (m.sub & 2) set_flags(pop());
      else if (!m.d) s16(PC_SP, uint16_t(r16(PC_SP) + uint16_t(m.data0)));
      break;
    case 20: wr(m.rm_addr, m.w, uint16_t(m.data2)); break;
    case 21: port_in(); break;
    case 22: port_out(); break;
    case 23:
      m.rep_mode = m.w;
      // The count is 2 because the next step lowers it before it decodes: the following
      // instruction sees 1, the one after it 0. A segment prefix already in force gets one more
      // step to outlive this one.
      m.rep_count = 2;
      if (m.seg_count) ++m.seg_count;
      break;
    case 25: push(r16(m.sub)); break;
    case 26: s16(m.sub, pop()); break;
    case 27:
      m.seg_reg = m.sub;
      m.seg_count = 2;
      if (m.rep_count) ++m.rep_count;
      break;
    case 28: {
      m.w = 0;
      // AF and CF choose one of four sets of three tables: the new AL, CF and AF. Both flags and
      // AL are taken before they are overwritten.
      const uint32_t s = m.sub + 3u * flag(PC_AF) + 6u * flag(PC_CF);
      const uint8_t a = al();
      flag(PC_CF) = table(s, a) != 0;
      flag(PC_AF) = table(s + 1, a) != 0;
      al() = table(s - 1, a);
      m.res = al();
      break;
    }
    case 29: {
      const uint8_t adjust = (al() & 15) > 9 || flag(PC_AF);
      flag(PC_CF) = flag(PC_AF) = adjust;
      // 262 is 0x106, 1 for AH and 6 for AL, added or subtracted by the subfunction. AX = 0x000B
      // becomes 0x0111, and the mask leaves AH 1, AL 1.
      s16(PC_AX, uint16_t(r16(PC_AX) + 262 * (int32_t(m.sub) - 1) * adjust));
      al() &= 15;
      break;
    }
    case 30: ah() = al() & 0x80 ? 0xFF : 0; break;
    case 31: s16(PC_DX, r16(PC_AX) & 0x8000 ? 0xFFFF : 0); break;
    case 32:
      push(r16(PC_CS));
      push(uint16_t(m.ip + 5));
      s16(PC_CS, m.far_segment);
      m.ip = uint16_t(m.data0);
      break;
    case 33: push(pcemu_flags_word()); break;
    case 34: set_flags(pop()); break;
    case 35: set_flags(uint16_t((pcemu_flags_word() & 0xFF00) | ah())); break;
    case 36: ah() = uint8_t(pcemu_flags_word()); break;
    case 37:
      // Width and direction are forced, then the addresses redone, so that the register is the
      // target and both words come from memory.
      m.w = m.d = 1;
      addresses();
      wr(m.to_addr, 1, rd(m.from_addr, 1));
      wr(PCEMU_REGS + m.sub, 1, rd(m.rm_addr + 2, 1));
      break;
    // IP is moved first, as pcemu_console pushes it as the return address.
    case 38: m.ip = uint16_t(m.ip + 1); pcemu_console(3); break;
    case 39: m.ip = uint16_t(m.ip + 2); pcemu_console(uint8_t(m.data0)); break;
    case 40:
      m.ip = uint16_t(m.ip + 1);
      if (flag(PC_OF)) pcemu_console(4);
      break;
    case 41: {
      const uint8_t imm = uint8_t(m.data0);
      if (!imm) return pcemu_console(0);
      // The quotient must be taken before AL is replaced: 37 with base 10 gives AH 3, AL 7.
      ah() = uint8_t(al() / imm);
      al() = uint8_t(al() % imm);
      m.res = al();
      break;
    }
    case 42:
      m.w = 0;
      s16(PC_AX, (al() + ah() * uint32_t(uint8_t(m.data0))) & 0xFF);
      m.res = al();
      break;
    case 43: al() = flag(PC_CF) ? 0xFF : 0; break;
    case 44: {
      const uint16_t seg = m.seg_count ? r16(m.seg_reg) : r16(PC_DS);
      al() = m.mem[phys(seg, uint16_t(r16(PC_BX) + al()))];
      break;
    }
    case 45: flag(PC_CF) ^= 1; break;
    case 46: m.mem[PCEMU_REGS + m.sub / 2u] = m.sub % 2; break;
    case 47: m.res = rd(PCEMU_REGS, m.w) & uint32_t(uint16_t(m.data0)) & mask(m.w); break;
    case 48: host_hook(); break;
    default: break;  // unknown groups execute nothing
  }
}

// Groups whose routine reads the r/m, from- or to-address of the decode.
constexpr bool uses_operands[49] = {
    false, false, false, false, false, true,  true,  false, true,  true,  true,  false, true,
    false, false, true,  false, false, false, false, true,  false, false, false, true,  false,
    false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false,
};

// Steps 2 to 6 for the instruction at CS:IP.
void step() {
  m.ports[0x20] = 0;
  --m.ports[0x40];
  const uint32_t at = phys(r16(PC_CS), m.ip);
  m.opcode = m.mem[at];
  m.w = m.opcode & 1;
  m.d = m.opcode >> 1 & 1;
  m.reg4 = m.opcode & 7;
  m.data0 = word_at(at + 1);
  m.data1 = word_at(at + 2);
  m.data2 = word_at(at + 3);
  // Kept apart from data2, which the mode byte handling below may replace.
  m.far_segment = uint16_t(rd(at + 3, 1));
  if (m.seg_count) --m.seg_count;
  if (m.rep_count) --m.rep_count;
  const uint8_t modrm = m.mem[at + 1];
  m.mod = modrm >> 6;
  m.reg = modrm >> 3 & 7;
  m.rm = modrm & 7;
  // data2 has to end up as the word after the displacement: at + 4 behind two bytes, at + 3 behind
  // one, and at + 2 when there is none.
  if ((m.mod == 0 && m.rm == 6) || m.mod == 2) m.data2 = word_at(at + 4);
  else if (m.mod == 1) m.data1 = int8_t(uint8_t(m.data1));
  else m.data2 = m.data1;
  m.cls = table(PCT_OPCODE_CLASS, m.opcode);
  m.group = table(PCT_CLASS_GROUP, m.cls);
  m.sub = table(PCT_CLASS_SUB, m.cls);
  // The operand addresses, for the routines that read them (the others
  // set their own or use none): the registers are as at decode either way.
  if (m.group < 49 && uses_operands[m.group]) addresses();
  m.src = m.dst = m.res = 0;

  execute();

  // Finish: the length and the flags of the class the routine left.
  const uint32_t c = m.cls;
  const uint32_t form = m.mod % 3 + 2 * (m.mod == 0 && m.rm == 6);
  // Added only after the routine, so relative jumps work from the instruction's start. It uses w,
  // mod and class as the routine left them.
  m.ip = uint16_t(m.ip + table(PCT_LEN_BASE, c) + (m.w + 1u) * table(PCT_LEN_WIDTH, c) +
                  table(PCT_LEN_MODRM, c) * form);
  if (table(PCT_FLAGS_ARITH, c)) {
    arith_flags();
  } else if (table(PCT_FLAGS_LOGIC, c)) {
    flag(PC_CF) = flag(PC_OF) = 0;
  }
  if (table(PCT_FLAGS_SZP, c)) {
    flag(PC_SF) = sign(m.res, m.w);
    flag(PC_ZF) = (m.res & mask(m.w)) == 0;
    flag(PC_PF) = table(PCT_PARITY, m.res & 0xFF);
  }
}

// The timer tick with the key latch.
void tick() {
  pcemu_console(8);
  if (!m.key_pending) return;
  const bool scan = m.key_char == 0;
  m.mem[0x4A6] = scan ? m.key_scan : m.key_char;
  m.mem[0x4A5] = scan;
  log_line("%d : %d", m.key_char, m.key_scan);
  m.key_pending = 0;
  // Entered on top of interrupt 8, whose handler has not run yet: this handler runs first and
  // returns into that one.
  pcemu_console(7);
}

}  // namespace

pcemu_host pcemu_services = default_host;

void pcemu_reset() {
  // This leaves CS:IP at 0:0, so without a set-up the first run only marks the machine as stopped
  // and the next one starts it at F000:0100.
  std::memset(&pcemu, 0, sizeof pcemu);
  pcemu_services = default_host;
}

uint16_t pcemu_reg16(int r) { return r16(r); }
void pcemu_set_reg16(int r, uint16_t v) { s16(r, v); }

uint16_t pcemu_flags_word() {
  uint32_t word = 0xF002;
  for (uint8_t i = 0; i < 9; ++i) word |= uint32_t(flag(uint8_t(PC_CF + i))) << (table(PCT_FLAG_BITS, i) & 15);
  return uint16_t(word);
}

void pcemu_run() {
  if (m.stopped) {
    s16(PC_CS, 0xF000);
    m.ip = 0x0100;
    m.stopped = 0;
  }
  for (;;) {
    // Reaching address 0 is the guest's way to halt. The next call then restarts at the BIOS
    // entry.
    if (phys(r16(PC_CS), m.ip) == 0) {
      m.stopped = 1;
      return;
    }
    step();
    // A batch lasts until the counter wraps to 0.
    if (++m.counter == 0) break;
    if (m.trap) pcemu_console(1);
    // Sampled after the trap test, so the instruction that sets TF is not trapped itself but the
    // one after it is.
    m.trap = flag(PC_TF);
    // No tick falls between a prefix and its instruction, where the handler would use up the
    // prefix counts. A tick that cannot be taken is dropped, not delayed.
    if (!m.seg_count && !m.rep_count && m.counter % 4095 == 0 && flag(PC_IF) && !flag(PC_TF)) tick();
  }
  if (m.ports[0x3B8] & 2) log_line("mem update");
}

// Entry for every interrupt. For 0x10 it first does the cursor and text output itself, then still
// enters the guest's handler like any other.
void pcemu_console(uint8_t n) {
  if (n == 0x10) {
    uint8_t& x = m.cursor_x;
    uint8_t& y = m.cursor_y;
    switch (ah()) {
      case 0: log_line("mode: %x", al()); break;
      case 2:
        x = m.mem[PCEMU_REGS + 4];
        y = m.mem[PCEMU_REGS + 5];
        break;
      case 0x0E: {
        const uint8_t c = al();
        if (c == 13) {
          x = 0;
        } else if (c == 10) {
          ++y;
        } else if (c == 8) {
          if (x) {
            --x;
            const uint32_t cell = PCEMU_SCREEN + (y * 80u + x) * 2;
            if (cell < PCEMU_MEM_SIZE) m.mem[cell] = 0x20;
          }
        } else if (c == 9) {
          x = uint8_t(x + 4);
        } else if (c > 0x1E) {
          const uint32_t cell = PCEMU_SCREEN + (y * 80u + x) * 2;
          if (cell < PCEMU_MEM_SIZE) m.mem[cell] = c;
          if (++x >= 80) x = 0, ++y;
        }
        if (y >= 25) {
          // Rows 1 to 24 move up one, 160 bytes each, and the last is filled with spaces of
          // attribute 7. The ranges overlap, hence memmove.
          std::memmove(m.mem + PCEMU_SCREEN, m.mem + PCEMU_SCREEN + 160, 24 * 160);
          for (uint32_t i = 0; i < 80; ++i) {
            m.mem[PCEMU_SCREEN + 24 * 160 + 2 * i] = 0x20;
            m.mem[PCEMU_SCREEN + 24 * 160 + 2 * i + 1] = 0x07;
          }
          y = 24;
        }
        break;
      }
      default: break;
    }
  }
  set_class(PCC_INTERRUPT);
  // The flags are pushed before TF and IF are cleared, so the return restores them.
  push(pcemu_flags_word());
  push(r16(PC_CS));
  push(m.ip);
  // Each vector has 4 bytes, offset then segment: interrupt 8 reads IP at 0x20 and CS at 0x22.
  s16(PC_CS, rd(4u * n + 2, 1));
  m.ip = uint16_t(rd(4u * n, 1));
  flag(PC_TF) = flag(PC_IF) = 0;
}

void pcemu_key(int ch, int scan, int ctrl, int alt) {
  // A running batch holds this lock, so the call waits for its end.
  std::lock_guard<std::mutex> hold(pcemu_lock);
  uint8_t c = uint8_t(ch), s = uint8_t(scan);
  if (alt) {
    m.mem[0x417] = 8;
    m.mem[0x418] = 2;
  } else if (ctrl) {
    // Letters of either case become control codes: 67 - 64 and 99 - 96 both give 3.
    c = uint8_t(c < 97 ? c - 64 : c - 96);
    s = 0;
  }
  m.key_char = c;
  m.key_scan = s;
  // The latch holds one key: another before the next tick replaces it.
  m.key_pending = 1;
}
