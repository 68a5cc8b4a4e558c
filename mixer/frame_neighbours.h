#pragma once
// Steps of the mixer frame whose modules are still being built. Each is
// declared here until its module's own header lands; the stand-ins live in
// mixer/standins.cpp.
#include <cstdint>

// The frame variable that holds input A of the fader being run and takes
// its result: &gfx_frame, or &gfx_frame2 for the third fader mixed last.
extern uint32_t** fader_frame_a;

// Motion blur: the mode name of this frame (the blur sequence advances one
// entry), the blur on gfx_frame, and the exchange back after the colour step.
const char* mblur_mode_name();
void mixer_blur_step(const char* mode);
void mixer_blur_exchange();
// The colour tables: gfx_frame mapped into gfx_frame2.
void mixer_colour_step();
// Time distortion on the frame; *filled 0 seeds the ring first.
void time_distort_apply(uint32_t* frame, int32_t* filled);

// dst(x, y) = src((x - dx) mod W, (y + dy) mod H).
void frame_shift(uint32_t* dst, const uint32_t* src, int32_t dx, int32_t dy);

// Preset banks: the count of used presets marked for the auto-change, the
// n-th of them (0 and its place, else 1), and its activation.
int32_t preset_count_marked();
int32_t preset_find_marked(int32_t n, int32_t* bank, int32_t* slot);
void preset_activate(int32_t bank, int32_t slot);
