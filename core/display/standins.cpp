// Stand-ins for the display output and the splash. Each does the least its
// callers rely on; the owning module replaces it by deleting it here.
#include "core/startup/neighbours.h"

uint8_t splash_clear;

// No display could be enumerated: the engine runs without displays.
int32_t displays_init() { return 2; }
void displays_present() {}
void displays_release() {}
void splash_show() {}
void splash_close() {}
