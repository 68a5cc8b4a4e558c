// The genetron source: a pattern grown out of two frame-sized pictures. The
// frame is a grid of cells; each cell's pixel of the first picture gives a
// displaced position, a rectangle size and three rotation phases. The
// position is rotated in 3D by angles that swing with the sources' clock, a
// rectangle in the pixel's colour is filled at the projected place, and a
// row of square stamps cut from the second picture runs on from its right
// edge. Type 0 draws one rectangle per cell, type 1 one per frame row from
// the row's cell averages, type 2 moves a field of points by the first
// picture's bytes. With the canvas kept, the stamps pile up into trails.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/base/crt.h"
#include "core/startup/clock.h"
#include "gfx/3d/matrix.h"
#include "gfx/frames.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/pixel.h"
#include "sources/picture/fields.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

constexpr int32_t GENETRON_POINTS = 2048;  // the largest grid: 64 x 32 cells
constexpr const char* GENETRON_OWNER = "genetron";

struct genetron_point {
  float x, y;
};

struct genetron_state {
  int32_t pic1, pic2;
  float pos_x, pos_y;
  int32_t rot_time1, rot_time2, rot_time3;
  int32_t rot_ang1, rot_ang2, rot_ang3;
  int32_t rot_zrnd, rot_zpos;
  genetron_point points[GENETRON_POINTS];
  int32_t len_x, len_y;
  int32_t size_x, size_y;
  int32_t cross_x, cross_y;
  int32_t row_len, row_wid;
  int32_t cross2_x, cross2_y;
  int32_t cross3_x, cross3_y;
  int32_t pos_xspeed, pos_yspeed;
  int32_t scale;
  int32_t type;
  int32_t alfa;
  uint8_t clear_bg, keep_bg;
  int32_t col_b, col_g, col_r;
};

struct genetron_module {
  picture_list list;
  genetron_state templ;
  source_panel panel;
};
genetron_module genetron;

// ---- panel ---------------------------------------------------------------------

genetron_state& gt = genetron.templ;
void genetron_gui_pic1(int32_t item) { panel_list_step(&gt.pic1, item, genetron.list.count); }
void genetron_gui_pic2(int32_t item) { panel_list_step(&gt.pic2, item, genetron.list.count); }

wt_int_def type_field = panel_int("-type", 0, 2, &gt.type);
wt_int_def len_x_field = panel_int("-len x", 1, 64, &gt.len_x);
wt_int_def len_y_field = panel_int("-len y", 1, 32, &gt.len_y);
wt_xy_def speed_pad = panel_pad(33, 33, -32, 32, -32, 32, 0, 0, &gt.pos_xspeed, &gt.pos_yspeed);
wt_bar_def sx_bar = panel_bar("sx", 2050, 1, 512, &gt.size_x);
wt_bar_def sy_bar = panel_bar("sy", 2050, 1, 512, &gt.size_y);
wt_bar_def rl_bar = panel_bar("rl", 2050, 1, 256, &gt.row_len);
wt_bar_def rw_bar = panel_bar("rw", 2050, 1, 64, &gt.row_wid);
wt_xy_def cross_pad = panel_pad(65, 65, -512, 512, -512, 512, 0, 0, &gt.cross_x, &gt.cross_y, panel_pad_cross);
wt_xy_def cross2_pad =
    panel_pad(65, 65, -512, 512, -512, 512, 0, 0, &gt.cross2_x, &gt.cross2_y, panel_pad_cross);
wt_xy_def cross3_pad =
    panel_pad(65, 65, -512, 512, -512, 512, 512, 0, &gt.cross3_x, &gt.cross3_y, panel_pad_cross);
wt_xy_def ang12_pad = panel_pad(33, 33, -256, 256, -256, 256, 0, 0, &gt.rot_ang1, &gt.rot_ang2);
wt_xy_def ang3_pad = panel_pad(33, 33, -256, 256, 1, 512, 0, 256, &gt.rot_ang3, &gt.rot_zrnd);
wt_xy_def time12_pad = panel_pad(33, 33, 250, 40000, 250, 40000, 10000, 10000, &gt.rot_time1, &gt.rot_time2);
wt_xy_def time3_pad = panel_pad(33, 33, 250, 40000, 0, 256, 10000, 128, &gt.rot_time3, &gt.rot_zpos);
wt_bar_def alfa_bar = panel_bar("al", 2050, 0, 255, &gt.alfa);
wt_bar_def scale_bar = panel_bar("sc", 2050, 0, 1024, &gt.scale);
wt_toggle_def clear_toggle = panel_toggle(&gt.clear_bg, "clear~166~#05#~160~~161~", "clear~166~#01#~162~~163~");
wt_toggle_def keep_toggle = panel_toggle(&gt.keep_bg, "keep bg~166~#05#~160~~161~", "keep bg~166~#01#~162~~163~");
wt_text_menu_of<2> pic1_menu = panel_prev_next(genetron_gui_pic1);
wt_int_def pic1_field = panel_int("", -4, 0, &gt.pic1);
wt_text_menu_of<2> pic2_menu = panel_prev_next(genetron_gui_pic2);
wt_int_def pic2_field = panel_int("", -4, 0, &gt.pic2);
wt_colour_def colour_picker{&gt.col_r, &gt.col_g, &gt.col_b, -1, "^HELP^", 0, {}, 0, 0};

const gui_placement genetron_rows[] = {
    {wt_int, 1, 0, &type_field},       {wt_int, 1, 2, &len_x_field},      {wt_int, 1, 3, &len_y_field},
    {wt_xy, 1, 5, &speed_pad},         {wt_bar, 11, 1, &sx_bar},          {wt_bar, 14, 1, &sy_bar},
    {wt_bar, 18, 1, &rl_bar},          {wt_bar, 21, 1, &rw_bar},          {wt_xy, 25, 1, &cross_pad},
    {wt_xy, 35, 1, &cross2_pad},       {wt_xy, 35, 10, &cross3_pad},      {wt_xy, 10, 12, &ang12_pad},
    {wt_xy, 15, 12, &ang3_pad},        {wt_xy, 10, 17, &time12_pad},      {wt_xy, 15, 17, &time3_pad},
    {wt_bar, 1, 13, &alfa_bar},        {wt_bar, 4, 13, &scale_bar},       {wt_toggle, 1, 11, &clear_toggle},
    {wt_toggle, 1, 10, &keep_toggle},  {wt_text_menu, 20, 12, &pic1_menu}, {wt_int, 30, 12, &pic1_field},
    {wt_text_menu, 20, 13, &pic2_menu}, {wt_int, 30, 13, &pic2_field},    {wt_colour, 30, 15, &colour_picker},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void genetron_panel(source_call* rec) {
  pic1_field.max = pic2_field.max = genetron.list.count - 1;
  panel_pair_build(rec, &genetron.panel, "genetron", genetron_rows);
}

#define GT(n, lo, hi) {#n, offsetof(genetron_state, n), 0, lo, hi}
#define GT_B(n) {#n, offsetof(genetron_state, n), 1, 0, 1}
// Written before the scroll position, in this order.
const field_line genetron_lines_a[] = {
    GT_B(keep_bg),         GT_B(clear_bg),        GT(size_x, 1, 512),      GT(size_y, 1, 512),
    GT(len_x, 1, 64),      GT(len_y, 1, 32),      GT(type, 0, 2),          GT(alfa, 0, 255),
    GT(cross_x, -512, 512), GT(cross_y, -512, 512), GT(row_len, 1, 256),    GT(row_wid, 1, 64),
    GT(cross2_x, -512, 512), GT(cross2_y, -512, 512), GT(cross3_x, -512, 512), GT(cross3_y, -512, 512),
    GT(pos_xspeed, -512, 512), GT(pos_yspeed, -512, 512), GT(scale, 0, 1024), {nullptr, 0, 0, 0, 0},
};
// Written after it.
const field_line genetron_lines_b[] = {
    GT(rot_time1, 250, 40000), GT(rot_time2, 250, 40000), GT(rot_time3, 250, 40000), GT(rot_ang1, -256, 256),
    GT(rot_ang2, -256, 256),   GT(rot_ang3, -256, 256),   GT(rot_zrnd, 1, 512),      GT(rot_zpos, 0, 256),
    GT(col_r, 0, 255),         GT(col_g, 0, 255),         GT(col_b, 0, 255),         {nullptr, 0, 0, 0, 0},
};
#undef GT
#undef GT_B

void genetron_defaults(genetron_state* st) {
  std::memset(st, 0, sizeof *st);
  st->rot_time1 = st->rot_time2 = st->rot_time3 = 10000;
  st->rot_zrnd = 256;
  st->rot_zpos = 128;
  st->len_x = 12, st->len_y = 6;
  st->size_x = st->size_y = st->row_len = st->row_wid = 32;
  st->cross3_x = 512;
  st->pos_xspeed = st->pos_yspeed = 8;
  st->scale = 256;
  st->alfa = 128;
  st->clear_bg = st->keep_bg = 1;
  for (genetron_point& p : st->points) {
    p.x = float(crt_rand() % gfx_frame_width);
    p.y = float(crt_rand() % gfx_frame_height);
  }
}

void genetron_step(const source_call* rec, genetron_state* st) {
  const float W = float(gfx_frame_width), H = float(gfx_frame_height);
  const int32_t dt = rec->time_step;
  st->pos_x += float(dt * st->cross_x) * 0.0009765625f;
  st->pos_y += float(dt * st->cross_y) * 0.0009765625f;
  if (st->pos_x < 0)
    st->pos_x += W;
  else if (st->pos_x > W - 1)
    st->pos_x -= W;
  if (st->pos_y < 0)
    st->pos_y += H;
  else if (st->pos_y > H - 1)
    st->pos_y -= H;
}

void genetron_input(const source_call* rec, genetron_state* st) {
  switch (source_key(rec)) {
    case '1': st->type = 0; break;
    case '2': st->type = 1; break;
    case '3': st->type = 2; break;
    default: two_pictures_keys(rec, &st->pic1, &st->pic2, genetron.list.count); break;
  }
}

// A float truncated toward zero, held inside +-2^40: a point pushed far off
// the frame by large speeds stays a plain integer.
int64_t trunc_i64(double v) {
  if (!(v == v)) return 0;
  return int64_t(std::clamp(v, -1099511627776.0, 1099511627776.0));
}

// One render's view of the frame, the pictures and the state.
struct genetron_pass {
  uint32_t* F;
  const uint8_t* A;
  const uint8_t* B;
  const picture* pic_b;
  const genetron_state* st;
  int64_t now;
  int32_t W, H, cx, cy;
  int64_t M;             // bytes of B the stamp rows read from
  uint8_t same_picture;  // A and B are one picture
};

// The projected place of (fx, fy) rotated by the angles of byte k of A.
void project(const genetron_pass& g, float fx, float fy, int64_t k, int64_t* X, int64_t* Y) {
  const genetron_state* st = g.st;
  const double c = 0.01227184630078125;  // 2 pi / 512
  const float a1 = float(st->rot_ang1 * c * periodic_sin(g.A[k] + g.now, st->rot_time1));
  const float a2 = float(st->rot_ang2 * c * periodic_sin(g.A[k + 1] + g.now, st->rot_time2));
  const float a3 = float(st->rot_ang3 * c * periodic_sin(g.A[k + 2] + g.now, st->rot_time3));
  const float fz = float(k % std::max(st->rot_zrnd, 1)) + 1.0f;
  float x, y, z;
  gfx_rotate3d_offset(&x, &y, &z, fx, fy, fz, 0, 0, float(st->rot_zpos), a1, a2, a3);
  *X = ((trunc_i64(x) * st->scale) >> 8) + g.cx;
  *Y = ((trunc_i64(y) * st->scale) >> 8) + g.cy;
}

// The four edge tests; 1 when something is left to fill.
int edge_clip(const genetron_pass& g, int64_t* X, int64_t* Y, int64_t* w, int64_t* h) {
  if (*X < 0) *w += *X, *X = 0;
  if (*Y < 0) *h += *Y, *Y = 0;
  if (*X + *w >= g.W) *w = g.W - *X - 1;
  if (*Y + *h >= g.H) *h = g.H - *Y - 1;
  return *w > 0 && *h > 0;
}

void fill(const genetron_pass& g, int64_t X, int64_t Y, int64_t w, int64_t h, int64_t i) {
  const uint8_t rgb[3] = {g.A[i + 2], g.A[i + 1], g.A[i]};
  gfx_fill_rect(g.F, int32_t(X), int32_t(Y), int32_t(X + w), int32_t(Y + h), rgb);
}

// x into 0 .. n - 1.
int64_t wrap(int64_t x, int64_t n) {
  x %= n;
  return x < 0 ? x + n : x;
}

// A row of square stamps cut from B, starting at (x0, y0).
void genetron_stamp_row(const genetron_pass& g, int64_t x0, int64_t y0, int64_t j) {
  const genetron_state* st = g.st;
  const uint8_t* B = g.B;
  j %= g.M;
  const int32_t n = ((B[j] + B[j + 1] + B[j + 2]) * st->row_len) / 768;
  const int32_t s = ((B[j + 4] + B[j + 5] + B[j + 6]) * st->row_wid) / 768;
  if (s <= 0) return;
  const int32_t dx = (st->cross3_x * s) >> 9, dy = (st->cross3_y * s) >> 9;
  int64_t px = x0, py = y0, u = x0, v = y0, k = j + 4;
  for (int32_t m = 0; m < n; ++m) {
    px += dx, py += dy;
    if (px < 0) px += g.W;
    if (py < 0) py += g.H;
    if (px >= g.W) px %= g.W, py = (py + dy) % g.H;
    // The drift may step further than one frame width or height back in a
    // small frame: the source position stays inside the picture.
    u = wrap(u + ((B[k] - st->cross2_x) >> 2), g.W);
    v = wrap(v + ((B[k] - st->cross2_y) >> 2), g.H);
    // B keeps its own alpha: every stamp blends at the plain opacity alfa.
    if (py < g.H) gfx_blit_alpha(g.F, int32_t(px), int32_t(py), s, s, g.pic_b, int32_t(u), int32_t(v), 0, 0, st->alfa);
    k = (k + 4) % g.M;
  }
}

// Steps 1 to 4 of a grid cell: its byte index, position and size.
struct cell {
  int64_t i, px, py, w, h;
};
cell cell_at(const genetron_pass& g, int32_t x, int32_t y) {
  const genetron_state* st = g.st;
  cell c;
  c.i = (int64_t(y) * g.W + x) * 4;
  const int32_t b0 = g.A[c.i], b1 = g.A[c.i + 1], b2 = g.A[c.i + 2];
  const int32_t o_x = (b0 - 128) | (b1 * 256), o_y = (b1 - 128) + b2 * 256;
  c.px = int64_t(float(x) + st->pos_x + float(o_x)) % g.W;
  c.py = int64_t(float(y) + st->pos_y + float(o_y)) % g.H;
  c.w = ((b0 + b1 + b2) * st->size_x) >> 9;
  c.h = ((b0 ^ b1 ^ b2) * st->size_y) >> 9;
  return c;
}

void genetron_draw_grid(const genetron_pass& g) {
  const int32_t stepx = g.W / g.st->len_x, stepy = g.H / g.st->len_y;
  for (int32_t y = 0; y < g.H; y += stepy)
    for (int32_t x = 0; x < g.W; x += stepx) {
      cell c = cell_at(g, x, y);
      int64_t X, Y;
      project(g, float(c.px - g.cx), float(c.py - g.cy), c.i, &X, &Y);
      if (edge_clip(g, &X, &Y, &c.w, &c.h)) fill(g, X, Y, c.w, c.h, c.i);
      genetron_stamp_row(g, X + c.w, Y, c.i);
    }
}

void genetron_draw_rows(const genetron_pass& g) {
  const int32_t stepx = g.W / g.st->len_x;
  for (int32_t y = 0; y < g.H; ++y) {
    int64_t SX = 0, SY = 0, SW = 0, SH = 0, L = 0;
    for (int32_t x = 0; x < g.W; x += stepx) {
      cell c = cell_at(g, x, y);
      if (edge_clip(g, &c.px, &c.py, &c.w, &c.h)) SX += c.px, SY += c.py, SW += c.w, SH += c.h;
      L = c.i;
    }
    // Divided by the default column count, however many cells counted.
    int64_t mw = SW / 12, mh = SH / 12, X, Y;
    project(g, float(SX / 12 - g.cx), float(SY / 12 - g.cy), L, &X, &Y);
    if (edge_clip(g, &X, &Y, &mw, &mh)) fill(g, X, Y, mw, mh, L);
    genetron_stamp_row(g, X + mw, Y, int64_t(y) * g.W * 4);
  }
}

void genetron_draw_particles(const genetron_pass& g, genetron_state* st) {
  const int32_t stepx = g.W / st->len_x, stepy = g.H / st->len_y;
  const int32_t cells = st->len_x * st->len_y;
  const float W = float(g.W), H = float(g.H);
  for (int32_t y = 0, r = 0; y < g.H; y += stepy, ++r)
    for (int32_t x = 0, c = 0; x < g.W; x += stepx, ++c) {
      genetron_point& P = st->points[(r * st->len_x + c) % cells];
      const int64_t j = int64_t(y) * g.W * 4 + int64_t(x) * 4, i = j % g.M;
      P.x += float(st->pos_xspeed) * 0.00390625f * float(g.A[i] - st->cross_x);
      P.y += float(st->pos_yspeed) * 0.00390625f * float(g.A[i + 1] - st->cross_y);
      if (P.x < 0) P.x += W;
      if (P.y < 0) P.y += H;
      if (P.x >= W) P.x -= W;
      if (P.y >= H) P.y -= H;
      int64_t X, Y;
      project(g, float(trunc_i64(P.x) - g.cx), float(trunc_i64(P.y) - g.cy), i, &X, &Y);
      X = wrap(X, g.W), Y = wrap(Y, g.H);
      // The fourth byte of A reads as 255 where A is B, as the original's
      // alpha write to B left it.
      const int32_t a3 = g.same_picture ? 255 : g.A[i + 3];
      int64_t w = ((g.A[i + 1] + g.A[i + 2] + a3) * st->size_x) >> 9;
      int64_t h = ((g.A[i + 2] + a3 + g.A[i + 4]) * st->size_y) >> 9;
      if (X + w >= g.W) w = g.W - X - 1;
      if (Y + h >= g.H) h = g.H - Y - 1;
      if (w > 0 && h > 0) fill(g, X, Y, w, h, i);
      genetron_stamp_row(g, X + w, Y, j);
    }
}

void genetron_render(source_call* rec, genetron_state* st) {
  uint32_t* out = *rec->frame;
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  const size_t bytes = size_t(W) * H * 4;
  uint32_t* keep = kept_frame(st->keep_bg, rec->slot);
  // With the background kept the pattern grows on the kept frame itself,
  // copied out once at the end (neither picture is ever this deck's kept
  // frame); the background fill no longer follows a copy it overwrites.
  uint32_t* const F = keep ? keep : out;
  if (st->clear_bg) {
    const uint8_t rgb[3] = {uint8_t(st->col_r), uint8_t(st->col_g), uint8_t(st->col_b)};
    gfx_fill_frame(F, rgb);
  }
  picture a{}, b{};
  if (picture_resolve(rec->slot, st->pic1, &genetron.list, &a) &&
      picture_resolve(rec->slot, st->pic2, &genetron.list, &b) && a.pixels && b.pixels && a.width == W &&
      a.height == H && b.width == W && b.height == H && st->len_x > 0 && st->len_y > 0) {
    // The second picture is not written (other decks read it at the same
    // time): its stamps blend at the plain opacity instead of through an
    // alpha of 255.
    const genetron_pass g{F,  a.pixels, b.pixels, &b, st, rec_clock, W, H, W >> 1, H >> 1, int64_t(W) * H * 4 - 12,
                          a.pixels == b.pixels};
    if (st->type == 0)
      genetron_draw_grid(g);
    else if (st->type == 1)
      genetron_draw_rows(g);
    else if (st->type == 2)
      genetron_draw_particles(g, st);
  }
  if (keep) std::memcpy(out, keep, bytes);
}

void genetron_write(const source_call* rec, const genetron_state* st) {
  two_pictures_write(rec, st->pic1, st->pic2, &genetron.list);
  field_lines_write(rec, st, genetron_lines_a);
  state_write(rec, "pos_x,%d", trunc_i32(st->pos_x));
  state_write(rec, "pos_y,%d", trunc_i32(st->pos_y));
  field_lines_write(rec, st, genetron_lines_b);
}

void genetron_apply(const source_call* rec, genetron_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "pic1"))
    picture_value_apply(&st->pic1, f.value, &genetron.list, "genetron: image %s not found");
  else if (!std::strcmp(f.name, "pic2"))
    picture_value_apply(&st->pic2, f.value, &genetron.list, "genetron: image %s not found");
  else if (!std::strcmp(f.name, "pos_x"))
    st->pos_x = float(atoi_clamp(f.value, 0, gfx_frame_width - 1));
  else if (!std::strcmp(f.name, "pos_y"))
    st->pos_y = float(atoi_clamp(f.value, 0, gfx_frame_height - 1));
  else if (!field_lines_apply(&f, st, genetron_lines_a))
    field_lines_apply(&f, st, genetron_lines_b);
}

int genetron_fits(const picture* pic) {
  return pic->width == gfx_frame_width && pic->height == gfx_frame_height;
}

}  // namespace

void src_genetron(uint8_t msg, source_call* rec) {
  genetron_state* st = static_cast<genetron_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      // The grid steps W / 64 and H / 32 must not be 0.
      if (gfx_frame_width < 64 || gfx_frame_height < 32) rec->error = 1;
      break;
    case MSG_ATTACH:
      genetron_defaults(&genetron.templ);
      break;
    case MSG_TIME_STEP:
      genetron_step(rec, st);
      break;
    case MSG_INPUT:
      genetron_input(rec, st);
      break;
    case MSG_RENDER:
      genetron_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      genetron_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      genetron_apply(rec, st);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&genetron.list, GENETRON_OWNER, genetron_fits);
      break;
    case MSG_BUILD_GUI:
      genetron_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &genetron.templ, sizeof(genetron_state));
}

void genetron_reset() {
  panel_release(&genetron.panel);
  picture_list_reset(&genetron.list);
  std::memset(&genetron.templ, 0, sizeof genetron.templ);
}
