// Stand-ins for the neighbours of the input modules. Each does the least
// its callers rely on; the owning module replaces it by deleting it here.
#include "core/base/log.h"
#include "core/input/neighbours.h"

// GUI.
uint8_t gui_initialised;
int32_t gui_page;
uint8_t gui_preview_covered;

// Mixer and live control.
void hotkeys() {}
void fader_mode_input_select(int) {}
void midi_post_note(int, int, int) {}
void launchpad_post_input(int, int, int) {}
const char* midi_cc_mapping_name(int, int) { return nullptr; }
midi_cc_ring_block midi_cc_ring;
int32_t midi_clock_device = -1;
int32_t launchpad_in_device = -1;

// Media sources.
void pcemu_key(int, int, int, int) {}
