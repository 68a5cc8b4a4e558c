// The mixer controls of the MIDI mapper: each row copies the value of its
// freshly moved controller into a mixer parameter or fires an action.
#include <cstddef>

#include "core/decks/input_state.h"
#include "core/config/engine_settings.h"
#include "core/startup/control.h"
#include "core/time/tempo.h"
#include "core/time/timeline.h"
#include "mixer/control/midi_map.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"

namespace {

// How a row uses the 0..127 value: K_VALUE copies it, K_X2 stretches it to 0..255, K_TOGGLE
// ignores it and flips bit 0, K_MAP scales it to a fader map index, K_ROW copies it to one of two
// fields and K_FIRE hands it to a function.
enum control_kind : uint8_t { K_VALUE, K_X2, K_TOGGLE, K_MAP, K_FIRE, K_ROW };

// The kind decides which pointers must be set: K_FIRE needs fire, K_ROW both fields, the others
// field. midi_mixer_apply uses them without a check.
struct midi_control {
  const char* name;  // null ends the table
  control_kind kind;
  int32_t* field;      // K_ROW: the field without a ctrl key
  int32_t* alt_field;  // K_ROW: the field while a ctrl key is down
  // Called on each event of the row's controller, a value of 0 included.
  void (*fire)(int32_t value);
};

bool gui_has_display() {
  return engine_settings.display_role_primary == 1 || engine_settings.display_role_secondary == 1;
}

// Only raises a request; the snapshot is not taken here. The notice argument is 0 for the screen
// and 1 for the state.
void snap_screen(int32_t) {
  screen_snap_request = 1;
  if (gui_has_display()) mixer_svc.snap_notice(0);
}
void snap_state(int32_t) {
  state_snap_request = 1;
  if (gui_has_display()) mixer_svc.snap_notice(1);
}
void save_avi(int32_t) {
  // From 0 the state goes to 1 and the frame count restarts; from any other value it goes to 2.
  // Nothing here returns it to 0, so another event while it is 2 changes nothing.
  if (avi_saving.load() == 0) {
    avi_saving = 1;
    avi_frame_count = 0;
  } else {
    avi_saving = 2;
  }
}
void monoscope(int32_t) { monoscope_on ^= 1; }
// Negating keeps the magnitude, and a direction of 0 stays 0.
void rotate_dir(int32_t) { mixer.fader_rotate_dir = -mixer.fader_rotate_dir; }
void rotate2_dir(int32_t) { mixer.fader2_rotate_dir = -mixer.fader2_rotate_dir; }
void rotate3_dir(int32_t) { mixer.fader3_rotate_dir = -mixer.fader3_rotate_dir; }
// Scales to 0..100: 64 gives 50 and 127 gives 100.
void master_volume(int32_t v) { midi_mapper.master_volume = v * 100 / 127; }
void timeline_play(int32_t) { timeline_toggle(); }
void tap(int32_t) { bpm_tap(); }
void sync(int32_t) { tempo_sync_reset(); }
void autochange(int32_t) { preset_fade_settings.autochange_on ^= 1; }
// Works in steps of 250: 4 gives 1000, and 127 gives the longest time, 31750.
void autochange_time(int32_t v) { preset_fade_settings.autochange_time = v * 250; }
void autochange_xfade(int32_t) { preset_fade_settings.fade_on ^= 1; }
void autochange_xfade_time(int32_t v) { preset_fade_settings.fade_time = v * 250; }

// f is the string part of the key and F the member prefix pasted into the field names, so "fader2"
// with fader2 ties "midi_mixer_fader2_fmap" to mixer.fader2_map. dir is the function for the one
// K_FIRE row, as each fader flips its own direction.
#define LV_FADER_CONTROLS(f, F, dir)                                               \
  {"midi_mixer_" f "_fmap", K_MAP, &mixer.F##_map, nullptr, nullptr},                  \
      {"midi_mixer_" f "_key_level", K_VALUE, &mixer.F##_key_level, nullptr, nullptr}, \
      {"midi_mixer_" f "_outline", K_TOGGLE, &mixer.F##_outline, nullptr, nullptr},    \
      {"midi_mixer_" f "_outline_r", K_X2, &mixer.F##_outline_r, nullptr, nullptr},    \
      {"midi_mixer_" f "_outline_g", K_X2, &mixer.F##_outline_g, nullptr, nullptr},    \
      {"midi_mixer_" f "_outline_b", K_X2, &mixer.F##_outline_b, nullptr, nullptr},    \
      {"midi_mixer_" f "_rotate", K_TOGGLE, &mixer.F##_rotate, nullptr, nullptr},      \
      {"midi_mixer_" f "_rotate_add", K_VALUE, &mixer.F##_rotate_add, nullptr, nullptr}, \
      {"midi_mixer_" f "_rotate_dir", K_FIRE, nullptr, nullptr, dir},               \
      {"midi_mixer_" f "_seq", K_TOGGLE, &mixer.F##_seq_play, nullptr, nullptr},        \
      {"midi_mixer_" f "_seq_delay", K_VALUE, &mixer.F##_seq_delay, nullptr, nullptr}
// G names a generator member of mixer, whose field names differ from the keys: rnd sets rand, frq
// sets freq and dly sets hold.
#define LV_GEN_CONTROLS(g, G)                                                       \
  {"midi_mixer_" g "_gen_rnd", K_VALUE, &mixer.G.rand, nullptr, nullptr},               \
      {"midi_mixer_" g "_gen_sin", K_VALUE, &mixer.G.sin, nullptr, nullptr},            \
      {"midi_mixer_" g "_gen_frq", K_VALUE, &mixer.G.freq, nullptr, nullptr},           \
      {"midi_mixer_" g "_gen_dly", K_VALUE, &mixer.G.hold, nullptr, nullptr}

// Each name must also be a row of midi_map; one that is not yields -1 on every query and its
// control silently never acts. Rows that share a controller all act on one event, in this order.
// Touchpad, relative and post-effect rows have no entry here.
const midi_control midi_controls[] = {
    {"midi_mixer_xfade", K_X2, &mixer.cross_fade, nullptr, nullptr},
    {"midi_mixer_blur", K_VALUE, &mixer.blur, nullptr, nullptr},
    {"midi_mixer_tdistort", K_VALUE, &mixer.time_distort, nullptr, nullptr},
    {"midi_mixer_xfade2", K_X2, &mixer.cross_fade2, nullptr, nullptr},
    {"midi_mixer_xfade3", K_X2, &mixer.cross_fade3, nullptr, nullptr},
    {"midi_mixer_contrast", K_VALUE, &mixer.contrast, nullptr, nullptr},
    {"midi_mixer_brightness", K_VALUE, &mixer.brightness, nullptr, nullptr},
    {"midi_mixer_colorize", K_VALUE, &mixer.colorize, nullptr, nullptr},
    {"midi_mixer_colorize_color", K_X2, &mixer.colorize_color, nullptr, nullptr},
    {"midi_snap_screen", K_FIRE, nullptr, nullptr, snap_screen},
    {"midi_snap_state", K_FIRE, nullptr, nullptr, snap_state},
    {"midi_save_avi", K_FIRE, nullptr, nullptr, save_avi},
    {"midi_mixer_tdistort_map", K_MAP, &mixer.time_distort_map, nullptr, nullptr},
    {"midi_mixer_fader_fmap_3rd", K_TOGGLE, &mixer.fader_map_3rd, nullptr, nullptr},
    {"midi_monoscope", K_FIRE, nullptr, nullptr, monoscope},
    LV_FADER_CONTROLS("fader", fader, rotate_dir),
    LV_FADER_CONTROLS("fader2", fader2, rotate2_dir),
    LV_FADER_CONTROLS("fader3", fader3, rotate3_dir),
    LV_GEN_CONTROLS("fader", cross_fade_gen),
    LV_GEN_CONTROLS("fader2", cross_fade2_gen),
    LV_GEN_CONTROLS("fader3", cross_fade3_gen),
    LV_GEN_CONTROLS("mouse", mouse_gen),
    {"midi_mixer_key_down", K_X2, &mixer.key_down, nullptr, nullptr},
    {"midi_mixer_key_up", K_X2, &mixer.key_up, nullptr, nullptr},
    {"midi_mixer_key_color", K_X2, &mixer.key_color, nullptr, nullptr},
    {"midi_mixer_row_start", K_ROW, &mixer.effect_row_start_add, &mixer.effect_row_start_add_rand, nullptr},
    {"midi_mixer_row_pos", K_ROW, &mixer.effect_row_pos_add, &mixer.effect_row_pos_add_rand, nullptr},
    {"midi_mixer_row_size", K_ROW, &mixer.effect_row_size, &mixer.effect_row_size_rand, nullptr},
    {"midi_mixer_master_level", K_X2, &mixer.master_level, nullptr, nullptr},
    {"midi_generators_master_level", K_VALUE, &mixer.generators_master_level, nullptr, nullptr},
    {"midi_mixer_master_volume", K_FIRE, nullptr, nullptr, master_volume},
    {"midi_timeline_play", K_FIRE, nullptr, nullptr, timeline_play},
    {"midi_bpm_tap", K_FIRE, nullptr, nullptr, tap},
    {"midi_bpm_sync", K_FIRE, nullptr, nullptr, sync},
    {"midi_presets_autochange", K_FIRE, nullptr, nullptr, autochange},
    {"midi_presets_autochange_time", K_FIRE, nullptr, nullptr, autochange_time},
    {"midi_presets_autochange_xfade", K_FIRE, nullptr, nullptr, autochange_xfade},
    {"midi_presets_autochange_xfade_time", K_FIRE, nullptr, nullptr, autochange_xfade_time},
    {nullptr, K_VALUE, nullptr, nullptr, nullptr},
};

}  // namespace

void midi_mixer_apply() {
  for (const midi_control* c = midi_controls; c->name; ++c) {
    // This test is what keeps the K_FIRE functions from running on every event, since they make no
    // query of their own; the take functions would repeat it anyway.
    const int32_t v = midi_map_value(c->name);
    if (v < 0) continue;
    switch (c->kind) {
      case K_VALUE: midi_map_take_value(c->name, c->field); break;
      case K_X2: midi_map_take_value255(c->name, c->field); break;
      case K_TOGGLE: midi_map_take_toggle(c->name, c->field); break;
      // The top index is the map count less one, and 0 when there are no maps or just one. With 10
      // maps, 64 selects map 4 and only 127 selects map 9.
      case K_MAP: midi_map_take_range(c->name, c->field, 0, fadermap_count > 1 ? fadermap_count - 1 : 0); break;
      // The ctrl state is read as the event is handled, so holding the key sends the same
      // controller to the _rand field and leaves the plain one as it was.
      case K_ROW: midi_map_take_value(c->name, input.ctrl ? c->alt_field : c->field); break;
      case K_FIRE: c->fire(v); break;
    }
  }
}
