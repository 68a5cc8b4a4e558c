// The plasma source: two large maps of summed sine waves, built once and on
// request, laid over each other in frame-sized windows that drift with the
// clock; the sum of the two map values picks a colour of a gradient.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <mutex>
#include <shared_mutex>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/pixel.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

constexpr int32_t PLASMA_MAP = 1920;  // both maps are this wide and high
// Two map values reach 128 at most, so the sum indexes 257 entries.
constexpr int32_t PLASMA_GRADIENT = 257;

// One map's sixteen-parameter half of the state: start phases, then steps.
struct plasma_waves {
  float s1x, s2x, s1y, s2y, p1x, p2x, p1y, p2y;
};

struct plasma_state {
  int32_t col1_b, col1_g, col1_r;
  int32_t col2_b, col2_g, col2_r;
  int32_t plasma1_tx, plasma1_ty, plasma2_tx, plasma2_ty;
  plasma_waves plasma1, plasma2;
  uint8_t gen1, gen2;
};

struct plasma_module {
  picture maps[2];
  // Every deck reads both maps; a requested rebuild writes one of them.
  std::shared_mutex maps_lock;
  plasma_state templ;
  source_panel panel;
};
plasma_module plasma;

// ---- panel ---------------------------------------------------------------------

plasma_state& pt = plasma.templ;
constexpr float PHASE_MAX = 6.2831855f;
wt_colour_def col1_pick{&pt.col1_r, &pt.col1_g, &pt.col1_b, -1, "^HELP^", 0, {}, 0, 0};
wt_colour_def col2_pick{&pt.col2_r, &pt.col2_g, &pt.col2_b, -1, "^HELP^", 0, {}, 0, 0};
wt_bar_def tx1_bar = panel_bar("tx", 2051, 200, 20000, &pt.plasma1_tx);
wt_bar_def ty1_bar = panel_bar("ty", 2051, 200, 20000, &pt.plasma1_ty);
wt_bar_def tx2_bar = panel_bar("tx", 2051, 200, 20000, &pt.plasma2_tx);
wt_bar_def ty2_bar = panel_bar("ty", 2051, 200, 20000, &pt.plasma2_ty);
wt_float_def wave_float(const char* label, float min, float max, float step, float* field) {
  return wt_float_def{label, min, max, step, field, -1, "^HELP^", 0, 0};
}
// The eight parameters of one map: start phases, then steps.
struct wave_floats {
  wt_float_def f[8];
  explicit wave_floats(plasma_waves* w)
      : f{wave_float("s1x", 0.1f, PHASE_MAX, 0.01f, &w->s1x), wave_float("s2x", 0.1f, PHASE_MAX, 0.01f, &w->s2x),
          wave_float("s1y", 0.1f, PHASE_MAX, 0.01f, &w->s1y), wave_float("s2y", 0.1f, PHASE_MAX, 0.01f, &w->s2y),
          wave_float("p1x", 0.001f, 1, 0.001f, &w->p1x),      wave_float("p2x", 0.001f, 1, 0.001f, &w->p2x),
          wave_float("p1y", 0.001f, 1, 0.001f, &w->p1y),      wave_float("p2y", 0.001f, 1, 0.001f, &w->p2y)} {}
};
wave_floats waves1(&pt.plasma1), waves2(&pt.plasma2);
wt_text_menu_of<2> gen_menu{{2, plasma_gen_menu}, {{0, 0, "gen1", "^HELP^"}, {6, 0, "gen2", "^HELP^"}}};

const gui_placement plasma_rows[] = {
    {wt_colour, 1, 1, &col1_pick},       {wt_colour, 10, 1, &col2_pick},  {wt_bar, 1, 10, &tx1_bar},
    {wt_bar, 4, 10, &ty1_bar},           {wt_bar, 10, 10, &tx2_bar},      {wt_bar, 14, 10, &ty2_bar},
    {wt_float, 18, 1, &waves1.f[0]},     {wt_float, 18, 2, &waves1.f[1]}, {wt_float, 18, 3, &waves1.f[2]},
    {wt_float, 18, 4, &waves1.f[3]},     {wt_float, 18, 5, &waves1.f[4]}, {wt_float, 18, 6, &waves1.f[5]},
    {wt_float, 18, 7, &waves1.f[6]},     {wt_float, 18, 8, &waves1.f[7]}, {wt_float, 28, 1, &waves2.f[0]},
    {wt_float, 28, 2, &waves2.f[1]},     {wt_float, 28, 3, &waves2.f[2]}, {wt_float, 28, 4, &waves2.f[3]},
    {wt_float, 28, 5, &waves2.f[4]},     {wt_float, 28, 6, &waves2.f[5]}, {wt_float, 28, 7, &waves2.f[6]},
    {wt_float, 28, 8, &waves2.f[7]},     {wt_text_menu, 18, 10, &gen_menu}, {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// The state lines in the order they are written: sixteen wave parameters
// (f32), then the four drift periods (i32).
struct plasma_line {
  const char* name;
  size_t offset;
  uint8_t is_period;
};
#define PL_W(m, f) {#m "_" #f, offsetof(plasma_state, m) + offsetof(plasma_waves, f), 0}
#define PL_T(f) {#f, offsetof(plasma_state, f), 1}
const plasma_line plasma_lines[] = {
    PL_W(plasma1, s1x), PL_W(plasma1, s2x), PL_W(plasma1, s1y), PL_W(plasma1, s2y), PL_W(plasma1, p1x),
    PL_W(plasma1, p2x), PL_W(plasma1, p1y), PL_W(plasma1, p2y), PL_W(plasma2, s1x), PL_W(plasma2, s2x),
    PL_W(plasma2, s1y), PL_W(plasma2, s2y), PL_W(plasma2, p1x), PL_W(plasma2, p2x), PL_W(plasma2, p1y),
    PL_W(plasma2, p2y), PL_T(plasma1_tx),   PL_T(plasma1_ty),   PL_T(plasma2_tx),   PL_T(plasma2_ty),
    {nullptr, 0, 0},
};
#undef PL_W
#undef PL_T

void plasma_defaults(plasma_state* st) {
  st->col2_b = st->col2_g = st->col2_r = 255;
  st->plasma1_tx = 3000;
  st->plasma1_ty = 4000;
  st->plasma2_tx = 2000;
  st->plasma2_ty = 5000;
  st->plasma1 = {1.5707964f, 3.1415927f, 0.7853982f, 4.712389f, 0.016f, 0.01f, 0.0013f, 0.015f};
  st->plasma2 = {2.0943952f, 3.7233691f, 0.91060656f, 1.7511772f, 0.0133f, 0.0111f, 0.00023f, 0.01005f};
}

// 64 plus four sine terms, kept within 0..128 (a value that is not a number
// counts as 64) so that two values never index past the gradient.
uint8_t map_value(double v) {
  if (!std::isfinite(v)) return 64;
  return uint8_t(std::clamp(v, 0.0, 128.0));
}

// The fill proper. The odd columns' phases start at c_odd and d_odd, the
// even ones a step before them; both walk two columns a step in single
// precision.
void build_map_from(picture* map, float c_odd, float d_odd, float s1y, float s2y, float p1x, float p2x, float p1y,
                    float p2y) {
  if (!map->pixels) return;
  const float c_even = c_odd - p1x, d_even = d_odd - p2x;
  const float step_c = 2.0f * p1x, step_d = 2.0f * p2x;
  float r1 = s1y, r2 = s2y;
  for (int32_t y = 0; y < PLASMA_MAP; ++y) {
    const double R = 16.0 * double(sinf(r1)) + 16.0 * double(sinf(r2));
    uint8_t* row = map->pixels + size_t(y) * PLASMA_MAP;
    float ce = c_even, de = d_even, co = c_odd, dd = d_odd;
    for (int32_t x = 0; x < PLASMA_MAP; x += 2) {
      row[x] = map_value(64.0 + 16.0 * std::sin(double(ce)) + 16.0 * std::sin(double(de)) + R);
      row[x + 1] = map_value(64.0 + 16.0 * std::sin(double(co)) + 16.0 * std::sin(double(dd)) + R);
      ce += step_c, de += step_d, co += step_c, dd += step_d;
    }
    r1 += p1y;
    r2 += p2y;
  }
}

// Phase 2 pi (t mod period) / period; a period of 0 (a state line can give
// one) has no drift.
double drift_phase(int64_t t, int32_t period) {
  if (period == 0) return 0.0;
  return 6.283185306 * double(t % period) / period;
}

// A gradient channel: start + i x (end - start) / 256 with an arithmetic
// shift, kept to its low byte.
uint32_t ramp(int64_t from, int64_t to, int64_t i) { return uint32_t(from + ((i * (to - from)) >> 8)) & 255u; }

void plasma_load(source_call* rec) {
  // The windows are frame-sized parts of the maps.
  if (gfx_frame_width > PLASMA_MAP || gfx_frame_height > PLASMA_MAP) {
    rec->error = 1;
    return;
  }
  // Work pictures of a fixed size: the lists loaded before may have filled
  // the picture ceiling.
  for (picture& m : plasma.maps)
    if (!m.pixels && !gfx_work_picture_alloc8(&m, PLASMA_MAP, PLASMA_MAP)) {
      rec->error = 1;
      return;
    }
  // The load-time waves, their odd-column starts as stored.
  build_map_from(&plasma.maps[0], 1.5407959f, 3.1525929f, 0.785398f, 4.86239f, 0.02f, 0.011f, 0.009f, 0.019f);
  build_map_from(&plasma.maps[1], 2.108695f, 3.8034692f, 0.950607f, 1.791177f, 0.0143f, 0.0201f, 0.00023f, 0.001f);
}

// A requested rebuild takes the maps for itself; the frame then reads them
// shared, so no deck sees a map half rebuilt.
void plasma_rebuild(plasma_state* st) {
  if (!st->gen1 && !st->gen2) return;
  std::unique_lock lock(plasma.maps_lock);
  uint8_t* flags[2] = {&st->gen1, &st->gen2};
  const plasma_waves* waves[2] = {&st->plasma1, &st->plasma2};
  for (int m = 0; m < 2; ++m) {
    const plasma_waves& w = *waves[m];
    if (*flags[m]) plasma_build_map(m, w.s1x, w.s2x, w.s1y, w.s2y, w.p1x, w.p2x, w.p1y, w.p2y);
    *flags[m] = 0;
  }
}

void plasma_row_scalar(uint32_t* out, const uint8_t* a, const uint8_t* b, int32_t x, int32_t n,
                       const uint32_t* gradient) {
  for (; x < n; ++x) out[x] = gradient[a[x] + b[x]];
}

// The gradient's rule as arithmetic on 16-bit lanes: channel start c and
// rise d with (i x d) >> 8 taken as the high half of (i << 6) x (d << 2),
// exact while |d| < 8192.
struct gradient_lanes {
  __m128i c[3], d[3];  // red, green, blue
  bool usable;
};

gradient_lanes lanes_of(const plasma_state* st) {
  gradient_lanes g{};
  const int32_t from[3] = {st->col1_r, st->col1_g, st->col1_b}, to[3] = {st->col2_r, st->col2_g, st->col2_b};
  g.usable = true;
  for (int k = 0; k < 3; ++k) {
    const int64_t d = int64_t(to[k]) - from[k];
    if (d <= -8192 || d >= 8192) g.usable = false;
    g.c[k] = _mm_set1_epi16(int16_t(from[k] & 255));  // the channel is kept modulo 256
    g.d[k] = _mm_set1_epi16(int16_t(d * 4));
  }
  return g;
}

// Eight sums into eight pixels.
inline void gradient_8(uint32_t* out, __m128i sums, const gradient_lanes& g) {
  const __m128i i6 = _mm_slli_epi16(sums, 6), low = _mm_set1_epi16(255);
  __m128i ch[3];
  for (int k = 0; k < 3; ++k) ch[k] = _mm_and_si128(_mm_add_epi16(g.c[k], _mm_mulhi_epi16(i6, g.d[k])), low);
  const __m128i bg = _mm_or_si128(ch[2], _mm_slli_epi16(ch[1], 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ch[0]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(bg, ch[0]));
}

// Sixteen pixels a step: the sums in two 16-bit halves, the colours from
// the rule (or looked up where the colours are too far apart).
void plasma_row(uint32_t* out, const uint8_t* a, const uint8_t* b, int32_t n, const uint32_t* gradient,
                const gradient_lanes& g) {
  const __m128i z = _mm_setzero_si128();
  alignas(16) uint16_t idx[16];
  int32_t x = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR)
    for (; x + 16 <= n; x += 16) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
      const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(va, z), _mm_unpacklo_epi8(vb, z));
      const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(va, z), _mm_unpackhi_epi8(vb, z));
      if (g.usable) {
        gradient_8(out + x, lo, g);
        gradient_8(out + x + 8, hi, g);
        continue;
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(idx), lo);
      _mm_store_si128(reinterpret_cast<__m128i*>(idx + 8), hi);
      for (int k = 0; k < 16; ++k) out[x + k] = gradient[idx[k]];
    }
  plasma_row_scalar(out, a, b, x, n, gradient);
}

void plasma_render(source_call* rec) {
  plasma_state* st = static_cast<plasma_state*>(rec->state);
  uint32_t* frame = *rec->frame;
  const int32_t Wf = gfx_frame_width, Hf = gfx_frame_height;
  plasma_rebuild(st);
  std::shared_lock lock(plasma.maps_lock);
  const uint8_t* m1 = plasma.maps[0].pixels;
  const uint8_t* m2 = plasma.maps[1].pixels;
  if (!m1 || !m2 || Wf > PLASMA_MAP || Hf > PLASMA_MAP) {  // never loaded
    gfx_clear_frame(frame);
    return;
  }
  const int32_t FX = (PLASMA_MAP - Wf) / 2, FY = (PLASMA_MAP - Hf) / 2;
  const int64_t t = rec_clock_load();
  const double a1 = drift_phase(t, st->plasma1_tx), b1 = drift_phase(t, st->plasma1_ty);
  const double a2 = drift_phase(t, st->plasma2_tx), b2 = drift_phase(t, st->plasma2_ty);
  const int32_t col1 = int32_t(FX + FX / 2 + (FX / 2) * std::sin(a1));
  const int32_t row1 = int32_t(FY + FY / 2 + (FY / 2) * std::cos(b1));
  const int32_t col2 = int32_t(FX + FX / 2 + (FX / 2) * std::cos(a2));
  const int32_t row2 = int32_t(FY + FY / 2 + (FY / 2) * std::sin(b2));
  uint32_t gradient[PLASMA_GRADIENT];
  for (int32_t i = 0; i < PLASMA_GRADIENT; ++i)
    gradient[i] = ramp(st->col1_r, st->col2_r, i) << 16 | ramp(st->col1_g, st->col2_g, i) << 8 |
                  ramp(st->col1_b, st->col2_b, i);
  const gradient_lanes lanes = lanes_of(st);
  for (int32_t y = 0; y < Hf; ++y) {
    const uint8_t* a = m1 + size_t(row1 + y) * PLASMA_MAP + col1;
    const uint8_t* b = m2 + size_t(row2 + y) * PLASMA_MAP + col2;
    plasma_row(frame + size_t(y) * Wf, a, b, Wf, gradient, lanes);
  }
}

void plasma_write(const source_call* rec, const plasma_state* st) {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(st);
  for (const plasma_line* l = plasma_lines; l->name; ++l) {
    if (l->is_period) {
      int32_t v;
      std::memcpy(&v, base + l->offset, sizeof v);
      state_write(rec, "%s,%d", l->name, v);
    } else {
      float v;
      std::memcpy(&v, base + l->offset, sizeof v);
      state_write(rec, "%s,%f", l->name, double(v));
    }
  }
}

// Wave phases and steps of state lines, in radians either way: far past a
// turn, and 1,920 steps of the largest stay finite in single precision.
constexpr double PLASMA_WAVE_MAX = 1e6;

// Periods take no range: a period of 0 is rendered without drift. A wave
// value that is no finite number reads as the parameter's default.
void plasma_apply(const source_call* rec, plasma_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  uint8_t* base = reinterpret_cast<uint8_t*>(st);
  for (const plasma_line* l = plasma_lines; l->name; ++l) {
    if (std::strcmp(f.name, l->name)) continue;
    if (l->is_period) {
      const int32_t v = crt_atoi(f.value);
      std::memcpy(base + l->offset, &v, sizeof v);
    } else {
      plasma_state defaults{};
      plasma_defaults(&defaults);
      float fallback;
      std::memcpy(&fallback, reinterpret_cast<const uint8_t*>(&defaults) + l->offset, sizeof fallback);
      const float v = float(atof_clamp(f.value, -PLASMA_WAVE_MAX, PLASMA_WAVE_MAX, fallback));
      std::memcpy(base + l->offset, &v, sizeof v);
    }
    return;
  }
}

}  // namespace

void plasma_build_map(int map, float s1x, float s2x, float s1y, float s2y, float p1x, float p2x, float p1y,
                      float p2y) {
  build_map_from(&plasma.maps[map & 1], s1x + p1x, s2x + p2x, s1y, s2y, p1x, p2x, p1y, p2y);
}

uint8_t* plasma_map_pixels(int map) { return plasma.maps[map & 1].pixels; }

void plasma_gen_menu(int32_t index) {
  if (index == 0) plasma.templ.gen1 = 1;
  if (index == 1) plasma.templ.gen2 = 1;
}

void src_plasma(uint8_t msg, source_call* rec) {
  plasma_state* st = static_cast<plasma_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      plasma_load(rec);
      break;
    case MSG_ATTACH:
      plasma_defaults(&plasma.templ);
      break;
    case MSG_RENDER:
      plasma_render(rec);
      break;
    case MSG_WRITE_STATE:
      plasma_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      plasma_apply(rec, st);
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &plasma.panel, "BLACK", plasma_rows, false);
      break;
    default:
      break;
  }
  source_report(rec, &plasma.templ, sizeof(plasma_state));
}

void plasma_reset() {
  panel_release(&plasma.panel);
  for (picture& m : plasma.maps) {
    if (m.pixels) free_loaded(&m);
    m = picture{};
  }
  plasma.templ = plasma_state{};
}
