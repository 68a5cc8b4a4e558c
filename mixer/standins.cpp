// Stand-ins for the parts of the mixer that are not built yet. The mixer
// module replaces each by deleting it here.
#include "mixer/control/presets.h"
#include "mixer/control/shaders.h"
#include "mixer/mixer.h"

// The timeline recorder's note of a played launcher record.
#include "mixer/control/launcher.h"

void timeline_rec_note(const char*) {}

// The GUI's preset activation.
#include "mixer/frame_neighbours.h"

void preset_activate(int32_t, int32_t) {}
