// Start-up builders of kernels that are not written yet: each builds
// nothing. The kernel modules replace them by deleting them here.
#include "posteffects/kernels/tables.h"

void emboss_light_load() {}
