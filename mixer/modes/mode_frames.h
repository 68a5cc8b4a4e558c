#pragma once
// Frame helpers shared by the map, colour-key and spatial modes.
#include <cstdint>
#include <cstring>

#include "gfx/frames.h"
#include "gfx/picture.h"
#include "mixer/mixer.h"

namespace mode_frames {

// Pixels in one frame.
inline int32_t frame_pixels() { return gfx_frame_width * gfx_frame_height; }

// The outline colour of the fader being run, as a 0x00RRGGBB word.
inline uint32_t outline_word() {
  const uint8_t* rgb = mixer.fader_outline_rgb;
  return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
}

// Paints colour into a at every pixel from w + 1 to (h - 1) x w - 2 (memory
// order) one of whose four neighbours `on` holds for.
template <class On>
void outline_pass(uint32_t* a, On on, uint32_t colour) {
  const int64_t w = gfx_frame_width;
  const int64_t last = int64_t(gfx_frame_height - 1) * w - 2;
  for (int64_t i = w + 1; i <= last; ++i)
    if (on(i - 1) || on(i + 1) || on(i - w) || on(i + w)) a[i] = colour;
}

// The engine's scratch frame (work slot 0's buffer): its pointer variable,
// or null before the frames exist.
inline uint32_t** tmp_frame_var() {
  uint32_t** t = slot_frame(FRAME_ROLE_WORK, 0);
  return t && *t ? t : nullptr;
}

// Rows y0 .. y1 - 1 of src into dst at row `at`.
inline void copy_rows(uint32_t* dst, int64_t at, const uint32_t* src, int64_t y0, int64_t y1) {
  if (y1 > y0)
    std::memcpy(dst + at * gfx_frame_width, src + y0 * gfx_frame_width, size_t((y1 - y0) * gfx_frame_width) * 4);
}

// Columns x0 .. x1 - 1 of rows y0 .. y1 - 1 from src into dst, in place.
inline void copy_box(uint32_t* dst, const uint32_t* src, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  if (x1 <= x0) return;
  for (int64_t y = y0; y < y1; ++y)
    std::memcpy(dst + y * gfx_frame_width + x0, src + y * gfx_frame_width + x0, size_t(x1 - x0) * 4);
}

inline void copy_frame(uint32_t* dst, const uint32_t* src) {
  if (dst && src && dst != src) std::memcpy(dst, src, size_t(gfx_frame_width) * gfx_frame_height * 4);
}

}  // namespace mode_frames
