// Stand-ins for the mixer operations the engine thread calls. Each does the
// least its callers rely on; the mixer module replaces it by deleting it
// here.
#include "core/base/alloc.h"
#include "core/startup/neighbours.h"
#include "gfx/picture.h"

uint8_t hotkeys_save_request;
picture output_shader;
int32_t output_shift_x;
int32_t output_shift_y;
