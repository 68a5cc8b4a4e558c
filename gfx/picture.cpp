#include "gfx/picture.h"

int32_t gfx_frame_width = 640;
int32_t gfx_frame_height = 480;
uint32_t* gfx_frame = nullptr;
