// The shifter source: reworks what its deck showed in the previous frame.
// Each frame it may clear the frame, fade it through a row of the colour
// table, scroll it with wrap-around, pull every pixel through the twirl
// table or back along its row by the shift map, and burn it upward with the
// fire blur. Whole-frame steps write into the slot's work frame and then
// exchange it with the deck's frame.
#include "sources/picture/shifter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "gui/core/cells.h"
#include "gfx/frames.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/raster_ops.h"
#include "gfx/tables.h"
#include "mixer/mixer.h"
#include "posteffects/kernels/shift.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

shifter_module shifter;

namespace {

int32_t no_target(int32_t) { return 0; }
int32_t no_change(const char*) { return 0; }
int32_t no_value(const char*) { return -1; }
constexpr picblur_services shifter_default_svc = {no_target, no_change, no_value};

// A map the steps may read: 8-bit and covering the frame (a map of the
// frame's width but another height is not resampled by the loader).
bool map_fits(const picture& m, int32_t w, int32_t h) {
  return m.pixels && m.type == PIC_8BIT && m.width >= w && m.height >= h;
}

void load_map(const char* name, picture* m) {
  *m = picture{};
  if (load_picture(name, m, gfx_frame_width, gfx_frame_height) == 0 && map_fits(*m, gfx_frame_width, gfx_frame_height))
    return;
  if (m->pixels) free_loaded(m);
  *m = picture{};
}

void release_maps() {
  std::free(shifter.twirl_table);
  shifter.twirl_table = nullptr;
  if (shifter.shift_map.pixels) free_loaded(&shifter.shift_map);
  shifter.shift_map = picture{};
}

// A map byte moves the source 0..7 pixels down and -4..+3 across, kept
// inside the frame. Each pixel's move is stored as one byte, its column
// step + 4 in bits 0-2 and its row step in bits 3-5: a quarter of the
// memory of a table of source indexes, which is what a twirl's time goes on.
void build_twirl_table(const picture& mx, const picture& my) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  if (!ALLOC_MEM(&shifter.twirl_table, W * H, 1)) return;
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* rx = mx.pixels + int64_t(y) * mx.width;
    const uint8_t* ry = my.pixels + int64_t(y) * my.width;
    uint8_t* row = shifter.twirl_table + int64_t(y) * W;
    for (int32_t x = 0; x < W; ++x) {
      int32_t tx = x + (rx[x] >> 5) - 4, ty = y + (ry[x] >> 5);
      tx = tx < 0 ? 0 : tx > W - 1 ? W - 1 : tx;
      ty = ty > H - 1 ? H - 1 : ty;
      row[x] = uint8_t((tx - x + 4) | (ty - y) << 3);
    }
  }
}

// A map missing, not 8-bit or smaller than the frame turns its step off;
// the source still loads.
void shifter_load() {
  release_maps();
  shifter.map_w = gfx_frame_width, shifter.map_h = gfx_frame_height;
  picture mx, my;
  load_map("shifter\\twirl_x.tga", &mx);
  load_map("shifter\\twirl_y.tga", &my);
  if (mx.pixels && my.pixels) build_twirl_table(mx, my);
  for (picture* m : {&mx, &my})
    if (m->pixels) free_loaded(m);
  load_map("shifter\\shift.tga", &shifter.shift_map);
}

void shifter_defaults(shifter_state* st) {
  const int32_t smooth = st->smooth, drag_x = st->drag_x, drag_y = st->drag_y;
  *st = shifter_state{};
  st->smooth = smooth, st->drag_x = drag_x, st->drag_y = drag_y;
  st->fade_speed = 127;
  st->wrap = 1;
}

// ---- input ------------------------------------------------------------------

struct shifter_key {
  char key;
  int8_t shift_x, shift_y;  // added
  int8_t step_x, step_y;    // quarters added
};
const shifter_key shifter_moves[] = {
    {'Q', -1, 0, 0, 0}, {'W', 1, 0, 0, 0},  {'A', 0, -1, 0, 0}, {'Z', 0, 1, 0, 0},
    {'E', 0, 0, -1, 0}, {'R', 0, 0, 1, 0},  {'D', 0, 0, 0, -1}, {'C', 0, 0, 0, 1},
    {0, 0, 0, 0, 0},
};

struct shifter_pulse {
  char key;
  int8_t x, y;
};
const shifter_pulse shifter_pulses[] = {
    {'T', -1, -1}, {'Y', 0, -1}, {'U', 1, -1}, {'G', -1, 0}, {'J', 1, 0},
    {'B', -1, 1},  {'N', 0, 1},  {'M', 1, 1},  {0, 0, 0},
};

// A state line may have left a field at the end of the int range.
int32_t add_sat(int32_t v, int32_t d) {
  const int64_t r = int64_t(v) + d;
  return int32_t(r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : r);
}

void shifter_key_down(char key, shifter_state* st) {
  if (key == '0') st->clear_count = 0, st->clear_countdown = 0;
  if (key >= '3' && key <= '9') st->clear_count = st->clear_countdown = uint8_t(key - '0');
  if (key == 'I') st->clear_request = 1;
  if (key == 'O') st->pos_x = 0, st->step_x = 0, st->shift_x = 0;
  if (key == 'P') st->pos_y = 0, st->step_y = 0, st->shift_y = 0;
  for (const shifter_key* k = shifter_moves; k->key; ++k)
    if (k->key == key) {
      st->shift_x = add_sat(st->shift_x, k->shift_x), st->shift_y = add_sat(st->shift_y, k->shift_y);
      st->step_x += k->step_x * 0.25f, st->step_y += k->step_y * 0.25f;
    }
  for (const shifter_pulse* p = shifter_pulses; p->key; ++p)
    if (p->key == key) st->pulse_x = p->x, st->pulse_y = p->y;
}

void shifter_ctrl_key(char key, shifter_state* st) {
  if (key >= '0' && key <= '9') st->fade_satur = key - '0';
  if (key == 'C') st->fire ^= 1;
  if (key == 'K') st->twirl_hold ^= 1;
  if (key == 'X') st->shift ^= 1;
  if (key == 'Z') st->twirl ^= 1;
}

void shifter_midi(const source_call* rec, shifter_state* st) {
  const int32_t mul = rec->input->lctrl ? 4 : 1;
  int32_t d = 0;
  if (source_encoder(rec, 0, &d)) st->step_x += float(d * mul);
  if (source_encoder(rec, 1, &d)) st->step_y -= float(d * mul);
  if (source_encoder(rec, 2, &d)) {
    const int64_t v = int64_t(st->fade_speed) + d * mul;
    st->fade_speed = int32_t(v < 0 ? 0 : v > 127 ? 127 : v);
  }
  const picblur_services& svc = shifter.svc;
  if (!svc.touchpad_is_target || !svc.touchpad_is_target(rec->slot)) return;
  if (svc.midi_map_changed("midi_touchpad_x")) {
    const int32_t v = svc.midi_map_value("midi_touchpad_x");
    st->shift_x = v < 64 ? (v < 61 ? v : 61) - 61 : (v - 65 > 0 ? v - 65 : 0);
  }
  if (svc.midi_map_changed("midi_touchpad_y")) st->shift_y = 63 - svc.midi_map_value("midi_touchpad_y");
}

// A drag on the second button sets the velocity from the pointer's moves.
void shifter_pointer(const input_state* in, shifter_state* st) {
  if (!in->right) {
    shifter.dragging = 0;
    return;
  }
  if (!shifter.dragging) {
    st->drag_x = in->x, st->drag_y = in->y;
    st->pos_x = st->pos_y = 0;
    shifter.dragging = 1;
  }
  st->pos_x += float((int64_t(in->x) - st->drag_x) / 8);
  st->pos_y -= float((int64_t(in->y) - st->drag_y) / 8);
  st->drag_x = in->x, st->drag_y = in->y;
}

void shifter_input(const source_call* rec, shifter_state* st) {
  const input_state* in = rec->input;
  if (!in) return;
  if (in->type == 2) {
    if (const char key = source_key(rec)) shifter_key_down(key, st);
    if (in->lctrl) shifter_ctrl_key(in->key, st);
  }
  if (in->type == 4) shifter_midi(rec, st);
  if (in->type == 3) shifter_pointer(in, st);
}

// ---- render -------------------------------------------------------------------

// The whole-pixel part of a scroll inside one period n: a value beyond the
// int range or not finite cannot reach the frame's arithmetic.
int32_t scroll_steps(float v, int32_t n) {
  if (!std::isfinite(v)) return 0;
  int32_t d = int32_t(std::trunc(std::fmod(v, float(n))));
  d %= n;
  return d < 0 ? d + n : d;
}

// Row r of the colour table spread into a word table per channel, so that
// a pixel's fade is three lookups and no byte access.
struct fade_words {
  uint32_t red[256], green[256], blue[256];
  explicit fade_words(int32_t r) {
    const uint8_t* row = gfx_mul_row(r);
    for (int b = 0; b < 256; ++b) blue[b] = row[b], green[b] = uint32_t(row[b]) << 8, red[b] = uint32_t(row[b]) << 16;
  }
  // Red, green and blue through the row; the fourth byte stays.
  uint32_t operator()(uint32_t p) const {
    return (p & 0xFF000000u) | red[p >> 16 & 0xFF] | green[p >> 8 & 0xFF] | blue[p & 0xFF];
  }
};

void fade_frame(uint32_t* F, size_t n, const fade_words& fade) {
  for (size_t i = 0; i < n; ++i) F[i] = fade(F[i]);
}

// Row y (0 .. H - 4), columns 1 .. W - 2: each colour byte becomes the sum
// of four neighbours below it, each shifted right by 2 first. A row reads
// only rows below it, which are not yet written, so the four terms of a
// pixel are added as whole words: no byte of the sum can carry.
void fire_row(uint32_t* F, int32_t W, int32_t y) {
  constexpr uint32_t Q = 0x3F3F3Fu;
  uint32_t* r0 = F + int64_t(y) * W;
  const uint32_t *r1 = r0 + W, *r2 = r1 + W, *r3 = r2 + W;
  for (int32_t x = 1; x < W - 1; ++x)
    r0[x] = (r0[x] & 0xFF000000u) +
            (((r1[x] >> 2) & Q) + ((r2[x - 1] >> 2) & Q) + ((r2[x + 1] >> 2) & Q) + ((r3[x] >> 2) & Q));
}

// Rows top to bottom, in place.
void fire_frame(uint32_t* F, int32_t W, int32_t H) {
  for (int32_t y = 0; y + 3 < H; ++y) fire_row(F, W, y);
}

// The twirl and the shift map as one pass: V[i] = F[t(s(i))], where s(i) is
// i - m[i] with the shift map (pixels before the frame's first read that
// pixel), else i, and t the twirl table, else none. A fade still owed is
// done on the way, as it treats every pixel alike. The same pixels as the
// steps one after the other, with one frame written instead of two. The
// fire, when it is to follow, burns each row as soon as the three below it
// are written, while they are still at hand.
template <bool twirl, bool shift, bool fade>
void gather_frame(uint32_t* V, const uint32_t* F, const uint8_t* table, const picture& m, int32_t W, int32_t H,
                  const fade_words* fw, bool fire) {
  int64_t move[64];  // index step of each twirl byte
  for (int32_t b = 0; b < 64; ++b) move[b] = int64_t(b >> 3) * W + (b & 7) - 4;
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* mr = shift ? m.pixels + int64_t(y) * m.width : nullptr;
    const int64_t o = int64_t(y) * W;
    uint32_t* v = V + o;
    for (int32_t x = 0; x < W; ++x) {
      int64_t s = o + x;
      if constexpr (shift) {
        s -= mr[x];
        if (o < 255) s = s < 0 ? 0 : s;
      }
      uint32_t p = twirl ? F[s + move[table[s] & 63]] : F[s];
      if constexpr (fade) p = (*fw)(p);
      v[x] = p;
    }
    if (fire && y >= 3) fire_row(V, W, y - 3);
  }
}

using gather_fn = void (*)(uint32_t*, const uint32_t*, const uint8_t*, const picture&, int32_t, int32_t,
                           const fade_words*, bool);
// Indexed [twirl][shift][fade]; neither twirl nor shift has no pass.
constexpr gather_fn gathers[2][2][2] = {
    {{nullptr, nullptr}, {gather_frame<false, true, false>, gather_frame<false, true, true>}},
    {{gather_frame<true, false, false>, gather_frame<true, false, true>},
     {gather_frame<true, true, false>, gather_frame<true, true, true>}},
};

void shifter_render(source_call* rec, shifter_state* st) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, rec->slot);
  const bool can_swap = work && *work && *work != *rec->frame;

  if (st->clear_request || (st->clear_count != 0 && st->clear_countdown == 0)) {
    gfx_clear_frame(*rec->frame);
    st->clear_request = 0;
    if (st->clear_count != 0) st->clear_countdown = uint8_t(st->clear_count);
  }

  const int32_t fader = mixer.cross_fade_live;
  const bool maps_fit = shifter.map_w == W && shifter.map_h == H;
  const bool twirl = st->twirl && (fader != 0 || !st->twirl_hold) && shifter.twirl_table && maps_fit && can_swap;
  const bool shift = st->shift && shifter.shift_map.pixels && maps_fit && can_swap;
  const int64_t r = int64_t(st->fade_speed) + st->fade_satur;
  const bool fade = r != 127 && (fader != 0 || !st->hold) && (!st->pulse_mode || st->pulse_x || st->pulse_y);
  // The row kept inside the table's 384 rows.
  const fade_words fw(fade ? int32_t(r < 0 ? 0 : r > GFX_MUL_ROWS - 1 ? GFX_MUL_ROWS - 1 : r) : 127);
  // The fade treats every pixel alike, so a twirl or shift pass later in the
  // frame does it on its way.
  if (fade && !twirl && !shift) fade_frame(*rec->frame, size_t(W) * H, fw);

  if (W > 1 && H > 1) {
    // One correction a frame, by W - 1 (not W).
    if (st->pos_x < 0) st->pos_x += float(W - 1);
    if (st->pos_x > float(W - 1)) st->pos_x -= float(W - 1);
    if (st->pos_y < 0) st->pos_y += float(H - 1);
    if (st->pos_y > float(H - 1)) st->pos_y -= float(H - 1);
  }
  const float f = float(64 - st->smooth) * 0.015625f;
  const int32_t dx = scroll_steps(st->pos_x + float(st->shift_x) * f, W);
  const int32_t dy = scroll_steps(st->pos_y - f * float(st->shift_y), H);
  if ((dx || dy) && can_swap) {
    frame_shift(*work, *rec->frame, dx, dy);
    swap_ptr(rec->frame, work);
  }

  if (st->clear_count != 0) {
    const int64_t c = st->clear_countdown < st->clear_count ? st->clear_countdown : st->clear_count;
    st->clear_countdown = uint8_t(c - 1);
  }

  const bool fire = st->fire && H >= 4;
  if (twirl || shift) {
    gathers[twirl][shift][fade](*work, *rec->frame, shifter.twirl_table, shifter.shift_map, W, H, &fw, fire);
    swap_ptr(rec->frame, work);
  } else if (fire) {
    fire_frame(*rec->frame, W, H);
  }
}

// ---- state lines ---------------------------------------------------------------

struct shifter_flag {
  const char* name;
  size_t field;
};
#define SF(n) {#n, offsetof(shifter_state, n)}
// Written in this order, each only when set; a line of any value sets it.
const shifter_flag shifter_flags[] = {SF(wrap), SF(hold), SF(twirl), SF(twirl_hold), SF(shift), SF(fire), {nullptr, 0}};
#undef SF

uint8_t& flag_at(shifter_state* st, const shifter_flag* f) { return reinterpret_cast<uint8_t*>(st)[f->field]; }

void shifter_write(const source_call* rec, shifter_state* st) {
  state_write(rec, "pos_x,%f", double(st->pos_x));
  state_write(rec, "pos_y,%f", double(st->pos_y));
  state_write(rec, "shift_x,%d", st->shift_x);
  state_write(rec, "shift_y,%d", st->shift_y);
  state_write(rec, "step_x,%f", double(st->step_x));
  state_write(rec, "step_y,%f", double(st->step_y));
  state_write(rec, "pulse_x,%d", st->pulse_x);
  state_write(rec, "pulse_y,%d", st->pulse_y);
  state_write(rec, "fade_speed,%d", st->fade_speed);
  state_write(rec, "fade_satur,%d", st->fade_satur);
  for (const shifter_flag* f = shifter_flags; f < shifter_flags + 2; ++f)
    if (flag_at(st, f)) state_write(rec, "%s", f->name);
  if (st->clear_count != 0) state_write(rec, "clear_count,%d", st->clear_count);
  for (const shifter_flag* f = shifter_flags + 2; f->name; ++f)
    if (flag_at(st, f)) state_write(rec, "%s", f->name);
}

// A velocity or acceleration of a state line past this many pixels a frame
// either way moves more than any frame's side: it is read as this.
constexpr double SHIFTER_MOVE_MAX = 1e6;

struct shifter_number {
  const char* name;
  size_t field;
  uint8_t is_float;
};
#define SN(n, fl) {#n, offsetof(shifter_state, n), fl}
const shifter_number shifter_numbers[] = {
    SN(pos_x, 1),      SN(pos_y, 1),      SN(step_x, 1),     SN(step_y, 1),      SN(shift_x, 0),
    SN(shift_y, 0),    SN(pulse_x, 0),    SN(pulse_y, 0),    SN(fade_speed, 0),  SN(fade_satur, 0),
    SN(clear_count, 0), {nullptr, 0, 0},
};
#undef SN

// Whole numbers are taken unclamped: the render keeps the fade row in the
// table and the scroll inside the frame. The velocity and acceleration hold
// to SHIFTER_MOVE_MAX pixels either way; one that is no finite number reads
// as their default 0.
void shifter_apply(const source_call* rec, shifter_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  uint8_t* base = reinterpret_cast<uint8_t*>(st);
  for (const shifter_number* l = shifter_numbers; l->name; ++l) {
    if (std::strcmp(l->name, f.name)) continue;
    if (l->is_float) {
      const float v = float(atof_clamp(f.value, -SHIFTER_MOVE_MAX, SHIFTER_MOVE_MAX, 0));
      std::memcpy(base + l->field, &v, sizeof v);
    } else {
      const int32_t v = crt_atoi(f.value);
      std::memcpy(base + l->field, &v, sizeof v);
    }
    return;
  }
  for (const shifter_flag* l = shifter_flags; l->name; ++l)
    if (!std::strcmp(l->name, f.name)) flag_at(st, l) = 1;
}

}  // namespace

// ---- panel ---------------------------------------------------------------------

namespace {

shifter_state& sp = shifter.templ;

// Toggles show the frame's on and off texts after their label.
#define SHIFTER_TOGGLE(field, label) panel_toggle(&sp.field, label "~166~#05#~160~~161~", label "~166~#01#~162~~163~")

wt_hook_def preview_hook{HOOK_UPDATE, shifter_preview_hook};
wt_xy_def shift_pad = panel_pad(65, 65, -64, 64, -64, 64, 0, 0, &sp.shift_x, &sp.shift_y, shifter_pad_draw);
wt_text_menu_of<3> zero_menu{{3, shifter_menu_zero},
                             {{0, 0, "~165~~135~rst~134~", "^HELP^"},
                              {0, 1, "~165~~135~r~134~", "^HELP^"},
                              {0, 2, "~165~~135~r~134~", "^HELP^"}}};
wt_bar_def smooth_bar = panel_bar("", 2051, 0, 64, &sp.smooth);
wt_bar_def fade_bar = panel_bar("", 2051, 0, 127, &sp.fade_speed);
wt_picture_def preview{nullptr, "", nullptr, nullptr, 0};
wt_int_def shift_x_field = panel_int("~169~~167~~167~~170~shift x", -64, 64, &sp.shift_x);
wt_int_def shift_y_field = panel_int("~169~~167~~167~~170~shift y", -64, 64, &sp.shift_y);
wt_int_def fade_field = panel_int("~169~~167~~167~~170~fade", 0, 238, &sp.fade_speed);
wt_int_def smooth_field = panel_int("~169~~167~~167~~170~smooth", 0, 64, &sp.smooth);
wt_int_def clear_field = panel_int("~169~~167~~167~~170~clear", 0, 32, &sp.clear_count);
wt_int_def satur_field = panel_int("~169~~167~~167~~170~satur", 0, 32, &sp.fade_satur);
wt_toggle_def fire_toggle = SHIFTER_TOGGLE(fire, "fire");
wt_toggle_def twirl_toggle = SHIFTER_TOGGLE(twirl, "twirl");
wt_toggle_def shift_toggle = SHIFTER_TOGGLE(shift, "shift");
#undef SHIFTER_TOGGLE

const gui_placement shifter_rows[] = {
    {wt_hook, 0, 0, &preview_hook},      {wt_xy, 5, 0, &shift_pad},          {wt_text_menu, 13, 5, &zero_menu},
    {wt_bar, 14, 0, &smooth_bar},        {wt_bar, 1, 0, &fade_bar},          {wt_picture, 1, 9, &preview},
    {wt_int, 20, 0, &shift_x_field},     {wt_int, 20, 1, &shift_y_field},    {wt_int, 20, 3, &fade_field},
    {wt_int, 20, 4, &smooth_field},      {wt_int, 20, 6, &clear_field},      {wt_int, 20, 7, &satur_field},
    {wt_toggle, 21, 9, &fire_toggle},    {wt_toggle, 20, 10, &twirl_toggle}, {wt_toggle, 20, 11, &shift_toggle},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// The pair, each window with a fresh 80 x 60 picture that nothing draws into.
void shifter_panel(source_call* rec) {
  panel_pair_build(rec, &shifter.panel, "SHIFTER", shifter_rows);
  gui_window* wins[2] = {rec->panel, rec->panel2};
  for (int k = 0; k < 2; ++k) {
    picture& p = shifter.previews[k];
    if (p.pixels) free_loaded(&p);
    p = picture{};
    gfx_picture_alloc32(&p, 80, 60);
    for (gui_widget* n = wins[k]->widgets; n; n = n->next)
      if (n->type == wt_picture && n->copy) static_cast<wt_picture_def*>(n->copy)->pic = &p;
  }
}

}  // namespace

void shifter_preview_hook(uint32_t) { preview.redraw = gui_redraw_frames; }

void shifter_pad_draw(wt_xy_def* pad) { panel_pad_cross(pad); }

void shifter_menu_zero(int32_t item) {
  if (item == 0 || item == 1) sp.shift_x = 0;
  if (item == 0 || item == 2) sp.shift_y = 0;
}

void src_shifter(uint8_t msg, source_call* rec) {
  shifter_state* st = static_cast<shifter_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      shifter_load();
      break;
    case MSG_ATTACH:
      shifter_defaults(&shifter.templ);
      break;
    case MSG_TIME_STEP:
      if (!st->pulse_mode) {
        st->pos_x += st->step_x, st->pos_y += st->step_y;
      } else {
        st->pos_x += float(st->pulse_x) * st->step_x, st->pos_y += float(st->pulse_y) * st->step_y;
        st->pulse_x = st->pulse_y = 0;
      }
      break;
    case MSG_INPUT:
      shifter_input(rec, st);
      break;
    case MSG_RENDER:
      shifter_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      shifter_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      shifter_apply(rec, st);
      break;
    case MSG_BUILD_GUI:
      shifter_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &shifter.templ, sizeof(shifter_state));
}

void shifter_bind(const picblur_services& svc) { shifter.svc = svc; }

void shifter_reset() {
  panel_release(&shifter.panel);
  release_maps();
  for (picture& p : shifter.previews)
    if (p.pixels) free_loaded(&p);
  shifter = shifter_module{};
  shifter.svc = shifter_default_svc;
}
