// The izocube source's entry, state lines and panel, its render and its
// box drawing.
#include "sources/3d/izocube/izocube.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <strings.h>

#include "core/base/crt.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "sources/3d/sources.h"
#include "sources/picture/frame.h"

// Fills the frame with one colour and draws a crowd of isometric boxes over it in index order, so
// later boxes cover earlier ones. No positions are carried from frame to frame: place and size
// come from the state, the record clock, the frame size and a random sequence restarted for each
// frame. Boxes are drawn through the box pointer held here, which izocube_reset sets back to
// izocube_draw_box. One table of lines serves both writing and applying the state, and the panel's
// widgets edit the template.
izocube_module izocube = {izocube_state{}, source_panel{}, izocube_draw_box};

namespace {

constexpr double k_cos30 = 0.8660253964992068;
constexpr double k_sin30 = 0.5000000126183913;

// A state line: its name as written, the first of its count i32 values and
// whether they are colour channels (clamped to 0..255).
struct izocube_line {
  const char* name;
  size_t offset;
  int32_t count;
  uint8_t colour;
};
// The member's name is both the text in the line and the source of the offset, so renaming a
// member changes the written format.
#define IZ_L(n, c, col) {#n, offsetof(izocube_state, n), c, col}
// In the order they are written.
const izocube_line izocube_lines[] = {
    IZ_L(num, 1, 0),   IZ_L(size, 1, 0),  IZ_L(mov, 2, 0),   IZ_L(col1, 3, 1),  IZ_L(col2, 3, 1),
    IZ_L(col3, 3, 1),  IZ_L(col4, 3, 1),  IZ_L(sizeA, 4, 0), IZ_L(sizeX, 4, 0), IZ_L(sizeY, 4, 0),
    IZ_L(sizeZ, 4, 0), IZ_L(moveX, 4, 0), IZ_L(moveY, 4, 0), {nullptr, 0, 0, 0},
};
#undef IZ_L

int32_t* izocube_values(izocube_state* st, const izocube_line& l) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(st) + l.offset);
}

void izocube_write(const source_call* rec, izocube_state* st) {
  for (const izocube_line* l = izocube_lines; l->name; ++l) {
    char line[128];
    // n is the length so far, so each value lands after the last: a mov of 4 and 0 gives
    // "mov,4,0". The longest line, a five-letter name and four 11-character values with their
    // commas, is 53 characters.
    int n = std::snprintf(line, sizeof line, "%s", l->name);
    const int32_t* v = izocube_values(st, *l);
    for (int32_t k = 0; k < l->count; ++k) n += std::snprintf(line + n, sizeof line - size_t(n), ",%d", v[k]);
    state_write(rec, "%s", line);
  }
}

// Names compare without case ("sizeA" and "sizea" are one); missing values
// read 0; colours are clamped, the rest taken as they come.
void izocube_apply(const source_call* rec, izocube_state* st) {
  char name[STATE_FIELD_MAX], value[4][STATE_FIELD_MAX];
  field_first(rec->line, name);
  field_second(rec->line, value[0]);
  field_third(rec->line, value[1]);
  field_fourth(rec->line, value[2]);
  field_fifth(rec->line, value[3]);
  for (const izocube_line* l = izocube_lines; l->name; ++l) {
    if (strcasecmp(l->name, name)) continue;
    int32_t* v = izocube_values(st, *l);
    for (int32_t k = 0; k < l->count; ++k) v[k] = l->colour ? atoi_clamp(value[k], 0, 255) : crt_atoi(value[k]);
    return;
  }
}

// Every colour stays 0, so boxes and background are alike black until a colour is set.
void izocube_defaults(izocube_state* st) {
  *st = izocube_state{};
  st->num = 999;
  st->size = 16;
  st->sizeA = {2000, 32, 1, 128};
  st->sizeX = st->sizeY = st->sizeZ = {2000, 32, 1, 0};
  st->moveX = st->moveY = {2000, 0, 1, 0};
  st->mov[0] = 4;
}

// ---- panel ---------------------------------------------------------------------

izocube_state& it = izocube.templ;
constexpr int32_t k_wave_style = 0x402, k_count_style = 0x801;
// A wave's four bars: period, phase, offset, amplitude.
struct wave_bars {
  wt_bar_def b[4];
  // The period's bar starts at 1, but a state line can bring in 0, which izocube_wave_sin handles.
  explicit wave_bars(izocube_wave* w)
      : b{panel_bar("Pr", k_wave_style, 1, 40000, &w->pr), panel_bar("Ml", k_wave_style, 0, 1000, &w->ml),
          panel_bar("Of", k_wave_style, 0, 512, &w->of), panel_bar("Am", k_wave_style, 0, 1024, &w->am)} {}
};
wave_bars size_a(&it.sizeA), size_x(&it.sizeX), size_y(&it.sizeY), size_z(&it.sizeZ), move_x(&it.moveX),
    move_y(&it.moveY);
wt_bar_def num_bar = panel_bar("##", k_count_style, 1, 1024, &it.num);
wt_bar_def size_bar = panel_bar("S", k_count_style, 16, 512, &it.size);
wt_colour_def col1_pick{&it.col1[0], &it.col1[1], &it.col1[2], -1, "^HELP^", 0, {}, 0, 0};
wt_colour_def col2_pick{&it.col2[0], &it.col2[1], &it.col2[2], -1, "^HELP^", 0, {}, 0, 0};
wt_colour_def col3_pick{&it.col3[0], &it.col3[1], &it.col3[2], -1, "^HELP^", 0, {}, 0, 0};
wt_colour_def col4_pick{&it.col4[0], &it.col4[1], &it.col4[2], -1, "^HELP^", 0, {}, 0, 0};
// The right button puts back the drift a deck starts with.
wt_xy_def mov_pad = panel_pad(65, 65, -64, 64, -64, 64, 4, 0, &it.mov[0], &it.mov[1]);

#define IZ_WAVE(w, x0, x1, x2, x3, y) \
  {wt_bar, x0, y, &w.b[0]}, {wt_bar, x1, y, &w.b[1]}, {wt_bar, x2, y, &w.b[2]}, {wt_bar, x3, y, &w.b[3]}
const gui_placement izocube_rows[] = {
    {wt_bar, 1, 0, &num_bar},
    {wt_bar, 3, 0, &size_bar},
    IZ_WAVE(size_a, 5, 7, 9, 11, 0),
    IZ_WAVE(size_x, 15, 17, 19, 21, 0),
    IZ_WAVE(size_y, 24, 26, 28, 30, 0),
    IZ_WAVE(size_z, 33, 35, 37, 39, 0),
    IZ_WAVE(move_x, 15, 17, 19, 21, 6),
    IZ_WAVE(move_y, 24, 26, 28, 30, 6),
    {wt_colour, 1, 12, &col1_pick},
    {wt_colour, 7, 12, &col2_pick},
    {wt_colour, 13, 12, &col3_pick},
    {wt_colour, 20, 12, &col4_pick},
    {wt_xy, 27, 12, &mov_pad},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};
#undef IZ_WAVE

// ---- render ----------------------------------------------------------------------

// The sine of wave w for box i at time t; box i runs of x i milliseconds
// behind (behind set) or ahead. Products of state values with the box
// number and the clock are 64-bit, and a period of 0 has no wave.
double izocube_wave_sin(const izocube_wave& w, int64_t t, int64_t i, bool behind) {
  if (w.pr == 0) return 0.0;
  const int64_t shift = int64_t(w.of) * i;
  const int64_t phase = int64_t(w.ml) * i;
  // The remainder is taken before the float cast, so a long-running clock doesn't coarsen the
  // wave. It may be negative, which suits the sine: with pr 2000, ml 0, of 1, t 0 and box 500, r
  // is 500 and the sine 1 when ahead, -500 and -1 when behind.
  const int64_t r = (behind ? t - shift : t + shift) % w.pr;
  // phase counts twice, as milliseconds within the period and as radians.
  return std::sin(double(float(r + phase)) * 6.283185306 / w.pr + double(phase));
}

float izocube_swing(const izocube_wave& w, int64_t t, int64_t i) {
  return float(double(w.am) * izocube_wave_sin(w, t, i, false));
}

// The four corners of the right, left and top faces as (x, y) pairs.
void izocube_faces(int32_t x, int32_t y, float w, float d, float h, float out[3][8]) {
  // The point x, y is the lower end of the front edge, and the top lies h above it. The faces take
  // their corners from the same whole-number offsets, so neighbours share their edges exactly.
  const izocube_offsets o = izocube_box_offsets(w, d);
  const float fx = float(x), top = float(y) - h;
  const float xw = float(int64_t(x) + o.dxW), xd = float(int64_t(x) + o.dxD);
  const float right[8] = {fx, top, xw, top + float(o.dyW), xw, float(int64_t(y) + o.dyW), fx, float(y)};
  const float left[8] = {fx, top, xd, top + float(o.dyD), xd, float(int64_t(y) + o.dyD), fx, float(y)};
  const float up[8] = {fx,
                       top,
                       xw,
                       top + float(o.dyW),
                       float(int64_t(x) + o.dxW + o.dxD),
                       top + float(o.dyW) + float(o.dyD),
                       xd,
                       top + float(o.dyD)};
  for (int k = 0; k < 8; ++k) out[0][k] = right[k], out[1][k] = left[k], out[2][k] = up[k];
}

void izocube_outline_face(uint32_t* frame, const float* p, const uint8_t* rgb) {
  for (int k = 0; k < 4; ++k) {
    const int j = (k + 1) % 4;
    gfx_line_aa(frame, trunc_i32(p[2 * k]), trunc_i32(p[2 * k + 1]), trunc_i32(p[2 * j]), trunc_i32(p[2 * j + 1]),
                rgb, 255, 0);
  }
}

void izocube_rgb(const int32_t* c, uint8_t* out) {
  for (int k = 0; k < 3; ++k) out[k] = uint8_t(c[k]);
}

}  // namespace

// Width and depth are cut to whole numbers before scaling. Width runs right and up, and depth,
// negated, runs left and up. For w and d of 32, 32 * 0.866 = 27.7 is cut to 27, and the result is
// 27, -16, -27, -16.
izocube_offsets izocube_box_offsets(float w, float d) {
  const double iw = trunc_i32(w), nd = trunc_i32(-d);
  return {trunc_i32(iw * k_cos30), trunc_i32(iw * -k_sin30), trunc_i32(nd * k_cos30), trunc_i32(nd * k_sin30)};
}

void izocube_draw_box(const izocube_state* st, uint32_t* frame, int32_t x, int32_t y, float w, float d, float h) {
  float faces[3][8];
  izocube_faces(x, y, w, d, h, faces);
  const int32_t* colours[3] = {st->col1, st->col2, st->col3};
  // Each face gets an anti-aliased outline in its own fill colour. The top comes last, so its
  // colour wins on the edges it shares with the sides.
  for (int f = 0; f < 3; ++f) {
    uint8_t rgb[3];
    izocube_rgb(colours[f], rgb);
    gfx_fill_polygon(frame, rgb, faces[f], 4, 255);
    izocube_outline_face(frame, faces[f], rgb);
  }
}

void izocube_outline_box(const izocube_state*, uint32_t* frame, int32_t x, int32_t y, float w, float d, float h,
                         const uint8_t rgb[3]) {
  float faces[3][8];
  izocube_faces(x, y, w, d, h, faces);
  for (const float* f : faces) izocube_outline_face(frame, f, rgb);
}

void izocube_render(source_call* rec) {
  const izocube_state* st = static_cast<const izocube_state*>(rec->state);
  uint32_t* frame = *rec->frame;
  // The bands are 512 larger than the frame and 256 is taken off later, so a box wraps outside the
  // picture: at a width of 640 and a sum of 0 or more, px runs from 0 to 1151 and the position,
  // before its swing, from -256 to 895.
  const int64_t t = rec_clock, band_w = int64_t(gfx_frame_width) + 512, band_h = int64_t(gfx_frame_height) + 512;
  uint8_t bg[3];
  izocube_rgb(st->col4, bg);
  gfx_fill_frame(frame, bg);
  // The same seed on every frame gives box i the same two numbers each time; without it the boxes
  // would jump about.
  crt_srand(0x1337);
  const int32_t half = st->sizeA.am / 2;
  for (int32_t i = 0; i < st->num; ++i) {
    // For a positive amplitude s swings between size and size + 2 * half: a size of 16 and an
    // amplitude of 128 give 80 plus or minus 64, so 16 to 144.
    const float s = float(double(int64_t(st->size) + half) + half * izocube_wave_sin(st->sizeA, t, i, true));
    const float ex = izocube_swing(st->sizeX, t, i), ey = izocube_swing(st->sizeY, t, i);
    const float ez = izocube_swing(st->sizeZ, t, i), wx = izocube_swing(st->moveX, t, i);
    const float wy = izocube_swing(st->moveY, t, i);
    // Exactly two numbers per box, in this order; drawing one more or fewer would move the boxes
    // that follow.
    const int64_t r1 = crt_rand(), r2 = crt_rand();
    // A drift of 4 adds 4 * t / 64, one pixel every 16 ms.
    const float px = float((r1 + int64_t(st->mov[0]) * t / 64) % band_w);
    const float py = float((r2 + t * int64_t(st->mov[1]) / 64) % band_h);
    izocube.box(st, frame, trunc_i32((wx - 256.0f) + px), trunc_i32((wy - 256.0f) + py), ex + s, ey + s, s + ez);
  }
}

void src_izocube(uint8_t msg, source_call* rec) {
  izocube_state* st = static_cast<izocube_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      izocube_defaults(&izocube.templ);
      break;
    case MSG_RENDER:
      if (st) izocube_render(rec);
      break;
    case MSG_WRITE_STATE:
      if (st) izocube_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      if (st && rec->line) izocube_apply(rec, st);
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &izocube.panel, "BLACK", izocube_rows, false);
      break;
    default:
      break;
  }
  source_report(rec, &izocube.templ, sizeof(izocube_state));
}

void izocube_reset() {
  panel_release(&izocube.panel);
  // Leaves zeros, not the defaults, which the next attach writes.
  izocube.templ = izocube_state{};
  izocube.box = izocube_draw_box;
}
