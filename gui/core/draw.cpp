/*
 * Draws lines, rectangles, pictures and pattern fills straight into the 32-bit pixels of
 * gui_pixels. Many public functions are thin wrappers that choose a step, a colour table or a key
 * and hand over to a few shared routines. Those limit the request to the buffer, write the pixels
 * and then report the area. Picture copies also obey gui_clip; lines, fills and patterns do not.
 * Patterns draw nothing until gui_pattern_atlas_build has made the atlas.
 */
#include "gui/core/draw.h"

#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "gui/core/state.h"

picture gui_pattern_atlas;

namespace {

// {255, 192, 0} gives 0x00FFC000; the top byte stays 0.
uint32_t rgb_pixel(const uint8_t* rgb) { return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]; }

// Does no range check, so callers have to clip y first. gui_pitch counts bytes, hence the byte
// pointer.
uint32_t* row_at(int32_t y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(gui_pixels) + int64_t(y) * gui_pitch);
}

bool inside(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < gui_width && y < gui_height; }

// A pixel rectangle cut to the GUI; false when nothing is left.
bool clip_gui(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  if (!gui_pixels) return false;
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  if (w > gui_width - x) w = gui_width - x;
  if (h > gui_height - y) h = gui_height - y;
  return w > 0 && h > 0;
}

// Walks the longer axis and tracks the other in 16.16 fixed point. From (0, 0) to (4, 2) the slope
// is 32768, so x 0 to 4 land on rows 0, 0, 1, 1, 2. A step above 1 leaves gaps, counted from the
// end with the smaller coordinate on the longer axis, so the other end may stay unset.
void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step, const uint8_t* rgb) {
  if (step < 1) step = 1;
  const uint32_t c = rgb_pixel(rgb);
  const bool along_x = std::abs(x2 - x1) > std::abs(y2 - y1);
  int32_t a1 = along_x ? x1 : y1, a2 = along_x ? x2 : y2;
  int32_t b1 = along_x ? y1 : x1, b2 = along_x ? y2 : x2;
  if (a1 > a2) std::swap(a1, a2), std::swap(b1, b2);
  // A single point has no length to divide by, so its slope is 0.
  const int32_t slope = a2 == a1 ? 0 : int32_t((int64_t(b2 - b1) << 16) / (a2 - a1));
  int64_t minor = int64_t(b1) << 16;
  const int64_t add = int64_t(slope) * step;
  if (gui_pixels)
    for (int64_t a = a1; a <= a2; a += step, minor += add) {
      const int32_t b = int32_t(minor >> 16);
      const int32_t px = along_x ? int32_t(a) : b, py = along_x ? b : int32_t(a);
      // Testing each pixel, instead of moving the end points, keeps the slope of a line that is
      // partly outside.
      if (inside(px, py)) row_at(py)[px] = c;
    }
  // The report covers the bounding box of the whole line, cut to the buffer.
  int32_t x = x1 < x2 ? x1 : x2, y = y1 < y2 ? y1 : y2, w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
  if (clip_gui(x, y, w, h)) gui_report(x, y, w, h);
}

void rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t step, const uint8_t* rgb) {
  line(x, y, x + w - 1, y, step, rgb);
  line(x + w - 1, y, x + w - 1, y + h - 1, step, rgb);
  line(x, y + h - 1, x + w - 1, y + h - 1, step, rgb);
  line(x, y, x, y + h - 1, step, rgb);
}

// The blits' clipping against gui_clip (and the buffer) and the picture.
bool clip_blit(int32_t& x, int32_t& y, int32_t& w, int32_t& h, const picture* pic, int32_t& sx, int32_t& sy) {
  // A negative source offset is refused, not clipped.
  if (!gui_pixels || !pic->pixels || sx < 0 || sy < 0) return false;
  if (w == -1) w = pic->width;
  if (h == -1) h = pic->height;
  // The limits x2 and y2 are inclusive, so the buffer's own limit is its last index.
  const int32_t cx1 = gui_clip.x1 > 0 ? gui_clip.x1 : 0, cy1 = gui_clip.y1 > 0 ? gui_clip.y1 : 0;
  const int32_t cx2 = gui_clip.x2 < gui_width - 1 ? gui_clip.x2 : gui_width - 1;
  const int32_t cy2 = gui_clip.y2 < gui_height - 1 ? gui_clip.y2 : gui_height - 1;
  if (x + w < cx1 || x > cx2 || y + h < cy1 || y > cy2 || w <= 0 || h <= 0) return false;
  // The source start moves along with the left or top cut, and has to do so before the picture's
  // size is checked below. With x 5 and the edge at 8, three source columns are skipped.
  if (x < cx1) {
    const int32_t d = cx1 - x;
    sx += d, w -= d, x = cx1;
  }
  if (y < cy1) {
    const int32_t d = cy1 - y;
    sy += d, h -= d, y = cy1;
  }
  if (sx + w > pic->width) w = pic->width - sx;
  if (sy + h > pic->height) h = pic->height - sy;
  if (sx > pic->width || sy > pic->height || w <= 0 || h <= 0) return false;
  // With cx2 at 99, x 90 and w 20 become w 10, which is columns 90 to 99.
  if (x + w > cx2) w = cx2 - x + 1;
  if (y + h > cy2) h = cy2 - y + 1;
  return w > 0 && h > 0;
}

void blit32(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t sx, int32_t sy, bool keyed,
            uint32_t key) {
  if (!pic) {
    log_line("NULLPIC");
    return;
  }
  if (!clip_blit(x, y, w, h, pic, sx, sy)) return;
  // Only source pixels with a top byte of 0xFF can match the key; others are copied even if their
  // lower three bytes equal it.
  const uint32_t skip = key | 0xFF000000u;
  for (int32_t r = 0; r < h; r++) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(pic->pixels) + int64_t(sy + r) * pic->width + sx;
    uint32_t* d = row_at(y + r) + x;
    if (!keyed) {
      std::memcpy(d, s, size_t(w) * 4);
      continue;
    }
    for (int32_t k = 0; k < w; k++)
      if (s[k] != skip) d[k] = s[k];
  }
  gui_report(x, y, w, h);
}

// 8-bit pixels through a colour table; key -1 skips nothing.
void blit8(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t sx, int32_t sy, const uint32_t* table,
           int32_t key) {
  if (!pic) {
    log_line("NULLPIC");
    return;
  }
  if (!clip_blit(x, y, w, h, pic, sx, sy)) return;
  for (int32_t r = 0; r < h; r++) {
    const uint8_t* s = pic->pixels + int64_t(sy + r) * pic->width + sx;
    uint32_t* d = row_at(y + r) + x;
    // The key is compared with the raw source byte, before the table is applied; a byte can never
    // equal -1.
    for (int32_t k = 0; k < w; k++)
      if (s[k] != key) d[k] = table[s[k]];
  }
  gui_report(x, y, w, h);
}

void grey_table(uint32_t* t) {
  for (uint32_t v = 0; v < 256; v++) t[v] = v << 16 | v << 8 | v;
}

void pattern(int32_t x, int32_t y, int32_t w, int32_t h, int32_t n) {
  if (!gui_pattern_atlas.pixels || n < 0 || n >= GUI_PATTERN_TILES) return;
  if (!clip_gui(x, y, w, h)) return;
  const uint32_t* atlas = reinterpret_cast<const uint32_t*>(gui_pattern_atlas.pixels);
  for (int32_t py = y; py < y + h; py++) {
    // The tile is anchored to the buffer's origin, not to x and y, so adjoining or clipped fills
    // line up.
    const uint32_t* tile = atlas + (py & 15) * gui_pattern_atlas.width + n * 16;
    uint32_t* d = row_at(py);
    for (int32_t px = x; px < x + w; px++)
      if (tile[px & 15]) d[px] = tile[px & 15];
  }
  gui_report(x, y, w, h);
}

}  // namespace

void gui_pattern_atlas_build() {
  if (gui_pattern_atlas.pixels) return;
  if (!gfx_picture_alloc32(&gui_pattern_atlas, 16 * GUI_PATTERN_TILES, 16)) return;
  // Eight figures in four colour pairs: stripes, checks, dots and hatches.
  static constexpr uint32_t INK[4] = {0x00606060, 0x00C08000, 0x00203040, 0x00A0A0A0};
  uint32_t* p = reinterpret_cast<uint32_t*>(gui_pattern_atlas.pixels);
  for (int n = 0; n < GUI_PATTERN_TILES; n++) {
    // Figures 4 to 7 get paper 0 and so transparent gaps, the others a dark solid paper. Tile 13
    // is figure 5 in ink 1: a vertical line every 4 pixels with gaps between.
    const uint32_t ink = INK[n >> 3], paper = (n & 4) ? 0 : 0x00181818;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) {
        bool on = false;
        switch (n & 7) {
          case 0: on = ((x + y) & 7) < 2; break;
          // Masking also wraps negative differences, -1 & 7 being 7, so the stripes run on across
          // the diagonal.
          case 1: on = ((x - y) & 7) < 2; break;
          case 2: on = ((x >> 2) ^ (y >> 2)) & 1; break;
          case 3: on = (x & 3) == 0 && (y & 3) == 0; break;
          case 4: on = (y & 3) == 0; break;
          case 5: on = (x & 3) == 0; break;
          case 6: on = ((x >> 3) ^ (y >> 3)) & 1; break;
          default: on = ((x + y) & 3) == 0 || ((x - y) & 3) == 0; break;
        }
        p[y * gui_pattern_atlas.width + n * 16 + x] = on ? ink : paper;
      }
  }
}

void gui_draw_reset() {
  if (gui_pattern_atlas.pixels) free_loaded(&gui_pattern_atlas);
  // Null pixels let gui_pattern_atlas_build generate the atlas again.
  gui_pattern_atlas = picture{};
}

void gui_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb) { line(x1, y1, x2, y2, 1, rgb); }

void gui_line_dotted(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step, const uint8_t* rgb) {
  line(x1, y1, x2, y2, step, rgb);
}

void gui_rect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb) { rect(x, y, w, h, 1, rgb); }

void gui_rect_dotted(int32_t x, int32_t y, int32_t w, int32_t h, int32_t step, const uint8_t* rgb) {
  rect(x, y, w, h, step, rgb);
}

void gui_fill_rect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb) {
  // Drawn whole or not at all: with gui_width 800 and x 700, w 99 is drawn and w 100 is not.
  if (!gui_pixels || x < 0 || y < 0 || x + w >= gui_width || y + h >= gui_height || w <= 0 || h <= 0) return;
  const uint32_t c = rgb_pixel(rgb);
  for (int32_t r = y; r < y + h; r++) {
    uint32_t* d = row_at(r) + x;
    for (int32_t k = 0; k < w; k++) d[k] = c;
  }
  gui_report(x, y, w, h);
}

void gui_blit(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t sx, int32_t sy) {
  blit32(x, y, w, h, pic, sx, sy, false, 0);
}

void gui_blit_keyed(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t sx, int32_t sy, uint32_t key) {
  blit32(x, y, w, h, pic, sx, sy, true, key);
}

void gui_blit8_grey(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t sx, int32_t sy) {
  uint32_t t[256];
  grey_table(t);
  blit8(x, y, w, h, pic, sx, sy, t, -1);
}

void gui_blit8_keyed(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t sx, int32_t sy, uint8_t key) {
  uint32_t t[256];
  grey_table(t);
  blit8(x, y, w, h, pic, sx, sy, t, key);
}

void gui_blit8_tint(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t sx, int32_t sy,
                    const uint8_t* rgb) {
  uint32_t t[256];
  // Scales the tint by the source value: 128 with {255, 192, 0} gives {128, 96, 0}. Value 0
  // becomes black and is still drawn.
  for (uint32_t v = 0; v < 256; v++) t[v] = (rgb[0] * v / 255) << 16 | (rgb[1] * v / 255) << 8 | (rgb[2] * v / 255);
  blit8(x, y, w, h, pic, sx, sy, t, -1);
}

void gui_blit8(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t sx, int32_t sy, uint8_t key,
               uint8_t index, const uint8_t* rgb) {
  uint32_t t[256];
  grey_table(t);
  // Has to follow grey_table, which fills every entry. If index equals key the pixel is skipped,
  // because the key is tested first.
  t[index] = rgb_pixel(rgb);
  blit8(x, y, w, h, pic, sx, sy, t, key);
}

void gui_draw_image(int32_t dx, int32_t dy, picture* pic) {
  if (!pic) return;
  // Cells become pixels here: gui_cell_x 10 with dx 1 gives x 88.
  const int32_t x = (gui_cell_x + dx) * 8, y = (gui_cell_y + dy) * 8;
  if (pic->type == PIC_32BIT) {
    blit32(x, y, -1, -1, pic, 0, 0, false, 0);
  } else if (pic->type == PIC_8BIT) {
    uint32_t t[256];
    grey_table(t);
    blit8(x, y, -1, -1, pic, 0, 0, t, -1);
  }
}

void gui_image_free(picture* pic) {
  if (!pic || !pic->pixels) return;
  free_loaded(pic);
  // A second call then returns at the check above; the picture struct itself stays with the
  // caller.
  pic->pixels = nullptr;
}

void gui_image_cross(picture* pic, int32_t n) {
  // n has to fit both sides, which keeps the strokes inside the picture. With n 9 they run along
  // row 4 and column 4, from 0 to 8, one byte per pixel.
  if (!pic || !pic->pixels || n <= 0 || n > pic->width || n > pic->height) return;
  const int32_t half = n / 2;
  for (int32_t k = 0; k < n; k++) {
    pic->pixels[int64_t(half) * pic->width + k] = 128;
    pic->pixels[int64_t(k) * pic->width + half] = 128;
  }
}

void gui_fill_pattern(int32_t x, int32_t y, int32_t w, int32_t h, int32_t n) { pattern(x, y, w, h, n); }

// The strips overlap in the corners without a seam, because pattern ties its tiles to the buffer's
// origin.
void gui_pattern_frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t n) {
  pattern(x, y, w, 4, n);
  pattern(x, y + h - 4, w, 4, n);
  pattern(x, y, 4, h, n);
  pattern(x + w - 4, y, 4, h, n);
}
