// No Flash player on this system: version 0, no slot can be created, and
// the calls a host must not make without a slot do nothing. The helpers'
// names are this file's own: a batch of the folder's files is one unit.
#include "plat/flash.h"

namespace {
uint32_t flash_none_version() { return 0; }
int flash_none_create(int, int32_t, int32_t) { return -1; }
void flash_none_slot(int) {}
int32_t flash_none_frames(int) { return 0; }
void flash_none_text(int, const char*) {}
void flash_none_value(int, int32_t) {}
void flash_none_pan(int, int32_t, int32_t) {}
void flash_none_colour(int, uint32_t) {}
void flash_none_draw(int, uint32_t*, int32_t, int32_t) {}
void flash_none_mouse(int, int32_t, int32_t, uint32_t) {}
}  // namespace

const flash_backend flash_none = {
    "none",           flash_none_version, flash_none_create, flash_none_slot,  flash_none_frames, flash_none_frames,
    flash_none_text,  flash_none_text,    flash_none_text,   flash_none_value, flash_none_pan,    flash_none_slot,
    flash_none_slot,  flash_none_value,   flash_none_colour, flash_none_draw,  flash_none_mouse};

const flash_backend* flash_api = &flash_none;
