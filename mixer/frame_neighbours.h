#pragma once
// Services that the deck animation calls: the marked presets come from the
// preset banks; the activation is the GUI's.
#include "gui/windows/presets.h"
#include "mixer/control/presets.h"
