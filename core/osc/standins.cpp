// Stand-in for the OSC receiver, which opens no socket in this build; the
// owning module replaces it by deleting it here.
#include "core/startup/neighbours.h"

void osc_shutdown() {}
