// Stand-ins for the parts of the mixer that are not built yet. The mixer
// module replaces each by deleting it here.
#include "mixer/control/presets.h"
#include "mixer/control/shaders.h"
#include "mixer/mixer.h"

void launcher_records_reload(const char*) {}
void launcher_records_add(const char*) {}

// Preset banks for the auto-change.
#include "mixer/frame_neighbours.h"

// No preset is marked for the auto-change yet.
int32_t preset_count_marked() { return 0; }
int32_t preset_find_marked(int32_t, int32_t*, int32_t*) { return 1; }
void preset_activate(int32_t, int32_t) {}
