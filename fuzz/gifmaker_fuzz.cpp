// The GIF maker's output: the first bytes give the captured rectangle's
// width and height (1 to 64), the loop count and each frame's delay, the
// rest the captured pixels, frame after frame (the last one filled up with
// black). The animation is written as the maker writes it and read back
// through the GIF reader into pictures: as many frames, each of the
// rectangle's size.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz.h"
#include "gfx/files/gif_anim.h"

int fuzz_gifmaker(const uint8_t* data, size_t size) {
  constexpr size_t HEAD = 6;
  constexpr int32_t MAX_FRAMES = 4;
  if (size < HEAD) return 0;
  fuzz_begin();
  gifanim_reset();
  const int32_t w = 1 + data[0] % 64, h = 1 + data[1] % 64;
  const int32_t loop = data[2] | data[3] << 8, delay = (data[4] | data[5] << 8) % 1000;
  const size_t frame_bytes = size_t(w) * h * 4;
  std::vector<uint32_t> pixels(size_t(w) * h);
  int32_t frames = 0;
  if (!gifanim_begin(w, h, loop)) std::abort();
  for (size_t at = HEAD; at < size && frames < MAX_FRAMES; at += frame_bytes, ++frames) {
    std::fill(pixels.begin(), pixels.end(), 0u);
    std::memcpy(pixels.data(), data + at, std::min(frame_bytes, size - at));
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    if (!gifanim_add_frame(pixels.data(), delay)) std::abort();
  }
  if (!gifanim_write("maker.gif")) std::abort();
  gifanim_reset();

  const auto frames_back = fuzz_gif_frames("maker.gif");
  if (frames_back.size() != size_t(frames)) std::abort();
  for (const auto& [fw, fh] : frames_back)
    if (fw != w || fh != h) std::abort();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_gifmaker)
