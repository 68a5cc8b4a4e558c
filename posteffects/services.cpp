// The services of neighbouring modules that the module calls. The defaults
// reach only what this module links; the start-up binds the MIDI mapper's
// own functions, and tests replace any of them.
#include "mixer/modes/fader.h"
#include "posteffects/posteffects.h"

namespace {
// MIDI mapper defaults: no mapping is assigned, so nothing is ever fresh.
int32_t midi_map_changed_default(const char*) { return 0; }
int32_t midi_map_value_default(const char*) { return -1; }

int32_t fader_maps_loaded() { return fadermap_count; }

constexpr posteffects_services defaults = {midi_map_changed_default, midi_map_value_default, fader_maps_loaded,
                                           combo_fade_step};
}  // namespace

posteffects_services pfx_svc = defaults;

void pfx_services_reset() { pfx_svc = defaults; }
