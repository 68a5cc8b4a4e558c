// Stand-ins for the timeline. Each does
// the least its callers rely on; the owning module replaces it by deleting
// it here.
#include "core/startup/neighbours.h"

void timeline_init() {}
void timeline_start() {}
