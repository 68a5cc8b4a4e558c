// Fx overlays: timed effects drawn over the finished output frame, each
// through an envelope that rises from a start level to a peak, holds and
// falls back.
#include "mixer/finish/overlays.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/text.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/text/font.h"

namespace {

// Draws timed effects over a finished frame from a table whose rows hold both the functions and
// the live state of an effect. fx_overlay_start arms a row and turns its text into one integer;
// fx_overlays_frame sets the start time, gets a level from the time passed and hands it to the
// row's draw function. fx_overlays_capture has to run before fx_overlays_frame, as it looks for
// rows whose start time is still unset. fx_overlay_count must match the number of active rows,
// because both functions return early when it is 0.
constexpr int32_t LEVEL_FULL = 2047;
constexpr uint8_t WHITE[3] = {255, 255, 255};
// An eighth of a half turn (22.5 degrees), in radians.
constexpr float BRANCH_TURN = 0.392699081625f;

// The level scaled to 0..255.
int32_t level_byte(int32_t level) { return level * 255 / LEVEL_FULL; }

// A bin of the spectrum; bins past the shared array read 0.
float bin(const float* s, int32_t i) { return i < spectrum_count ? s[i] : 0.0f; }

int32_t field_int(const char* text, int n) {
  char f[64];
  field_n(text, f, n, '-', 1);
  return crt_atoi(f);
}

// One byte (channel) of a row, moved s pixels left or right in place, the
// uncovered edge filled with its mirror image.
void shift_left(uint8_t* row, int32_t c, int32_t w, int32_t s) {
  // Runs upwards because each pixel is read from s places to the right, before the loop overwrites
  // it; shift_right runs downwards for the same reason. Both need s below w to stay inside the
  // row.
  for (int32_t x = 0; x < w - s; x++) row[x * 4 + c] = row[(x + s) * 4 + c];
  for (int32_t k = 0; k < s; k++) row[(w - s + k) * 4 + c] = row[(w - 1 - k) * 4 + c];
}
void shift_right(uint8_t* row, int32_t c, int32_t w, int32_t s) {
  for (int32_t x = w - 1; x >= s; x--) row[x * 4 + c] = row[(x - s) * 4 + c];
  for (int32_t k = 0; k < s; k++) row[(s - 1 - k) * 4 + c] = row[k * 4 + c];
}

}  // namespace

// Shared by all starts of "pic": the parser sets it and the draw function reads it on later
// frames.
picture* ovl_pic_picture;

// Multiplying by 0x010101 repeats the level byte in the three low bytes: level 1023 gives 127, so
// the factor is 0x7f7f7f.
void ovl_fade(uint32_t* frame, uint32_t*, int32_t level, int32_t) {
  pix_scale_channels(frame, uint32_t(level_byte(level)) * 0x010101u);
}

void ovl_flash(uint32_t* frame, uint32_t*, int32_t level, int32_t) {
  pix_add_const(frame, uint32_t(level_byte(level)) * 0x010101u, gfx_frame_width * gfx_frame_height);
}

// Splits "name+col:rrggbb" in a local copy, since the text is cut in place: "logo+col:ff8000"
// looks up "logo" and returns 0xff8000. Without the suffix, or with digits that do not parse, the
// tint stays 0. Text past 127 characters is dropped.
int32_t ovl_pic_param(const char* text) {
  char name[128];
  std::snprintf(name, sizeof name, "%s", text);
  uint32_t tint = 0;
  // The search starts at the second character, so the name before the suffix has at least one
  // character; for an empty name it stays on the terminator.
  char* col = std::strstr(name + (name[0] ? 1 : 0), "+col:");
  if (col) {
    std::sscanf(col + 5, "%x", &tint);
    *col = 0;
  }
  ovl_pic_picture = imgcache_find(name);
  return int32_t(tint);
}

void ovl_pic(uint32_t* frame, uint32_t*, int32_t level, int32_t param) {
  if (ovl_pic_picture)
    gfx_blit_alpha(frame, 0, 0, gfx_frame_width, gfx_frame_height, ovl_pic_picture, 0, 0, 1, param, level_byte(level));
}

// "rnd" is mode 0 with the random bit 0x20 set; a number can carry the bit too, so 33 is mode 1
// with random shifts.
int32_t ovl_rgb_split_param(const char* text) { return std::strcmp(text, "rnd") == 0 ? 0x20 : crt_atoi(text); }

// Moves two colour channels of every row apart by the same number of pixels, up to 255 at full
// level. The mode picks the pair of channels.
void ovl_rgb_split(uint32_t* frame, uint32_t*, int32_t level, int32_t param) {
  static constexpr int8_t channels[3][2] = {{0, 2}, {0, 1}, {1, 2}};  // left, right; byte 0 is blue
  int32_t s = level_byte(level);
  // The shift is drawn anew each frame from 0 up to just under the level; the test keeps the
  // modulo from dividing by 0.
  if (param & 0x20) s = level > 0 ? (crt_rand() % level) * 255 / LEVEL_FULL : 0;
  const int32_t mode = param & ~0x20;
  if (mode < 0 || mode > 2) return;
  const int32_t w = gfx_frame_width;
  if (s > w - 1) s = w - 1;  // a frame narrower than the shift keeps inside its rows
  uint8_t* p = reinterpret_cast<uint8_t*>(frame);
  for (int32_t y = 0; y < gfx_frame_height; y++) {
    uint8_t* row = p + size_t(y) * w * 4;
    shift_left(row, channels[mode][0], w, s);
    shift_right(row, channels[mode][1], w, s);
  }
}

// Packs x into bits 0 to 9, y into bits 10 to 19 and the shapes into bits 24 and 25, the words in
// either order: "320-240-circ" gives 0x203c140. Coordinates up to 1023 fit their fields.
int32_t ovl_fft_osci_param(const char* text) {
  int32_t r = field_int(text, 0) | field_int(text, 1) << 10;
  for (int n = 2; n <= 3; n++) {
    char f[64];
    field_n(text, f, n, '-', 1);
    if (std::strcmp(f, "circ") == 0) r |= 0x2000000;
    if (std::strcmp(f, "line") == 0) r |= 0x1000000;
  }
  return r;
}

void ovl_fft_osci(uint32_t* frame, uint32_t*, int32_t level, int32_t param) {
  // Also guards the divisions by level below.
  if (level <= 0) return;
  const float* s = spectrum_bins();
  const int32_t v = level_byte(level);
  int32_t x = gfx_frame_width / 2, y = gfx_frame_height / 2;
  if (param) {
    x = param & 0x3ff;
    y = (param >> 10) & 0x3ff;
  }
  // A parameter of 0 means lines around the centre; any other needs a shape bit to draw something,
  // and both bits draw both shapes.
  if (!param || (param & 0x1000000))
    for (int32_t i = 0; i < 128; i++) {
      // Dividing by the level makes the figure grow as it fades: a bin is scaled by 1000 at full
      // level and by about 2000 at half.
      const int32_t h = int32_t(bin(s, i) * 2047000.0f / float(level));
      // Bins further from the centre are fainter: at v = 255 the first gets 253 and the last 0.
      const uint8_t alpha = uint8_t((v * (127 - i)) >> 7);
      const int32_t a = x + 4 * i, b = x - 4 * i - 1;
      gfx_line_aa(frame, a, y, a, y - h, WHITE, alpha, 0);
      gfx_line_aa(frame, a, y - h, a + 4, y, WHITE, alpha, 0);
      gfx_line_aa(frame, a, y, a, y + h, WHITE, alpha, 0);
      gfx_line_aa(frame, a, y + h, a + 4, y, WHITE, alpha, 0);
      gfx_line_aa(frame, b, y, b, y - h + 1, WHITE, alpha, 0);
      gfx_line_aa(frame, b, y - h + 1, b - 4, y + 1, WHITE, alpha, 0);
      gfx_line_aa(frame, b, y, b, y + h + 1, WHITE, alpha, 0);
      gfx_line_aa(frame, b, y + h + 1, b - 4, y + 1, WHITE, alpha, 0);
    }
  if (param & 0x2000000)
    for (int32_t j = 0; j < 512; j++) {
      const int32_t r = int32_t(bin(s, j) * 2047000.0f / float(level));
      // Small circles are fainter: radius 100 at v = 255 gives opacity 99, and from radius 255 on
      // it stops rising.
      gfx_circle(frame, x, y, r, WHITE, uint8_t(((r < 255 ? r : 255) * v) >> 8));
    }
}

int32_t ovl_fft_param(const char* text) { return field_int(text, 0) | field_int(text, 1) << 10; }

// The level sets how many bins are listed, 255 of 512 at level 1023. They fill columns of 48
// lines, 8 pixels a line and 128 a column, so bin 100 stands at x0 + 256, y0 + 32.
void ovl_fft_hex(uint32_t* frame, uint32_t*, int32_t level, int32_t param) {
  const float* s = spectrum_bins();
  const int32_t n = level * 512 / LEVEL_FULL;
  const int32_t x0 = param & 0x3ff, y0 = (param >> 10) & 0x3ff;
  for (int32_t i = 0; i < n; i++)
    font_printf(frame, x0 + 128 * (i / 48), y0 + 8 * (i % 48), 1, "%.7f", double(bin(s, i)));
}

// Walks through the bins in pairs: the first of a pair is the step along the angle, the second the
// step across it, and each step starts where the last one ended. Angle 0 points down the frame. As
// in the oscilloscope, lower levels lengthen the steps.
void ovl_fft_lines_branch(uint32_t* frame, int32_t x, int32_t y, float angle, int32_t scale, int32_t level,
                          int32_t depth) {
  if (level <= 0) return;
  const float* s = spectrum_bins();
  const uint8_t v = uint8_t(level_byte(level));
  const float gain = float(scale * LEVEL_FULL);
  const double sa = std::sin(double(angle)), ca = std::cos(double(angle));
  int32_t sign = 1;
  for (int32_t i = 0; i < 512; i += 2) {
    const int32_t p = int32_t(bin(s, i) * gain / float(level));
    const int32_t q = int32_t(bin(s, i + 1) * gain / float(level));
    const int32_t nx = int32_t(x + p * sa + q * ca);
    const int32_t ny = int32_t(y + p * ca - q * sa);
    // The first step only moves the starting point and is not drawn.
    if (i > 0 && v) gfx_line_aa(frame, x, y, nx, ny, WHITE, v, 1);
    x = nx;
    y = ny;
    // Three side walks leave at fixed bins, each at 80 percent of the scale (40, 32, 25) and with
    // one depth less, so a walk at depth 2 makes 13 in all. The sign flips the whole new angle
    // from one branch to the next.
    if (depth && (i == 128 || i == 256 || i == 384)) {
      ovl_fft_lines_branch(frame, x, y, float(sign) * (angle + BRANCH_TURN), scale * 80 / 100, level, depth - 1);
      sign = -sign;
    }
  }
}

void ovl_fft_lines(uint32_t* frame, uint32_t*, int32_t level, int32_t param) {
  int32_t x = gfx_frame_width / 2, y = gfx_frame_height / 2;  // the frame's centre, whatever its size
  if (param) {
    x = param & 0x3ff;
    y = (param >> 10) & 0x3ff;
  }
  for (float a = 0.0f; a < 6.283185306f; a = float(a + 0.78539816325f))
    ovl_fft_lines_branch(frame, x, y, a, 40, level, 2);
}

// Rows are drawn in table order, so "flash" and "pic" go over what "fade" has already darkened.
// The omitted last field, start_at, takes its default of -1.
fx_overlay_row fx_overlays[] = {
    {"fade", ovl_fade, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"rgb_split", ovl_rgb_split, ovl_rgb_split_param, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_osci", ovl_fft_osci, ovl_fft_osci_param, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_hex", ovl_fft_hex, ovl_fft_param, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_lines", ovl_fft_lines, ovl_fft_param, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"flash", ovl_flash, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"pic", ovl_pic, ovl_pic_param, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
};
uint8_t fx_overlay_count = 0;

void fx_overlays_alloc() {
  const int32_t bytes = gfx_frame_width * gfx_frame_height * 4;
  // Stops at the first row that does not capture, so capturing rows have to stand at the head of
  // the table.
  for (fx_overlay_row* o = fx_overlays; o->name && o->capture; o++)
    ALLOC_MEM(reinterpret_cast<void**>(&o->buffer), bytes, 1);
}

void fx_overlays_capture(const uint32_t* frame) {
  if (!fx_overlay_count) return;
  const size_t bytes = size_t(gfx_frame_width) * gfx_frame_height * 4;
  for (fx_overlay_row* o = fx_overlays; o->name; o++)
    if (o->active && o->capture && o->start_ms == -1 && o->buffer) std::memcpy(o->buffer, frame, bytes);
}

// With a rise of 1000 ms from 0 to 100 percent, a hold of 2000 and a fall of 500, t = 250 gives
// 511 and t = 3250 gives 1024. The products are 64 bits wide because 2047 times a long fade
// overflows 32. A phase of length 0 is skipped without a division.
int32_t fx_overlay_level(const fx_overlay_row* o, int32_t t) {
  const int64_t l0 = LEVEL_FULL * o->level_start / 100, lp = LEVEL_FULL * o->level_peak / 100;
  if (t < o->fade_in_ms) return int32_t(o->fade_in_ms ? l0 + int64_t(t) * (lp - l0) / o->fade_in_ms : l0);
  if (t < o->fade_in_ms + o->hold_ms) return int32_t(lp);
  if (t < o->total_ms)
    return int32_t(o->fade_out_ms ? lp - int64_t(t - o->fade_in_ms - o->hold_ms) * (lp - l0) / o->fade_out_ms : l0);
  return -1;
}

void fx_overlays_frame(uint32_t* frame, int32_t now) {
  if (!fx_overlay_count) return;
  for (fx_overlay_row* o = fx_overlays; o->name; o++) {
    if (!o->active) continue;
    if (o->start_ms == -1) {
      // A given start time that already lies behind now makes the envelope begin part way in, so a
      // late frame does not delay the effect.
      o->start_ms = o->start_at >= 0 ? o->start_at : now;
      // Set on the first frame, so a hide sent between the start and that frame does not last.
      o->visible = 1;
    }
    // A jump of the record clock back before the start ends the overlay as
    // its end does: its record starts it again when the clock gets there.
    const int64_t t = int64_t(now) - o->start_ms;
    const int32_t level = t < 0 || t > INT32_MAX ? -1 : fx_overlay_level(o, int32_t(t));
    if (level < 0) {
      o->active = 0;
      if (fx_overlay_count) fx_overlay_count--;
      continue;
    }
    // A hidden row still runs its envelope and ends on time; shown again, it appears at the level
    // it has reached by then.
    if (o->visible && o->draw) o->draw(frame, o->buffer, level, o->param);
  }
}

namespace {

fx_overlay_row* overlay_named(const char* name) {
  for (fx_overlay_row* o = fx_overlays; o->name; ++o)
    if (!std::strcmp(o->name, name)) return o;
  return nullptr;
}

}  // namespace

void fx_overlay_start(const char* name, const fx_overlay_envelope& envelope, const char* param) {
  fx_overlay_row* o = overlay_named(name);
  if (!o || o->active) return;  // a running overlay is not restarted
  o->active = 1;
  ++fx_overlay_count;
  o->fade_in_ms = envelope.fade_in_ms;
  o->hold_ms = envelope.hold_ms;
  o->fade_out_ms = envelope.fade_out_ms;
  o->total_ms = o->fade_in_ms + o->hold_ms + o->fade_out_ms;
  o->level_start = envelope.level_start;
  o->level_peak = envelope.level_peak;
  // Marks the row as started but not yet run, which both the capture and the first frame test for.
  o->start_ms = -1;
  o->start_at = envelope.start_ms;
  // Runs after the test for a running row because a parser can have side effects: a refused start
  // of "pic" must not change the picture being drawn.
  o->param = o->parse ? o->parse(param) : crt_atoi(param);
}

// Any value other than FX_OVERLAY_END and FX_OVERLAY_SHOW hides the row.
void fx_overlay_switch(const char* name, int32_t how) {
  fx_overlay_row* o = overlay_named(name);
  if (!o || !o->active) return;
  if (how == FX_OVERLAY_END) {
    o->active = 0;
    --fx_overlay_count;
  } else {
    o->visible = how == FX_OVERLAY_SHOW ? 1 : 0;
  }
}

void fx_overlays_reset() {
  for (fx_overlay_row* o = fx_overlays; o->name; o++) {
    std::free(o->buffer);
    // Keeps the row's name, functions and capture flag; the buffer becomes null, so a capturing
    // row needs fx_overlays_alloc again before it can capture.
    fx_overlay_row keep{o->name, o->draw, o->parse, 0, o->capture, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0};
    *o = keep;
  }
  fx_overlay_count = 0;
  ovl_pic_picture = nullptr;
}
