#include "core/input/services.h"

#include <unistd.h>

#include "core/decks/slots.h"
#include "core/display/display.h"
#include "core/display/splash.h"
#include "core/input/midi_ring.h"
#include "core/script/records.h"
#include "core/script/triggers.h"
#include "core/time/tempo.h"
#include "core/time/timeline.h"

namespace {

void process_exit(int code) { _exit(code); }

// Defaults of the calls above the input routing until the host binds them:
// no hot keys, preset drops or fader modes take input, no controller has a
// mapping name, no emulator takes keys, and there is no GUI to feed, draw
// or start.
void hotkeys_default() {}
void preset_drop_default(const char*) {}
void fader_mode_input_select_default(int) {}
const char* midi_cc_mapping_name_default(int, int) { return nullptr; }
void pcemu_key_default(int, int, int, int) {}
void gui_input_default() {}
void gui_render_default(uint32_t*, int32_t) {}
void gui_setup_init_default() {}
void gui_pointer_set_default(int32_t, int32_t) {}

constexpr input_upper_calls default_upper_calls = {
    hotkeys_default, preset_drop_default, fader_mode_input_select_default, midi_cc_mapping_name_default,
    pcemu_key_default, gui_input_default, gui_render_default, gui_setup_init_default, gui_pointer_set_default,
};

constexpr input_services services_with(const input_upper_calls& u) {
  return input_services{
      slot_call, pfx_deck_call, triggers_check, tempo_keys, record_add, timeline_start, timeline_stop,
      u.hotkeys, u.preset_drop, u.fader_mode_input_select, midi_post_note, launchpad_post_input,
      u.midi_cc_mapping_name, u.pcemu_key,
      u.gui_input, u.gui_render, u.gui_setup_init, u.gui_pointer_set,
      splash_close_now, displays_release_all, display_release, displays_recreate, output_recreate,
      process_exit,
  };
}

input_upper_calls bound_upper_calls = default_upper_calls;

}  // namespace

input_services input_svc = services_with(default_upper_calls);

void input_services_bind(const input_upper_calls& calls) {
  bound_upper_calls = calls;
  input_svc = services_with(calls);
}

void input_services_reset() { input_svc = services_with(bound_upper_calls); }
