// Stand-ins for the GUI's set-up flag. Each does the least its callers rely
// on; the owning module replaces it by deleting it here.
#include "core/display/neighbours.h"

uint8_t gui_setup_active;
