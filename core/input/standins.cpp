// Stand-ins for the neighbours of the input modules. Each does the least
// its callers rely on; the owning module replaces it by deleting it here.
#include "core/base/log.h"
#include "core/input/neighbours.h"

// GUI.
uint8_t gui_initialised;

// Mixer and live control.

