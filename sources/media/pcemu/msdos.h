#pragma once
// The "ms-dos" source: the emulated PC of pcemu.h in a deck. Loading and
// the panel's "reset" button set the machine up from the files "hd.img",
// "Dos6.22.img" and "bios" in the working folder; every render runs one
// batch and draws the 80 x 25 text screen with its cursor.
#include <cstdint>

#include "core/decks/source.h"
#include "sources/media/pcemu/pcemu.h"
#include "sources/picture/frame.h"  // source_panel

void src_ms_dos(uint8_t msg, source_call* rec);

struct msdos_module {
  int32_t disk_fd = -1, floppy_fd = -1, bios_fd = -1;  // -1 while closed
  uint8_t templ = 0;                                   // the one-byte template state
  source_panel panel{};                                // "MS-DOS": the "reset" button
};
extern msdos_module msdos;

constexpr uint32_t MSDOS_SCREEN_BYTES = PCEMU_COLS * PCEMU_ROWS * 2;

// The render's drawing: 80 x 25 cells (character, attribute) in 16 x 28
// pixels from the frame's top-left corner, cut to the frame, and the cursor
// underline in cell (cursor_x, cursor_y).
void msdos_draw_screen(uint32_t* buf, const uint8_t* screen, uint8_t cursor_x, uint8_t cursor_y);

// The set-up of loading and of the "reset" button.
void msdos_setup();
// Closes the image files, releases the panel and resets the machine and the
// module.
void msdos_reset();
