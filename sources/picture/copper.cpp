// The copper source: soft-edged bars of colour swinging on sine paths inside
// a wobbling rectangle, over the kept, faded or cleared previous picture,
// optionally passed through the mixer's time distortion.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/raster_ops.h"
#include "mixer/timedistort.h"
#include "sources/picture/fields.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

constexpr int32_t COPPER_COLOURS = 32;

struct copper_state {
  uint8_t keep_bg, clear_bg, erase, time_ds, dir_h, dir_v, shade;
  int32_t levels, shade_size, bar_cnt, alfa, alfa_time, alfa_amp, time1, mul1, bar_size, time2, amp2;
  int32_t x, y, w, h, sx, ax, sy, ay, sw, aw, sh, ah;
  int32_t col_r, col_rs, col_ra, col_g, col_gs, col_ga, col_b, col_bs, col_ba, col_rm, col_gm, col_bm;
};

struct copper_module {
  copper_state templ;
  source_panel panel;
  // The time-distortion flag every copper deck shares: the first frame with
  // time_ds seeds the mixer's ring, later ones only store.
  int32_t td_filled;
};
copper_module copper;

#define CP_I(n, lo, hi) {#n, offsetof(copper_state, n), 0, lo, hi}
#define CP_B(n) {#n, offsetof(copper_state, n), 1, 0, 1}
// In the order they are written. w and h are clamped to the frame's size
// when applied; the rows' ranges here only serve the writer.
const field_line copper_lines[] = {
    CP_I(bar_cnt, 0, COPPER_COLOURS), CP_I(bar_size, 0, 20000), CP_I(time2, 1, 20000), CP_I(amp2, 0, 20000),
    CP_I(time1, 1, 20000), CP_I(mul1, 0, 20000), CP_I(alfa, 0, 20000), CP_I(alfa_time, 1, 20000),
    CP_I(alfa_amp, 0, 20000), CP_I(levels, 0, 255), CP_B(dir_h), CP_B(dir_v), CP_B(shade),
    CP_I(shade_size, 0, 20000), CP_B(keep_bg), CP_B(clear_bg), CP_B(erase), CP_B(time_ds),
    CP_I(x, 0, 20000), CP_I(sx, 1, 20000), CP_I(ax, 0, 20000), CP_I(y, 0, 20000), CP_I(sy, 1, 20000),
    CP_I(ay, 0, 20000), CP_I(w, 0, 20000), CP_I(sw, 1, 20000), CP_I(aw, 0, 20000), CP_I(h, 0, 20000),
    CP_I(sh, 1, 20000), CP_I(ah, 0, 20000), CP_I(col_r, 0, 20000), CP_I(col_rs, 1, 20000),
    CP_I(col_ra, 0, 20000), CP_I(col_rm, 0, 20000), CP_I(col_g, 0, 20000), CP_I(col_gs, 1, 20000),
    CP_I(col_ga, 0, 20000), CP_I(col_gm, 0, 20000), CP_I(col_b, 0, 20000), CP_I(col_bs, 1, 20000),
    CP_I(col_ba, 0, 20000), CP_I(col_bm, 0, 20000), {nullptr, 0, 0, 0, 0},
};
#undef CP_I
#undef CP_B

// ---- panel ---------------------------------------------------------------------

copper_state& ct = copper.templ;
constexpr int32_t WIDE = 2051, THIN = 2049;  // 3 x 8 and 1 x 8 bars
wt_bar_def cnt_bar = panel_bar("cnt", WIDE, 1, 32, &ct.bar_cnt);
wt_bar_def size_bar = panel_bar("size", WIDE, 1, 128, &ct.bar_size);
wt_bar_def stim_bar = panel_bar("stim", WIDE, 1, 20000, &ct.time2);
wt_bar_def samp_bar = panel_bar("samp", WIDE, 1, 64, &ct.amp2);
wt_bar_def tpos_bar = panel_bar("tpos", WIDE, 1, 20000, &ct.time1);
wt_bar_def tadd_bar = panel_bar("tadd", WIDE, 1, 2048, &ct.mul1);
wt_bar_def alfa_bar = panel_bar("alfa", WIDE, 0, 128, &ct.alfa);
wt_bar_def at_bar = panel_bar("at", WIDE, 1, 20000, &ct.alfa_time);
wt_bar_def aa_bar = panel_bar("aa", WIDE, 0, 128, &ct.alfa_amp);
wt_bar_def lvl_bar = panel_bar("lvl", WIDE, 0, 255, &ct.levels);
wt_bar_def x_bar = panel_bar("x", THIN, 0, 1280, &ct.x);
wt_bar_def y_bar = panel_bar("y", THIN, 0, 720, &ct.y);
wt_bar_def w_bar = panel_bar("w", THIN, 0, 0, &ct.w);  // maxima: the frame's size
wt_bar_def h_bar = panel_bar("h", THIN, 0, 0, &ct.h);
wt_bar_def sx_bar = panel_bar("x", THIN, 1, 20000, &ct.sx);
wt_bar_def ax_bar = panel_bar("x", THIN, 0, 640, &ct.ax);
wt_bar_def sy_bar = panel_bar("y", THIN, 1, 20000, &ct.sy);
wt_bar_def ay_bar = panel_bar("y", THIN, 0, 480, &ct.ay);
wt_bar_def sw_bar = panel_bar("w", THIN, 1, 20000, &ct.sw);
wt_bar_def aw_bar = panel_bar("w", THIN, 0, 640, &ct.aw);
wt_bar_def sh_bar = panel_bar("h", THIN, 1, 20000, &ct.sh);
wt_bar_def ah_bar = panel_bar("h", THIN, 0, 480, &ct.ah);
wt_bar_def r_bar = panel_bar("R", THIN, 0, 255, &ct.col_r);
wt_bar_def rs_bar = panel_bar("t", THIN, 1, 20000, &ct.col_rs);
wt_bar_def ra_bar = panel_bar("a", THIN, 0, 255, &ct.col_ra);
wt_bar_def rm_bar = panel_bar("m", THIN, 0, 3000, &ct.col_rm);
wt_bar_def g_bar = panel_bar("G", THIN, 0, 255, &ct.col_g);
wt_bar_def gs_bar = panel_bar("t", THIN, 1, 20000, &ct.col_gs);
wt_bar_def ga_bar = panel_bar("a", THIN, 0, 255, &ct.col_ga);
wt_bar_def gm_bar = panel_bar("m", THIN, 0, 3000, &ct.col_gm);
wt_bar_def b_bar = panel_bar("B", THIN, 0, 255, &ct.col_b);
wt_bar_def bs_bar = panel_bar("t", THIN, 1, 20000, &ct.col_bs);
wt_bar_def ba_bar = panel_bar("a", THIN, 0, 255, &ct.col_ba);
wt_bar_def bm_bar = panel_bar("m", THIN, 0, 3000, &ct.col_bm);
wt_bar_def ss_bar = panel_bar("ss", THIN, 32, 256, &ct.shade_size);
wt_toggle_def keep_toggle = panel_toggle(&ct.keep_bg, "keep bg", "keep bg");
wt_toggle_def clear_toggle = panel_toggle(&ct.clear_bg, "clear bg", "clear bg");
wt_toggle_def erase_toggle = panel_toggle(&ct.erase, "erase", "erase");
wt_toggle_def td_toggle = panel_toggle(&ct.time_ds, "time ds", "time ds");
wt_toggle_def hor_toggle = panel_toggle(&ct.dir_h, "hor", "hor");
wt_toggle_def ver_toggle = panel_toggle(&ct.dir_v, "ver", "ver");
wt_toggle_def shade_toggle = panel_toggle(&ct.shade, "shade", "shade");

const gui_placement copper_rows[] = {
    {wt_bar, 1, 0, &cnt_bar},        {wt_bar, 6, 0, &size_bar},        {wt_bar, 11, 0, &stim_bar},
    {wt_bar, 16, 0, &samp_bar},      {wt_bar, 21, 0, &tpos_bar},       {wt_bar, 26, 0, &tadd_bar},
    {wt_bar, 31, 0, &alfa_bar},      {wt_bar, 36, 0, &at_bar},         {wt_bar, 39, 0, &aa_bar},
    {wt_bar, 43, 0, &lvl_bar},       {wt_bar, 1, 10, &x_bar},          {wt_bar, 2, 10, &y_bar},
    {wt_bar, 3, 10, &w_bar},         {wt_bar, 4, 10, &h_bar},          {wt_bar, 6, 10, &sx_bar},
    {wt_bar, 7, 10, &ax_bar},        {wt_bar, 8, 10, &sy_bar},         {wt_bar, 9, 10, &ay_bar},
    {wt_bar, 10, 10, &sw_bar},       {wt_bar, 11, 10, &aw_bar},        {wt_bar, 12, 10, &sh_bar},
    {wt_bar, 13, 10, &ah_bar},       {wt_bar, 15, 10, &r_bar},         {wt_bar, 16, 10, &rs_bar},
    {wt_bar, 17, 10, &ra_bar},       {wt_bar, 18, 10, &rm_bar},        {wt_bar, 20, 10, &g_bar},
    {wt_bar, 21, 10, &gs_bar},       {wt_bar, 22, 10, &ga_bar},        {wt_bar, 23, 10, &gm_bar},
    {wt_bar, 25, 10, &b_bar},        {wt_bar, 26, 10, &bs_bar},        {wt_bar, 27, 10, &ba_bar},
    {wt_bar, 28, 10, &bm_bar},       {wt_bar, 30, 10, &ss_bar},        {wt_toggle, 35, 10, &keep_toggle},
    {wt_toggle, 35, 12, &clear_toggle}, {wt_toggle, 35, 14, &erase_toggle}, {wt_toggle, 35, 16, &td_toggle},
    {wt_toggle, 35, 18, &hor_toggle},  {wt_toggle, 35, 19, &ver_toggle},  {wt_toggle, 35, 21, &shade_toggle},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void copper_panel(source_call* rec) {
  w_bar.max = gfx_frame_width;
  h_bar.max = gfx_frame_height;
  panel_single_build(rec, &copper.panel, "JZ-COPPER", copper_rows, false);
}

void copper_defaults(copper_state* st) {
  *st = copper_state{};
  st->erase = 1;
  st->dir_h = 1;
  st->levels = 255;
  st->shade_size = 64;
  st->bar_cnt = 5;
  st->alfa = 128;
  st->alfa_time = 2000;
  st->time1 = 5000;
  st->mul1 = 500;
  st->bar_size = 32;
  st->time2 = 10000;
  st->amp2 = 8;
  st->w = gfx_frame_width;
  st->h = gfx_frame_height;
  st->sx = st->sy = st->sw = st->sh = 5000;
  st->col_r = st->col_g = st->col_b = 128;
  st->col_rs = 5000;
  st->col_gs = 6000;
  st->col_bs = 7000;
  st->col_ra = st->col_ga = st->col_ba = 32;
  st->col_rm = st->col_gm = st->col_bm = 500;
}

// A wave's value around its trough: trunc(base + amp / 2 + (amp / 2) x sine).
int32_t wave_value(int32_t base, int32_t amp, double sine) {
  return trunc_i32(double(int64_t(base) + amp / 2) + double(amp / 2) * sine);
}

// ---- bars ----------------------------------------------------------------------
// Every line of a pass runs over the same stretch of the major axis and is
// cut into the same pieces (one, or 65 with shade), each blended through the
// product table over its positions from first to last, both ends and in
// either order, clipped to the frame. A pixel therefore receives the blends
// of the lines through it in drawing order, each line's covering pieces in
// piece order. The pass is drawn pixel by pixel in that order, row after
// row; a pixel whose input and pieces equal its neighbour's before it takes
// the neighbour's result, so the flat bands of a bar cost a compare a pixel.

constexpr int PIECES = 65, MIDDLE = 32;

// The pieces covering a stretch of positions, bit p for piece p.
struct piece_mask {
  uint64_t lo;  // pieces 0..63
  uint8_t hi;   // piece 64
  bool operator==(const piece_mask&) const = default;
};

// Stretches from..to - 1 of the major axis over which the covering pieces
// stay the same; stretches that no piece covers are left out.
struct piece_run {
  int32_t from, to;
  piece_mask mask;
};
constexpr int MAX_RUNS = 2 * PIECES + 1;

int piece_runs(int32_t start, int32_t end, uint8_t shade, int32_t step, int32_t extent, piece_run* runs) {
  int32_t lo[PIECES], hi[PIECES];
  bool used[PIECES] = {};
  auto piece = [&](int p, int64_t a, int64_t b) {
    const int64_t first = std::max<int64_t>(std::min(a, b), 0), last = std::min<int64_t>(std::max(a, b), extent - 1);
    if (first > last) return;
    used[p] = true, lo[p] = int32_t(first), hi[p] = int32_t(last);
  };
  if (!shade) {
    piece(MIDDLE, start, end);
  } else {
    const int64_t tail = int64_t(end) - 32 * step + 1;
    for (int j = 0; j < 32; ++j) {
      piece(j, start + int64_t(j) * step, start + int64_t(j + 1) * step - 1);
      piece(MIDDLE + 1 + j, tail + int64_t(j) * step, tail + int64_t(j + 1) * step - 1);
    }
    piece(MIDDLE, start + int64_t(32) * step, int64_t(end) - 32 * step);
  }
  int32_t cuts[2 * PIECES];
  int n = 0;
  for (int p = 0; p < PIECES; ++p)
    if (used[p]) cuts[n++] = lo[p], cuts[n++] = hi[p] + 1;
  std::sort(cuts, cuts + n);
  n = int(std::unique(cuts, cuts + n) - cuts);
  int count = 0;
  for (int c = 0; c + 1 < n; ++c) {
    piece_mask m{};
    for (int p = 0; p < PIECES; ++p)
      if (used[p] && lo[p] <= cuts[c] && hi[p] >= cuts[c]) {
        if (p < 64)
          m.lo |= uint64_t(1) << p;
        else
          m.hi = 1;
      }
    if (m.lo || m.hi) runs[count++] = {cuts[c], cuts[c + 1], m};
  }
  return count;
}

// Piece p's weight on a line of weight wt: the end fades in 32 steps.
inline int32_t piece_weight(int p, int32_t wt) {
  if (p < MIDDLE) return (p * wt) >> 5;
  if (p == MIDDLE) return wt;
  return ((64 - p) * wt) >> 5;
}

inline void blend_pixel(uint32_t* px, const uint8_t* rgb, int32_t alpha) {
  const uint8_t* src = gfx_mul_row(alpha);
  const uint8_t pre[3] = {src[rgb[2]], src[rgb[1]], src[rgb[0]]};
  gfx_table_blend3_pre(reinterpret_cast<uint8_t*>(px), pre, gfx_mul_row(127 - alpha));
}

// One line's pieces of a run over one pixel.
inline void blend_pieces(uint32_t* px, const uint8_t* rgb, int32_t wt, const piece_mask& m) {
  for (uint64_t bits = m.lo; bits; bits &= bits - 1) blend_pixel(px, rgb, piece_weight(__builtin_ctzll(bits), wt));
  if (m.hi) blend_pixel(px, rgb, piece_weight(64, wt));
}

// The lines of a pass: bar i's upper half at centre - half + k with weight
// k x peak / half, then its lower half at centre + k with peak less that.
struct bar_set {
  int32_t bars, half, peak;
  int32_t centre[COPPER_COLOURS];
  uint8_t colours[COPPER_COLOURS][3];
  int32_t weight(int32_t k) const { return int32_t(int64_t(k) * peak / half); }
  // Calls fn(rgb, wt, pos) for every line at a position in 0..extent - 1,
  // in drawing order.
  template <typename Fn>
  void each_line(int32_t extent, Fn fn) const {
    for (int32_t i = 0; i < bars; ++i)
      for (int s = 0; s < 2; ++s) {
        const int64_t first = s ? centre[i] : int64_t(centre[i]) - half;
        const int64_t k0 = std::max<int64_t>(0, -first), k1 = std::min<int64_t>(half, extent - first);
        for (int64_t k = k0; k < k1; ++k) {
          const int32_t w = weight(int32_t(k));
          fn(colours[i], s ? peak - w : w, int32_t(first + k));
        }
      }
  }
};

// Horizontal lines: a row at a time, the lines through it in order.
void bars_horizontal(uint32_t* frame, const bar_set& b, const piece_run* runs, int nruns) {
  const int32_t Wf = gfx_frame_width, Hf = gfx_frame_height;
  struct row_line {
    const uint8_t* rgb;
    int32_t wt;
  } lines[2 * COPPER_COLOURS];
  for (int32_t y = 0; y < Hf; ++y) {
    int n = 0;
    for (int32_t i = 0; i < b.bars; ++i) {
      const int64_t up = int64_t(y) - (int64_t(b.centre[i]) - b.half), down = int64_t(y) - b.centre[i];
      if (up >= 0 && up < b.half) lines[n++] = {b.colours[i], b.weight(int32_t(up))};
      if (down >= 0 && down < b.half) lines[n++] = {b.colours[i], b.peak - b.weight(int32_t(down))};
    }
    if (!n) continue;
    uint32_t* row = frame + int64_t(y) * Wf;
    for (int r = 0; r < nruns; ++r) {
      const piece_run& run = runs[r];
      uint32_t in = 0, out = 0;
      for (int32_t x = run.from; x < run.to; ++x) {
        if (x > run.from && row[x] == in) {
          row[x] = out;
          continue;
        }
        in = row[x];
        for (int l = 0; l < n; ++l) blend_pieces(&row[x], lines[l].rgb, lines[l].wt, run.mask);
        out = row[x];
      }
    }
  }
}

// Vertical lines: a row at a time, every line's pixel in that row in order;
// a row whose input equals the one above it within a run takes its result.
void bars_vertical(uint32_t* frame, const bar_set& b, const piece_run* runs, int nruns) {
  constexpr int32_t MEMO_WIDTH = 2048;
  const int32_t Wf = gfx_frame_width;
  uint32_t above[MEMO_WIDTH];  // the input of the row above
  const bool memo = Wf <= MEMO_WIDTH;
  const size_t bytes = size_t(Wf) * 4;
  for (int r = 0; r < nruns; ++r) {
    const piece_run& run = runs[r];
    for (int32_t y = run.from; y < run.to; ++y) {
      uint32_t* row = frame + int64_t(y) * Wf;
      if (memo && y > run.from && !std::memcmp(row, above, bytes)) {
        std::memcpy(row, row - Wf, bytes);
        continue;
      }
      if (memo) std::memcpy(above, row, bytes);
      b.each_line(Wf, [&](const uint8_t* rgb, int32_t wt, int32_t x) { blend_pieces(&row[x], rgb, wt, run.mask); });
    }
  }
}

// One pass of bars into the rectangle X, Y, W, H (already clamped).
void copper_draw_bars(uint32_t* frame, const copper_state* st, int32_t X, int32_t Y, int32_t W, int32_t H,
                      uint8_t vertical, uint8_t erase, uint8_t shade, int32_t shade_size) {
  const int64_t t = rec_clock_load();
  bar_set b;
  b.half = trunc_i32(double(st->bar_size) + double(st->amp2) * periodic_sin(t, st->time2)) >> 1;
  b.peak = std::clamp(wave_value(st->alfa, st->alfa_amp, periodic_sin(t, st->alfa_time)), 0, 127);
  b.bars = std::clamp(st->bar_cnt, 0, COPPER_COLOURS);
  const int32_t chan[3][4] = {{st->col_r, st->col_rs, st->col_ra, st->col_rm},
                              {st->col_g, st->col_gs, st->col_ga, st->col_gm},
                              {st->col_b, st->col_bs, st->col_ba, st->col_bm}};
  for (int32_t i = 0; i < b.bars; ++i)
    for (int c = 0; c < 3; ++c) {
      const int32_t* k = chan[c];
      b.colours[i][c] = uint8_t(std::clamp(wave_value(k[0], k[2], periodic_sin(t - int64_t(i) * k[3], k[1])), 0, 255));
    }
  if (erase && H > 0 && W > 0)
    for (int32_t r = Y; r < Y + H; ++r) std::memset(frame + int64_t(r) * gfx_frame_width + X, 0, size_t(W) * 4);
  if (b.half <= 0) return;
  // The pass's axes: lines run along the major axis over the rectangle, the
  // bar moves along the minor one.
  const int32_t lo = vertical ? Y : X, len = vertical ? H : W;
  const int32_t base = vertical ? X : Y, span = vertical ? W : H;
  for (int32_t i = 0; i < b.bars; ++i) {
    const double swing = periodic_sin(int64_t(i) * st->mul1 + t, st->time1);
    b.centre[i] = trunc_i32(double(base + (span >> 1)) + double((span >> 1) - b.half) * swing);
  }
  piece_run runs[MAX_RUNS];
  const int32_t extent = vertical ? gfx_frame_height : gfx_frame_width;
  const int nruns = piece_runs(lo, lo + len - 1, shade, shade_size >> 5, extent, runs);
  if (vertical)
    bars_vertical(frame, b, runs, nruns);
  else
    bars_horizontal(frame, b, runs, nruns);
}

void copper_render(source_call* rec, const copper_state* st) {
  uint32_t* frame = *rec->frame;
  const int32_t Wf = gfx_frame_width, Hf = gfx_frame_height;
  const int64_t t = rec_clock_load();
  const int32_t x = trunc_i32(double(st->x) + double(st->ax) * periodic_sin(t, st->sx));
  const int32_t y = trunc_i32(double(st->y) + double(st->ay) * periodic_sin(t, st->sy));
  const int32_t w = trunc_i32(double(st->w) + double(st->aw) * periodic_sin(t, st->sw));
  const int32_t h = trunc_i32(double(st->h) + double(st->ah) * periodic_sin(t, st->sh));
  const int32_t X = std::clamp(x, 0, Wf - 1), Y = std::clamp(y, 0, Hf - 1);
  const int32_t W = std::min(std::clamp(w, 0, Wf), Wf - X), H = std::min(std::clamp(h, 0, Hf), Hf - Y);
  const size_t bytes = size_t(Wf) * Hf * 4;
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, rec->slot);
  uint32_t* kept = st->keep_bg && work ? *work : nullptr;
  if (kept) std::memcpy(frame, kept, bytes);
  if (st->clear_bg)
    gfx_clear_frame(frame);
  else if (st->levels < 255)
    pix_scale_channels(frame, uint32_t(std::clamp(st->levels, 0, 255)) * 0x010101u);
  if (st->dir_h) copper_draw_bars(frame, st, X, Y, W, H, 0, st->erase, st->shade, st->shade_size);
  if (st->dir_v) copper_draw_bars(frame, st, X, Y, W, H, 1, st->erase, st->shade, st->shade_size);
  if (st->time_ds) time_distort_apply(frame, &copper.td_filled);
  if (kept) std::memcpy(kept, frame, bytes);
}

void copper_apply(const source_call* rec, copper_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "w"))
    st->w = atoi_clamp(f.value, 0, gfx_frame_width);
  else if (!std::strcmp(f.name, "h"))
    st->h = atoi_clamp(f.value, 0, gfx_frame_height);
  else
    field_lines_apply(&f, st, copper_lines);
}

}  // namespace

void src_copper(uint8_t msg, source_call* rec) {
  copper_state* st = static_cast<copper_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      copper_defaults(&copper.templ);
      break;
    case MSG_RENDER:
      copper_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      field_lines_write(rec, st, copper_lines);
      break;
    case MSG_APPLY_LINE:
      copper_apply(rec, st);
      break;
    case MSG_BUILD_GUI:
      copper_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &copper.templ, sizeof(copper_state));
}

void copper_reset() {
  panel_release(&copper.panel);
  copper = copper_module{};
}
