// The services of neighbouring modules that the module calls. Those whose
// module is not built yet are stand-ins that do the least their callers rely
// on; the owning module points the defaults below at its own functions and
// deletes the stand-in here.
#include "mixer/modes/fader.h"
#include "posteffects/posteffects.h"

namespace {
// MIDI mapper (stand-ins): no mapping is assigned, so nothing is ever fresh.
int32_t midi_map_changed_standin(const char*) { return 0; }
int32_t midi_map_value_standin(const char*) { return -1; }

int32_t fader_maps_loaded() { return fadermap_count; }

constexpr posteffects_services defaults = {midi_map_changed_standin, midi_map_value_standin, fader_maps_loaded,
                                           combo_fade_step};
}  // namespace

posteffects_services pfx_svc = defaults;

void pfx_services_reset() { pfx_svc = defaults; }
