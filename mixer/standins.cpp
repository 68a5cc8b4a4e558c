// Stand-ins for the parts of the mixer that are not built yet. The mixer
// module replaces each by deleting it here.
#include "mixer/control/presets.h"
#include "mixer/control/shaders.h"
#include "mixer/mixer.h"

void launcher_records_reload(const char*) {}
void launcher_records_add(const char*) {}

// The GUI's preset activation.
#include "mixer/frame_neighbours.h"

void preset_activate(int32_t, int32_t) {}
