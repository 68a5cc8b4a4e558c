#pragma once
// The PC emulator's BIOS image, generated: a near jump over the directory
// of decode-table addresses, the tables the interpreter decodes with, the
// interrupt handlers and a start program that fills the text screen with
// grey-on-black blanks, greets through interrupt 0x10 and echoes typed
// keys. Loaded at F000:0100.
#include <cstdint>
#include <vector>

// Image offset of a placed test program and the IP it starts at (CS F000).
constexpr uint32_t BIOSGEN_TEST_OFFSET = 0x8000;
constexpr uint16_t BIOSGEN_TEST_IP = 0x0100 + BIOSGEN_TEST_OFFSET;
// The opcode of the host hooks (followed by the hook number).
constexpr uint8_t BIOSGEN_HOOK_OPCODE = 0x0F;
// The greeting the start program prints.
constexpr const char* BIOSGEN_GREETING = "LumenVortex PC ready";

// The image; with a program, the program follows at BIOSGEN_TEST_OFFSET,
// ended by a far jump to 0000:0000, which ends the batch that reaches it.
std::vector<uint8_t> biosgen_image(const std::vector<uint8_t>& program = {});
