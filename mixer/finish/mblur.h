#pragma once
// Motion blur: six named modes that smear the mix over time, run once a
// frame on the main frame before the colour step.
//
// The feedback modes (motion, lumasatur, luma) blend the main frame into the
// blur history `mblur_buffer` and exchange the two pointers; after the
// colour step mblur_exchange puts the pointers back, so the main frame holds
// the unblended mix again and the history keeps the blended picture. The box
// modes blur the current frame alone through work slot 0.
#include <cstdint>

using mblur_fn = void (*)(int32_t level);

struct mblur_mode {
  mblur_fn fn;       // null ends the table
  const char* name;
  uint32_t key;      // hot key
};

constexpr int MBLUR_MODE_ROWS = 6;
extern const mblur_mode mblur_modes[MBLUR_MODE_ROWS + 1];

struct mblur_state {
  uint8_t mblur_running;  // 1 while the blur runs; 0 after a frame at level 0
  uint8_t ran;            // a blur ran this frame: mblur_exchange swaps back
};
extern mblur_state mblur;

// Mode functions, level 1..127, on gfx_frame and the mixer's mblur_buffer.
void mblur_motion(int32_t level);
void mblur_lumasatur(int32_t level);
void mblur_luma(int32_t level);
void mblur_horizontal(int32_t level);
void mblur_vertical(int32_t level);
void mblur_gausian(int32_t level);
// Weighted by the mask picture, one byte per pixel; a missing mask or one of
// another size or type leaves everything as it is. No row selects it.
void mblur_motion_masked(int32_t level);

// The row of exactly that name, or null.
const mblur_mode* mblur_find(const char* name);
// Index of that row, or -1 (the GUI).
int32_t mblur_index(const char* name);

// The mode name of this frame: blur_mode, or while the blur sequence plays
// the entry at the play position, which then advances one entry (wrapping
// after the eighth).
const char* mblur_mode_name();

// Selects a blur mode by name: it becomes blur_mode and the next entry of
// blur_history, whose write index advances (mod 8). The "blur" command and
// the hot keys call it.
void blur_select(const char* name);

// Once a frame: the level (blur plus the global generator when blur_gen is
// on, kept within 0..127); at 0 the blur stops. Otherwise the named mode
// runs, seeding the history from the frame first when the blur was not
// running; an unknown name blurs nothing but still counts as running.
void mixer_blur_step(const char* mode);
// After the colour step: exchanges gfx_frame and mblur_buffer when a blur
// ran this frame.
void mixer_blur_exchange();

void mblur_reset();
