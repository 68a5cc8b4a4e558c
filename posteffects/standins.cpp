// Stand-ins for services of modules that are not built yet. Each does the
// least its callers rely on; the owning module replaces it (for the
// services, by pointing pfx_services_reset's defaults at its own functions
// and deleting the stand-in here).
#include "posteffects/posteffects.h"

namespace {
// MIDI mapper: no mapping is assigned, so nothing is ever fresh.
int32_t midi_map_changed_standin(const char*) { return 0; }
int32_t midi_map_value_standin(const char*) { return -1; }
// Mixer: no fader maps loaded.
int32_t fader_map_count_standin() { return 0; }
}  // namespace

posteffects_services pfx_svc = {midi_map_changed_standin, midi_map_value_standin, fader_map_count_standin,
                                 combo_fade_step};

void pfx_services_reset() {
  pfx_svc = posteffects_services{midi_map_changed_standin, midi_map_value_standin, fader_map_count_standin,
                                 combo_fade_step};
}

// Combo fader: a running fade changes nothing until its blend rules exist.
void combo_fade_step(int32_t) {}
