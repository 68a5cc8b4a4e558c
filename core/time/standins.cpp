// Stand-ins for the timeline, music and triggers. Each does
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
void triggers_check(uint8_t, trigger_check_fn) {}
uint8_t parse_trigger_data(trigger_entry*) { return 0; }
int32_t trigger_cmd(event_record*) { return 0; }
