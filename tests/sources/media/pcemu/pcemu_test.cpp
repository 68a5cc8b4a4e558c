// The interpreter, group by group: small programs with their registers,
// flags and memory before and after.
#include <random>

#include "tests/sources/media/pcemu/machine_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace pcemu_test;

// Segments 0x1000 and 0x2000 times 16. The stack segment sits at 0x30000, so the [bp] and push
// cases give its addresses as literals: BP 0x10 plus displacement 4 reads 0x30014.
constexpr uint32_t DS0 = 0x10000, ES0 = 0x20000;  // DS:0 and ES:0 of every program

// The tests share one global machine, pcemu. Resetting it after each test keeps ports, cursor, key
// latch and vectors of one program from reaching the next.
class PcemuMachine : public ::testing::Test {
 protected:
  void TearDown() override { pcemu_reset(); }
};

// Each row reads: name, code bytes, registers before, registers after, flags set before, flags
// that must be set after, flags that must be clear after, memory before, memory after. Trailing
// parts may be left out, and a flag named in neither result list is not part of the row's claim.
TEST_F(PcemuMachine, MovesAluAndFlags) {
  // Many rows pick values where a neighbouring mistake would show. For adc, 1 + 2 with carry in
  // gives 4, not 3; inc of 0xFFFF gives 0 yet must leave the incoming CF alone. In the lahf row CF
  // is set, so AH becomes 0x03 (CF plus the fixed bit 1), which is copied to BL before sahf loads
  // 0xC1 and sets S, Z and C.
  run_cases({
      {"mov ax,imm", {0xB8, 0x34, 0x12}, {}, {{PC_AX, 0x1234}}},
      {"add al,1 overflows", {0xB0, 0x7F, 0x04, 0x01}, {}, {{PC_AX, 0x0080}}, "", "OSA", "CZP"},
      {"cmp 0,1", {0xB0, 0x00, 0x3C, 0x01}, {}, {{PC_AX, 0}}, "", "CSA", "ZO"},
      {"adc with carry in", {0x11, 0xD8}, {{PC_AX, 1}, {PC_BX, 2}}, {{PC_AX, 4}}, "C", "", "CZ"},
      {"adc carries out", {0x11, 0xD8}, {{PC_AX, 0xFFFF}, {PC_BX, 0}}, {{PC_AX, 0}}, "C", "CZ", "O"},
      {"sbb with borrow in", {0x19, 0xD8}, {{PC_AX, 5}, {PC_BX, 2}}, {{PC_AX, 2}}, "C", "", "CZ"},
      {"sbb borrows", {0x19, 0xD8}, {{PC_AX, 0}, {PC_BX, 0}}, {{PC_AX, 0xFFFF}}, "C", "CS", "Z"},
      {"inc keeps CF", {0x40}, {{PC_AX, 0xFFFF}}, {{PC_AX, 0}}, "C", "CZ", "O"},
      {"inc to 0x8000 overflows", {0x43}, {{PC_BX, 0x7FFF}}, {{PC_BX, 0x8000}}, "", "OSA", "C"},
      {"dec r/m8 0x80", {0xFE, 0xC8}, {{PC_AX, 0x0080}}, {{PC_AX, 0x007F}}, "", "O", "SZ"},
      {"add ax,-1 sign-extended", {0x83, 0xC0, 0xFF}, {{PC_AX, 1}}, {{PC_AX, 0}}, "", "CZ", "S"},
      {"xor clears", {0x31, 0xC0}, {{PC_AX, 0x1234}}, {{PC_AX, 0}}, "CO", "ZP", "CO"},
      {"and r/m,imm16", {0x81, 0xE3, 0xF0, 0x0F}, {{PC_BX, 0x1234}}, {{PC_BX, 0x0230}}, "C", "", "CZ"},
      {"or al,imm", {0x0C, 0x01}, {{PC_AX, 0x1200}}, {{PC_AX, 0x1201}}},
      {"sub ax,imm16", {0x2D, 0x01, 0x01}, {{PC_AX, 0x0100}}, {{PC_AX, 0xFFFF}}, "", "CS", "Z"},
      {"neg", {0xF7, 0xDB}, {{PC_BX, 1}}, {{PC_BX, 0xFFFF}}, "", "CS", "O"},
      {"not", {0xF6, 0xD0}, {{PC_AX, 0x120F}}, {{PC_AX, 0x12F0}}},
      {"test r/m,imm", {0xF6, 0xC3, 0x80}, {{PC_BX, 0x80}}, {{PC_BX, 0x80}}, "C", "S", "CZ"},
      {"mov mem,imm then load", {0xC7, 0x06, 0x00, 0x01, 0x34, 0x12, 0xA1, 0x00, 0x01}, {}, {{PC_AX, 0x1234}},
       "", "", "", {}, {{DS0 + 0x100, 0x34}, {DS0 + 0x101, 0x12}}},
      {"store al to offset", {0xA2, 0x10, 0x00}, {{PC_AX, 0x77}}, {}, "", "", "", {}, {{DS0 + 0x10, 0x77}}},
      {"[bx+si+disp8] both ways", {0x88, 0x40, 0x02, 0x8A, 0x60, 0x02}, {{PC_AX, 0x5A}, {PC_BX, 0x10}, {PC_SI, 0x20}},
       {{PC_AX, 0x5A5A}}, "", "", "", {}, {{DS0 + 0x32, 0x5A}}},
      {"[bp+disp8] is in SS", {0x8B, 0x46, 0x04}, {{PC_BP, 0x10}}, {{PC_AX, 0xBEEF}}, "", "", "",
       {{0x30014, 0xEF}, {0x30015, 0xBE}}},
      {"[di+disp16]", {0x8B, 0x8D, 0x00, 0x01}, {{PC_DI, 2}}, {{PC_CX, 0x0201}}, "", "", "",
       {{DS0 + 0x102, 0x01}, {DS0 + 0x103, 0x02}}},
      {"lea", {0x8D, 0x87, 0x34, 0x12}, {{PC_BX, 1}}, {{PC_AX, 0x1235}, {PC_ZERO, 0}}},
      {"mov es,ax and ax,ds", {0x8E, 0xC0, 0x8C, 0xDB}, {{PC_AX, 0x1234}}, {{PC_ES, 0x1234}, {PC_BX, 0x1000}}},
      {"xchg ax,bx", {0x93}, {{PC_AX, 1}, {PC_BX, 2}}, {{PC_AX, 2}, {PC_BX, 1}}},
      {"xchg r/m8", {0x86, 0xC4}, {{PC_AX, 0x1234}}, {{PC_AX, 0x3412}}},
      {"cbw, cwd", {0xB0, 0x80, 0x98, 0x99}, {}, {{PC_AX, 0xFF80}, {PC_DX, 0xFFFF}}},
      {"mov byte regs", {0xB4, 0x12, 0xB3, 0x34, 0xB7, 0x56}, {}, {{PC_AX, 0x1200}, {PC_BX, 0x5634}}},
      {"les", {0xC4, 0x1E, 0x00, 0x00}, {}, {{PC_BX, 0x1234}, {PC_ES, 0x5678}}, "", "", "",
       {{DS0, 0x34}, {DS0 + 1, 0x12}, {DS0 + 2, 0x78}, {DS0 + 3, 0x56}}},
      {"xlat", {0xD7}, {{PC_AX, 3}, {PC_BX, 0x10}}, {{PC_AX, 0x99}}, "", "", "", {{DS0 + 0x13, 0x99}}},
      {"lahf, sahf", {0x9F, 0x88, 0xE3, 0xB4, 0xC1, 0x9E}, {}, {{PC_BX, 0x0003}}, "C", "CZS", "PA"},
      {"salc", {0xD6}, {}, {{PC_AX, 0x00FF}}, "C"},
      {"flag instructions", {0xF8, 0xFD, 0xF5}, {}, {}, "C", "CD"},
  });
}

// The table lists the eight even opcodes, and the inner loops add the odd partner and the reversed
// flags, which covers 0x70 to 0x7F in both directions.
TEST_F(PcemuMachine, AllSixteenConditionalJumps) {
  // Each opcode with flags that take it; the paired opcode (bit 0 set) is
  // then not taken, and both are checked with flags that reverse them.
  struct jump_case {
    // The even opcode of the pair; adding 1 gives the jump with the opposite condition.
    uint8_t opcode;
    // Flags set before the run that make the even opcode jump.
    const char* taken;
    // Flags set before the run that make the even opcode fall through, and so make the odd one
    // jump.
    const char* not_taken;
  };
  // Opcodes with a compound condition come more than once, so that each part is tried alone: 0x76
  // jumps on C or on Z, 0x7C on S and O differing from either side, and 0x7E on Z or on either
  // such difference.
  const jump_case cases[] = {
      {0x70, "O", ""},  {0x72, "C", ""},  {0x74, "Z", ""},   {0x76, "C", "SO"}, {0x76, "Z", "P"},
      {0x78, "S", ""},  {0x7A, "P", ""},  {0x7C, "S", "SO"}, {0x7C, "O", "ZC"}, {0x7E, "Z", "SO"},
      {0x7E, "S", ""}, {0x7E, "O", "C"},
  };
  // Four runs per row: even and odd opcode, each with both flag sets.
  for (const jump_case& j : cases)
    for (int inverse = 0; inverse < 2; ++inverse)
      for (int flip = 0; flip < 2; ++flip) {
        // The flag set and the opcode's parity each reverse the outcome, so two reversals cancel.
        // Row 0x74 with inverse 1 and flip 1 runs 0x75 with Z clear: false != true, so the jump is
        // taken and AL stays 0.
        const bool taken = (flip == 0) != (inverse == 1);
        // Kept in a local because the case receives a pointer into it, which must stay valid until
        // run_case returns. The opcode appears in decimal: 0x75 is "jcc 117".
        const std::string name = "jcc " + std::to_string(j.opcode + inverse) + (flip ? " not" : "");
        // jcc +2; mov al,1: AL stays 0 when the jump is taken.
        run_case({name.c_str(), {uint8_t(j.opcode + inverse), 0x02, 0xB0, 0x01}, {}, {{PC_AX, uint16_t(!taken)}},
                  flip ? j.not_taken : j.taken});
      }
}

// Each routine leaves its mark in a different half of AX, so one register shows both that the
// target ran and that control came back. In "call near, ret" the routine writes AL = 7 and the
// code after the call writes AH = 2, which gives 0x0207.
TEST_F(PcemuMachine, LoopsCallsAndReturns) {
  // SP as every program starts with it. A call and its return must balance back to this value;
  // "ret imm" pops the return address and two more bytes, the pushed AX, and so also ends here.
  const uint16_t sp = 0xFFF0;
  // A jump to "end" lands on the byte just behind the listed code, so its displacement must change
  // with the code's length. In "call near, ret" the jump ends at offset 7 and adds 3 to reach 10,
  // the size of the program.
  run_cases({
      {"loop counts", {0xB9, 0x05, 0x00, 0x40, 0xE2, 0xFD}, {}, {{PC_AX, 5}, {PC_CX, 0}}},
      {"jcxz taken", {0xE3, 0x02, 0xB0, 0x01}, {{PC_CX, 0}}, {{PC_AX, 0}, {PC_CX, 0}}},
      {"jcxz not taken", {0xE3, 0x02, 0xB0, 0x01}, {{PC_CX, 3}}, {{PC_AX, 1}, {PC_CX, 3}}},
      {"loopnz stops on ZF", {0xE0, 0x02, 0xB0, 0x01}, {{PC_CX, 3}}, {{PC_AX, 1}, {PC_CX, 2}}, "Z"},
      {"loopz goes on ZF", {0xE1, 0x02, 0xB0, 0x01}, {{PC_CX, 3}}, {{PC_AX, 0}, {PC_CX, 2}}, "Z"},
      // call sub; mov ah,2; jmp end; sub: mov al,7; ret
      {"call near, ret", {0xE8, 0x04, 0x00, 0xB4, 0x02, 0xEB, 0x03, 0xB0, 0x07, 0xC3}, {},
       {{PC_AX, 0x0207}, {PC_SP, sp}}},
      // jmp near +2 over mov al,1; mov ah,3
      {"jmp near", {0xE9, 0x02, 0x00, 0xB0, 0x01, 0xB4, 0x03}, {}, {{PC_AX, 0x0300}}},
      // jmp far F000:ip_of(7) over mov al,1
      {"jmp far", {0xEA, uint8_t(ip_of(7)), uint8_t(ip_of(7) >> 8), 0x00, 0xF0, 0xB0, 0x01, 0xB4, 0x03}, {},
       {{PC_AX, 0x0300}}},
      // call far F000:ip_of(9); mov ah,5; jmp end; mov al,9; retf
      {"call far, retf",
       {0x9A, uint8_t(ip_of(9)), uint8_t(ip_of(9) >> 8), 0x00, 0xF0, 0xB4, 0x05, 0xEB, 0x03, 0xB0, 0x09, 0xCB}, {},
       {{PC_AX, 0x0509}, {PC_SP, sp}}},
      // push ax; call 9; jmp end; ret 2
      {"ret imm", {0xB8, 0x11, 0x11, 0x50, 0xE8, 0x02, 0x00, 0xEB, 0x03, 0xC2, 0x02, 0x00}, {},
       {{PC_SP, sp}, {PC_AX, 0x1111}}},
      // mov bx,ip_of(8); jmp bx; (skipped) mov al,1; mov ah,4
      {"jmp r/m", {0xBB, uint8_t(ip_of(7)), uint8_t(ip_of(7) >> 8), 0xFF, 0xE3, 0xB0, 0x01, 0xB4, 0x04}, {},
       {{PC_AX, 0x0400}}},
      // mov bx,sub; call bx; jmp end; sub: mov al,6; ret
      {"call r/m", {0xBB, uint8_t(ip_of(9)), uint8_t(ip_of(9) >> 8), 0xFF, 0xD3, 0xEB, 0x05, 0x90, 0x90, 0xB0, 0x06, 0xC3},
       {}, {{PC_AX, 0x0006}, {PC_SP, sp}}},
  });
}

// Interrupt cases keep their handler inside the program's own bytes and point the vector at it
// with ip_of, so a change to the code before the handler has to be carried over to that index.
TEST_F(PcemuMachine, StackAndInterrupts) {
  // Pushing 0x1234 from SP 0xFFF0 stores it low byte first at SS:FFEE, which is 0x3FFEE. In a
  // pushed flags word bits 12 to 15 and bit 1 read as ones: CF alone gives 0xF003, and popping
  // 0x0CD5 and pushing again gives 0xFCD7.
  run_cases({
      {"push, pop", {0xB8, 0x34, 0x12, 0x50, 0x5B}, {}, {{PC_BX, 0x1234}, {PC_SP, 0xFFF0}}, "", "", "",
       {}, {{0x3FFEE, 0x34}, {0x3FFEF, 0x12}}},
      {"push ds, pop es", {0x1E, 0x07}, {}, {{PC_ES, 0x1000}, {PC_SP, 0xFFF0}}},
      {"push r/m, pop r/m", {0xFF, 0x36, 0x00, 0x00, 0x8F, 0x06, 0x02, 0x00}, {}, {}, "", "", "",
       {{DS0, 0xAB}, {DS0 + 1, 0xCD}}, {{DS0 + 2, 0xAB}, {DS0 + 3, 0xCD}}},
      {"pushf", {0x9C, 0x58}, {}, {{PC_AX, 0xF003}}, "C"},
      {"popf, pushf", {0xB8, 0xD5, 0x0C, 0x50, 0x9D, 0x9C, 0x5B}, {}, {{PC_BX, 0xFCD7}}, "", "CPAZSDO", "TI"},
  });
  // stc; int 0x21; mov ah,1; jmp end; handler: clc; mov al,0x42; iret
  program_case c = {"int, iret", {0xF9, 0xCD, 0x21, 0xB4, 0x01, 0xEB, 0x04, 0xF8, 0xB0, 0x42, 0xCF}, {},
                    {{PC_AX, 0x0142}, {PC_SP, 0xFFF0}}, "", "C"};
  // Vector 0x21 lies at 4 * 0x21 = 0x84, offset first and then segment, here F000. The handler
  // starts at byte 7 with clc; the C expected at the end shows that iret brought back the flags
  // saved after stc.
  c.mem_in = {{0x84, uint8_t(ip_of(7))}, {0x85, uint8_t(ip_of(7) >> 8)}, {0x86, 0x00}, {0x87, 0xF0}};
  run_case(c);
  // into; jmp end; handler: mov al,4; iret
  for (int of = 0; of < 2; ++of) {
    // With O set the handler at byte 3 runs and AL becomes 4. With O clear, into does nothing and
    // the jump passes over the handler, so AX stays 0.
    program_case into = {"into", {0xCE, 0xEB, 0x03, 0xB0, 0x04, 0xCF}, {}, {{PC_AX, uint16_t(of ? 4 : 0)}},
                         of ? "O" : ""};
    // Vector 4, the overflow interrupt, at 4 * 4 = 0x10.
    into.mem_in = {{0x10, uint8_t(ip_of(3))}, {0x11, uint8_t(ip_of(3) >> 8)}, {0x12, 0x00}, {0x13, 0xF0}};
    run_case(into);
  }
}

// For mul and imul, C and O tell whether the upper half of the product carries information. 0xFE *
// 3 is -6 as a signed product and fits in AL, so both are cleared; 0x1234 * 0x100 spills 0x12 into
// DX, so both are set.
TEST_F(PcemuMachine, MultiplyDivideAndDecimal) {
  // Byte division leaves the quotient in AL and the remainder in AH: 100 / 7 is 14 remainder 2, so
  // 0x020E. Signed division cuts toward zero, and the remainder takes the dividend's sign: DX:AX =
  // -7 over 2 gives -3 (0xFFFD) and -1 (0xFFFF).
  run_cases({
      {"mul r/m8", {0xF6, 0xE3}, {{PC_AX, 0x10}, {PC_BX, 0x10}}, {{PC_AX, 0x100}}, "", "CO"},
      {"mul r/m16", {0xF7, 0xE3}, {{PC_AX, 0x1234}, {PC_BX, 0x100}}, {{PC_AX, 0x3400}, {PC_DX, 0x0012}}, "", "CO"},
      {"mul fits", {0xF6, 0xE3}, {{PC_AX, 3}, {PC_BX, 5}}, {{PC_AX, 15}}, "CO", "", "CO"},
      {"imul r/m8", {0xF6, 0xEB}, {{PC_AX, 0xFE}, {PC_BX, 3}}, {{PC_AX, 0xFFFA}}, "CO", "", "CO"},
      {"imul r/m16 overflows", {0xF7, 0xEB}, {{PC_AX, 0x4000}, {PC_BX, 4}}, {{PC_AX, 0}, {PC_DX, 1}}, "", "CO"},
      {"div r/m8", {0xF6, 0xF3}, {{PC_AX, 100}, {PC_BX, 7}}, {{PC_AX, 0x020E}}},
      {"idiv r/m16", {0xF7, 0xFB}, {{PC_AX, 0xFFF9}, {PC_DX, 0xFFFF}, {PC_BX, 2}}, {{PC_AX, 0xFFFD}, {PC_DX, 0xFFFF}}},
      {"daa 0x9a", {0xB0, 0x9A, 0x27}, {}, {{PC_AX, 0}}, "", "CAZ"},
      {"das", {0xB0, 0x0F, 0x2F}, {}, {{PC_AX, 0x09}}, "", "A", "C"},
      {"aaa adjusts", {0x37}, {{PC_AX, 0x000B}}, {{PC_AX, 0x0101}}, "", "CA"},
      {"aaa keeps", {0x37}, {{PC_AX, 0x0005}}, {{PC_AX, 0x0005}}, "", "", "CA"},
      {"aas adjusts", {0x3F}, {{PC_AX, 0x020F}}, {{PC_AX, 0x0109}}, "", "CA"},
      {"aam", {0xD4, 0x0A}, {{PC_AX, 63}}, {{PC_AX, 0x0603}}},
      {"aad", {0xD5, 0x0A}, {{PC_AX, 0x0603}}, {{PC_AX, 63}}},
  });
}

// Covers a zero divisor as well as quotients that don't fit: 0x1000 / 2 is 0x800, too large for
// AL, and -128 / -1 is 128, one more than a signed byte holds. aam divides by its immediate byte,
// so an operand of 0 faults as well.
TEST_F(PcemuMachine, DivideErrorsRaiseInterruptZeroAndChangeNoRegister) {
  // The handler marks SI and stops the batch.
  struct fault {
    const char* name;
    std::vector<uint8_t> code;
    // Serves as both input and expected result, since a faulting division must leave its operands
    // as they were. DX = 7 in the byte forms catches a stray write to a register they don't use.
    regs in;
  };
  const fault faults[] = {
      {"div by 0", {0xF6, 0xF3}, {{PC_AX, 100}, {PC_BX, 0}, {PC_DX, 7}}},
      {"div quotient too large", {0xF6, 0xF3}, {{PC_AX, 0x1000}, {PC_BX, 2}, {PC_DX, 7}}},
      {"idiv 0x80000000 by -1", {0xF7, 0xFB}, {{PC_AX, 0x0000}, {PC_DX, 0x8000}, {PC_BX, 0xFFFF}}},
      {"idiv r/m8 -128 by -1", {0xF6, 0xFB}, {{PC_AX, 0xFF80}, {PC_BX, 0xFF}, {PC_DX, 7}}},
      {"div r/m16 by 0", {0xF7, 0xF3}, {{PC_AX, 1}, {PC_BX, 0}, {PC_DX, 7}}},
      {"aam 0", {0xD4, 0x00}, {{PC_AX, 0x1234}, {PC_BX, 9}, {PC_DX, 7}}},
  };
  for (const fault& f : faults) {
    SCOPED_TRACE(f.name);
    load(f.code);
    // The far jump to 0:0 ends the batch inside the handler, before any iret, so the interrupt
    // frame is still on the stack for the SP check. SI is in none of the input lists, which leaves
    // it free as the marker.
    const uint8_t handler[] = {0xBE, 0xEF, 0xBE, 0xEA, 0x00, 0x00, 0x00, 0x00};  // mov si,0xBEEF; jmp far 0:0
    std::memcpy(pcemu.mem + 0xF0000 + 0x9000, handler, sizeof handler);
    // Divide errors go through vector 0, which must lead to the marker code at F000:9000.
    set_vector(0, 0x9000);
    for (auto [r, v] : f.in) pcemu_set_reg16(r, v);
    pcemu_run();
    EXPECT_TRUE(at_end());
    EXPECT_EQ(pcemu_reg16(PC_SI), 0xBEEF);
    for (auto [r, v] : f.in) EXPECT_EQ(pcemu_reg16(r), v) << "register " << r;
    // Three words of two bytes each, so SP ends at 0xFFEA.
    EXPECT_EQ(pcemu_reg16(PC_SP), 0xFFF0 - 6);  // flags, CS and IP pushed
  }
}

// Counts of zero have their own rows because the groups differ: rol by 0 still copies bit 0 of the
// value to CF, while rcl by 0 and shl by 0 leave the value alone.
TEST_F(PcemuMachine, ShiftsAndRotates) {
  // A count of 0x20 in CL acts as 0, so 0x81 survives the shl. Rotates through carry turn 17 bits
  // for a word, which makes rcl by 17 the identity. sar refills with the sign: 0x8000 by 3 is
  // 0xF000.
  run_cases({
      {"rol by 0 keeps, CF = bit 0", {0xD2, 0xC0}, {{PC_AX, 0x81}, {PC_CX, 0}}, {{PC_AX, 0x81}}, "", "C"},
      {"rol by 0 of an even value", {0xD2, 0xC0}, {{PC_AX, 0x80}, {PC_CX, 0}}, {{PC_AX, 0x80}}, "C", "", "C"},
      {"rcl by 0 keeps", {0xD3, 0xD0}, {{PC_AX, 0x8001}, {PC_CX, 0}}, {{PC_AX, 0x8001}}, "C"},
      {"shl by 0 keeps", {0xD2, 0xE0}, {{PC_AX, 0x81}, {PC_CX, 0x20}}, {{PC_AX, 0x81}}},
      {"shl by CL", {0xD2, 0xE0}, {{PC_AX, 0x81}, {PC_CX, 1}}, {{PC_AX, 0x02}}, "", "CO", "Z"},
      {"shl word by CL", {0xD3, 0xE0}, {{PC_AX, 0x4001}, {PC_CX, 2}}, {{PC_AX, 0x0004}}, "", "C"},
      {"sar 0x8000 by 3", {0xB1, 0x03, 0xD3, 0xF8}, {{PC_AX, 0x8000}}, {{PC_AX, 0xF000}}, "C", "S", "CO"},
      {"shr by 1", {0xD0, 0xE8}, {{PC_AX, 0x81}}, {{PC_AX, 0x40}}, "", "CO"},
      {"rol by 1", {0xD0, 0xC0}, {{PC_AX, 0x81}}, {{PC_AX, 0x03}}, "", "C"},
      {"ror by 1", {0xD0, 0xC8}, {{PC_AX, 0x01}}, {{PC_AX, 0x80}}, "", "CO"},
      {"rcl out to CF", {0xD0, 0xD0}, {{PC_AX, 0x80}}, {{PC_AX, 0x00}}, "", "C"},
      {"rcl in from CF", {0xD0, 0xD0}, {{PC_AX, 0x00}}, {{PC_AX, 0x01}}, "C", "", "C"},
      {"rcr through CF", {0xD0, 0xD8}, {{PC_AX, 0x01}}, {{PC_AX, 0x80}}, "C", "C"},
      {"rcl word by 17 is a full turn", {0xD3, 0xD0}, {{PC_AX, 0x1234}, {PC_CX, 17}}, {{PC_AX, 0x1234}}},
      {"shl imm", {0xC0, 0xE0, 0x04}, {{PC_AX, 0x0F}}, {{PC_AX, 0xF0}}},
      {"shr word imm", {0xC1, 0xE8, 0x04}, {{PC_AX, 0x1234}}, {{PC_AX, 0x0123}}},
      {"rol r/m16 in memory", {0xD1, 0x06, 0x00, 0x00}, {}, {}, "", "C", "", {{DS0, 0x01}, {DS0 + 1, 0x80}},
       {{DS0, 0x03}, {DS0 + 1, 0x00}}},
  });
}

// The rows check the index registers and CX along with the bytes, because a repeated instruction
// that stops early or late shows there first.
TEST_F(PcemuMachine, StringsAndPrefixes) {
  // The sixth byte lies beyond the count of 5; ES0 + 5 staying 0 proves that the copy ended in
  // time.
  const bytes abcde = {{DS0, 'A'}, {DS0 + 1, 'B'}, {DS0 + 2, 'C'}, {DS0 + 3, 'D'}, {DS0 + 4, 'E'}, {DS0 + 5, 'F'}};
  // Source and destination for the compare, different at index 2. repe cmpsb stops after the third
  // pair with Z clear, so CX is 5 - 3 = 2, and SI and DI are 3, one past the mismatch.
  bytes abxde = abcde;
  abxde.insert(abxde.end(), {{ES0, 'A'}, {ES0 + 1, 'B'}, {ES0 + 2, 'X'}, {ES0 + 3, 'D'}, {ES0 + 4, 'E'}});
  // With the direction flag set, five moves from index 4 end at -1, which is 0xFFFF in SI and DI.
  // In the rows that join rep with an ES prefix, DS holds a different byte at the same offset, so
  // a lost prefix would copy the 1 instead of 7.
  run_cases({
      {"rep movsb", {0xF3, 0xA4}, {{PC_CX, 5}}, {{PC_CX, 0}, {PC_SI, 5}, {PC_DI, 5}}, "", "", "", abcde,
       {{ES0, 'A'}, {ES0 + 4, 'E'}, {ES0 + 5, 0}}},
      {"rep movsb with CX 0", {0xF3, 0xA4}, {{PC_CX, 0}}, {{PC_SI, 0}, {PC_DI, 0}}, "", "", "", abcde, {{ES0, 0}}},
      {"repe cmpsb", {0xF3, 0xA6}, {{PC_CX, 5}}, {{PC_CX, 2}, {PC_SI, 3}, {PC_DI, 3}}, "", "", "Z", abxde},
      {"repne scasb", {0xF2, 0xAE}, {{PC_CX, 10}}, {{PC_CX, 7}, {PC_DI, 3}}, "", "Z", "", {{ES0 + 2, 0}, {ES0, 1}, {ES0 + 1, 2}}},
      {"std reverses", {0xFD, 0xF3, 0xA4}, {{PC_CX, 5}, {PC_SI, 4}, {PC_DI, 4}},
       {{PC_SI, 0xFFFF}, {PC_DI, 0xFFFF}, {PC_CX, 0}}, "", "D", "", abcde, {{ES0, 'A'}, {ES0 + 4, 'E'}}},
      {"stosw, lodsb", {0xB8, 0x34, 0x12, 0xAB, 0xAC}, {{PC_SI, 1}}, {{PC_AX, 0x1242}, {PC_DI, 2}, {PC_SI, 2}}, "",
       "", "", {{DS0 + 1, 0x42}}, {{ES0, 0x34}, {ES0 + 1, 0x12}}},
      {"a segment prefix covers one instruction", {0x26, 0xA0, 0x00, 0x00, 0x8A, 0x26, 0x00, 0x00}, {},
       {{PC_AX, 0x2211}}, "", "", "", {{ES0, 0x11}, {DS0, 0x22}}},
      {"rep then a segment prefix keeps both", {0xF3, 0x26, 0xA4}, {{PC_CX, 3}, {PC_SI, 0x10}},
       {{PC_CX, 0}, {PC_DI, 3}}, "", "", "", {{ES0 + 0x10, 7}, {ES0 + 0x11, 8}, {ES0 + 0x12, 9}, {DS0 + 0x10, 1}},
       {{ES0, 7}, {ES0 + 1, 8}, {ES0 + 2, 9}}},
      {"a segment prefix then rep keeps both", {0x26, 0xF3, 0xA4}, {{PC_CX, 2}, {PC_SI, 0x10}}, {{PC_CX, 0}}, "",
       "", "", {{ES0 + 0x10, 7}, {ES0 + 0x11, 8}, {DS0 + 0x10, 1}}, {{ES0, 7}, {ES0 + 1, 8}}},
  });
}

// The cursor offset written through the index and data ports is split into row and column: 165 = 2
// * 80 + 5, so 0x49E receives 2 and 0x49D receives 5.
TEST_F(PcemuMachine, DisplayPortsKeepTheCursorBytes) {
  // mov dx,3D4; mov al,14; out; inc dx; mov al,0; out; dec dx; mov al,15;
  // out; inc dx; mov al,165; out: offset 165 is row 2, column 5.
  program_case c = {"cursor registers",
                    {0xBA, 0xD4, 0x03, 0xB0, 0x0E, 0xEE, 0x42, 0xB0, 0x00, 0xEE, 0x4A, 0xB0, 0x0F, 0xEE, 0x42, 0xB0,
                     0xA5, 0xEE,
                     // read the low byte back: mov al,0; in al,dx
                     0xB0, 0x00, 0xEC},
                    {}, {{PC_AX, 165}}, "", "", "", {}, {{0x49E, 2}, {0x49D, 5}}};
  // AL is cleared before the read, so the 165 in AX has to come from the data port, with index 15
  // still selected from the last write.
  run_case(c);
  // Two reads of 0x3DA differ in bits 0 and 3.
  run_case({"status toggles", {0xBA, 0xDA, 0x03, 0xEC, 0x88, 0xC3, 0xEC, 0x30, 0xD8}, {}, {{PC_AX, 9}}});
  // Other ports are plain memory, by immediate port too.
  run_case({"plain port", {0xB8, 0x34, 0x12, 0xE7, 0x60, 0x31, 0xC0, 0xE5, 0x60}, {}, {{PC_AX, 0x1234}}});
}

// Runs the teletype function at the places where the cursor changes rows: the end of a middle row,
// the last cell of the screen, and the control characters.
TEST_F(PcemuMachine, ConsoleTeletypeAndCursor) {
  // A row is 80 cells of two bytes, character and then attribute, so column 79 has its character
  // at +158 and its attribute at +159.
  const uint32_t row3 = PCEMU_SCREEN + 3 * 160, row23 = PCEMU_SCREEN + 23 * 160, row24 = PCEMU_SCREEN + 24 * 160;
  const std::vector<uint8_t> put_a = {0xB4, 0x0E, 0xB0, 0x41, 0xCD, 0x10};
  load(put_a);
  pcemu.cursor_x = 79, pcemu.cursor_y = 3;
  pcemu.mem[row3 + 159] = 0x1E;
  pcemu_run();
  EXPECT_EQ(pcemu.mem[row3 + 158], 'A');
  EXPECT_EQ(pcemu.mem[row3 + 159], 0x1E);  // the attribute stays
  EXPECT_EQ(pcemu.cursor_x, 0);
  EXPECT_EQ(pcemu.cursor_y, 4);

  load(put_a);
  // Writing in the last cell moves the cursor past the bottom row, so the screen scrolls by one.
  // The 'A' written at row 24 is therefore looked for at the end of row 23, and the 'Z' that began
  // row 24 moves up with its attribute.
  pcemu.cursor_x = 79, pcemu.cursor_y = 24;
  pcemu.mem[row24] = 'Z';
  pcemu.mem[row24 + 1] = 0x4F;
  pcemu_run();
  EXPECT_EQ(pcemu.mem[row23 + 158], 'A');
  EXPECT_EQ(pcemu.mem[row23], 'Z');
  EXPECT_EQ(pcemu.mem[row23 + 1], 0x4F);
  // The row uncovered by the scroll holds spaces in attribute 0x07, not zero bytes and not a copy
  // of the old row.
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(pcemu.mem[row24 + 2 * c], 0x20);
    EXPECT_EQ(pcemu.mem[row24 + 2 * c + 1], 0x07);
  }
  EXPECT_EQ(pcemu.cursor_x, 0);
  EXPECT_EQ(pcemu.cursor_y, 24);

  // Function 2, then CR, LF, backspace and tab.
  load({0xB4, 0x02, 0xB6, 0x05, 0xB2, 0x07, 0xCD, 0x10});
  pcemu_run();
  EXPECT_EQ(pcemu.cursor_x, 7);
  EXPECT_EQ(pcemu.cursor_y, 5);
  // Row 5, column 6: the cell to the left of the cursor at column 7, which the backspace must
  // blank.
  const uint32_t cell = PCEMU_SCREEN + (5 * 80 + 6) * 2;
  // Traced from (7, 5): backspace goes to column 6, line feed goes to row 6 and keeps the column,
  // and tab adds four columns to reach 10 rather than going to a multiple of eight.
  load({0xB4, 0x0E, 0xB0, 0x08, 0xCD, 0x10, 0xB0, 0x0A, 0xCD, 0x10, 0xB0, 0x09, 0xCD, 0x10});
  pcemu.cursor_x = 7, pcemu.cursor_y = 5;
  pcemu.mem[cell] = 'Q';
  pcemu_run();
  EXPECT_EQ(pcemu.mem[cell], 0x20);
  EXPECT_EQ(pcemu.cursor_x, 10);
  EXPECT_EQ(pcemu.cursor_y, 6);
  // Capturing has to begin before the run, as the mode change writes its log line while the
  // program executes.
  log_capture cap;
  load({0xB8, 0x03, 0x00, 0xCD, 0x10, 0xB0, 0x0D, 0xB4, 0x0E, 0xCD, 0x10});
  pcemu.cursor_x = 9;
  pcemu_run();
  EXPECT_TRUE(cap.has("mode: 3"));
  EXPECT_EQ(pcemu.cursor_x, 0);
}

// sti; jmp $ with the timer vector stopping the batch.
const std::vector<uint8_t> idle = {0xFB, 0xEB, 0xFE};
// A far jump to 0:0, the address at which the interpreter ends a batch and sets the stopped state.
const std::vector<uint8_t> stop = {0xEA, 0x00, 0x00, 0x00, 0x00};
// Puts the stop code at F000:at and points vector n to it, so that the arrival of interrupt n can
// be seen as a stopped batch. The address must lie clear of the program's bytes and fit in 16
// bits; the callers do this after load.
void vector_stops(uint8_t n, uint32_t at) {
  std::memcpy(pcemu.mem + 0xF0000 + at, stop.data(), stop.size());
  set_vector(n, uint16_t(at));
}

// The counter tells when the tick came, and at_end or stopped tells whether it came at all.
// Without a tick, the endless jump runs until the counter wraps to 0.
TEST_F(PcemuMachine, TimerTicksEvery4095InstructionsWhenAllowed) {
  load(idle);
  vector_stops(8, 0x9000);
  pcemu_run();
  EXPECT_TRUE(at_end());
  EXPECT_EQ(pcemu.counter, 4096);  // the tick, then the handler's jump

  // Interrupts off: the batch runs out.
  load({0xFA, 0xEB, 0xFE});
  vector_stops(8, 0x9000);
  pcemu_run();
  EXPECT_FALSE(pcemu.stopped);
  EXPECT_EQ(pcemu.counter, 0);

  // A prefix pending at the 4,095th instruction puts the tick off to the next multiple.
  load({0xFB, 0x26, 0xEB, 0xFE});
  vector_stops(8, 0x9000);
  // From 4093, sti makes 4094 and the prefix 4095, where the tick is held back so that the prefix
  // isn't parted from its instruction. The next multiple is 8190, and the handler's jump makes
  // 8191.
  pcemu.counter = 4093;
  pcemu_run();
  EXPECT_TRUE(at_end());
  EXPECT_EQ(pcemu.counter, 8191);

  // With TF set every instruction traps and the timer never fires.
  load(idle);
  vector_stops(8, 0x9000);
  // Vector 8 would stop the batch if the timer fired, so a batch that isn't stopped shows that the
  // traps kept it out.
  flag('T') = 1;
  pcemu_run();
  EXPECT_FALSE(pcemu.stopped);
}

// popf loads TF but does not trap itself; the trap follows the first inc, so the handler stops the
// batch with BX at 1 and the second inc is not reached.
TEST_F(PcemuMachine, TrapFlagRaisesInterruptOneAfterTheNextInstruction) {
  // pushf; pop ax; or ah,1; push ax; popf; inc bx; inc bx
  load({0x9C, 0x58, 0x80, 0xCC, 0x01, 0x50, 0x9D, 0x43, 0x43});
  vector_stops(1, 0x9000);
  pcemu_run();
  EXPECT_TRUE(at_end());
  EXPECT_EQ(pcemu_reg16(PC_BX), 1);
}

// Keys wait in a latch that holds a single key and are delivered at a timer tick through vector 7,
// not vector 8.
TEST_F(PcemuMachine, LatchedKeyReachesTheKeyboardVectorAtTheNextTick) {
  struct key_case {
    int ch, scan;
    // Expected bytes at 0x4A5 and 0x4A6: kind 0 with the character, or kind 1 with the scan code
    // when there is no character.
    uint8_t kind, value;
    // The expected log line, character and scan code in decimal: 'b' is 98 and 0x48 is 72.
    const char* line;
  };
  const key_case cases[] = {{'b', 0, 0, 'b', "98 : 0"}, {0, 0x48, 1, 0x48, "0 : 72"}};
  for (const key_case& k : cases) {
    log_capture cap;
    load(idle);
    vector_stops(7, 0x9000);
    pcemu_key('a', 0, 0, 0);  // replaced by the second key
    pcemu_key(k.ch, k.scan, 0, 0);
    pcemu_run();
    EXPECT_TRUE(at_end());
    EXPECT_EQ(pcemu.counter, 4096);  // the tick, then the handler's jump
    EXPECT_EQ(pcemu.mem[0x4A5], k.kind);
    EXPECT_EQ(pcemu.mem[0x4A6], k.value);
    EXPECT_EQ(pcemu.key_pending, 0);
    // Comparing the whole list also shows that the replaced 'a' was never delivered, since it
    // would have added a line of its own.
    EXPECT_EQ(cap.messages(), std::vector<std::string>{k.line});
  }
}

// Checks what pcemu_key stores at once, with no program run: the translated key, the pending mark
// and the Alt state in low memory.
TEST_F(PcemuMachine, KeyRules) {
  struct key_case {
    int ch, scan, ctrl, alt;
    // alt_bytes is a yes or no for the Alt state: nonzero expects 8 at 0x417 and 2 at 0x418, zero
    // expects both bytes clear.
    uint8_t out_ch, out_scan, alt_bytes;
  };
  // Ctrl turns a letter of either case into its place in the alphabet: 'c' and 'C' give 3, 'z'
  // gives 26. Character 0 with Ctrl gives 0xC0, which is 0 - 64 as a byte, just as 'C' is 67 - 64
  // = 3; the scan code is then dropped.
  const key_case cases[] = {
      {'c', 0, 1, 0, 3, 0, 0},   {'C', 0, 1, 0, 3, 0, 0},    {'z', 0, 1, 0, 26, 0, 0},
      {'x', 0, 0, 1, 'x', 0, 1}, {0, 0x48, 0, 1, 0, 0x48, 1}, {0, 0x1D, 1, 0, 0xC0, 0, 0},
      {'q', 0, 0, 0, 'q', 0, 0},
  };
  for (const key_case& k : cases) {
    // Needed for each row: the Alt bytes set by one row would otherwise still be there for a
    // following row that expects zeros.
    pcemu_reset();
    pcemu_key(k.ch, k.scan, k.ctrl, k.alt);
    EXPECT_EQ(pcemu.key_char, k.out_ch) << k.ch;
    EXPECT_EQ(pcemu.key_scan, k.out_scan) << k.ch;
    EXPECT_EQ(pcemu.key_pending, 1);
    EXPECT_EQ(pcemu.mem[0x417], k.alt_bytes ? 8 : 0);
    EXPECT_EQ(pcemu.mem[0x418], k.alt_bytes ? 2 : 0);
  }
}

// A full batch is 65,536 instructions. At two a turn that is 32,768 increments, and the second
// batch goes on from there, so AX wraps to 0.
TEST_F(PcemuMachine, BatchesEndWhenTheCounterWraps) {
  log_capture cap;
  // inc ax; jmp back: two instructions a turn.
  load({0x40, 0xEB, 0xFD});
  pcemu_run();
  EXPECT_EQ(pcemu_reg16(PC_AX), 32768);
  EXPECT_EQ(pcemu.counter, 0);
  EXPECT_FALSE(cap.has("mem update"));
  // The "mem update" line depends on this port: the first full batch ran without it and logged
  // nothing.
  pcemu.ports[0x3B8] = 2;
  pcemu_run();
  EXPECT_EQ(pcemu_reg16(PC_AX), 0);
  EXPECT_TRUE(cap.has("mem update"));
}

// Reaching 0:0 is like switching the machine off: the batch ends early, and the following
// pcemu_run starts the BIOS anew instead of going on from the old address.
TEST_F(PcemuMachine, StopAtZeroRestartsTheBiosNextBatch) {
  log_capture cap;
  pcemu.ports[0x3B8] = 2;
  load({0x40});
  pcemu.ports[0x3B8] = 2;
  pcemu_run();
  EXPECT_TRUE(at_end());
  // The inc and the far jump behind the program.
  EXPECT_EQ(pcemu.counter, 2);
  EXPECT_FALSE(cap.has("mem update"));  // a stop is no wrapped batch
  pcemu_run();
  EXPECT_FALSE(pcemu.stopped);
  EXPECT_EQ(pcemu.counter, 0);
  EXPECT_EQ(pcemu_reg16(PC_CS), 0xF000);
  // The start program ran: blanks in grey on black, then the greeting.
  const std::string greeting = BIOSGEN_GREETING;
  for (size_t i = 0; i < greeting.size(); ++i) EXPECT_EQ(pcemu.mem[PCEMU_SCREEN + 2 * i], uint8_t(greeting[i]));
  EXPECT_EQ(pcemu.mem[PCEMU_SCREEN + 1], 0x07);
  // The attribute of the last cell, 80 * 25 * 2 - 1; together with the first cell's it shows that
  // the blanking spans the whole screen.
  EXPECT_EQ(pcemu.mem[PCEMU_SCREEN + 3999], 0x07);
  EXPECT_EQ(pcemu.cursor_x, 0);
  // The greeting ends with the cursor at the start of the second row.
  EXPECT_EQ(pcemu.cursor_y, 1);
}

// The port byte starts at 0 and loses one per instruction, so four instructions leave 0xFC. The
// value put in port 0x20 beforehand must be gone after the run.
TEST_F(PcemuMachine, PortFortyCountsDownEachInstruction) {
  load({0x90, 0x90, 0x90});
  pcemu.ports[0x20] = 5;
  pcemu_run();
  EXPECT_EQ(pcemu.ports[0x40], uint8_t(-4));  // three NOPs and the far jump
  EXPECT_EQ(pcemu.ports[0x20], 0);
}

// A hook is the hook opcode followed by its number. Hook 0 passes AL to the host, collected in
// output, hook 1 writes the time, and after hooks 2 and 3 AL is 0 while AH keeps its 0x66.
TEST_F(PcemuMachine, HostHooks) {
  run_case({"hook 0 writes AL", {0xB0, 0x41, BIOSGEN_HOOK_OPCODE, 0x00, 0xB0, 0x42, BIOSGEN_HOOK_OPCODE, 0x00}, {}, {}});
  EXPECT_EQ(output, "AB");
  run_case({"hooks 2 and 3 transfer nothing", {0xB0, 0x55, BIOSGEN_HOOK_OPCODE, 0x02, 0xB4, 0x66, BIOSGEN_HOOK_OPCODE,
                                                0x03},
            {}, {{PC_AX, 0x6600}}});
  load({BIOSGEN_HOOK_OPCODE, 0x01});
  pcemu_set_reg16(PC_BX, 0x10);
  pcemu_run();
  // Nine 32-bit values at ES:BX in the order of struct tm: seconds, minutes, hours, day, month,
  // year since 1900, weekday, day of the year, daylight saving.
  const int32_t want[9] = {1, 2, 3, 4, 5, 126, 6, 7, 1};
  int32_t got[9];
  std::memcpy(got, pcemu.mem + ES0 + 0x10, sizeof got);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], want[i]) << i;
}

// Accesses at the top of memory and the port space stay inside, and table
// addresses from the BIOS file are checked.
TEST_F(PcemuMachine, AccessesNearTheTopStayInside) {
  // The time written at FFFF:FFF0 keeps the bytes that fit in memory.
  load({BIOSGEN_HOOK_OPCODE, 0x01});
  // FFFF:FFF0 is 0x10FFE0, 16 bytes below the end of memory. Four of the nine values fit there,
  // from the seconds to the day of the month; the other five must reach neither the padding nor
  // the ports.
  pcemu_set_reg16(PC_ES, 0xFFFF);
  pcemu_set_reg16(PC_BX, 0xFFF0);
  pcemu_run();
  EXPECT_TRUE(at_end());
  EXPECT_EQ(pcemu.mem[PCEMU_MEM_SIZE - 16], 1);      // seconds
  EXPECT_EQ(pcemu.mem[PCEMU_MEM_SIZE - 4], 4);       // day of the month
  for (uint32_t i = 0; i < PCEMU_PAD; ++i) EXPECT_EQ(pcemu.mem[PCEMU_MEM_SIZE + i], 0) << i;
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(pcemu.ports[i], 0) << i;

  // A word at FFFF:FFFF and a word port at 0xFFFF.
  run_case({"word at the top", {0xA3, 0xFF, 0xFF, 0xA1, 0xFF, 0xFF}, {{PC_DS, 0xFFFF}, {PC_AX, 0x1234}},
            {{PC_AX, 0x1234}}, "", "", "", {}, {{PCEMU_MEM_SIZE - 1, 0x34}}});
  EXPECT_EQ(pcemu.ports[0], 0);  // the word's high byte went to the slack
  // The word spans port 0xFFFF and the byte behind it. Reading back 0xABCD after AX was cleared
  // shows that the high byte was kept too, without wrapping to port 0.
  run_case({"word port at the top", {0xBA, 0xFF, 0xFF, 0xEF, 0x31, 0xC0, 0xED}, {{PC_AX, 0xABCD}},
            {{PC_AX, 0xABCD}}});
  EXPECT_EQ(pcemu.ports[0xFFFF], 0xCD);

  // Directory entries pointing anywhere: every read outside memory gives 0.
  for (uint32_t bad : {0xFFFFFFF0u, PCEMU_MEM_SIZE - 1, 0x80000000u}) {
    // Entry 0 of the table directory stays as it is and the others get the bad address. The three
    // values try an address that overflows when an index is added, the last byte of memory, and
    // one that is negative as a signed number. Nothing is compared; the runs just have to come
    // back.
    load({0x90, 0x40, 0x90});
    for (int k = 0; k < PCEMU_TABLE_COUNT; ++k)
      if (k != 0) std::memcpy(pcemu.mem + PCEMU_TABLES + 4 * k, &bad, 4);
    pcemu_run();
  }
}

// Passes when the interpreter survives arbitrary code, registers and segments; no result is
// compared.
TEST_F(PcemuMachine, RandomBytesRunAsAProgram) {
  // A fixed seed gives the same programs on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    std::vector<uint8_t> code(4096);
    for (uint8_t& b : code) b = uint8_t(rng());
    load(code);
    for (int r = 0; r < 8; ++r) pcemu_set_reg16(r, uint16_t(rng()));
    pcemu_set_reg16(PC_DS, uint16_t(rng()));
    pcemu_set_reg16(PC_ES, uint16_t(rng()));
    // Any byte value, so the cursor may start far outside the 80 by 25 screen before the program
    // writes text.
    pcemu.cursor_x = uint8_t(rng()), pcemu.cursor_y = uint8_t(rng());
    pcemu_run();
    // The second batch goes on from whatever state the first one left, or through the restart if
    // the first one reached 0:0.
    pcemu_run();
  }
}

}  // namespace
