// Start-up builders of kernels that are not written yet: each builds
// nothing. The kernel modules replace them by deleting them here.
#include "posteffects/kernels/tables.h"

void emboss_light_load() {}
void sphere_tables_init() {}
void box_divide_tables_init() {}
void mosaic_weights_init() {}
int vec_init(int, int, int, int, int) { return 1; }
void vec_free() {}
