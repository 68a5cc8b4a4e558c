// No Flash player on this system: version 0, no slot can be created, and
// the calls a host must not make without a slot do nothing.
#include "plat/flash.h"

namespace {
uint32_t no_version() { return 0; }
int no_create(int, int32_t, int32_t) { return -1; }
void nothing(int) {}
int32_t no_frames(int) { return 0; }
void no_text(int, const char*) {}
void no_value(int, int32_t) {}
void no_pan(int, int32_t, int32_t) {}
void no_colour(int, uint32_t) {}
void no_draw(int, uint32_t*, int32_t, int32_t) {}
void no_mouse(int, int32_t, int32_t, uint32_t) {}
}  // namespace

const flash_backend flash_none = {"none",  no_version, no_create, nothing,  no_frames, no_frames,
                                  no_text, no_text,    no_text,   no_value, no_pan,    nothing,
                                  nothing, no_value,   no_colour, no_draw,  no_mouse};

const flash_backend* flash_api = &flash_none;
