#pragma once
// The command interpreter: executes one event record by its command word,
// and the music-module state that its commands write and the triggers read.
//
// The interpreter reaches the modules around it through one binding,
// interp_svc. The start-up fills it with the real functions; the defaults
// reach only what the interpreter links (entries above it do nothing: no
// mixer parameter table, no fader, blur, transition, overlay or combo), and
// tests put recording fakes or the real functions in their place.
#include <cstdint>

#include "core/decks/source.h"
#include "core/script/records.h"

struct fx_overlay_envelope;
struct mixer_param;
struct trigger_entry;

// Compares r's command with the keywords (whole word, case kept) and runs
// the first that matches; an unknown word does nothing.
void exec_record(event_record* r);

// Music-module state. Instrument numbers outside the table are ignored.
constexpr int MODULE_INSTRUMENTS = 256;
struct instrument_state {
  int32_t on;
  int32_t volume;
  int32_t note;
  uint8_t struck;  // set by "on", consumed by the instrument trigger
};
struct music_module_state {
  int32_t position;  // pattern position, -1 none yet
  int32_t row;       // row within the pattern, -1 none yet
  instrument_state instruments[MODULE_INSTRUMENTS];
};
extern music_module_state module_state;

// Position and row -1, every instrument zero (the engine's initialisation).
void module_state_init();

using trigger_check_fn = uint8_t (*)(trigger_entry* t);

struct interp_services {
  // Mixer and live control.
  mixer_param* mixer_params;  // the table "mixer" and "value" walk and the recorder records; or null
  void (*fader_set_mode)(const char* name);
  void (*fader2_set_mode)(const char* name);
  void (*fader3_set_mode)(const char* name);
  void (*blur_select)(const char* name);  // mode, next history entry, index
  // A preset transition; start_ms is where it starts on the record clock
  // (-1: at its first frame).
  void (*scene_fade)(const char* name, int32_t duration_ms, const char* param, int32_t start_ms);
  void (*overlay_start)(const char* name, const fx_overlay_envelope& envelope, const char* param);
  void (*overlay_switch)(const char* name, int32_t how);  // FX_OVERLAY_SHOW, _HIDE or _END
  void (*preset_command)(const char* name);
  // A jump forward to t: the pending preset straight play had queued by t
  // queues its lines now.
  void (*presets_settle)(int32_t t);
  // The walk after a jump: the frame straight play's tick queues the
  // pending preset's lines in, when a late line asked for it (INT32_MAX
  // otherwise), and that tick, which queues them as it did.
  int32_t (*presets_tick_frame)();
  void (*presets_tick_at)(int32_t frame);
  void (*shader_command)(source_call* call);
  int32_t (*midi_map_controller)(const char* name);  // -1 when no mapping has the name
  void (*midi_controller_event)(int32_t controller, int32_t value);
  // Sources and post-effects.
  source_entry src_tavrel;  // the maker-logo source, called directly
  void (*combo_command)(source_call* call);
  // Triggers and music.
  void (*triggers_check)(uint8_t kind, trigger_check_fn fn);
  trigger_check_fn parse_trigger_data;
  void (*music_stop)(int32_t slot);
  // GUI.
  uint8_t* gui_shown;     // the GUI is shown on a display
  int32_t* pfx_refresh;   // the post-effect window redraws when set
  int32_t* snap_notice;   // the snapshot indicator flashes from 1
};
extern interp_services interp_svc;

// The binding back to its defaults and the module state as at start (tests).
void interp_reset();

// A jump of the record clock begins: the lines it plays again late that
// straight play played before its new time act as straight play acted,
// once, and an input event such a line sends goes again only to the slots
// whose source a line has put since now.
void interp_jump_began();

// The logo screen is what the list's records give: "tavrel" flips its
// switch, so it is on while an odd number of the "tavrel" records are done.
// Whatever passes records over, re-arms or drops them calls this after;
// when the switch comes on the logo source restarts its animation, as the
// command starts it.
void logo_screen_follow_records();

