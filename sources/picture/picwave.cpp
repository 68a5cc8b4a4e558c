// The picwave source: walks across the frame in one-pixel-high strips whose
// length follows a sine wave, copies each strip from two pictures with
// complementary opacities, shifts the strips sideways and can draw
// anti-aliased lines that follow the strips' row offsets.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/line.h"
#include "sources/3d/colours.h"
#include "sources/picture/fields.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

constexpr int32_t PICWAVE_ROWS = 2048;

struct picwave_state {
  int32_t pic1;
  int32_t pic2;
  int32_t fade_period;     // v1
  int32_t adv_phase;       // v2
  int32_t row_phase;       // v3
  int32_t adv_period;      // v4
  int32_t adv_width;       // v5
  int32_t shift_period;    // v6
  int32_t row_period1;     // v7
  int32_t row_period2;     // v8
  int32_t shift_width;     // v9
  int32_t line_start;      // v10
  int32_t line_count;      // v11
  int32_t line_alpha;      // v12
  int32_t line_spacing;    // v13
  int32_t cross;           // added to the second picture's opacity
  int32_t row_off[PICWAVE_ROWS];  // rebuilt by every render
  uint8_t keep_bg;
  uint8_t overlay;
  uint8_t col_r, col_g, col_b;
};

// periodic_sin's values for one period, each worked out the first time it
// is asked for: the strip walk asks for the same few thousand times over
// and over. Index t % period + |period|; NaN marks a value not yet known.
struct sine_memo {
  int32_t period = 0;
  std::vector<double> values;

  double at(int64_t t, int32_t p) {
    if (p == 0) return periodic_sin(t, p);
    const int64_t span = p < 0 ? -int64_t(p) : int64_t(p);
    if (p != period) {
      period = p;
      values.assign(size_t(2 * span), std::numeric_limits<double>::quiet_NaN());
    }
    double& v = values[size_t(t % p + span)];
    if (std::isnan(v)) v = periodic_sin(t, p);
    return v;
  }
};

// The memos of a deck slot: the advance's and the two row waves' periods.
struct picwave_sines {
  sine_memo advance, row1, row2;
};

struct picwave_module {
  picture_list list;
  picwave_state templ;
  source_panel panel;
  picwave_sines sines[FRAME_ROLE_SLOTS];  // a slot renders on one thread at a time
};
picwave_module picwave;

constexpr const char* PICWAVE_OWNER = "picwave";

// ---- panel ---------------------------------------------------------------------

picwave_state& pt = picwave.templ;
wt_bar_def v1_bar = panel_bar(" v1", 2052, 1, 5000, &pt.fade_period);
wt_bar_def v2_bar = panel_bar(" v2", 2052, 1, 50, &pt.adv_phase);
wt_bar_def v3_bar = panel_bar(" v3", 2052, 0, 255, &pt.row_phase);
wt_bar_def v4_bar = panel_bar(" v4", 2052, 1, 20000, &pt.adv_period);
wt_bar_def v5_bar = panel_bar(" v5", 2052, 64, 2048, &pt.adv_width);
wt_bar_def v6_bar = panel_bar(" v6", 2052, 1, 20000, &pt.shift_period);
wt_bar_def v7_bar = panel_bar(" v7", 2052, 1, 20000, &pt.row_period1);
wt_bar_def v8_bar = panel_bar(" v8", 2052, 1, 20000, &pt.row_period2);
wt_bar_def v9_bar = panel_bar(" v9", 2052, 0, 400, &pt.shift_width);
wt_bar_def cross_bar = panel_bar("cros", 2052, 0, 255, &pt.cross);
wt_bar_def shift_bar = panel_bar("shft", 2052, -2000, 2000, &pt.line_start);
wt_bar_def hop_bar = panel_bar("hop", 2052, 0, 64, &pt.line_count);
wt_bar_def alpha_bar = panel_bar("alfa", 2052, 0, 255, &pt.line_alpha);
wt_bar_def xmul_bar = panel_bar("xmul", 2052, 0, 255, &pt.line_spacing);
wt_toggle_def overlay_toggle =
    panel_toggle(&pt.overlay, "overlay~166~#05#~160~~161~", "overlay~166~#01#~162~~163~");
wt_toggle_def keep_toggle = panel_toggle(&pt.keep_bg, "keep bg~166~#05#~160~~161~", "keep bg~166~#01#~162~~163~");
wt_text_menu_of<2> pic1_menu =
    panel_prev_next([](int32_t item) { panel_list_step(&pt.pic1, item, picwave.list.count); });
wt_int_def pic1_field = panel_int("", -4, 0, &pt.pic1);
wt_text_menu_of<2> pic2_menu =
    panel_prev_next([](int32_t item) { panel_list_step(&pt.pic2, item, picwave.list.count); });
wt_int_def pic2_field = panel_int("", -4, 0, &pt.pic2);
// The line colour from the viewer's first colour band.
void picwave_gui_colour() {
  pt.col_r = uint8_t(col1[0]), pt.col_g = uint8_t(col1[1]), pt.col_b = uint8_t(col1[2]);
}
wt_button_def col_button{"col", picwave_gui_colour, "^HELP^"};

const gui_placement picwave_rows[] = {
    {wt_bar, 1, 0, &v1_bar},      {wt_bar, 6, 0, &v2_bar},        {wt_bar, 11, 0, &v3_bar},
    {wt_bar, 16, 0, &v4_bar},     {wt_bar, 21, 0, &v5_bar},       {wt_bar, 26, 0, &v6_bar},
    {wt_bar, 31, 0, &v7_bar},     {wt_bar, 36, 0, &v8_bar},       {wt_bar, 41, 0, &v9_bar},
    {wt_bar, 6, 12, &cross_bar},  {wt_bar, 26, 12, &shift_bar},   {wt_bar, 31, 12, &hop_bar},
    {wt_bar, 36, 12, &alpha_bar}, {wt_bar, 41, 12, &xmul_bar},    {wt_toggle, 1, 11, &overlay_toggle},
    {wt_toggle, 1, 10, &keep_toggle}, {wt_text_menu, 20, 10, &pic1_menu}, {wt_int, 30, 10, &pic1_field},
    {wt_text_menu, 20, 11, &pic2_menu}, {wt_int, 30, 11, &pic2_field}, {wt_button, 43, 21, &col_button},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void picwave_panel(source_call* rec) {
  pic1_field.max = pic2_field.max = picwave.list.count - 1;
  panel_pair_build(rec, &picwave.panel, "PICWAVE", picwave_rows);
}

#define PW_I(n, f, lo, hi) {n, offsetof(picwave_state, f), 0, lo, hi}
#define PW_B(n, f, lo, hi) {n, offsetof(picwave_state, f), 1, lo, hi}
// In the order they are written, after the two pictures.
const field_line picwave_lines[] = {
    PW_I("v1", fade_period, 0, 100000),  PW_I("v2", adv_phase, 0, 100000),    PW_I("v3", row_phase, 0, 100000),
    PW_I("v4", adv_period, 0, 100000),   PW_I("v5", adv_width, 0, 100000),    PW_I("v6", shift_period, 0, 100000),
    PW_I("v7", row_period1, 0, 100000),  PW_I("v8", row_period2, 0, 100000),  PW_I("v9", shift_width, 0, 100000),
    PW_I("v10", line_start, -2000, 2000), PW_I("v11", line_count, 0, 64),     PW_I("v12", line_alpha, 0, 255),
    PW_I("v13", line_spacing, 0, 128),   PW_B("keep_bg", keep_bg, 0, 1),      PW_B("overlay", overlay, 0, 1),
    PW_B("col_r", col_r, 0, 255),        PW_B("col_g", col_g, 0, 255),        PW_B("col_b", col_b, 0, 255),
    {nullptr, 0, 0, 0, 0},
};
#undef PW_I
#undef PW_B

void picwave_defaults(picwave_state* st) {
  std::memset(st, 0, sizeof *st);
  st->fade_period = 1000;
  st->adv_phase = 5;
  st->row_phase = 10;
  st->adv_period = 10000;
  st->adv_width = 320;
  st->shift_period = 7000;
  st->row_period1 = 8000;
  st->row_period2 = 8000;
  st->shift_width = 200;
  st->line_count = 16;
  st->line_alpha = 255;
  st->line_spacing = 16;
  st->cross = 128;
  st->keep_bg = 1;
  st->col_r = st->col_g = st->col_b = 255;
}

void picwave_input(const source_call* rec, picwave_state* st) {
  two_pictures_keys(rec, &st->pic1, &st->pic2, picwave.list.count);
}

// The strip walk over both pictures; fills the row offsets.
void picwave_strips(uint32_t* buf, picwave_state* st, const picture& p1, const picture& p2, picwave_sines* m) {
  const int64_t T = rec_clock;
  const int32_t H = gfx_frame_height;
  const int64_t w1 = p1.width;
  if (w1 <= 0) return;
  const int64_t q = std::max<int64_t>(0, int64_t(p2.height) - H) / 2 / 2;
  // An advance of 0 would leave x where it is for ever.
  const int64_t a = std::max(st->adv_width, 2) / 2;
  const uint8_t alpha1 = st->pic1 >= 0, alpha2 = st->pic2 >= 0;
  // The sideways shift and the fade are the frame's; the row's wave term is
  // worked out once for the strips of a row.
  const int64_t c = int64_t(double(st->shift_width) * periodic_sin(T, st->shift_period));
  const double s3 = periodic_sin(T, st->fade_period);
  int64_t s4_row = -1;
  double s4 = 0;
  int64_t x = 0, r = 0, p = 0, A = 0, B = 0;
  while (r < H) {
    const int64_t x0 = x, r0 = r;
    x = int64_t(double(x) + double(a) + double(a) * m->advance.at(T - A, st->adv_period));
    if (x >= w1) {
      const int64_t k = x / w1;
      r += k;
      x -= k * w1;
    }
    if (x == x0 && r == r0) ++x;  // every step moves on, so the walk ends
    if (r < H) {
      const int32_t row = int32_t(r);
      if (r != s4_row) {
        const int64_t u = T % 100 + 3 * r;
        s4 = std::sin(double(float(u)) * 6.283185306 / 100 + 3.0 * double(r));
        s4_row = r;
      }
      int64_t alpha = int64_t(double(int64_t(100 * s3 + 100)) + 27 + 27 * s4) + st->cross;
      alpha = std::clamp<int64_t>(alpha, 0, 255);
      st->row_off[row] = int32_t((p + st->row_off[row] + c) >> 1);
      const double sA = m->row1.at(T - A, st->row_period1);
      const double sB = (st->row_period2 == st->row_period1 ? m->row1 : m->row2).at(T - B, st->row_period2);
      const int64_t y = int64_t((sA + sB) * double(q) + double(r) + double(2 * q));
      const int64_t width = x - p + 1;
      if (width > 0) {
        gfx_blit_alpha(buf, int32_t(p + c), row, int32_t(width), 1, &p2, int32_t(p), int32_t(y), alpha2, 0,
                       int32_t(alpha));
        gfx_blit_alpha(buf, int32_t(p + c), row, int32_t(width), 1, &p1, int32_t(p), int32_t(y), alpha1, 0,
                       int32_t(255 - alpha));
      }
      p = std::max<int64_t>(0, x - 20);
    }
    A += st->adv_phase;
    B += st->row_phase;
  }
}

void picwave_overlay(uint32_t* buf, const picwave_state* st) {
  const int32_t H = gfx_frame_height, n = st->line_count;
  if (!st->overlay || n <= 0 || H <= 0) return;
  const uint8_t rgb[3] = {st->col_r, st->col_g, st->col_b};
  for (int32_t i = 0; i < n; ++i) {
    int32_t px = 0, py = 0;
    for (int32_t y0 = 0; y0 < H; y0 += n) {
      const int32_t x = st->line_start + i * st->line_spacing + st->row_off[(i + y0) % H];
      const int32_t y = y0 + n / 2;
      if (y0 > 0) gfx_line_aa(buf, px, py, x, y, rgb, uint8_t(st->line_alpha), 0);
      px = x, py = y;
    }
  }
}

void picwave_render(source_call* rec, picwave_state* st) {
  uint32_t* out = *rec->frame;
  const size_t bytes = size_t(gfx_frame_width) * gfx_frame_height * 4;
  uint32_t* keep = kept_frame(st->keep_bg, rec->slot);
  // The strips go onto the kept frame itself, which is copied out once (the
  // pictures are never this deck's kept frame); the lines stay on the output.
  uint32_t* const buf = keep ? keep : out;
  picture p1{}, p2{};
  if (picture_resolve(rec->slot, st->pic1, &picwave.list, &p1) &&
      picture_resolve(rec->slot, st->pic2, &picwave.list, &p2)) {
    std::memset(st->row_off, 0, sizeof st->row_off);
    picwave_sines local;
    picwave_strips(buf, st, p1, p2, rec->slot < FRAME_ROLE_SLOTS ? &picwave.sines[rec->slot] : &local);
  }
  if (keep) std::memcpy(out, keep, bytes);
  picwave_overlay(out, st);
}

void picwave_write(const source_call* rec, const picwave_state* st) {
  two_pictures_write(rec, st->pic1, st->pic2, &picwave.list);
  field_lines_write(rec, st, picwave_lines);
}

void picwave_apply(const source_call* rec, picwave_state* st) {
  two_pictures_apply(rec, st, &st->pic1, &st->pic2, &picwave.list, picwave_lines, "Picwave: image %s not found");
}

}  // namespace

void src_picwave(uint8_t msg, source_call* rec) {
  picwave_state* st = static_cast<picwave_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      // The row offsets hold one entry per frame row.
      if (gfx_frame_height > PICWAVE_ROWS) rec->error = 1;
      break;
    case MSG_ATTACH:
      picwave_defaults(&picwave.templ);
      break;
    case MSG_INPUT:
      picwave_input(rec, st);
      break;
    case MSG_RENDER:
      picwave_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      picwave_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      picwave_apply(rec, st);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&picwave.list, rec->name ? rec->name : PICWAVE_OWNER, nullptr);
      break;
    case MSG_NOTIFY:
      picture_list_notify(&picwave.list, rec, nullptr);
      break;
    case MSG_BUILD_GUI:
      picwave_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &picwave.templ, sizeof(picwave_state));
}

void picwave_reset() {
  panel_release(&picwave.panel);
  picture_list_reset(&picwave.list);
  std::memset(&picwave.templ, 0, sizeof picwave.templ);
  for (picwave_sines& m : picwave.sines) m = picwave_sines{};
}
