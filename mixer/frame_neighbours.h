#pragma once
// Services that the deck animation calls: the marked presets come from the
// preset banks; the activation is the GUI's, declared here until its
// module's header lands (the stand-in lives in mixer/standins.cpp).
#include <cstdint>

#include "mixer/control/presets.h"

void preset_activate(int32_t bank, int32_t slot);
