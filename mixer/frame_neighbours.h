#pragma once
// Services of the preset banks that the deck animation calls, declared here
// until their module's header lands; the stand-ins live in
// mixer/standins.cpp.
#include <cstdint>

// Preset banks: the count of used presets marked for the auto-change, the
// n-th of them (0 and its place, else 1), and its activation.
int32_t preset_count_marked();
int32_t preset_find_marked(int32_t n, int32_t* bank, int32_t* slot);
void preset_activate(int32_t bank, int32_t slot);
