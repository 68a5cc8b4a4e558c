// The picmaze source: 256 walkers crawl over the frame in straight runs,
// turning at random at the end of each run. Type 0 stamps a strip of the
// two pictures across each walker's path onto a kept canvas; type 1 joins
// walker pairs with lines coloured from the pictures. Optional rings or
// mirrored lines overlay the result.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/base/crt.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/raster/raster_ops.h"
#include "sources/3d/colours.h"
#include "sources/clock_since.h"
#include "sources/picture/fields.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

// Runs on messages: src_picmaze receives each one and hands it to a helper with the deck's own
// state. Time steps work out walker positions from the clock, and a render only reads those
// positions, so movement does not depend on how often frames are drawn. A render draws on the kept
// canvas if there is one, scales its levels, copies it out and then adds the rings. The module's
// single picture list, template state and panel are shared by all calls, and the panel widgets
// point straight into the template.
constexpr int32_t PICMAZE_WALKERS = 256;

// The position is recomputed on each time step from x0, y0 and the time since start, so x and y
// hold a result and are not a running sum. Only new_run and the defaults move the origin.
struct picmaze_walker {
  int32_t x0, y0;   // where the current run started
  int32_t x, y;     // current position
  int32_t dir;      // 0 right, 1 left, 2 down, 3 up
  int32_t start;    // clock at the run's start; -1 not started
  int32_t steps;    // run length in steps
  int32_t step_ms;  // milliseconds per step
  int32_t width;    // strip length drawn last (type 0)
};

// Plain data: it is cleared with memset, and picmaze_lines reaches its fields by byte offset. A
// field listed there must keep the width its entry gives, 0 for int32_t and 1 for uint8_t.
struct picmaze_state {
  int32_t slides;
  int32_t type;
  // Index n is saved as "v(n+1)". 0 and 1 set the pan range, 2 to 4 the runs, 5 to 8 the strip
  // length, 9 to 11 the blend, 12 the overlay distance, 13 and 14 the pan periods, 15 the overlay
  // opacity.
  int32_t v[16];
  // Exclusive bound of the random length added to each strip on each render; 0 adds nothing.
  int32_t jitter;
  uint8_t keep_bg;
  uint8_t overlay;
  uint8_t mid;
  uint8_t skew;
  int32_t levels;
  picmaze_walker walkers[PICMAZE_WALKERS];
  uint8_t col_r, col_g, col_b;
  int32_t pic1, pic2;
  const picture* line_picture;  // read by the line colour during a render
  // Selector that goes with line_picture; a negative one makes the line colour opaque.
  int32_t line_selector;
  int32_t pan_x, pan_y;
};

struct picmaze_module {
  picture_list list;
  picmaze_state templ;
  source_panel panel;
};
picmaze_module picmaze;

constexpr const char* PICMAZE_OWNER = "picmaze";

// Entries hold name, offset, width kind, lowest and highest value.
#define PM_V(n, i) {n, offsetof(picmaze_state, v) + (i) * sizeof(int32_t), 0, 0, 100000}
#define PM_B(n, f) {n, offsetof(picmaze_state, f), 1, 0, 1}
#define PM_C(n, f) {n, offsetof(picmaze_state, f), 1, 0, 255}
// In the order they are written, after the two pictures.
const field_line picmaze_lines[] = {
    {"slides", offsetof(picmaze_state, slides), 0, 0, 255},
    PM_V("v1", 0), PM_V("v2", 1), PM_V("v3", 2), PM_V("v4", 3), PM_V("v5", 4), PM_V("v6", 5), PM_V("v7", 6),
    PM_V("v8", 7), PM_V("v9", 8), PM_V("v10", 9), PM_V("v11", 10), PM_V("v12", 11), PM_V("v13", 12),
    PM_V("v14", 13), PM_V("v15", 14), PM_V("v16", 15),
    PM_B("mid", mid), PM_B("skew", skew),
    {"type", offsetof(picmaze_state, type), 0, 0, 100000},
    PM_B("keep_bg", keep_bg),
    {"levels", offsetof(picmaze_state, levels), 0, 0, 255},
    PM_B("overlay", overlay), PM_C("col_r", col_r), PM_C("col_g", col_g), PM_C("col_b", col_b),
    {nullptr, 0, 0, 0, 0},
};
#undef PM_V
#undef PM_B
#undef PM_C

// r(n): the remainder of the next random number by n.
int32_t rnd(int32_t n) { return crt_rand() % n; }

// A run of v3 + r(v4) steps; v4 and v5 of 0 count as 1.
int32_t run_steps(const picmaze_state* st) { return rnd(std::max(st->v[3], 1)) + st->v[2]; }
// The floor of 1 keeps the divisor in picmaze_time_step above zero.
int32_t run_step_ms(const picmaze_state* st) { return std::max(st->v[4], 1); }

// The v values must be set before the walker loop, because run_steps and run_step_ms read them. x
// and y stay 0 until the first time step derives them from x0 and y0.
void picmaze_defaults(picmaze_state* st, uint8_t slot) {
  std::memset(st, 0, sizeof *st);
  st->slides = 80;
  st->v[2] = 7;
  st->v[3] = 66;
  st->v[4] = 20;
  st->v[5] = 10;
  st->v[6] = 10000;
  st->v[9] = 1;
  st->v[12] = 70;
  st->v[13] = 50000;
  st->v[14] = 50000;
  st->v[15] = 128;
  st->keep_bg = 1;
  st->levels = 255;
  st->col_r = st->col_g = st->col_b = 255;
  // At least 1, since rnd takes a remainder by these.
  const int32_t W = std::max(gfx_frame_width, 1), H = std::max(gfx_frame_height, 1);
  for (picmaze_walker& w : st->walkers) {
    w.x0 = rnd(W);
    w.y0 = rnd(H);
    w.dir = rnd(4);
    w.steps = run_steps(st);
    // The first time step replaces -1 with its own clock, so a run does not begin before the deck
    // is stepped.
    w.start = -1;
    w.step_ms = run_step_ms(st);
    w.width = st->v[5];
  }
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, slot);
  if (work && *work) std::memset(*work, 0, size_t(gfx_frame_width) * gfx_frame_height * 4);
}

// Starts the next run where the walker stands now. Time past the end of the old run is dropped,
// not carried over.
void new_run(const picmaze_state* st, picmaze_walker* w, int32_t now) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  w->x0 = w->x;
  w->y0 = w->y;
  // Adds 0, 1 or 2 to the direction, so one turn is left out each time: from 0 (right) come 0, 1
  // or 2 but not 3 (up), and from 2 (down) come 2, 3 or 0 but not 1 (left).
  int32_t d = (w->dir + rnd(3)) % 4;
  // Never straight out of the frame from an edge.
  if (w->x == W - 1 && d == 0) d = 1;
  // Each test swaps a direction only within its own axis, so corners need no case of their own: at
  // 0,0 left becomes right and up becomes down.
  if (w->x == 0 && d == 1) d = 0;
  if (w->y == 0 && d == 3) d = 2;
  if (w->y == H - 1 && d == 2) d = 3;
  w->dir = d;
  w->steps = run_steps(st);
  w->step_ms = run_step_ms(st);
  w->start = now;
}

void picmaze_time_step(picmaze_state* st) {
  const int32_t now = rec_clock, W = gfx_frame_width, H = gfx_frame_height;
  for (picmaze_walker& w : st->walkers) {
    if (w.start == -1) w.start = now;
    // A walker whose run starts after a clock set back waits at the run's
    // first place until the clock gets there.
    const int64_t e = clock_since(now, w.start);
    const int64_t ms = std::max(w.step_ms, 1);
    // The run ends at the last position stored, as n below stays under steps. With 10 steps of 20
    // ms, a walker stepped at 190 ms and then at 210 ms turns 9 pixels from its origin.
    if (e >= int64_t(w.steps) * ms) {
      new_run(st, &w, now);
      continue;
    }
    // One pixel for each whole step: 130 ms at 20 ms a step gives 6.
    const int64_t n = e / ms;
    const int64_t dx[4] = {n, -n, 0, 0}, dy[4] = {0, 0, n, -n};
    const int64_t x = w.x0 + dx[w.dir & 3], y = w.y0 + dy[w.dir & 3];
    // Stored clamped before the exit test, which looks at the unclamped x and y; new_run then
    // starts from the edge and can see which edge it is. The inner max keeps the upper bound from
    // falling below the lower one, as std::clamp requires.
    w.x = int32_t(std::clamp<int64_t>(x, 0, std::max(W - 1, 0)));
    w.y = int32_t(std::clamp<int64_t>(y, 0, std::max(H - 1, 0)));
    // Leaving the frame stops the walker at the edge and turns it; an edge
    // reached from inside is a position like any other.
    if (x >= W || x < 0 || y >= H || y < 0) new_run(st, &w, now);
  }
}

void picmaze_input(const source_call* rec, picmaze_state* st) {
  two_pictures_keys(rec, &st->pic1, &st->pic2, picmaze.list.count);
}

// The blend between the two pictures, 0..255.
int32_t picmaze_alpha(const picmaze_state* st, int64_t now) {
  // The wave runs from v[11] to about v[11] + v[10] before the clamp: with v[10] = 100 and v[11] =
  // 50, h is 50 and the blend swings between 50 and 150.
  const int64_t h = st->v[10] / 2;
  return int32_t(std::clamp<int64_t>(int64_t(double(st->v[11] + h) + periodic_sin(now, st->v[9]) * double(h)), 0, 255));
}

// Called back by gfx_line_aa_fn for the line's colour. It gets the picture, selector and pan
// through the state, so picmaze_lines_draw must set them before each line.
uint32_t picmaze_line_colour(int32_t, int32_t x, int32_t y, void* user, uint8_t alpha) {
  const picmaze_state* st = static_cast<const picmaze_state*>(user);
  const picture* p = st->line_picture;
  if (!p || !p->pixels || p->width <= 0 || p->height <= 0) return 0;
  int64_t yy = int64_t(y) + st->pan_y, xx = int64_t(x) + st->pan_x;
  // Places before the picture hold its first row or column, places past the end wrap: at height
  // 100, row 130 reads 30 and row -5 reads 0.
  yy = yy < 0 ? 0 : yy % p->height;
  xx = xx < 0 ? 0 : xx % p->width;
  uint32_t c = reinterpret_cast<const uint32_t*>(p->pixels)[yy * p->width + xx];
  // Must come before the scaling below, which then reduces this alpha along with the colours.
  if (st->line_selector < 0) c |= 0xFF000000u;
  const uint8_t* row = gfx_mul_row(alpha >> 1);
  return uint32_t(row[c & 255]) | uint32_t(row[(c >> 8) & 255]) << 8 | uint32_t(row[(c >> 16) & 255]) << 16 |
         uint32_t(row[c >> 24]) << 24;
}

// Walkers on horizontal runs stamp a column one pixel wide, those on vertical runs a row one pixel
// high, so the strip lies across the path.
void picmaze_strips(uint32_t* F, picmaze_state* st, const picture& A, const picture& B, int64_t now) {
  const int64_t ex = std::max<int64_t>(0, int64_t(A.width) - gfx_frame_width), half = ex / 2;
  // Slides the view over the picture's extra width, from 0 to about ex. A picture no wider than
  // the frame gives 0 and stays put.
  const int64_t off = int64_t(double(half) + periodic_sin(now, st->v[13]) * double(half));
  // Half of the width excess left over by off: ex = 200 and off = 60 give 70. It shifts only the
  // columns, not the rows.
  const int64_t skew_off = st->skew ? (ex - off) >> 1 : 0;
  const int64_t depth = st->v[8] / 2;
  const uint8_t ua = st->pic1 >= 0, ub = st->pic2 >= 0;
  for (int32_t i = 0; i < st->slides && i < PICMAZE_WALKERS; ++i) {
    picmaze_walker& wk = st->walkers[i];
    // Walker i trails walker 0 by v[7] x i on the clock, so with v[7] = 50 walker 4 is 200 ms
    // behind and the lengths ripple along the walkers.
    const double s = periodic_sin(now - int64_t(st->v[7]) * i, st->v[6]);
    const int64_t j = st->jitter ? rnd(st->jitter) : 0;
    // Swings between v[5] + j and v[5] + j + 2 x depth: v[5] = 10, v[8] = 20 and no jitter give 10
    // to 30.
    const int32_t w = trunc_i32(double(st->v[5] + j + depth) + s * double(depth));
    wk.width = w;
    // Centres the strip on the walker: a length of 21 starts 10 pixels before it and ends 10
    // after.
    const int32_t m = st->mid ? w >> 1 : 0;
    const int32_t a = picmaze_alpha(st, now);
    const int32_t sx = int32_t(off + wk.x), sy = wk.y + 1;
    if (wk.dir == 0 || wk.dir == 1) {
      const int32_t y = int32_t(wk.y + skew_off - m);
      gfx_blit_alpha(F, wk.x, y, 1, w, &A, sx, sy, ua, 0, 255 - a);
      if (a) gfx_blit_alpha(F, wk.x, y, 1, w, &B, sx, sy, ub, 0, a);
    } else {
      // The pictures change places here: at blend 0 horizontal runs show only A and vertical runs
      // only B.
      gfx_blit_alpha(F, wk.x - m, wk.y, w, 1, &B, sx, sy, ub, 0, 255 - a);
      if (a) gfx_blit_alpha(F, wk.x - m, wk.y, w, 1, &A, sx, sy, ua, 0, a);
    }
  }
}

void picmaze_lines_draw(uint32_t* F, picmaze_state* st, const picture& A, const picture& B, int64_t now) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  const int64_t ex = int64_t(A.width) - W, ey = int64_t(A.height) - H;
  // The share of the excess that the pan may use, in 256ths. With ex = 400 and v[0] = 128, ax is
  // 200 and pan_x moves between 100 and 300; with v[0] = 0 it rests at 200.
  const int64_t ax = (int64_t(st->v[0]) * ex) >> 8, ay = (int64_t(st->v[1]) * ey) >> 8;
  st->pan_x = trunc_i32(double(((ex - ax) >> 1) + ax / 2) + periodic_sin(now, st->v[13]) * double(ax / 2));
  st->pan_y = trunc_i32(double(((ey - ay) >> 1) + ay / 2) + periodic_sin(now, st->v[14]) * double(ay / 2));
  const uint8_t rgb[3] = {st->col_r, st->col_g, st->col_b};
  // slides counts walkers, not pairs, so an odd value still draws the pair it begins: 5 draws 0-1,
  // 2-3 and 4-5.
  for (int32_t i = 0; i < st->slides && i + 1 < PICMAZE_WALKERS; i += 2) {
    const picmaze_walker &p = st->walkers[i], &q = st->walkers[i + 1];
    const int32_t a = picmaze_alpha(st, now);
    st->line_selector = st->pic1;
    st->line_picture = &A;
    gfx_line_aa_fn(F, p.x, p.y, q.x, q.y, picmaze_line_colour, st, uint8_t(a), 0);
    st->line_selector = st->pic2;
    st->line_picture = &B;
    gfx_line_aa_fn(F, p.x, p.y, q.x, q.y, picmaze_line_colour, st, uint8_t(255 - a), 0);
    if (!st->overlay) continue;
    const double dx = double(p.x) - q.x, dy = double(p.y) - q.y;
    // Only pairs closer than v[12] get the line mirrored through the frame's centre, and its
    // opacity grows with the distance: d = 60 and v[15] = 128 give (30 x 128) >> 9 = 7.
    const int64_t d = int64_t(std::sqrt(dx * dx + dy * dy));
    if (d < st->v[12])
      gfx_line_aa(F, W - p.x - 1, H - p.y - 1, W - q.x - 1, H - q.y - 1, rgb,
                  uint8_t(((d >> 1) * st->v[15]) >> 9), 0);
  }
  // A and B are locals of picmaze_render, so the pointer must not outlive this call.
  st->line_picture = nullptr;
}

// Visits every pair in both orders, so each ring is drawn twice in the same place; halving the
// loop would change how strong it looks. The cost grows with the square of slides.
void picmaze_rings(uint32_t* F, const picmaze_state* st) {
  const uint8_t rgb[3] = {st->col_r, st->col_g, st->col_b};
  const int32_t n = std::min(st->slides, PICMAZE_WALKERS);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const picmaze_walker &p = st->walkers[i], &q = st->walkers[j];
      const double dx = double(p.x) - q.x, dy = double(p.y) - q.y;
      // The ring shrinks as the pair moves apart: d = 20 gives radius 51 and, with v[15] = 128, a
      // last argument of (40 x 128) >> 8 = 20.
      const int64_t d = int64_t(std::sqrt(dx * dx + dy * dy));
      if (d < st->v[12])
        gfx_circle_aa(F, (p.x + q.x) >> 1, (p.y + q.y) >> 1, int32_t(71 - d), rgb,
                      int32_t((2 * d * st->v[15]) >> 8));
    }
}

void picmaze_render(source_call* rec, picmaze_state* st) {
  uint32_t* const out = *rec->frame;
  const size_t bytes = size_t(gfx_frame_width) * gfx_frame_height * 4;
  uint32_t* keep = kept_frame(st->keep_bg, rec->slot);
  // A kept background is drawn on where it lies and then copied out once,
  // instead of copied in, drawn on and copied back; the pictures drawn from
  // are never the deck's own kept frame.
  uint32_t* const F = keep ? keep : out;
  const int64_t now = rec_clock;
  picture A{}, B{};
  // Both pictures must resolve or nothing new is drawn; the kept canvas is still scaled and shown.
  if (picture_resolve(rec->slot, st->pic1, &picmaze.list, &A) &&
      picture_resolve(rec->slot, st->pic2, &picmaze.list, &B)) {
    if (st->type == 0) picmaze_strips(F, st, A, B, now);
    if (st->type == 1) picmaze_lines_draw(F, st, A, B, now);
  }
  // Works on F, so with a kept canvas the scaling builds up from render to render and old strips
  // fade. The product repeats the level in three bytes: 128 becomes 0x808080.
  if (st->levels < 255) pix_scale_channels(F, uint32_t(std::max(st->levels, 0)) * 0x010101u);
  if (keep && keep != out) std::memcpy(out, keep, bytes);
  // Drawn after the copy, so rings stay out of the kept canvas; the mirrored lines of type 1 go to
  // F and are kept.
  if (st->overlay && st->type == 0 && st->slides > 0) picmaze_rings(out, st);
}

void picmaze_apply(const source_call* rec, picmaze_state* st) {
  two_pictures_apply(rec, st, &st->pic1, &st->pic2, &picmaze.list, picmaze_lines, "Picmaze: image %s not found");
}

// ---- panel ---------------------------------------------------------------------

picmaze_state& mt = picmaze.templ;
void picmaze_gui_pic1(int32_t item) { panel_list_step(&mt.pic1, item, picmaze.list.count); }
void picmaze_gui_pic2(int32_t item) { panel_list_step(&mt.pic2, item, picmaze.list.count); }
// Either item flips the type between 0 and 1.
void picmaze_gui_type(int32_t item) {
  if (item == 1) mt.type = (mt.type + 1) % 2;
  if (item == 0) mt.type = mt.type - 1 < 0 ? 1 : mt.type - 1;
}
// The line colour from the viewer's first colour band.
void picmaze_gui_colour() {
  mt.col_r = uint8_t(col1[0]), mt.col_g = uint8_t(col1[1]), mt.col_b = uint8_t(col1[2]);
}

// Each bar holds the address of a template field, so the template has to stay at a fixed address
// while the panel exists.
wt_bar_def slides_bar = panel_bar("sl##", 2051, 1, 255, &mt.slides);
// 256 stands for the whole excess, matching the shift by 8 in picmaze_lines_draw.
wt_bar_def wid_bar = panel_bar("wid", 2051, 0, 256, &mt.v[0]);
wt_bar_def hei_bar = panel_bar("hei", 2051, 0, 256, &mt.v[1]);
wt_bar_def siz_bar = panel_bar("siz", 2051, 1, 128, &mt.v[2]);
wt_bar_def rnd_bar = panel_bar("rnd", 2051, 1, 256, &mt.v[3]);
wt_bar_def spd_bar = panel_bar("spd", 2051, 1, 100, &mt.v[4]);
wt_bar_def lin_bar = panel_bar("LIN", 2051, 1, 800, &mt.v[5]);
wt_bar_def jitter_bar = panel_bar("rnd", 2051, 0, 800, &mt.jitter);
wt_bar_def frq_bar = panel_bar("frq", 2051, 1, 30000, &mt.v[6]);
wt_bar_def frm_bar = panel_bar("fr*", 2051, 0, 1000, &mt.v[7]);
wt_bar_def lw_bar = panel_bar("lw+", 2051, 1, 128, &mt.v[8]);
wt_bar_def asin_bar = panel_bar("asin", 2052, 1, 10000, &mt.v[9]);
wt_bar_def salf_bar = panel_bar("salf", 2052, 0, 256, &mt.v[10]);
wt_bar_def alfa_bar = panel_bar("alfa", 2052, 0, 255, &mt.v[11]);
wt_bar_def odis_bar = panel_bar("odis", 2052, 1, 512, &mt.v[12]);
wt_bar_def wtim_bar = panel_bar("wtim", 2052, 1, 50000, &mt.v[13]);
wt_bar_def htim_bar = panel_bar("htim", 2052, 1, 50000, &mt.v[14]);
wt_bar_def oalf_bar = panel_bar("oalf", 2052, 0, 255, &mt.v[15]);
wt_bar_def lvl_bar = panel_bar("lvl", 2052, 0, 255, &mt.levels);
wt_toggle_def keep_toggle = panel_toggle(&mt.keep_bg, "keep bg~166~#05#~160~~161~", "keep bg~166~#01#~162~~163~");
wt_toggle_def overlay_toggle =
    panel_toggle(&mt.overlay, "overlay~166~#05#~160~~161~", "overlay~166~#01#~162~~163~");
wt_toggle_def mid_toggle = panel_toggle(&mt.mid, "mid~166~#05#~160~~161~", "mid~166~#01#~162~~163~");
wt_toggle_def skew_toggle = panel_toggle(&mt.skew, "skew~166~#05#~160~~161~", "skew~166~#01#~162~~163~");
wt_text_menu_of<2> pic1_menu = panel_prev_next(picmaze_gui_pic1);
// The upper limit of 0 is replaced by picmaze_panel.
wt_int_def pic1_field = panel_int("", -4, 0, &mt.pic1);
wt_text_menu_of<2> pic2_menu = panel_prev_next(picmaze_gui_pic2);
wt_int_def pic2_field = panel_int("", -4, 0, &mt.pic2);
wt_text_menu_of<2> type_menu{{2, picmaze_gui_type}, {{0, 0, "fx++", "^HELP^"}, {5, 0, "fx--", "^HELP^"}}};
wt_button_def col_button{"col", picmaze_gui_colour, "^HELP^"};

// No count is passed along with this table, so the GUI_PLACEMENT_END row has to stay last.
const gui_placement picmaze_rows[] = {
    {wt_bar, 1, 0, &slides_bar},  {wt_bar, 5, 0, &wid_bar},   {wt_bar, 9, 0, &hei_bar},
    {wt_bar, 13, 0, &siz_bar},    {wt_bar, 17, 0, &rnd_bar},  {wt_bar, 21, 0, &spd_bar},
    {wt_bar, 25, 0, &lin_bar},    {wt_bar, 29, 0, &jitter_bar}, {wt_bar, 33, 0, &frq_bar},
    {wt_bar, 37, 0, &frm_bar},    {wt_bar, 41, 0, &lw_bar},   {wt_bar, 1, 13, &asin_bar},
    {wt_bar, 6, 13, &salf_bar},   {wt_bar, 11, 13, &alfa_bar}, {wt_bar, 16, 13, &odis_bar},
    {wt_bar, 21, 13, &wtim_bar},  {wt_bar, 26, 13, &htim_bar}, {wt_bar, 31, 13, &oalf_bar},
    {wt_bar, 36, 13, &lvl_bar},   {wt_toggle, 1, 10, &keep_toggle}, {wt_toggle, 1, 11, &overlay_toggle},
    {wt_toggle, 12, 10, &mid_toggle}, {wt_toggle, 12, 11, &skew_toggle}, {wt_text_menu, 20, 10, &pic1_menu},
    {wt_int, 30, 10, &pic1_field}, {wt_text_menu, 20, 11, &pic2_menu}, {wt_int, 30, 11, &pic2_field},
    {wt_text_menu, 20, 12, &type_menu}, {wt_button, 43, 21, &col_button}, {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// The limits are set at each build because the list is filled only after these widgets are
// constructed. An empty list gives -1, leaving just the negative selectors.
void picmaze_panel(source_call* rec) {
  pic1_field.max = pic2_field.max = picmaze.list.count - 1;
  panel_pair_build(rec, &picmaze.panel, "PICMAZE", picmaze_rows);
}

}  // namespace

// Attach fills the shared template, not the state in the record. source_report runs after every
// message, including those the switch ignores.
void src_picmaze(uint8_t msg, source_call* rec) {
  picmaze_state* st = static_cast<picmaze_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      picmaze_defaults(&picmaze.templ, rec->slot);
      break;
    case MSG_TIME_STEP:
      picmaze_time_step(st);
      break;
    case MSG_INPUT:
      picmaze_input(rec, st);
      break;
    case MSG_RENDER:
      picmaze_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      // The two pictures are written ahead of the table's fields, the order picmaze_lines is laid
      // out for.
      two_pictures_write(rec, st->pic1, st->pic2, &picmaze.list);
      field_lines_write(rec, st, picmaze_lines);
      break;
    case MSG_APPLY_LINE:
      picmaze_apply(rec, st);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&picmaze.list, rec->name ? rec->name : PICMAZE_OWNER, nullptr);
      break;
    case MSG_BUILD_GUI:
      picmaze_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &picmaze.templ, sizeof(picmaze_state));
}

// Leaves the template all zero, which is not the default setup: slides is 0 and nothing is drawn
// from it until an attach fills it again.
void picmaze_reset() {
  panel_release(&picmaze.panel);
  picture_list_reset(&picmaze.list);
  std::memset(&picmaze.templ, 0, sizeof picmaze.templ);
}
