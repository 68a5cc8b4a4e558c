// The "ms-dos" source.
#include "sources/media/pcemu/msdos.h"

#include <cstring>

#include "core/base/log.h"
#include "core/input/keys.h"
#include "gfx/picture.h"
#include "gfx/raster/pixel.h"
#include "gfx/text/font.h"
#include "plat/fs.h"

// Runs the emulated PC inside a deck. Set-up opens the image files and loads the start state into
// the shared machine. Each render then executes one batch under the machine's lock, copies out
// memory, text screen and cursor, and draws from those copies. Attaching and leaving only switch
// the keyboard flag.
msdos_module msdos;

namespace {

constexpr uint32_t fg_colours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr uint8_t bg_colours[8][3] = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00},
                                      {0x00, 0xAA, 0xAA}, {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA},
                                      {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA}};
constexpr uint8_t cursor_colour[3] = {0xC0, 0xC0, 0xC0};
constexpr int CELL_W = 16, CELL_H = 28;

// The descriptor becomes -1, so closing it again does nothing.
void close_fd(int32_t& fd) {
  if (fd >= 0) fs_close(fd);
  fd = -1;
}

// An inclusive rectangle cut to the frame (the fill itself does not clip).
void fill_clipped(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb) {
  if (x2 >= gfx_width()) x2 = gfx_width() - 1;
  if (y2 >= gfx_height()) y2 = gfx_height() - 1;
  gfx_fill_rect(buf, x1, y1, x2, y2, rgb);
}

void render(source_call* rec) {
  uint32_t* buf = *rec->frame;
  uint8_t screen[MSDOS_SCREEN_BYTES];
  uint8_t cx, cy;
  const size_t frame_bytes = size_t(gfx_width()) * size_t(gfx_height()) * 4;
  gfx_clear_frame(buf);
  {
    std::lock_guard<std::mutex> hold(pcemu_lock);
    pcemu_run();
    // The memory image over the frame's start, as far as the frame reaches.
    std::memcpy(buf, pcemu.mem, frame_bytes < PCEMU_MEM_SIZE ? frame_bytes : PCEMU_MEM_SIZE);
    // The text screen and cursor are copied while locked, so the drawing below can run without
    // holding up pcemu_key.
    std::memcpy(screen, pcemu.mem + PCEMU_SCREEN, MSDOS_SCREEN_BYTES);
    cx = pcemu.cursor_x, cy = pcemu.cursor_y;
  }
  msdos_draw_screen(buf, screen, cx, cy);
}

wt_button_def reset_button{"reset", msdos_setup, "^HELP^"};
const gui_placement panel_rows[] = {
    {wt_button, 0, 0, &reset_button},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

}  // namespace

void msdos_draw_screen(uint32_t* buf, const uint8_t* screen, uint8_t cursor_x, uint8_t cursor_y) {
  for (int r = 0; r < PCEMU_ROWS; ++r)
    for (int c = 0; c < PCEMU_COLS; ++c) {
      const uint8_t ch = screen[(r * PCEMU_COLS + c) * 2];
      const uint8_t attr = screen[(r * PCEMU_COLS + c) * 2 + 1];
      const int32_t x = CELL_W * c, y = CELL_H * r;
      // Attribute bits 4 to 6 choose the background and bits 0 to 3 the text colour; bit 7 is
      // ignored. 0x1F gives background 1 and text colour 15.
      fill_clipped(buf, x, y, x + CELL_W, y + CELL_H, bg_colours[attr >> 4 & 7]);
      font_putc_2x(buf, uint16_t(x), uint16_t(y), 5, ch, fg_colours[attr & 15]);
    }
  fill_clipped(buf, CELL_W * cursor_x + 2, CELL_H * cursor_y + 26, CELL_W * cursor_x + 14, CELL_H * cursor_y + 28,
               cursor_colour);
}

void msdos_setup() {
  // The mutex is not recursive, so a caller must not already hold it.
  std::lock_guard<std::mutex> hold(pcemu_lock);
  // F000:0100 is address 0xF0100, where the BIOS file is read below.
  pcemu_set_reg16(PC_CS, 0xF000);
  pcemu.mem[PCEMU_REGS + 4] = 0;  // DL: boot from the floppy
  log_line("DL: %x - %s", pcemu.mem[PCEMU_REGS + 4], "hd.img");
  // A reset opens the files anew: the descriptors from before go first.
  close_fd(msdos.disk_fd);
  close_fd(msdos.floppy_fd);
  close_fd(msdos.bios_fd);
  msdos.disk_fd = fs_open("hd.img", FS_READ);
  msdos.floppy_fd = fs_open("Dos6.22.img", FS_READ);
  msdos.bios_fd = fs_open("bios", FS_READ);
  log_line("bios: %d floppy: %d disk: %d (%s)", msdos.bios_fd, msdos.floppy_fd, msdos.disk_fd, "hd.img");
  // CX:AX: the disk's size in 512-byte sectors.
  const int64_t end = msdos.disk_fd >= 0 ? fs_seek(msdos.disk_fd, 0, SEEK_END) : 0;
  // A missing disk or a failed seek counts as 0 sectors. 1474560 bytes give 2880, so AX is 2880
  // and CX is 0.
  const uint32_t sectors = end > 0 ? uint32_t(uint64_t(end) >> 9) : 0;
  pcemu_set_reg16(PC_AX, uint16_t(sectors));
  pcemu_set_reg16(PC_CX, uint16_t(sectors >> 16));
  pcemu.ip = 0x0100;
  if (msdos.bios_fd >= 0) {
    fs_seek(msdos.bios_fd, 0, SEEK_SET);
    // 0xFF00 bytes reach exactly to the end of segment F000.
    fs_read(msdos.bios_fd, pcemu.mem + 0xF0100, 0xFF00);
  }
  std::memset(pcemu.mem + PCEMU_SCREEN, 0, MSDOS_SCREEN_BYTES);
}

void msdos_reset() {
  close_fd(msdos.disk_fd);
  close_fd(msdos.floppy_fd);
  close_fd(msdos.bios_fd);
  panel_release(&msdos.panel);
  // This sets the descriptors to -1 and empties the panel, so the closing and releasing above must
  // come first.
  msdos = msdos_module{};
  pcemu_reset();
}

void src_ms_dos(uint8_t msg, source_call* rec) {
  switch (msg) {
    case MSG_LOAD: msdos_setup(); break;
    case MSG_ATTACH: pcemu_keyboard = 1; break;
    case MSG_RENDER: render(rec); break;
    case MSG_LEAVE: pcemu_keyboard = 0; break;
    case MSG_BUILD_GUI: panel_single_build(rec, &msdos.panel, "MS-DOS", panel_rows, false); break;
    default: break;
  }
  // Set for every message, handled or not.
  rec->default_state = &msdos.templ;
  rec->state_size = 1;
}
