#include "core/input/services.h"

#include <unistd.h>

#include "core/decks/slots.h"
#include "core/display/display.h"
#include "core/display/splash.h"
#include "core/script/records.h"
#include "core/script/triggers.h"
#include "core/time/tempo.h"
#include "core/time/timeline.h"
#include "gui/core/state.h"
#include "mixer/control/hotkeys.h"
#include "mixer/control/midi_ring.h"
#include "mixer/control/presets.h"
#include "sources/media/pcemu/pcemu.h"

namespace {

void process_exit(int code) { _exit(code); }

constexpr input_services real_services = {
    slot_call, pfx_deck_call, triggers_check, tempo_keys, record_add, timeline_start, timeline_stop,
    hotkeys, preset_drop_post, fader_mode_input_select, midi_post_note, launchpad_post_input, pcemu_key,
    gui_input, gui_render, gui_setup_init, gui_pointer_set,
    splash_close_now, displays_release_all, display_release, displays_recreate, output_recreate,
    process_exit,
};

}  // namespace

input_services input_svc = real_services;

void input_services_reset() { input_svc = real_services; }
