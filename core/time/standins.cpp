// Stand-ins for the timeline and music. Each does
// the least its callers rely on; the owning module replaces it by deleting
// it here.
#include "core/startup/neighbours.h"

void timeline_init() {}
void timeline_start() {}
void sound_init() {}
int32_t music_open(int32_t, const char*) { return 1; }
void music_run(int32_t) {}
void music_release_all() {}
void music_stop(int32_t) {}
