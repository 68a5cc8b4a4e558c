/*
 * Turns incoming MIDI into engine actions through a table that ties configuration keys to
 * controller numbers. midi_mapper_init fills the table before the ports open; midi_input then runs
 * once a frame, takes pending Launchpad and note messages and passes each queued controller change
 * to midi_controller_event. That stores the value in the shared input state, marks the controller
 * fresh, offers it to the relative encoders and the touchpad, applies the mixer controls and calls
 * the decks. The changed, value and take queries answer only while the mark stands, so they serve
 * code that runs inside this dispatch.
 */
#include "mixer/control/midi_map.h"

#include <cstdio>
#include <cstring>

#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/input/keys.h"
#include "core/input/midi_ports.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "gfx/text/font.h"
#include "mixer/control/launcher.h"
#include "mixer/control/presets.h"
#include "mixer/mixer.h"
#include "plat/timer.h"

// Literal concatenation builds the keys, so f must be a string literal: "fader2" gives
// "midi_mixer_fader2_fmap". The names must match those of LV_FADER_CONTROLS, whose rows are looked
// up here by name.
#define LV_FADER_ROWS(f)                                                                              \
  {"midi_mixer_" f "_fmap", 0, 0}, {"midi_mixer_" f "_key_level", 0, 0}, {"midi_mixer_" f "_outline", 0, 0},     \
      {"midi_mixer_" f "_outline_r", 0, 0}, {"midi_mixer_" f "_outline_g", 0, 0},                          \
      {"midi_mixer_" f "_outline_b", 0, 0}, {"midi_mixer_" f "_rotate", 0, 0},                             \
      {"midi_mixer_" f "_rotate_add", 0, 0}, {"midi_mixer_" f "_rotate_dir", 0, 0},                        \
      {"midi_mixer_" f "_seq", 0, 0}, {"midi_mixer_" f "_seq_delay", 0, 0}
#define LV_GEN_ROWS(g)                                                                               \
  {"midi_mixer_" g "_gen_rnd", 0, 0}, {"midi_mixer_" g "_gen_sin", 0, 0}, {"midi_mixer_" g "_gen_frq", 0, 0}, \
      {"midi_mixer_" g "_gen_dly", 0, 0}

namespace {

// Copied over midi_map by both init and reset. The 107 rows and the null terminator fill the bound
// exactly, so a new row needs MIDI_MAP_ROWS raised. Where rows share a controller,
// midi_map_name_of reports the first assigned one, though all of them see the value.
constexpr midi_map_row map_defaults[MIDI_MAP_ROWS + 1] = {
    {"midi_mixer_xfade", 0, 0},
    {"midi_mixer_xfade2", 0, 0},
    {"midi_mixer_xfade3", 0, 0},
    {"midi_mixer_contrast", 0, 0},
    {"midi_mixer_brightness", 0, 0},
    {"midi_mixer_colorize", 0, 0},
    {"midi_mixer_colorize_color", 0, 0},
    {"midi_mixer_blur", 0, 0},
    {"midi_mixer_tdistort", 0, 0},
    {"midi_mixer_master_level", 0, 0},
    {"midi_snap_screen", 0, 0},
    {"midi_snap_state", 0, 0},
    {"midi_save_avi", 0, 0},
    {"midi_mixer_tdistort_map", 0, 0},
    {"midi_monoscope", 0, 0},
    {"midi_timeline_play", 0, 0},
    {"midi_mixer_fader_fmap_3rd", 0, 0},
    {"midi_mixer_key_down", 0, 0},
    {"midi_mixer_key_up", 0, 0},
    {"midi_mixer_key_color", 0, 0},
    {"midi_mixer_row_size", 0, 0},
    {"midi_mixer_row_pos", 0, 0},
    {"midi_mixer_row_start", 0, 0},
    LV_FADER_ROWS("fader"),
    LV_FADER_ROWS("fader2"),
    LV_FADER_ROWS("fader3"),
    LV_GEN_ROWS("fader"),
    LV_GEN_ROWS("fader2"),
    LV_GEN_ROWS("fader3"),
    LV_GEN_ROWS("mouse"),
    {"midi_posteffects_vid3d", 0, 0},
    {"midi_posteffects_vid3dsphere", 0, 0},
    {"midi_posteffects_luma_pixel", 0, 0},
    {"midi_posteffects_luma_blur", 0, 0},
    {"midi_posteffects_emboss_blur", 0, 0},
    {"midi_posteffects_pixelate_int", 0, 0},
    {"midi_posteffects_logz_sigma", 0, 0},
    {"midi_posteffects_outline", 0, 0},
    {"midi_presets_autochange", 0, 0},
    {"midi_presets_autochange_time", 0, 0},
    {"midi_presets_autochange_xfade", 0, 0},
    {"midi_presets_autochange_xfade_time", 0, 0},
    {"midi_generators_master_level", 0, 0},
    {"midi_bpm_tap", 0, 0},
    {"midi_bpm_sync", 0, 0},
    {"midi_mixer_master_volume", 0, 0},
    {"midi_touchpad_x", 0, 0},
    {"midi_touchpad_y", 0, 0},
    {"midi_touchpad_onoff", 0, 0},
    {"midi_touchpad_but1", 0, 0},
    {"midi_touchpad_but2", 0, 0},
    {"midi_touchpad_but3", 0, 0},
    {"midi_touchpad_but4", 0, 0},
    {"midi_touchpad_but5", 0, 0},
    {"midi_touchpad_but6", 0, 0},
    {"midi_touchpad_but7", 0, 0},
    {"midi_touchpad_but8", 0, 0},
    {"midi_touchpad_but9", 0, 0},
    {"midi_touchpad_but10", 0, 0},
    {"midi_touchpad_but11", 0, 0},
    {"midi_touchpad_but12", 0, 0},
    {"midi_relative_source1", 0, 0},
    {"midi_relative_source2", 0, 0},
    {"midi_relative_source3", 0, 0},
    {"midi_relative_master", 0, 0},
    {nullptr, 0, 0},
};

// Entry g names the row whose controller becomes the base of midi_mapper.rel[g].
constexpr const char* rel_rows[MIDI_REL_GROUPS] = {"midi_relative_source1", "midi_relative_source2",
                                                   "midi_relative_source3", "midi_relative_master"};

// A touchpad axis target: a mixer field, doubled ("x2") or not; null drives
// nothing.
struct pad_axis {
  int32_t* field;
  // Nonzero for fields that run to 255, zero for those that take the raw 0..127.
  uint8_t x2;
};
// The axes are independent: mode 1 puts x on cross_fade2 and y on cross_fade, mode 9 uses x alone.
struct pad_mode {
  pad_axis x, y;
};
// Modes 0..9; 5 is the pointer, 10..13 keep the position.
const pad_mode pad_modes[10] = {
    {{nullptr, 0}, {nullptr, 0}},
    {{&mixer.cross_fade2, 1}, {&mixer.cross_fade, 1}},
    {{&mixer.brightness, 0}, {&mixer.contrast, 0}},
    {{&mixer.colorize_color, 1}, {&mixer.colorize, 0}},
    {{&mixer.blur, 0}, {&mixer.time_distort, 0}},
    {{nullptr, 0}, {nullptr, 0}},
    {{&mixer.key_down, 1}, {&mixer.key_up, 1}},
    {{&mixer.effect_row_pos_add, 0}, {&mixer.effect_row_start_add, 0}},
    {{nullptr, 0}, {&mixer.effect_row_size, 0}},
    {{&mixer.cross_fade3, 1}, {nullptr, 0}},
};

// Stretches 0..127 to 0..255: 64 gives 128 and 126 gives 252. Doubling 127 would stop at 254, so
// it is set to 255 to let a control reach full scale.
int32_t x2(int32_t v) { return v == 127 ? 255 : v * 2; }

// Null for a null or unknown name, which the callers treat as not mapped.
const midi_map_row* row_of(const char* name) {
  if (!name) return nullptr;
  for (const midi_map_row* r = midi_map; r->name; ++r)
    if (std::strcmp(r->name, name) == 0) return r;
  return nullptr;
}

// The named row when it is assigned and its controller is fresh.
const midi_map_row* fresh_row(const char* name) {
  const midi_map_row* r = row_of(name);
  // Freshness belongs to the controller, not to the row, so every assigned row on the moving
  // controller passes here during one event.
  if (!r || !r->assigned || !input.cc_fresh[r->controller]) return nullptr;
  return r;
}

void record(const char* cmd, const char* args) { midi_map_svc.record_add(rec_clock, cmd, args, 1); }

// Each call gets its own record, but all point at the one shared input state. All four slots are
// called before the first effect chain; notes stop after the slots, controller changes go on to
// the chains.
void send_decks(bool with_chains) {
  for (int k = 0; k < 4; ++k) {
    source_call rec;
    rec.input = &input;
    midi_map_svc.slot_call(k, MSG_INPUT, &rec);
  }
  if (!with_chains) return;
  for (int k = 0; k < 4; ++k) {
    source_call rec;
    rec.input = &input;
    midi_map_svc.pfx_deck_call(k, MSG_INPUT, &rec);
  }
}

// The pointer mode: the pad spans the frame.
void pad_pointer(bool axis_x, int32_t v) {
  input_state& in = input;
  // A frame size of zero or less falls back to 640 x 480, so the scaling below has a usable span.
  const int32_t w = gfx_frame_width > 0 ? gfx_frame_width : 640;
  const int32_t h = gfx_frame_height > 0 ? gfx_frame_height : 480;
  // Both ends land on the frame: with a width of 640, 0 gives 0, 64 gives 322 and 127 gives 639.
  // The vertical axis is turned over, so 0 gives h - 1 and 127 gives 0.
  if (axis_x) in.x = v * (w - 1) / 127;
  else in.y = (h - 1) - v * (h - 1) / 127;
  in.type = 3;
  char args[32];
  std::snprintf(args, sizeof args, "%d,%d", in.x, in.y);
  record("mouse_position", args);
  midi_map_svc.input_send_focused();
}

void pad_axis_apply(bool axis_x, int32_t v) {
  touchpad_state& t = touchpad;
  if (t.mode == 5) {
    pad_pointer(axis_x, v);
    return;
  }
  // The modes of buttons 9 to 12 drive no mixer field; the raw 0..127 position stays in the
  // touchpad state.
  if (t.mode >= 10) {
    (axis_x ? t.x : t.y) = static_cast<uint8_t>(v);
    return;
  }
  if (t.mode > 9) return;
  const pad_axis& a = axis_x ? pad_modes[t.mode].x : pad_modes[t.mode].y;
  if (a.field) *a.field = a.x2 ? x2(v) : v;
}

// Buttons 1 to 4 pick the mode of the same number, 5 flips between modes 5 and 6, 6 between 7 and
// 8, 7 picks mode 9 and 8 picks mode 0. These eight also drop both targets.
void pad_button(uint8_t b) {
  touchpad_state& t = touchpad;
  if (b >= 1 && b <= 8) t.source_target = t.effect_target = -1;
  if (b >= 1 && b <= 4) t.mode = b;
  else if (b == 5) t.mode = t.mode == 5 ? 6 : 5;
  else if (b == 6) t.mode = t.mode == 7 ? 8 : 7;
  else if (b == 7) t.mode = 9;
  else if (b == 8) t.mode = 0;
  else if (b >= 9 && b <= 12) {
    const int32_t target = b - 9;
    // Repeated presses of one button alternate: button 10 first sets source_target to 1, then
    // effect_target to 1, then the source again. Setting one puts the other to -1.
    if (target != t.source_target) {
      t.source_target = target;
      t.effect_target = -1;
    } else {
      t.effect_target = target;
      t.source_target = -1;
    }
    t.mode = static_cast<uint8_t>(b + 1);
  }
  t.button = 0;
}

// The touchpad's share of one controller event.
void pad_event(int32_t v) {
  touchpad_state& t = touchpad;
  // A press is only stored below and is carried out here at the next event that reaches the pad,
  // such as its own release: button 3 sends 127, t.button becomes 3, and the following 0 switches
  // to mode 3. If an axis moves first, that move already acts in the new mode.
  if (t.button) pad_button(t.button);
  if (midi_map_changed("midi_touchpad_onoff")) {
    t.on = v != 0;
    return;
  }
  if (t.on && midi_map_changed("midi_touchpad_x")) {
    pad_axis_apply(true, v);
    return;
  }
  if (t.on && midi_map_changed("midi_touchpad_y")) {
    pad_axis_apply(false, v);
    return;
  }
  // Buttons are looked up even while the pad is off. A match ends the search on release too, but
  // only a value above 0 stores the button.
  for (int b = 1; b <= 12; ++b) {
    char name[32];  // room for any int after "midi_touchpad_but"
    std::snprintf(name, sizeof name, "midi_touchpad_but%d", b);
    if (!midi_map_changed(name)) continue;
    if (v > 0) t.button = static_cast<uint8_t>(b);
    return;
  }
}

// The first group holding the controller takes it as a relative step.
bool relative_event(int32_t c, int32_t v) {
  input_state& in = input;
  for (int g = 0; g < MIDI_REL_GROUPS; ++g) {
    const midi_relative_group& grp = midi_mapper.rel[g];
    if (!grp.on || c < grp.base || c >= grp.base + 8) continue;
    // Each group spans eight controllers from its base, so the index runs from 0 to 31: group 1
    // with base 20 puts controller 22 at 10.
    const int index = g * 8 + (c - grp.base);
    // The value counts from 64: 65 masks to +1 and 67 to +3, while 63 gets its top two bits set,
    // giving 0xFF, and reads as -1 in the signed byte.
    in.enc_delta[index] = v >= 65 ? static_cast<int8_t>(v & 63) : static_cast<int8_t>(static_cast<uint8_t>(v | 0xC0));
    in.enc_moved[index] = 1;
    return true;
  }
  return false;
}

// The key may hold a number or the name of another key that holds it: with midi_mixer_blur set to
// knob1 and knob1 set to 21, the row gets 21. Only one such step is followed. An absent key leaves
// the row unassigned.
void read_row(midi_map_row& r) {
  if (!ini_has(r.name)) return;
  const char* text = ini_get_str(r.name);
  const int number = text && ini_has(text) ? ini_get_int(text) : ini_get_int(r.name);
  r.controller = static_cast<uint8_t>(number);
  r.assigned = 1;
}

int32_t controller_or(const char* name) {
  const int32_t c = midi_map_controller(name);
  return c;
}

// A preset note does nothing until the host binds the GUI's preset
// activation.
void preset_note_unbound(uint8_t) {}
using preset_note_fn = void (*)(uint8_t);
// The host binds it from a static initializer, which may run before this
// file's own: constinit keeps it set before any code runs.
constinit preset_note_fn preset_note_bound = preset_note_unbound;

}  // namespace

// Stored twice: in the live table for midi_input, and in preset_note_bound so that a reset
// restores it. midi_input calls it without a check, so it must not be null.
void midi_map_services_bind(void (*preset_note_input)(uint8_t note)) {
  preset_note_bound = preset_note_input;
  midi_map_svc.preset_note_input = preset_note_input;
}

// All zero until init or reset copies the defaults; the first name is null until then, so earlier
// lookups find nothing.
midi_map_row midi_map[MIDI_MAP_ROWS + 1];
midi_map_state midi_mapper;
// The host binds it from a static initializer, which may run before this
// file's own: constinit keeps it set before any code runs.
constinit midi_map_services midi_map_svc = {slot_call, pfx_deck_call, input_send_focused, record_add,
                                            preset_note_unbound};

// Unlike midi_mapper_init it reads no configuration, which leaves every row unassigned; it also
// clears master_volume.
void midi_mapper_reset() {
  std::memcpy(midi_map, map_defaults, sizeof midi_map);
  midi_mapper = midi_map_state{};
  touchpad_reset();
  midi_ring_reset();
  midi_map_svc = {slot_call, pfx_deck_call, input_send_focused, record_add, preset_note_bound};
}

void midi_mapper_init() {
  log_line("> midi_mapper < init");
  midi_cc_ring_discard();
  // read_row only ever sets assignments, so a repeated init must start from the defaults, or keys
  // no longer configured would stay mapped.
  std::memcpy(midi_map, map_defaults, sizeof midi_map);
  for (midi_map_row* r = midi_map; r->name; ++r) read_row(*r);
  touchpad_reset();
  midi_mapper.rel[0] = midi_mapper.rel[1] = midi_mapper.rel[2] = midi_mapper.rel[3] = midi_relative_group{};
  sleep_ms(1);
  touchpad_state& t = touchpad;
  // The key's presence counts, not its value. enabled lets events reach pad_event; axis moves need
  // t.on as well, which the midi_touchpad_onoff controller switches.
  if (ini_has("midi_touchpad_on")) {
    t.enabled = 1;
    t.mode = 1;
    t.button = 0;
    log_line("> midi_mapper < touchpad on (%d+%d @ %d)", controller_or("midi_touchpad_x"),
             controller_or("midi_touchpad_y"), controller_or("midi_touchpad_onoff"));
  }
  for (int g = 0; g < MIDI_REL_GROUPS; ++g) {
    midi_mapper.rel[g].base = static_cast<uint8_t>(midi_map_controller(rel_rows[g]));
    midi_mapper.rel[g].on = 1;
  }
  // The ports open once the table is complete: the driver's thread names
  // controllers through it.
  midi_ports_open();
  // Comes after the ports are opened, since the set-up lights the pads through the output port.
  if (launchpad_out_device != -1) launchpad_setup();
}

void midi_input() {
  input_state& in = input;
  int status = 0, d1 = 0, d2 = 0;
  // Each mailbox is tried once, so a frame handles at most one Launchpad message and one note,
  // while the controller ring below is drained.
  if (midi_mailbox_take(&launchpad_pending, &status, &d1, &d2)) launchpad_input(status, d1, d2);
  if (midi_mailbox_take(&midi_note_pending, &status, &d1, &d2)) {
    in.midi_note = static_cast<uint8_t>(d1);
    in.type = 5;
    midi_map_svc.preset_note_input(static_cast<uint8_t>(d1));
    send_decks(false);
  }
  midi_cc_event e;
  while (midi_cc_ring_take(&e)) {
    // Declared outside the branch that fills it, because name may point into it until the line is
    // recorded.
    char number[8];
    const char* name = nullptr;
    for (const midi_map_row* r = midi_map; r->name; ++r)
      if (r->controller == e.cc) {
        name = r->name;
        break;
      }
    if (!name) {
      std::snprintf(number, sizeof number, "%d", e.cc);
      name = number;
    }
    char line[96];
    // Held modifiers run together before a dash: left ctrl gives "midi_mixer_xfade,lctrl-64", no
    // modifier gives "midi_mixer_xfade,64".
    std::snprintf(line, sizeof line, "%s,%s%s%s%s%s%s%d", name, in.lctrl ? "lctrl" : "", in.rctrl ? "rctrl" : "",
                  in.lalt ? "lalt" : "", in.ralt ? "ralt" : "", in.shift ? "shift" : "",
                  in.ctrl || in.alt || in.shift ? "-" : "", e.value);
    // Added before the dispatch, so it precedes any "mouse_position" that the pointer mode records
    // for the same event.
    midi_map_svc.record_add(rec_clock, "midi", line, 1);
    midi_controller_event(e.cc, e.value);
  }
  // The Launchpad's pages are redrawn here on the engine thread, which is
  // the one that changes the launcher.
  if (launchpad_redraw_pending) launchpad_draw_pages();
}

// The order is binding: value and freshness are stored before the touchpad, mixer and decks run,
// since these query by name. The mark is dropped last; left set, it would let this controller's
// rows act again on the next event of another controller.
void midi_controller_event(int32_t controller, int32_t value) {
  input_state& in = input;
  const int32_t c = controller & 0xFF;
  const int32_t v = value < 0 ? 0 : value > 127 ? 127 : value;
  in.midi_cc = static_cast<uint8_t>(c);
  in.midi_value = static_cast<uint8_t>(v);
  in.type = 4;
  in.cc_value[c] = static_cast<uint8_t>(v);
  in.cc_fresh[c] = 1;
  // A controller taken by a relative group does not reach the touchpad, but mixer rows mapped to
  // it still see its raw value.
  if (!relative_event(c, v) && touchpad.enabled) pad_event(v);
  midi_mixer_apply();
  send_decks(true);
  std::memset(in.enc_moved, 0, sizeof in.enc_moved);
  in.cc_fresh[c] = 0;
}

// Every row name starts with "midi_", which the five skipped characters rely on. The result points
// into a string literal, so it outlives a rebuild of the table.
const char* midi_map_name_of(uint8_t controller) {
  for (const midi_map_row* r = midi_map; r->name; ++r)
    if (r->assigned && r->controller == controller) return r->name + 5;
  return nullptr;
}

const char* midi_cc_mapping_name(int cc, int) { return midi_map_name_of(static_cast<uint8_t>(cc)); }

int32_t midi_map_changed(const char* name) { return fresh_row(name) ? 1 : 0; }

// -1 stands for not mapped or not moved, which keeps 0 usable as a real value. The take functions
// test for it and leave their target untouched, so they can be called on every event.
int32_t midi_map_value(const char* name) {
  const midi_map_row* r = fresh_row(name);
  return r ? input.cc_value[r->controller] : -1;
}

// -1 only for an unknown name; a known but unassigned row gives 0, so midi_map_is_assigned is
// needed to tell it from controller 0.
int32_t midi_map_controller(const char* name) {
  const midi_map_row* r = row_of(name);
  return r ? r->controller : -1;
}

int32_t midi_map_is_assigned(const char* name) {
  const midi_map_row* r = row_of(name);
  return r ? r->assigned : 0;
}

void midi_map_take_value(const char* name, int32_t* dst) {
  const int32_t v = midi_map_value(name);
  if (v >= 0) *dst = v;
}
void midi_map_take_value8(const char* name, uint8_t* dst) {
  const int32_t v = midi_map_value(name);
  if (v >= 0) *dst = static_cast<uint8_t>(v);
}
void midi_map_take_value255(const char* name, int32_t* dst) {
  const int32_t v = midi_map_value(name);
  if (v >= 0) *dst = x2(v);
}
void midi_map_take_value255_8(const char* name, uint8_t* dst) {
  const int32_t v = midi_map_value(name);
  if (v >= 0) *dst = static_cast<uint8_t>(x2(v));
}
void midi_map_take_toggle(const char* name, int32_t* dst) {
  if (midi_map_changed(name)) *dst ^= 1;
}
void midi_map_take_toggle8(const char* name, uint8_t* dst) {
  if (midi_map_changed(name)) *dst ^= 1;
}
// The division rounds down: for 0..9, 64 gives 9 * 64 / 127 = 4. With max above min, only 127
// reaches max.
void midi_map_take_range(const char* name, int32_t* dst, int32_t min, int32_t max) {
  const int32_t v = midi_map_value(name);
  if (v >= 0) *dst = min + (max - min) * v / 127;
}
void midi_map_take_range8(const char* name, uint8_t* dst, int32_t min, int32_t max) {
  const int32_t v = midi_map_value(name);
  if (v >= 0) *dst = static_cast<uint8_t>(min + (max - min) * v / 127);
}

// Answers for source targets only: a second press of the same button moves the target to
// effect_target, and this then gives 0.
int32_t touchpad_is_target(int32_t target) { return touchpad.on && touchpad.source_target == target ? 1 : 0; }

void midi_map_draw(uint32_t* frame) {
  int32_t y = 0;
  for (const midi_map_row* r = midi_map; r->name; ++r, y += 8)
    font_printf(frame, 0, y, 0, "%s %d %d", r->name, r->controller, r->assigned);
}
