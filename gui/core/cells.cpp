/*
 * Draws a grid of 8 x 8 pixel character cells by comparing what callers want with what was last
 * taken for drawing. Callers write the wanted planes; gui_cells_render finds the differences, arms
 * a countdown in the flags plane and redraws a cell on each render until that countdown reaches 0.
 * Filling, invalidating and darkening steer this comparison or the countdown and leave the pixels
 * alone. gui_font_load has to run first, since it sizes the planes; a null chars plane means there
 * is no grid.
 */
#include "gui/core/cells.h"

#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/startup/clock.h"
#include "gfx/raster/kernels.h"
#include "gui/core/state.h"

namespace {

constexpr uint32_t FG_DEFAULT[16] = {
    0x00FFFFFF, 0x00FFA000, 0x00A0E0FF, 0x00A0FFCD, 0x00CFE477, 0x00D0D0D0, 0x00FFECAB, 0x00000000,
    0x00D1FDFB, 0x00FF0BC8, 0x00F1C44B, 0x00BAFF00, 0x00729370, 0x00FFFFFF, 0x00FFE0E0, 0x00808080};
constexpr uint32_t BG_DEFAULT[16] = {
    0x00000000, 0x00C08000, 0x00808080, 0x00FFA000, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF,
    0x00C00000, 0x00008000, 0x000000C0, 0x0000A0FF, 0x00C600FF, 0x00000000, 0x00C0C0C0, 0x00E8E8E8};

constexpr char FONT_NAME[] = "lumenvortex\\gui\\guidev7.fnt";

// Addresses of the pointers themselves, so that reset and load can free, null and allocate the
// planes in a loop.
uint8_t** planes[] = {&gui_cells.chars, &gui_cells.colours, &gui_cells.shown_chars,
                      &gui_cells.shown_colours, &gui_cells.flags};

// A cell rectangle cut to the grid; false when nothing of it is left.
bool clip_cells(int32_t& col, int32_t& row, int32_t& w, int32_t& h) {
  if (!gui_cells.chars) return false;
  // Cutting the left or top shortens the extent by the same amount: col -2 with w 5 becomes col 0
  // with w 3.
  if (col < 0) w += col, col = 0;
  if (row < 0) h += row, row = 0;
  if (w > gui_cells.cols - col) w = gui_cells.cols - col;
  if (h > gui_cells.rows - row) h = gui_cells.rows - row;
  return w > 0 && h > 0;
}

bool in_grid(int32_t col, int32_t row) {
  return gui_cells.chars && col >= 0 && row >= 0 && col < gui_cells.cols && row < gui_cells.rows;
}

void mark_due(int32_t col, int32_t row) {
  if (!in_grid(col, row)) return;
  uint8_t& f = gui_cells.flags[row * gui_cells.cols + col];
  // Only the countdown is rearmed; the darken and see-through bits stay as they were.
  f = uint8_t((f & 0xC0) | (gui_redraw_frames & 0x3F));
}

// Each channel c of the background becomes c * 3 / 4 within its own byte.
uint32_t three_quarters(uint32_t c) {
  uint32_t t = 0;
  // The top byte comes out as 0; 0x00C08000 gives 0x00906000.
  for (int s = 0; s < 24; s += 8) t |= (((c >> s) & 0xFF) * 3 / 4) << s;
  return t;
}

void build_glyph_pic(int n) {
  picture* pic = &gui_glyph_pics[n];
  if (!gfx_picture_alloc8(pic, 10, 10)) return;
  // The glyph sits one pixel in from each edge, offset 11 being row 1, column 1. Ink is 255,
  // outline 1.
  uint8_t* p = pic->pixels;
  for (int r = 0; r < 8; r++)
    for (int b = 7; b >= 0; b--) p[11 + r * 10 + (7 - b)] = (gui_font_bits[n * 8 + r] >> b) & 1 ? 255 : 0;
  // Above-right and below-left are not outlined.
  static constexpr int NEIGHBOURS[] = {-10, -1, -11, 1, 10, 11};
  for (int i = 0; i < 100; i++) {
    // Only ink seeds the outline, so a new outline pixel does not spread further. Ink lies in rows
    // and columns 1 to 8, which keeps its neighbours from wrapping into another row.
    if (p[i] != 255) continue;
    for (int d : NEIGHBOURS) {
      const int j = i + d;
      if (j >= 0 && j < 100 && p[j] == 0) p[j] = 1;
    }
  }
}

}  // namespace

gui_cells_block gui_cells;
uint32_t fg_palette[16];
uint32_t bg_palette[16];
gui_caret_block gui_caret;
uint8_t gui_font_bits[GUI_FONT_BYTES];
picture gui_glyph_pics[256];
gui_cell_overlay* gui_cell_overlays;

void gui_cells_reset() {
  for (uint8_t** p : planes) {
    std::free(*p);
    *p = nullptr;
  }
  for (picture& pic : gui_glyph_pics) {
    if (pic.pixels) free_loaded(&pic);
    pic = picture{};
  }
  gui_cells.cols = 128;
  gui_cells.rows = 96;
  // Without planes the size is nominal: the null chars pointer is what stops the renderer and the
  // clipping.
  gui_cells.count = 0;
  std::memcpy(fg_palette, FG_DEFAULT, sizeof fg_palette);
  std::memcpy(bg_palette, BG_DEFAULT, sizeof bg_palette);
  gui_redraw_frames = 2;
  gui_caret = gui_caret_block{};
  std::memset(gui_font_bits, 0, sizeof gui_font_bits);
  // Drops the list only; the nodes are not freed here.
  gui_cell_overlays = nullptr;
}

void gui_font_load(int32_t width, int32_t height) {
  gui_cells_reset();
  // A missing or short font leaves the rest of the glyphs blank.
  char* data = nullptr;
  const int32_t size = load_file(FONT_NAME, &data, 0);
  if (size < GUI_FONT_BYTES) log_line("gui font %s: %d of %d bytes", FONT_NAME, size < 0 ? 0 : size, GUI_FONT_BYTES);
  if (data && size > 0) std::memcpy(gui_font_bits, data, size < GUI_FONT_BYTES ? size : GUI_FONT_BYTES);
  std::free(data);

  // Whole cells only: a width of 1023 gives 127 columns and leaves 7 pixels uncovered.
  gui_cells.cols = width >> 3;
  gui_cells.rows = height >> 3;
  if (gui_cells.cols < 0) gui_cells.cols = 0;
  if (gui_cells.rows < 0) gui_cells.rows = 0;
  gui_cells.count = gui_cells.cols * gui_cells.rows;
  for (uint8_t** p : planes) ALLOC_MEM(p, gui_cells.count, 0);
  // All planes or none, so that a test of chars alone is enough elsewhere.
  if (!gui_cells.chars || !gui_cells.colours || !gui_cells.shown_chars || !gui_cells.shown_colours ||
      !gui_cells.flags) {
    for (uint8_t** p : planes) std::free(*p), *p = nullptr;
    gui_cells.count = 0;
  } else {
    std::memset(gui_cells.chars, 255, gui_cells.count);
    std::memset(gui_cells.shown_chars, 255, gui_cells.count);
  }
  for (int n = 0; n < 256; n++) build_glyph_pic(n);
}

void gui_cells_render(uint8_t* pixels, int32_t pitch) {
  gui_cells_block& g = gui_cells;
  if (!g.chars || !pixels) return;
  const int32_t due = gui_redraw_frames & 0x3F;
  // Taking over the wanted values makes each change count once; the countdown then carries the
  // redraw. With gui_redraw_frames at 2 the cell is drawn in this call and the next.
  for (int32_t i = 0; i < g.count; i++) {
    if (g.chars[i] == g.shown_chars[i] && g.colours[i] == g.shown_colours[i]) continue;
    g.flags[i] = uint8_t((g.flags[i] & 0xC0) | due);
    g.shown_chars[i] = g.chars[i];
    g.shown_colours[i] = g.colours[i];
  }

  gui_caret_block& c = gui_caret;
  // The caret is erased by redrawing the cell beneath it, so this has to precede the drawing loop
  // to take effect in the same call.
  if (c.state == 2 || (c.enabled && (c.col != c.prev_col || c.row != c.prev_row))) mark_due(c.prev_col, c.prev_row);

  for (int32_t row = 0; row < g.rows; row++) {
    for (int32_t col = 0; col < g.cols; col++) {
      const int32_t i = row * g.cols + col;
      const uint8_t f = g.flags[i];
      if (!(f & 0x3F)) continue;
      const int32_t x = col * 8, y = row * 8;
      if (gui_dirty_on) gui_svc.dirty_rect_merge(x, y, 8, 8);
      // The countdown is non-zero here, so subtracting 1 cannot borrow from the two mode bits.
      g.flags[i] = uint8_t(f - 1);
      const uint32_t ink = fg_palette[g.shown_colours[i] & 15];
      const uint32_t paper = bg_palette[g.shown_colours[i] >> 4];
      const int32_t glyph = g.shown_chars[i] * 8;
      const int32_t dst = y * pitch + x * 4;
      // Bit 7 clear draws ink on paper, and bit 7 alone passes no paper. Both bits together also
      // pass the matching offset into gfx_frame2, computed with rows of gfx_frame_width pixels and
      // no padding.
      if (!(f & 0x80)) {
        pix_glyph_cell(gui_font_bits, glyph, pixels, pitch, dst, ink, paper);
      } else if (!(f & 0x40)) {
        pix_glyph_cell_transparent(gui_font_bits, glyph, pixels, pitch, dst, ink);
      } else if (gfx_frame2 && x + 8 <= gfx_frame_width && y + 8 <= gfx_frame_height) {
        pix_glyph_cell_backdrop(gui_font_bits, glyph, pixels, pitch, dst, (y * gfx_frame_width + x) * 4, ink,
                                three_quarters(paper));
      } else {
        // Beyond the output frame there is nothing to darken.
        pix_glyph_cell(gui_font_bits, glyph, pixels, pitch, dst, ink, paper);
      }
    }
  }

  if (c.enabled) {
    // The second modulo lifts a negative clock into 0 to 499: -1 gives 499. The caret is drawn in
    // the first half of the period and erased in the second.
    const int32_t phase = ((rec_clock % 500) + 500) % 500;
    if (phase > 250 && c.state != 0) {
      // The drawing loop has already run, so this redraw happens in the next render.
      mark_due(c.prev_col, c.prev_row);
      c.state = 0;
    } else if (phase < 250 && c.state == 0) {
      if (in_grid(c.col, c.row)) {
        uint32_t* p = reinterpret_cast<uint32_t*>(pixels + (c.row * 8 + 7) * pitch) + c.col * 8;
        for (int k = 1; k <= 6; k++) p[k] ^= 0xFFFFFF;
        gui_report(c.col * 8, c.row * 8 + 7, 8, 1);
      }
      c.state = 1;
    }
  }
  c.prev_col = c.col;
  c.prev_row = c.row;
}

// The index wraps, so 17 sets entry 1. Cells are not rearmed: those already drawn keep the old
// colour until something else redraws them.
void gui_set_fg(int32_t n, uint32_t rgb) { fg_palette[n & 15] = rgb; }
void gui_set_bg(int32_t n, uint32_t rgb) { bg_palette[n & 15] = rgb; }

void gui_fill_char(int32_t col, int32_t row, int32_t w, int32_t h, uint8_t ch, uint8_t colour) {
  if (!clip_cells(col, row, w, h)) return;
  for (int32_t r = row; r < row + h; r++) {
    const int32_t i = r * gui_cells.cols + col;
    std::memset(gui_cells.chars + i, ch, w);
    std::memset(gui_cells.colours + i, colour, w);
    // The shown values differ from the wanted ones whatever ch and colour are, which forces a
    // redraw. Clearing the flags ends any darken or see-through mode.
    std::memset(gui_cells.shown_chars + i, ch == 0 ? 255 : 0, w);
    std::memset(gui_cells.shown_colours + i, uint8_t(~colour), w);
    std::memset(gui_cells.flags + i, 0, w);
  }
  gui_report(col * 8, row * 8, w * 8, h * 8);
}

void gui_fill(int32_t col, int32_t row, int32_t w, int32_t h) {
  if (!clip_cells(col, row, w, h)) return;
  for (int32_t r = row; r < row + h; r++) {
    const int32_t i = r * gui_cells.cols + col;
    // Wanted and shown are set alike, so the renderer sees no change to draw. The flags, with any
    // running countdown, are kept.
    std::memset(gui_cells.chars + i, 255, w);
    std::memset(gui_cells.shown_chars + i, 255, w);
    std::memset(gui_cells.colours + i, 0, w);
    std::memset(gui_cells.shown_colours + i, 0, w);
  }
  gui_report(col * 8, row * 8, w * 8, h * 8);
}

void gui_invalidate(int32_t col, int32_t row, int32_t w, int32_t h) {
  if (!clip_cells(col, row, w, h)) return;
  // Spoils only the shown colour: a cell whose wanted colour is not 255 now differs, and the next
  // render rearms it.
  for (int32_t r = row; r < row + h; r++) std::memset(gui_cells.shown_colours + r * gui_cells.cols + col, 255, w);
  gui_report(col * 8, row * 8, w * 8, h * 8);
}

void gui_darken_rect(int32_t col, int32_t row, int32_t w, int32_t h) {
  if (!clip_cells(col, row, w, h)) return;
  for (int32_t r = row; r < row + h; r++)
    for (int32_t k = col; k < col + w; k++) {
      const int32_t i = r * gui_cells.cols + k;
      // For glyph 255 the flags are cleared instead, which also cancels a pending redraw.
      gui_cells.flags[i] = gui_cells.chars[i] == 255 ? 0 : uint8_t(0xC0 | (gui_redraw_frames & 0x3F));
    }
}

void gui_caret_move(int32_t col, int32_t row) {
  gui_caret.col = col;
  gui_caret.row = row;
}

void gui_caret_move_rel(int32_t dx, int32_t dy) { gui_caret_move(gui_cell_x + dx, gui_cell_y + dy); }

void gui_caret_on() {
  gui_caret.enabled = 1;
  gui_caret.state = 0;
}

void gui_caret_off() {
  gui_caret.enabled = 0;
  // State 2 makes the next render redraw the cell; a caret that is not drawn needs no erasing and
  // stays at 0.
  if (gui_caret.state != 0) gui_caret.state = 2;
}

void gui_overlay_touch(gui_cell_picture* pic) {
  for (gui_cell_overlay* o = gui_cell_overlays; o; o = o->next)
    if (o->pic == pic) {
      // Good for two calls of gui_overlays_draw; only the first overlay in the list with this
      // picture is armed.
      o->countdown = 2;
      return;
    }
}

void gui_overlays_draw() {
  for (gui_cell_overlay* o = gui_cell_overlays; o; o = o->next) {
    if (!o->countdown) continue;
    o->countdown--;
    if (!gui_pixels || !o->pic || !o->pic->pixels) continue;
    // Cut to the grid and the buffer.
    int32_t col = o->col, row = o->row, w = o->pic->w, h = o->pic->h;
    // Taken before clip_cells changes col and row: at col -2 the copy starts at picture column 2.
    const int32_t src_col = col < 0 ? -col : 0, src_row = row < 0 ? -row : 0;
    if (!clip_cells(col, row, w, h)) continue;
    w = w < o->pic->w - src_col ? w : o->pic->w - src_col;
    h = h < o->pic->h - src_row ? h : o->pic->h - src_row;
    if (w <= 0 || h <= 0) continue;
    const int32_t pic_pitch = o->pic->w * 8;
    for (int32_t y = 0; y < h * 8; y++) {
      // The source is indexed in 32-bit pixels, 8 per cell, the destination in bytes, 32 per cell.
      const uint32_t* s = o->pic->pixels + int64_t(src_row * 8 + y) * pic_pitch + src_col * 8;
      uint8_t* d = reinterpret_cast<uint8_t*>(gui_pixels) + int64_t(row * 8 + y) * gui_pitch + col * 32;
      std::memcpy(d, s, size_t(w) * 32);
    }
  }
}
