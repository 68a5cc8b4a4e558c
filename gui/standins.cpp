// Stand-ins for the GUI state the control tick touches. The GUI module
// replaces each by deleting it here.
#include "core/startup/neighbours.h"

int32_t gui_snap_notice;
int32_t gui_state_snap_notice;
