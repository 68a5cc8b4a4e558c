#pragma once
// The splash: a 384 x 256 window in the middle of the desktop, composed
// every few milliseconds by the loader thread while the engine loads.
#include <atomic>
#include <cstdint>
#include <thread>

#include "gfx/picture.h"

constexpr int32_t SPLASH_W = 384;
constexpr int32_t SPLASH_H = 256;
constexpr int32_t SPLASH_PIXELS = SPLASH_W * SPLASH_H;
constexpr int32_t SPLASH_BAND_PIXELS = 64 * SPLASH_W;

struct splash_module {
  picture splash_picture;  // "lumenvortex\splash.tga", 32-bit
  picture splash_mask;     // "lumenvortex\splash_mask.tga", 8-bit
  picture splash_overlay;  // 8-bit, added as grey; stays zero
  uint8_t* splash_background;  // B, G, R per pixel, rows bottom-up
  uint8_t* splash_band;        // the picture's first 64 rows, B, G, R
  uint8_t* splash_bits;        // the composed picture, B, G, R, rows bottom-up
  void* device;  // the splash window, null when none could be made
  void* front;
  void* back;
  std::thread loader;
  std::atomic<uint8_t> loader_running;  // the loader was started and the splash not closed
  std::atomic<uint8_t> loader_stop;
  std::atomic<uint8_t> loader_done;
  std::atomic<uint8_t> loader_flipping;  // the loader is handing a picture over
  std::atomic<uint8_t> loader_alive;     // the loader thread has not returned yet
};
extern splash_module splash;
// Raised by the engine thread: the next ticks draw over black.
extern std::atomic<uint8_t> splash_clear;

void splash_show();
void splash_close();
// The forced close of Esc during the start-up: returns at once.
void splash_close_now();
// The loader's pause between ticks in milliseconds ("loader_priority").
uint32_t loader_pause();
int loader_thread();
// One composition and hand-over.
void splash_tick();
// Steps 1 to 7 of a tick over the buffers (the pictures' pixels, the
// overlay's, the background, band and result buffers).
void splash_compose(uint8_t* bits, uint8_t* background, uint8_t* band, const uint32_t* picture_px,
                    const uint8_t* mask_px, uint8_t* overlay_px);
// Frees what the splash holds and stops a loader (tests).
void splash_reset();
