// The splash and the loader thread. The desktop cannot be read under the
// window here, so the splash is composed over black, as after splash_clear.
#include "core/display/splash.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/runstate.h"
#include "core/config/ini.h"
#include "core/display/display.h"
#include "gfx/files/readers.h"
#include "plat/display.h"
#include "plat/timer.h"

splash_module splash;
std::atomic<uint8_t> splash_clear{0};

namespace {

std::mutex splash_mu;  // the stop request against the loader's hand-over

uint32_t reflect(uint32_t s) { return s <= 255 ? s : 511 - s; }
uint32_t saturate(uint32_t s) { return s < 255 ? s : 255; }

bool picture_fits(const picture& p, uint8_t type) {
  return p.type == type && p.pixels && p.width == SPLASH_W && p.height == SPLASH_H;
}

// Releases the window (the shell's thread may be the caller: at once).
void splash_window_release() {
  const display_backend& b = *displays.backend;
  if (splash.front || splash.back) b.surfaces_release(splash.device, splash.front, splash.back);
  if (splash.device) b.release(splash.device);
  splash.device = splash.front = splash.back = nullptr;
}

// The composed bottom-up B, G, R picture into the window's back buffer, and
// shown.
void splash_hand_over() {
  const display_backend& b = *displays.backend;
  uint8_t* m = nullptr;
  int32_t pitch = 0;
  if (!splash.device || b.lock(splash.back, &m, &pitch) != 0) return;
  for (int32_t y = 0; m && y < SPLASH_H; ++y) {
    const uint8_t* in = splash.splash_bits + static_cast<ptrdiff_t>(SPLASH_H - 1 - y) * SPLASH_W * 3;
    auto* out = reinterpret_cast<uint32_t*>(m + static_cast<ptrdiff_t>(y) * pitch);
    for (int32_t x = 0; x < SPLASH_W; ++x, in += 3) out[x] = in[0] | in[1] << 8 | in[2] << 16;
  }
  b.unlock(splash.back);
  b.flip(splash.device, splash.front, splash.back);
}

}  // namespace

void splash_compose(uint8_t* bits, uint8_t* background, uint8_t* band, const uint32_t* picture_px,
                    const uint8_t* mask_px, uint8_t* overlay_px) {
  if (splash_clear.load(std::memory_order_acquire)) {
    std::memset(background, 0, SPLASH_PIXELS * 3);
    splash_clear.store(0, std::memory_order_release);
  }
  std::memcpy(bits, background, SPLASH_PIXELS * 3);
  std::memset(overlay_px + 64 * SPLASH_W, 0, 128 * SPLASH_W);
  for (int32_t i = 0; i < SPLASH_PIXELS; ++i)
    for (int c = 0; c < 3; ++c) bits[3 * i + c] = static_cast<uint8_t>(reflect(bits[3 * i + c] + (picture_px[i] >> (8 * c) & 255)));
  for (int32_t i = 0; i < SPLASH_BAND_PIXELS; ++i)
    for (int c = 0; c < 3; ++c) band[3 * i + c] = static_cast<uint8_t>(picture_px[i] >> (8 * c) & 255);
  for (int32_t i = 0; i < SPLASH_BAND_PIXELS; ++i)
    for (int c = 0; c < 3; ++c)
      bits[3 * i + c] = static_cast<uint8_t>(reflect(bits[3 * i + c] + ((band[3 * i + c] * mask_px[i]) >> 8)));
  // Row 0 of the bits is the bottom row on screen; the overlay is upright.
  for (int32_t r = 0; r < SPLASH_H; ++r) {
    uint8_t* row = bits + static_cast<ptrdiff_t>(r) * SPLASH_W * 3;
    const uint8_t* ov = overlay_px + static_cast<ptrdiff_t>(SPLASH_H - 1 - r) * SPLASH_W;
    for (int32_t x = 0; x < SPLASH_W; ++x)
      for (int c = 0; c < 3; ++c) {
        const uint32_t s = row[3 * x + c] + ov[x];
        row[3 * x + c] = static_cast<uint8_t>(r <= 64 ? saturate(s) : reflect(s));
      }
  }
}

void splash_tick() {
  splash_compose(splash.splash_bits, splash.splash_background, splash.splash_band,
                 reinterpret_cast<const uint32_t*>(splash.splash_picture.pixels), splash.splash_mask.pixels,
                 splash.splash_overlay.pixels);
  {
    std::lock_guard<std::mutex> l(splash_mu);
    if (splash.loader_stop.load()) return;
    splash.loader_flipping.store(1);
  }
  splash_hand_over();
  std::lock_guard<std::mutex> l(splash_mu);
  splash.loader_flipping.store(0);
}

uint32_t loader_pause() {
  return ini_has("loader_priority") ? 25u * static_cast<uint32_t>(ini_get_int_clamped("loader_priority", 0, 20)) + 1 : 26u;
}

int loader_thread() {
  const uint32_t pause = loader_pause();
  while (!splash.loader_stop.load(std::memory_order_acquire)) {
    splash_tick();
    if (!splash.loader_stop.load(std::memory_order_acquire)) sleep_ms(pause);
  }
  splash.loader_done.store(1, std::memory_order_release);
  return 0;
}

void splash_show() {
  splash_module& s = splash;
  if (s.loader_running.load()) return;
  // The splash comes before the graphics library's start-up.
  pic_readers_connect();
  load_picture("lumenvortex\\splash.tga", &s.splash_picture, -1, -1);
  load_picture("lumenvortex\\splash_mask.tga", &s.splash_mask, -1, -1);
  // The tick reads the whole 384 x 256 of both: without both at that size
  // and type there is no splash.
  if (!picture_fits(s.splash_picture, PIC_32BIT) || !picture_fits(s.splash_mask, PIC_8BIT)) return;
  s.loader_stop.store(0);
  s.loader_done.store(0);
  if (!s.splash_bits && !ALLOC_MEM(&s.splash_bits, SPLASH_PIXELS * 3, 0)) return;
  if (!s.splash_background && !ALLOC_MEM(&s.splash_background, SPLASH_PIXELS * 3, 0)) return;
  if (!s.splash_band && !ALLOC_MEM(&s.splash_band, SPLASH_BAND_PIXELS * 3, 0)) return;
  // Black under the mask stays black: the background is zero.
  std::memset(s.splash_background, 0, SPLASH_PIXELS * 3);
  if (!s.splash_overlay.pixels && !gfx_picture_alloc8(&s.splash_overlay, SPLASH_W, SPLASH_H)) return;
  // The desktop's right and bottom edge: the first display's.
  const display_backend& b = *displays.backend;
  int32_t desk[4] = {0, 0, 0, 0};
  b.bounds(0, desk);
  const int32_t x = (desk[2] - SPLASH_W) / 2, y = (desk[3] - SPLASH_H) / 2;
  s.device = b.create(0, x, y, SPLASH_W, SPLASH_H, DISPLAY_PLACED, main_window.load());
  if (s.device && b.surfaces(s.device, SPLASH_W, SPLASH_H, &s.front, &s.back) != 0) splash_window_release();
  s.loader_alive.store(1);
  s.loader = std::thread([] {
    loader_thread();
    splash.loader_alive.store(0, std::memory_order_release);
  });
  s.loader_running.store(1);
}

void splash_close() {
  splash_module& s = splash;
  if (!s.loader_running.load()) return;
  s.loader_stop.store(1, std::memory_order_release);
  if (s.loader.joinable()) s.loader.join();
  splash_window_release();
  s.loader_running.store(0);
}

void splash_close_now() {
  splash_module& s = splash;
  if (!s.loader_running.load()) return;
  bool flipping;
  {
    std::lock_guard<std::mutex> l(splash_mu);
    s.loader_stop.store(1);
    flipping = s.loader_flipping.load();
  }
  s.loader_done.store(1);
  // A loader inside its hand-over waits for this thread: it is left to end
  // by itself, and its window goes with the process.
  if (!flipping) splash_window_release();
  if (s.loader.joinable()) s.loader.detach();
  s.loader_running.store(0);
}

void splash_reset() {
  splash_module& s = splash;
  s.loader_stop.store(1);
  if (s.loader.joinable()) s.loader.join();
  // A loader left by splash_close_now ends by itself.
  while (s.loader_alive.load(std::memory_order_acquire)) sleep_ms(1);
  splash_window_release();
  free_loaded(&s.splash_picture);
  free_loaded(&s.splash_mask);
  free_loaded(&s.splash_overlay);
  s.splash_picture = s.splash_mask = s.splash_overlay = picture{};
  std::free(s.splash_background);
  std::free(s.splash_band);
  std::free(s.splash_bits);
  s.splash_background = s.splash_band = s.splash_bits = nullptr;
  s.loader_running.store(0);
  s.loader_stop.store(0);
  s.loader_done.store(0);
  s.loader_flipping.store(0);
  splash_clear.store(0);
}
