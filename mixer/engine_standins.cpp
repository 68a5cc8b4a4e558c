// Stand-ins for the mixer operations the engine thread calls. Each does the
// least its callers rely on; the mixer module replaces it by deleting it
// here.
#include "core/base/alloc.h"
#include "core/startup/neighbours.h"
#include "gfx/picture.h"

uint32_t* deck_frames[4];
uint32_t* deck_frames_prev[4];
uint32_t* tool_frame;
uint8_t deck_rendered[4];
uint8_t deck_input_request[4][4];
uint8_t deck_needed[4];
int32_t cross_fade;
int32_t cross_fade2;
int32_t cross_fade3;
uint8_t launchpad_redraw_pending;
deck_request_block deck_request;
uint8_t hotkeys_save_request;
picture output_shader;
int32_t output_shift_x;
int32_t output_shift_y;

// Allocates the decks' frame pairs and the tool slot's frame, counted, each
// with one spare row.
void faders_init() {
  const int32_t bytes = gfx_frame_width * 4 * (gfx_frame_height + 1);
  for (auto*& f : deck_frames) ALLOC_MEM(&f, bytes, 1);
  for (auto*& f : deck_frames_prev) ALLOC_MEM(&f, bytes, 1);
  ALLOC_MEM(&tool_frame, bytes, 1);
}
void mixer_init() {}
void mixer_reset() {}
void midi_mapper_init() {}
void presets_clear() {}
void glshaders_load() {}
void mixer_gens_step() {}
void decks_animate(int32_t) {}
void mixer_fades_swap() {}
// Leaves gfx_frame2 as it is.
void mixer_frame(int32_t) {}
void midi_input() {}
void launchpad_leds_off() {}
void launchpad_draw_pages() {}
