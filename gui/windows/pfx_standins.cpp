// Stand-ins for the sources window, which links its deck selection to the
// post-effect windows'; the sources window's module deletes them.
#include "gui/windows/pfx_windows.h"

uint8_t gui_lock;
void sources_select_deck(int32_t) {}
