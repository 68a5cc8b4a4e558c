// Message 0: every per-deck buffer, the distortion, sphere and row tables,
// the fonts and offset maps of the data pack, the kernels' own tables, the
// overlay picture list and the combo state. Runs once on the engine thread
// while the splash plays, yielding for a millisecond at fixed points.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/config/confman.h"
#include "core/config/ini.h"
#include "core/base/runstate.h"
#include "gfx/imgcache.h"
#include "gfx/picture_shares.h"
#include "plat/timer.h"
#include "posteffects/kernels/tables.h"
#include "posteffects/pipeline.h"
#include "posteffects/posteffects.h"

namespace {

constexpr int32_t SIDE = PFX_DISTORT_SIDE;

// The helpers that fill the tables only the frames read: the sphere tables
// while message 0 goes on, the distortion and offset remap tables from its
// end; joined at the end of message 0, or, deferred, by pfx_sphere_wait (at
// the latest when the process ends).
struct sphere_filler {
  std::thread worker;
  std::thread tables;
  bool defer = false;
  void join() {
    if (worker.joinable()) worker.join();
    if (tables.joinable()) tables.join();
  }
  ~sphere_filler() { join(); }
};
sphere_filler sphere_fill;
constexpr int32_t CENTRE = 220;

template <class T>
T* alloc_block(int64_t bytes) {
  T* p = nullptr;
  if (bytes > INT32_MAX) bytes = -1;  // ALLOC_MEM refuses and reports it
  ALLOC_MEM(&p, int32_t(bytes), 1);
  return p;
}

void buffers_alloc(int64_t frame) {
  for (int d = 0; d < PFX_DECKS; ++d) {
    pfx.pfx_hold_frame[d] = alloc_block<uint32_t>(frame);
    pfx.pfx_zoom_table[d] = alloc_block<int32_t>(frame);
    pfx.pfx_feedback_frame[d] = alloc_block<uint32_t>(frame);
    pfx.pfx_merge_frame[d] = alloc_block<uint32_t>(frame);
    pfx.emboss_light_map[d] = alloc_block<uint8_t>(PFX_EMBOSS_MAP_BYTES);
    pfx.pfx_gapper_frames[0][d] = alloc_block<uint32_t>(frame);
    pfx.pfx_gapper_frames[1][d] = alloc_block<uint32_t>(frame);
    pfx.pfx_offset_table[d] = alloc_block<int32_t>(frame);
  }
}

void distortion_tables_alloc() {
  const int64_t bytes = int64_t{PFX_DISTORT_CELLS} * 4;
  for (int d = 0; d < PFX_DECKS; ++d) {
    pfx.pfx_twirl_table[d] = alloc_block<int32_t>(bytes);
    pfx.pfx_lens_table[d] = alloc_block<int32_t>(bytes);
  }
  sleep_ms(1);
}

// Every deck gets the same tables: built once, copied.
void distortion_tables_fill() {
  const int64_t bytes = int64_t{PFX_DISTORT_CELLS} * 4;
  pfx_distort_table_build(pfx.pfx_twirl_table[0], 1, 2.0);
  pfx_distort_table_build(pfx.pfx_lens_table[0], 0, 1.0);
  for (int d = 1; d < PFX_DECKS; ++d) {
    if (pfx.pfx_twirl_table[d] && pfx.pfx_twirl_table[0])
      std::memcpy(pfx.pfx_twirl_table[d], pfx.pfx_twirl_table[0], size_t(bytes));
    if (pfx.pfx_lens_table[d] && pfx.pfx_lens_table[0])
      std::memcpy(pfx.pfx_lens_table[d], pfx.pfx_lens_table[0], size_t(bytes));
  }
}

// Glyph size of a font list row; 0 for any other size.
bool glyph_size(const char* size, int32_t* w, int32_t* h) {
  struct size_row {
    const char* text;
    int32_t w, h;
  };
  static constexpr size_row sizes[] = {{"8x8", 8, 8}, {"16x16", 16, 16}, {"8x16", 8, 16}, {nullptr, 0, 0}};
  for (const size_row* r = sizes; r->text; ++r) {
    if (std::strcmp(size, r->text)) continue;
    *w = r->w;
    *h = r->h;
    return true;
  }
  return false;
}

void fonts_load() {
  char file[260] = "";
  char size[256] = "";
  confman_pe_font_cols[0].dest = file;
  confman_pe_font_cols[1].dest = size;
  if (!confman_open(&confman_pe_font)) return;
  while (pfx.pfx_font_count < PFX_MAX_FONTS && confman_read_row(&confman_pe_font, confman_pe_font_cols)) {
    int32_t w = 0, h = 0;
    if (!glyph_size(size, &w, &h)) continue;
    char path[300];
    std::snprintf(path, sizeof path, "lumenvortex\\posteffects\\font\\%s", file);
    char* bits = nullptr;
    const int32_t bytes = load_file(path, &bits, 0);
    if (bytes < 0) continue;
    const int32_t count = bytes / ((w / 8) * h);
    if (count == 0) {  // not even one glyph: its map and the kernels would read past the file
      std::free(bits);
      continue;
    }
    pfx_font_record& f = pfx.pfx_font_table[pfx.pfx_font_count];
    f.bits = reinterpret_cast<uint8_t*>(bits);
    int n = 0;
    for (; n < 8 && file[n] && file[n] != '.'; ++n) f.name[n] = file[n];
    f.name[n] = 0;
    f.glyph_count = count;
    pfx_font_build_map(pfx.pfx_font_count, count, uint8_t(w), uint8_t(h));
    pfx.pfx_font_count += 1;
  }
  confman_close(&confman_pe_font);
}

// Reciprocal square root in single precision, as the sphere tables take it.
float rsqrt(float v) { return 1.0f / std::sqrt(v); }

float clamp_unit(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

void sphere_uv_alloc() {
  const int64_t bytes = int64_t{PFX_SPHERE_W} * PFX_SPHERE_H * 4;
  pfx.pfx_sphere_u = alloc_block<int32_t>(bytes);
  pfx.pfx_sphere_v = alloc_block<int32_t>(bytes);
}

void sphere_uv_fill() {
  if (!pfx.pfx_sphere_u || !pfx.pfx_sphere_v) return;
  const double pi = 3.14159265358979323846;
  for (int32_t y = -480; y < 480; ++y) {
    for (int32_t x = -640; x < 640; ++x) {
      const size_t cell = size_t(y + 480) * PFX_SPHERE_W + size_t(x + 640);
      if (x == 0 && y == 0) {  // no direction at the centre: the equator's start
        pfx.pfx_sphere_u[cell] = 0;
        pfx.pfx_sphere_v[cell] = 240;
        continue;
      }
      const float r = rsqrt(float(x * x + y * y + 10000));
      const float nx = float(x) * r, ny = float(y) * r;
      const float q = rsqrt(nx * nx + ny * ny);
      // Rounding can leave the quotients a hair outside [-1, 1].
      const float phi = std::asin(clamp_unit(ny * q));
      const float theta = std::acos(clamp_unit(nx * q / std::cos(phi)));
      pfx.pfx_sphere_u[cell] = std::abs(int32_t(double(theta) / pi * 640.0)) % 640;
      pfx.pfx_sphere_v[cell] = std::abs(int32_t((pi / 2 - double(phi)) / pi * 480.0)) % 480;
    }
  }
}

// Byte of an 8-bit map at (x, y), the coordinates held inside the frame.
int32_t map_at(const uint8_t* m, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (x > w - 1) x = w - 1;
  if (y > h - 1) y = h - 1;
  return m[size_t(y) * size_t(w) + size_t(x)];
}

void offset_thumb(pfx_offset_map& e, int32_t w, int32_t h) {
  const uint8_t* xm = e.x_map.pixels;
  const uint8_t* ym = e.y_map.pixels;
  for (int32_t ty = 0; ty < 24; ++ty) {
    for (int32_t tx = 0; tx < 32; ++tx) {
      const int32_t x1 = map_at(xm, 20 * tx, 20 * ty, w, h), x2 = map_at(xm, 20 * tx + 10, 20 * ty + 10, w, h);
      const int32_t y1 = map_at(ym, 20 * tx, 20 * ty, w, h), y2 = map_at(ym, 20 * tx + 10, 20 * ty + 10, w, h);
      int32_t a = x1 * 31 / 255 + x2 * 31 / 255;
      int32_t b = (y1 * 23 / 255 + y2 * 23 / 255) / 2;
      a = (a / 2) % 16;
      if (a >= 8) a = 15 - a;
      if (b >= 12) b = 23 - b;
      e.thumb.pixels[ty * 32 + tx] = uint8_t(a * 128 / 7 + b * 127 / 11);
    }
  }
}

// Sum of the 17 samples around pixel i (rows of w bytes).
int32_t sum17(const uint8_t* m, int64_t i, int64_t w) {
  static constexpr int8_t dx[17] = {0, -1, 1, 0, 0, -1, 1, -1, 1, -2, 2, 0, 0, -2, 2, -2, 2};
  static constexpr int8_t dy[17] = {0, 0, 0, -1, 1, -1, -1, 1, 1, 0, 0, -2, 2, -2, -2, 2, 2};
  int32_t s = 0;
  for (int k = 0; k < 17; ++k) s += m[i + dx[k] + dy[k] * w];
  return s;
}

// Rows y0 .. y1 - 1 of the map's remap table.
void offset_remap_rows(pfx_offset_map& e, int32_t w, int32_t h, int32_t y0, int32_t y1) {
  const uint8_t* xm = e.x_map.pixels;
  const uint8_t* ym = e.y_map.pixels;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int64_t i = int64_t{y} * w + x;
      int64_t sx, sy;
      if (x >= 2 && x < w - 2 && y >= 2 && y < h - 2) {
        sx = int64_t{w - 1} * sum17(xm, i, w) / 4335;
        sy = int64_t{h - 1} * sum17(ym, i, w) / 4335;
      } else {
        sx = int64_t{w - 1} * xm[i] / 255;
        sy = int64_t{h - 1} * ym[i] / 255;
      }
      e.remap[i] = int32_t((sx + int64_t{w} * sy) * 4);
    }
  }
}

// Each row reads only the two maps and writes only its own entries: a
// helper builds the lower half while this thread builds the upper.
void offset_remap(pfx_offset_map& e, int32_t w, int32_t h) {
  const int32_t half = h / 2;
  std::thread lower([&e, w, h, half] { offset_remap_rows(e, w, h, half, h); });
  offset_remap_rows(e, w, h, 0, half);
  lower.join();
}

void release_map(picture* pic) {
  if (pic->pixels) free_loaded(pic);
  *pic = picture{};
}

// A map must cover the frame byte for byte.
bool map_fits(const picture& p, int32_t w, int32_t h) { return p.pixels && p.width == w && p.height == h; }

// The map a row names into *m: the one a row before decoded from that file,
// or the file read now and kept for the rows after. False (m empty) when it
// does not load or does not cover the frame; *read tells a map read now.
bool offset_map_take(const char* file, picture_shares* shares, int32_t w, int32_t h, picture* m, bool* read) {
  char path[300];
  std::snprintf(path, sizeof path, "lumenvortex\\posteffects\\offset\\%s", file);
  const picture_take took =
      picture_shares_take(shares, path, m, [&path, w, h](picture* map) { return load_picture(path, map, w, h) == 0; });
  *read = false;
  if (took == picture_take::shared) return true;
  if (took == picture_take::failed) {
    // The load keeps a picture it read but could not fit, uncounted.
    picture_read_undo(m);
    *m = picture{};
    return false;
  }
  if (!map_fits(*m, w, h)) {
    release_map(m);
    return false;
  }
  picture_shares_add(shares, path, *m);
  *read = true;
  return true;
}

void offset_maps_load(int32_t w, int32_t h) {
  pfx.pfx_offset_map_count = 0;
  char file1[260] = "", file2[260] = "";
  confman_pe_offset_cols[0].dest = file1;
  confman_pe_offset_cols[1].dest = file2;
  // Rows naming a file again share its map (posteffects_reset releases
  // each once).
  picture_shares shares;
  if (confman_open(&confman_pe_offset)) {
    while (pfx.pfx_offset_map_count < PFX_MAX_OFFSET_MAPS &&
           confman_read_row(&confman_pe_offset, confman_pe_offset_cols)) {
      pfx_offset_map& e = pfx.pfx_offset_maps[pfx.pfx_offset_map_count];
      bool x_read = false, y_read = false;
      if (!offset_map_take(file1, &shares, w, h, &e.x_map, &x_read)) continue;
      if (!offset_map_take(file2, &shares, w, h, &e.y_map, &y_read)) {
        // The first map alone is of no use: one read for this row goes.
        if (x_read) {
          picture_shares_drop(&shares, e.x_map);
          release_map(&e.x_map);
        }
        e.x_map = picture{};
        continue;
      }
      sleep_ms(1);
      e.remap = alloc_block<int32_t>(int64_t{w} * h * 4);
      gfx_picture_alloc8(&e.thumb, 32, 24);
      if (e.thumb.pixels) offset_thumb(e, w, h);
      sleep_ms(1);
      pfx.pfx_offset_map_count += 1;
    }
    confman_close(&confman_pe_offset);
  }
  if (pfx.pfx_offset_map_count == 0) log_line("Warning! Zero offsets defined for posteffects!");
}

}  // namespace

void pfx_distort_table_build(int32_t* table, uint8_t twirl, double factor) {
  if (!table) return;
  const float k = float(factor);
  for (int32_t y = 0; y < SIDE; ++y) {
    for (int32_t x = 0; x < SIDE; ++x) {
      const int32_t dx = CENTRE - x, dy = CENTRE - y;
      const int32_t d2 = dx * dx + dy * dy;
      int32_t cell = y * SIDE + x;
      if (twirl) {
        const float d = std::sqrt(float(d2));
        if (d <= 220.0f) {
          const float u = 1.0f - d / 220.0f;
          const float a = -(k * (u * u));
          const float ca = std::cos(a), sa = std::sin(a);
          const int32_t xr = int32_t(float(dx) * ca - float(dy) * sa);
          const int32_t yr = int32_t(float(dx) * sa + float(dy) * ca);
          cell = (CENTRE - yr) * SIDE + (CENTRE - xr);
        }
      } else {
        const int32_t d = int32_t(std::sqrt(float(d2)));
        if (d <= 220) {
          const double s = std::sqrt(double(60500 - d2)) * factor * double(311 - d) / 311.0 + 221.0;
          const double f = 220.0 / s;
          cell = (CENTRE - int32_t(dy * f)) * SIDE + (CENTRE - int32_t(dx * f));
        }
      }
      table[y * SIDE + x] = cell;
    }
  }
}

void pfx_font_build_map(int32_t face, int32_t glyph_count, uint8_t width, uint8_t height) {
  if (face < 0 || face >= PFX_MAX_FONTS) return;
  pfx_font_record& f = pfx.pfx_font_table[face];
  f.width = width;
  f.height = height;
  const int32_t n = (width / 8) * height;
  std::memset(f.map, 0, sizeof f.map);
  if (n <= 0) {
    // Glyphs narrower than 8 pixels have no bytes to measure.
    log_printf("Warning! Posteffects font %d has glyphs narrower than 8 pixels!", face);
    return;
  }
  if (!f.bits) return;
  uint8_t first[256] = {};
  int32_t max = 0, min = 255;
  for (int32_t g = 0; g < glyph_count; ++g) {
    const uint8_t* p = f.bits + int64_t{g} * n;
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += p[i];
    const int32_t density = sum / n;
    if (!first[density]) first[density] = uint8_t(g);
    if (density > max) max = density;
    if (density && density < min) min = density;
  }
  // A font without ink keeps a map of zeros (its table would otherwise name
  // whichever empty glyph came second).
  if (max == 0) return;
  uint8_t last = 0;
  for (int32_t i = 0; i <= max; ++i) {
    if (first[i]) last = first[i];
    else first[i] = last;
  }
  for (int32_t i = 0; i < 256; ++i) f.map[i] = first[min + i * (max - min) / 255];
}

void pfx_overlay_list_refresh() {
  pfx.pfx_overlay_count = 0;
  const int32_t n = imgcache_count();
  for (int32_t i = 0; i < n && pfx.pfx_overlay_count < PFX_OVERLAY_MAX; ++i)
    pfx.pfx_overlay_list[pfx.pfx_overlay_count++] = i;
  if (gui_active) pfx_gui_ranges();
}

void posteffects_init() {
  sphere_fill.join();  // a fill still running from before
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  buffers_alloc(int64_t{w} * h * 4);
  pfx.deck_buffers_zero = 1;
  for (int i = 0; i < 256; ++i) std::memset(pfx.pfx_grey_palette + 3 * i, i, 3);
  distortion_tables_alloc();
  fonts_load();
  pfx.pfx_row_bytes = alloc_block<int32_t>(int64_t{h} * 4);
  if (pfx.pfx_row_bytes)
    for (int32_t y = 0; y < h; ++y) pfx.pfx_row_bytes[y] = y * w * 4;
  emboss_light_load();
  sleep_ms(1);
  diff_table_init();
  sphere_tables_alloc();
  sleep_ms(1);
  box_divide_tables_init();
  sphere_uv_alloc();
  // The sphere tables touch nothing the rest of the start-up reads or
  // writes: a helper fills them meanwhile.
  sphere_fill.worker = std::thread([] {
    sphere_tables_fill();
    sphere_uv_fill();
  });
  mosaic_weights_init();
  vec_init(1000, 0, 0, w - 1, h - 1);
  bilinear_weights_init();
  sleep_ms(1);
  offset_maps_load(w, h);
  pfx_overlay_list_refresh();
  for (int d = 0; d < PFX_DECKS; ++d) combo_player_reset(d);
  std::memset(pfx.combo_table, 0, sizeof pfx.combo_table);
  if (ini_has("posteffects_gens_all")) pfx.pfx_gens_all = 1;
  // Only the frames read the distortion and remap tables: a helper fills
  // them from the maps loaded above.
  sphere_fill.tables = std::thread([w, h] {
    distortion_tables_fill();
    for (int32_t m = 0; m < pfx.pfx_offset_map_count; ++m)
      if (pfx.pfx_offset_maps[m].remap) offset_remap(pfx.pfx_offset_maps[m], w, h);
  });
  if (!sphere_fill.defer) pfx_sphere_wait();
  sleep_ms(1);
}

void pfx_sphere_fill_defer() { sphere_fill.defer = true; }

void pfx_sphere_wait() {
  sphere_fill.join();
  sphere_fill.defer = false;
}
