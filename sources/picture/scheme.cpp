// The scheme source: one picture in motion, in one of seven ways: a vertical
// wrap-around scroll (type 0), a zoom window that breathes and wanders over
// the picture (type 1), windows that breathe across, down or both ways
// (types 3, 4, 5) and a grid of tiles that pulse one after another (type 6).
// Type 2 draws nothing new. v1 .. v9 drive the motion, each type reading
// them its own way; everything follows the sources' clock.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/resample.h"
#include "sources/picture/fields.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

constexpr const char* SCHEME_OWNER = "qdscheme";
constexpr int32_t SCHEME_TYPES = 7;

struct scheme_state {
  int32_t scheme;  // picture selector
  int32_t start;   // clock at the last reset
  int32_t off_x, off_y;
  int32_t type;
  int32_t v1, v2, v3, v4, v5, v6, v7, v8, v9;
  int32_t win_x, win_y, win_w, win_h;
  uint8_t keep_bg;
};

struct scheme_module {
  picture_list list;
  scheme_state templ;
  source_panel panel;
};
scheme_module scheme;

#define SC(n, hi) {#n, offsetof(scheme_state, n), 0, 0, hi}
const field_line scheme_values[] = {
    SC(v1, 100000), SC(v2, 100000), SC(v3, 100000), SC(v4, 100000), SC(v5, 100000),
    SC(v6, 100000), SC(v7, 100000), SC(v8, 100000), SC(v9, 100000), {nullptr, 0, 0, 0, 0},
};
const field_line scheme_flags[] = {
    SC(type, 100000),
    {"keep_bg", offsetof(scheme_state, keep_bg), 1, 0, 1},
    {nullptr, 0, 0, 0, 0},
};
#undef SC

void scheme_defaults(scheme_state* st) {
  st->scheme = 0, st->type = 0;
  st->v1 = 10, st->v2 = 10, st->v3 = 0, st->v4 = 640, st->v5 = 640;
  st->v6 = 1000, st->v7 = 2000, st->v8 = 1000, st->v9 = 2000;
  st->win_x = st->win_y = 0;
  st->win_w = st->win_h = 1;
  st->keep_bg = 1;
  st->start = rec_clock;
}

// The size of the picture a selector shows: a list entry's own, else the
// frame's.
void shown_size(int32_t selector, int32_t* pw, int32_t* ph) {
  const picture* p = picture_list_at(&scheme.list, selector);
  *pw = p ? p->width : gfx_frame_width;
  *ph = p ? p->height : gfx_frame_height;
}

// A divisor of 0 counts as 1.
int32_t divisor(int32_t v) { return v ? v : 1; }

// The breathing of types 3 to 5 along one side of n pixels.
int32_t breathe(int32_t n, int32_t period, int64_t now) {
  const int32_t a = (n >> 1) / 2;
  return trunc_i32(a + periodic_sin(now, period) * a);
}

void scheme_step(const source_call* rec, scheme_state* st) {
  (void)rec;  // everything follows the clock, not the deck's time step
  if (scheme.list.count == 0) return;
  const int64_t now = rec_clock;
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  int32_t pw, ph;
  shown_size(st->scheme, &pw, &ph);
  if (pw <= 0 || ph <= 0) return;
  switch (st->type) {
    case 0: {
      // The product narrowed with wrap-around, as a 32-bit product wraps.
      const int32_t t = int32_t(uint32_t(rec_clock) - uint32_t(st->start));
      const int32_t tv = int32_t(uint32_t(int64_t(t) * st->v1));
      const int64_t base = tv / divisor(st->v2) + int64_t(st->off_x) - st->v3;
      const double A = st->v4 / 2, B = st->v5 / 2;
      int64_t y = int64_t(A + A * periodic_sin(now, st->v6) + B + B * periodic_sin(now, st->v7) + double(base));
      if (y < 0) y += ((-y + ph - 1) / ph) * int64_t(ph);
      st->off_x = int32_t(y % ph);
      break;
    }
    case 1: {
      const double A = st->v4 / 2, B = st->v5 / 2;
      const double C = ((int64_t(st->v4) * H) / W) / 2, D = ((int64_t(st->v5) * H) / 900) / 2;
      const double s1 = periodic_sin(now, st->v6), s2 = periodic_sin(now, st->v7);
      st->win_w = trunc_i32(W + A + A * s1 + B + B * s2);
      st->win_h = trunc_i32(H + C + C * s1 + D + D * s2);
      const int32_t mx = pw - st->win_w, my = ph - st->win_h;
      if (st->v9 == 0) st->v9 = 1000;
      const double s = periodic_sin(now, st->v8) + periodic_sin(now, st->v9);
      const int32_t E = (mx >> 1) / 2, F = (my >> 1) / 2;
      st->win_x = trunc_i32(s * E + 2 * E);
      st->win_y = trunc_i32(s * F + 2 * F);
      break;
    }
    case 3:
      st->off_x = breathe(pw, st->v2, now);
      st->off_y = (ph - H) >> 1;
      st->win_w = pw - 2 * st->off_x;
      st->win_h = H;
      break;
    case 4:
      st->off_x = (pw - W) >> 1;
      st->off_y = breathe(ph, st->v4, now);
      st->win_h = ph - 2 * st->off_y;
      st->win_w = W;
      break;
    case 5:
      st->off_x = breathe(pw, st->v2, now);
      st->off_y = breathe(ph, st->v4, now);
      st->win_w = pw - 2 * st->off_x;
      st->win_h = ph - 2 * st->off_y;
      break;
    default:
      break;
  }
  st->win_h = std::min(st->win_h, ph);
  if (st->win_h < 0) st->win_h = 1;
  st->win_w = std::min(st->win_w, pw);
  if (st->win_w < 0) st->win_w = 1;
}

// The window (from pixel start, rows pw apart) scaled over the frame. A
// window reaching past the picture, as one computed for another picture
// before a key or state line changed it, waits for the next time step.
void draw_window(uint32_t* F, const picture& P, int64_t start, int32_t win_w, int32_t win_h) {
  if (win_w <= 0 || win_h <= 0 || win_w > P.width || win_h > P.height) return;
  start = std::max<int64_t>(start, 0);
  if (start + int64_t(win_h - 1) * P.width + win_w > int64_t(P.width) * P.height) return;
  gfx_resample_bilinear_opaque(F, gfx_frame_width, gfx_frame_height,
                               reinterpret_cast<const uint32_t*>(P.pixels) + start, win_w, win_h, P.width);
}

void draw_tiles(const source_call* rec, const scheme_state* st, uint32_t* F, const picture& P) {
  const int32_t cols = st->v2, rows = st->v3;
  if (cols < 1 || rows < 1) return;
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  const int32_t sw = P.width / cols, sh = P.height / rows, tw = W / cols, th = H / rows;
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, rec->slot);
  // A cell of no source pixels has nothing to scale (every cell is one).
  if (sw < 1 || sh < 1 || !work || !*work) return;
  const int64_t now = rec_clock;
  const int32_t half = st->v1 / 2;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(P.pixels);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      const int64_t k = int64_t(c) * r * st->v7;
      // A pulse period of 0 holds every tile at half its depth.
      const double s =
          st->v6 ? std::sin(double(float(now % st->v6 + k)) * 6.283185306 / st->v6 + double(k)) : 0.0;
      const int32_t z = trunc_i32(half + s * half);
      // The work frame holds W x H pixels: a tile never grows past it.
      const int32_t tw2 = int32_t(std::min<int64_t>(((int64_t(tw) * z) >> 8) + 1, W));
      const int32_t th2 = int32_t(std::min<int64_t>(((int64_t(th) * z) >> 8) + 1, H));
      gfx_resample_bilinear_opaque(*work, tw2, th2, src + int64_t(r) * sh * P.width + int64_t(c) * sw, sw, sh,
                                   P.width);
      const picture T{PIC_32BIT, tw2, th2, reinterpret_cast<uint8_t*>(*work), nullptr, nullptr, 0};
      gfx_blit(F, c * tw + tw / 2 - (tw2 >> 1), r * th + th / 2 - (th2 >> 1), -1, -1, &T, 0, 0);
    }
}

void scheme_render(source_call* rec, const scheme_state* st) {
  uint32_t* F = *rec->frame;
  picture P{};
  if (!picture_resolve(rec->slot, st->scheme, &scheme.list, &P) || !P.pixels || P.type != PIC_32BIT ||
      P.width <= 0 || P.height <= 0) {
    gfx_clear_frame(F);
    return;
  }
  const int32_t pw = P.width, ph = P.height;
  switch (st->type) {
    case 0:
      gfx_blit(F, 0, -st->off_x, -1, -1, &P, 0, 0);
      gfx_blit(F, 0, int32_t(int64_t(ph) - st->off_x), -1, -1, &P, 0, 0);
      break;
    case 1:
      draw_window(F, P, int64_t(st->win_y) * pw + st->win_x, st->win_w, st->win_h);
      break;
    case 3:
      draw_window(F, P, st->off_x, st->win_w, st->win_h);
      break;
    case 4:
      draw_window(F, P, int64_t(st->off_y) * pw, st->win_w, st->win_h);
      break;
    case 5:
      draw_window(F, P, int64_t(st->off_y) * pw + st->off_x, st->win_w, st->win_h);
      break;
    case 6:
      draw_tiles(rec, st, F, P);
      break;
    default:
      break;  // type 2 and unknown types leave the frame
  }
}

void scheme_input(const source_call* rec, scheme_state* st) {
  switch (source_key(rec)) {
    case 'Q': st->scheme = selector_step(st->scheme, -1, scheme.list.count); break;
    case 'W': st->scheme = selector_step(st->scheme, 1, scheme.list.count); break;
    case 'Z': st->type = st->type - 1 < 0 ? SCHEME_TYPES - 1 : st->type - 1; break;
    case 'X': st->type = (st->type + 1) % SCHEME_TYPES; break;
    default: break;
  }
}

void scheme_write(const source_call* rec, const scheme_state* st) {
  field_lines_write(rec, st, scheme_values);
  picture_value_write(rec, "scheme", st->scheme, &scheme.list);
  field_lines_write(rec, st, scheme_flags);
}

void scheme_apply(const source_call* rec, scheme_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "scheme"))
    picture_value_apply(&st->scheme, f.value, &scheme.list, "QD-Scheme: image %s not found");
  else if (!field_lines_apply(&f, st, scheme_values))
    field_lines_apply(&f, st, scheme_flags);
}

// ---- panel ---------------------------------------------------------------------

scheme_state& qt = scheme.templ;
void scheme_gui_pic(int32_t item) { panel_list_step(&qt.scheme, item, scheme.list.count); }
// Steps the type through 0..6; type 6 starts as a 4 x 3 grid of tiles that
// pulse up to full size. The offsets and window of the new type are made at
// once and its clock starts.
void scheme_gui_type(int32_t item) {
  if (item == 0) qt.type = qt.type - 1 < 0 ? 6 : qt.type - 1;
  if (item == 1) qt.type = (qt.type + 1) % 7;
  if (qt.type == 6) qt.v1 = 256, qt.v2 = 4, qt.v3 = 3;
  source_call rec;
  rec.state = &qt;
  scheme_step(&rec, &qt);
  qt.start = int32_t(rec_clock);
}

wt_bar_def v1_bar = panel_bar("spd", 2052, 1, 512, &qt.v1);
wt_bar_def v2_bar = panel_bar("divs", 2052, 1, 4096, &qt.v2);
wt_bar_def v3_bar = panel_bar("subs", 2052, 0, 128, &qt.v3);
wt_bar_def v4_bar = panel_bar("amp1", 2052, 1, 1024, &qt.v4);
wt_bar_def v5_bar = panel_bar("amp2", 2052, 1, 1024, &qt.v5);
wt_bar_def v6_bar = panel_bar("tim1", 2052, 1, 10000, &qt.v6);
wt_bar_def v7_bar = panel_bar("tim2", 2052, 1, 10000, &qt.v7);
wt_bar_def v8_bar = panel_bar("tim3", 2052, 1, 10000, &qt.v8);
wt_bar_def v9_bar = panel_bar("tim4", 2052, 1, 10000, &qt.v9);
wt_toggle_def keep_toggle = panel_toggle(&qt.keep_bg, "keep bg~166~#05#~160~~161~", "keep bg~166~#01#~162~~163~");
wt_text_menu_of<2> pic_menu = panel_prev_next(scheme_gui_pic);
wt_int_def pic_field = panel_int("", -4, 0, &qt.scheme);
wt_text_menu_of<2> type_menu{{2, scheme_gui_type}, {{0, 0, "fx--", "^HELP^"}, {5, 0, "fx++", "^HELP^"}}};

const gui_placement scheme_rows[] = {
    {wt_bar, 1, 0, &v1_bar},  {wt_bar, 6, 0, &v2_bar},  {wt_bar, 11, 0, &v3_bar},
    {wt_bar, 16, 0, &v4_bar}, {wt_bar, 21, 0, &v5_bar}, {wt_bar, 26, 0, &v6_bar},
    {wt_bar, 31, 0, &v7_bar}, {wt_bar, 36, 0, &v8_bar}, {wt_bar, 41, 0, &v9_bar},
    {wt_toggle, 1, 10, &keep_toggle}, {wt_text_menu, 20, 10, &pic_menu}, {wt_int, 30, 10, &pic_field},
    {wt_text_menu, 20, 12, &type_menu}, {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void scheme_panel(source_call* rec) {
  pic_field.max = scheme.list.count - 1;
  panel_pair_build(rec, &scheme.panel, "BLACK", scheme_rows);
}

}  // namespace

void src_qd_schm(uint8_t msg, source_call* rec) {
  scheme_state* st = static_cast<scheme_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      scheme_defaults(&scheme.templ);
      break;
    case MSG_TIME_STEP:
      scheme_step(rec, st);
      break;
    case MSG_INPUT:
      scheme_input(rec, st);
      break;
    case MSG_RENDER:
      scheme_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      scheme_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      scheme_apply(rec, st);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&scheme.list, SCHEME_OWNER, nullptr);
      break;
    case MSG_BUILD_GUI:
      scheme_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &scheme.templ, sizeof(scheme_state));
}

void scheme_reset() {
  panel_release(&scheme.panel);
  picture_list_reset(&scheme.list);
  std::memset(&scheme.templ, 0, sizeof scheme.templ);
}
