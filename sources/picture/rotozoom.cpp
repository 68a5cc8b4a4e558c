// The rotozoom source: two listed pictures, each rotated and zoomed across
// the whole frame with its own angle, spin and zoom waves, combined by one
// of the ten layer blends at a strength that can swing with time. At full
// strength the deck's frame and its work frame trade places instead of
// copying layer 1.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "posteffects/kernels/frame_misc.h"
#include "sources/picture/fields.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

// One deck's settings. The field tables below reach the members by offset, so a member that
// changes its type needs the matching macro: RZ for the int32_t ones, RZ_B for the bytes.
struct rotozoom_state {
  int32_t blend;
  int32_t alpha;
  int32_t alpha_period;
  int32_t alpha_amp;
  int32_t reserved0;
  // Entries of rotozoom.list. They stay out of the field tables because writing and applying them
  // also takes the list.
  int32_t pic1, pic2;
  int32_t reserved1[3];
  int32_t x1, y1, x2, y2;
  uint8_t dir[4];  // dir[0] layer 1, dir[1] layer 2: the angle turns the other way
  int32_t angle[2];
  // Clock units for one full turn; 0 leaves the layer without spin.
  int32_t spin_period[2];
  int32_t angle_period[2];
  int32_t angle_amp[2];   // 1/128 radian
  int32_t zoom[2];        // 1/128
  int32_t zoom_period[2];
  int32_t zoom_amp[2];    // 1/256
};

// One instance serves all decks: the picture list is common to them, while templ is what the panel
// edits and what attaching fills.
struct rotozoom_module {
  picture_list list;
  rotozoom_state templ;
  source_panel panel;
};
rotozoom_module rotozoom;

constexpr const char* ROTOZOOM_OWNER = "rotozoom";
constexpr int32_t BLENDS = 10;

// The limits span the whole of int32_t, so a state line can hold values far outside the panel's
// bars. The render code has to cope with zero, negative and very large values itself.
#define RZ(n, f) {n, offsetof(rotozoom_state, f), 0, INT32_MIN, INT32_MAX}
#define RZ_B(n, f) {n, offsetof(rotozoom_state, f), 1, INT32_MIN, INT32_MAX}
// The numeric lines in the order they are written, "p1" and "p2" after the
// first four.
const field_line rotozoom_head[] = {
    RZ("blend", blend), RZ("alfa", alpha), RZ("alfa_t", alpha_period), RZ("alfa_a", alpha_amp),
    {nullptr, 0, 0, 0, 0},
};
const field_line rotozoom_tail[] = {
    RZ("ans1", angle[0]),  RZ_B("adir1", dir[0]), RZ("anp1", spin_period[0]), RZ("ant1", angle_period[0]),
    RZ("ana1", angle_amp[0]), RZ("ans2", angle[1]), RZ_B("adir2", dir[1]), RZ("anp2", spin_period[1]),
    RZ("ant2", angle_period[1]), RZ("ana2", angle_amp[1]), RZ("zms1", zoom[0]), RZ("zmt1", zoom_period[0]),
    RZ("zma1", zoom_amp[0]), RZ("zms2", zoom[1]), RZ("zmt2", zoom_period[1]), RZ("zma2", zoom_amp[1]),
    RZ("x1", x1), RZ("y1", y1), RZ("x2", x2), RZ("y2", y2),
    {nullptr, 0, 0, 0, 0},
};
#undef RZ
#undef RZ_B

// Clears everything first, so both layers show list entry 0 with no spin and no wave amplitude.
// Then 128 gives about half strength and a zoom of 128/128 = 1.0.
void rotozoom_defaults(rotozoom_state* st) {
  *st = rotozoom_state{};
  st->alpha = 128;
  st->zoom[0] = st->zoom[1] = 128;
}

// Called for a line of the list file; user carries the owner name that src_rotozoom passed to
// list_file_read.
int rotozoom_load_line(const char* line, void* user) {
  return picture_list_load(&rotozoom.list, "rotozoom", line, static_cast<const char*>(user),
                           "error loading rotozoom picture %s");
}

// ---- panel ---------------------------------------------------------------------

rotozoom_state& rt = rotozoom.templ;
wt_bar_def alpha_bar = panel_bar("al", 2050, 0, 255, &rt.alpha);
wt_bar_def alpha_period_bar = panel_bar("aT", 2050, 0, 50000, &rt.alpha_period);
wt_bar_def alpha_amp_bar = panel_bar("aA", 2050, 0, 255, &rt.alpha_amp);

// The nine widgets of one layer, at row y0 of the panel.
struct layer_widgets {
  wt_xy_def pad;
  wt_bar_def spin, angle, angle_period, angle_amp, zoom, zoom_period, zoom_amp;
  wt_toggle_def dir;
};
// Builds the widgets for layer n, 0 or 1, bound to that layer's fields in the template. The base
// angle bar ends at 256, one full turn, and the zoom bar starts at 1, so the panel can't set a
// base zoom of 0.
layer_widgets layer_widgets_of(int n, const char* off, const char* on) {
  return {panel_pad(65, 65, -1024, 1024, -1024, 1024, 0, 0, n ? &rt.x2 : &rt.x1, n ? &rt.y2 : &rt.y1,
                    panel_pad_cross),
          panel_bar("anp", 2051, 0, 100000, &rt.spin_period[n]),
          panel_bar("rot", 2051, 0, 256, &rt.angle[n]),
          panel_bar("ant", 2051, 0, 50000, &rt.angle_period[n]),
          panel_bar("ans", 2051, 0, 256, &rt.angle_amp[n]),
          panel_bar("zms", 2051, 1, 256, &rt.zoom[n]),
          panel_bar("zmt", 2051, 0, 50000, &rt.zoom_period[n]),
          panel_bar("zms", 2051, 0, 256, &rt.zoom_amp[n]),
          panel_toggle(&rt.dir[n], off, on)};
}
// Both sets need static lifetime because rotozoom_rows keeps the addresses of their members.
layer_widgets layer1 = layer_widgets_of(0, "dir1~166~#05#~160~~161~", "dir1~166~#01#~162~~163~");
layer_widgets layer2 = layer_widgets_of(1, "dir2~166~#05#~160~~161~", "dir2~166~#01#~162~~163~");

// The direction toggle sits nine rows below the bars, so a layer takes up rows y to y + 9 and the
// second one starts at row 10.
#define RZ_LAYER(l, y)                                                                                  \
  {wt_xy, 1, y, &l.pad}, {wt_bar, 10, y, &l.spin}, {wt_toggle, 10, y + 9, &l.dir}, {wt_bar, 14, y, &l.angle}, \
      {wt_bar, 18, y, &l.angle_period}, {wt_bar, 22, y, &l.angle_amp}, {wt_bar, 26, y, &l.zoom},               \
      {wt_bar, 30, y, &l.zoom_period}, {wt_bar, 34, y, &l.zoom_amp}
const gui_placement rotozoom_rows[] = {
    {wt_bar, 38, 0, &alpha_bar}, {wt_bar, 41, 0, &alpha_period_bar}, {wt_bar, 44, 0, &alpha_amp_bar},
    RZ_LAYER(layer1, 0),         RZ_LAYER(layer2, 10),               {GUI_PLACEMENT_END, 0, 0, nullptr},
};
#undef RZ_LAYER

// ---- render --------------------------------------------------------------------

constexpr double PI = 3.1415927;
constexpr double TURN_UNIT = 0.012271847;  // 2 pi / 512

// The blend strength at time t: 0..255. The wave is summed in double and
// clamped before it becomes an integer, so no field value leaves the range.
int32_t rotozoom_strength(const rotozoom_state* st, int64_t t) {
  double a = st->alpha;
  if (st->alpha_period != 0) a += double(st->alpha_amp) * periodic_sin(t, st->alpha_period);
  // With alpha 200 and amplitude 100 the sum peaks at 300 and is held at 255, the value for which
  // rotozoom_render swaps the frames.
  return int32_t(std::clamp(a, 0.0, 255.0));
}

// Layer n's angle in radians: twice the base angle in 512ths of a turn, the
// spin, the direction and the angle wave.
double rotozoom_angle(const rotozoom_state* st, int n, int64_t t) {
  // A base angle of 64 gives 128/512, a quarter turn.
  double a = double(st->angle[n]) * 2 * TURN_UNIT;
  // The remainder is taken in integers, so precision doesn't fade as the clock grows. With a
  // period of 4000, t = 5000 leaves 1000, a quarter turn. The test also keeps a period of 0 out of
  // the division.
  if (const int64_t s = st->spin_period[n]) a += double(t % s) * 2 * PI / double(s);
  // Turns both base angle and spin around; the wave is added afterwards and keeps its own sign.
  if (st->dir[n]) a = -a;
  a += double(st->angle_amp[n]) * 0.0078125 * periodic_sin(t, st->angle_period[n]);
  return a;
}

// Zoom 128 with amplitude 128 swings between 0.5 and 1.5, since the amplitude counts in 1/256 and
// the base in 1/128.
double rotozoom_zoom(const rotozoom_state* st, int n, int64_t t) {
  return double(st->zoom[n]) * 0.0078125 + double(st->zoom_amp[n]) * 0.00390625 * periodic_sin(t, st->zoom_period[n]);
}

void draw_layer(uint32_t* dst, const rotozoom_state* st, int n, int64_t t) {
  const picture* pic = picture_list_at(&rotozoom.list, n == 0 ? st->pic1 : st->pic2);
  // Without a picture the destination keeps whatever it already held.
  if (!pic) return;
  const int32_t x = n == 0 ? st->x1 : st->x2, y = n == 0 ? st->y1 : st->y2;
  rotozoom_draw(dst, pic, y, x, float(rotozoom_angle(st, n, t)), float(rotozoom_zoom(st, n, t)));
}

// Layer 1 is drawn into the work frame and layer 2 into the deck's frame, then the work frame is
// blended in. The clock is read once, so strength and both layers belong to the same instant.
void rotozoom_render(source_call* rec, const rotozoom_state* st) {
  const int64_t t = rec_clock;
  const int32_t a = rotozoom_strength(st, t);
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, rec->slot);
  // At strength 0 layer 1 would not show, so it isn't drawn. The same path serves when there is no
  // work frame to hold it.
  if (a == 0 || !work || !*work) {
    draw_layer(*rec->frame, st, 1, t);
    return;
  }
  draw_layer(*work, st, 0, t);
  if (a == 255) {
    // Exchanges the pointers themselves, so *rec->frame now names the buffer with layer 1. A frame
    // pointer copied before this call would refer to the work frame afterwards. Layer 2 and the
    // blend mode play no part here.
    swap_ptr(rec->frame, work);
    return;
  }
  draw_layer(*rec->frame, st, 1, t);
  layer_blend(st->blend, *rec->frame, *work, a, rec->slot);
}

// ---- input and state lines -------------------------------------------------------

void rotozoom_input(const source_call* rec, rotozoom_state* st) {
  const int32_t count = rotozoom.list.count;
  // An empty list turns off the blend keys too, and keeps a count of 0 away from list_step.
  if (count == 0) return;
  switch (source_key(rec)) {
    case 'Q': st->pic1 = list_step(st->pic1, -1, count); break;
    case 'W': st->pic1 = list_step(st->pic1, 1, count); break;
    case 'A': st->pic2 = list_step(st->pic2, -1, count); break;
    case 'S': st->pic2 = list_step(st->pic2, 1, count); break;
    case 'Z': st->blend = list_step(st->blend, -1, BLENDS); break;
    case 'X': st->blend = list_step(st->blend, 1, BLENDS); break;
    default: break;
  }
}

// The names "p1" and "p2" must match the ones rotozoom_apply compares.
void rotozoom_write(const source_call* rec, const rotozoom_state* st) {
  field_lines_write(rec, st, rotozoom_head);
  picture_value_write(rec, "p1", st->pic1, &rotozoom.list);
  picture_value_write(rec, "p2", st->pic2, &rotozoom.list);
  field_lines_write(rec, st, rotozoom_tail);
}

// The picture names are tested first, then the head table; the tail is tried only when the head
// reports no match.
void rotozoom_apply(const source_call* rec, rotozoom_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "p1"))
    picture_index_apply(&st->pic1, f.value, &rotozoom.list, "Rotozoom: image1 %s not found");
  else if (!std::strcmp(f.name, "p2"))
    picture_index_apply(&st->pic2, f.value, &rotozoom.list, "Rotozoom: image2 %s not found");
  else if (!field_lines_apply(&f, st, rotozoom_head))
    field_lines_apply(&f, st, rotozoom_tail);
}

}  // namespace

void src_rotozoom(uint8_t msg, source_call* rec) {
  rotozoom_state* st = static_cast<rotozoom_state*>(rec->state);
  const char* owner = rec->name ? rec->name : ROTOZOOM_OWNER;
  switch (msg) {
    case MSG_LOAD:
      // The owner goes through an untyped pointer, hence the cast; rotozoom_load_line turns it
      // back into a const string.
      list_file_read("rotozoom\\list.txt", rotozoom_load_line, const_cast<char*>(owner));
      break;
    case MSG_ATTACH:
      // Fills the template rather than rec->state; source_report below then receives the
      // template's address and size.
      rotozoom_defaults(&rotozoom.templ);
      break;
    case MSG_INPUT:
      rotozoom_input(rec, st);
      break;
    case MSG_RENDER:
      rotozoom_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      rotozoom_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      rotozoom_apply(rec, st);
      break;
    case MSG_ALL_LOADED:
      // Uses the same owner name as the loading step, so the two must keep deriving it alike.
      picture_list_collect(&rotozoom.list, owner, nullptr);
      break;
    case MSG_NOTIFY:
      picture_list_notify(&rotozoom.list, rec, nullptr);
      break;
    case MSG_BUILD_GUI:
      panel_pair_build(rec, &rotozoom.panel, "BLACK", rotozoom_rows);
      break;
    default:
      break;
  }
  source_report(rec, &rotozoom.templ, sizeof(rotozoom_state));
}

// Leaves the template all zero, zoom included, rather than at its defaults; the next MSG_ATTACH
// sets those.
void rotozoom_reset() {
  panel_release(&rotozoom.panel);
  picture_list_reset(&rotozoom.list);
  rotozoom.templ = rotozoom_state{};
}
