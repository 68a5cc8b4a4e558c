// Emboss: one map lookup per channel and pixel, then a whole-frame combine
// through the cross-fade, add or subtract kernels.
#include "posteffects/kernels/emboss.h"

#include <algorithm>
#include <cstring>

#include "core/base/asset.h"
#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "posteffects/kernels/tables.h"

// Lights a frame as relief: the brightness slope at each pixel, left minus right and upper minus
// lower neighbour, picks a byte from a 512 x 512 map holding a shifted, tone-adjusted copy of the
// light picture. The picture has to be loaded before a map is built from it, and the map built
// before a kernel reads it. Both kernels write the relief to the slot's work buffer first, so
// slopes come from unchanged pixels, then combine it into the caller's frame without exchanging
// pointers. They finish by refilling the outer ring, where no slope can be taken.
picture emboss_light_picture;

// Tone curves that brighten and darken the light picture, and the mixer's
// brightness.
const uint8_t emboss_light_curve[256] = {
    0, 2, 2, 5, 5, 8, 7, 10, 10, 12, 15, 15, 18, 18, 21, 23,
    23, 26, 28, 29, 29, 31, 32, 32, 34, 37, 38, 40, 40, 41, 44, 45,
    46, 46, 48, 49, 52, 53, 55, 57, 57, 59, 60, 63, 64, 65, 67, 68,
    71, 73, 74, 76, 77, 79, 81, 83, 85, 87, 88, 89, 91, 93, 95, 96,
    98, 100, 101, 103, 105, 106, 110, 111, 114, 116, 116, 119, 120, 122, 123, 127,
    128, 130, 132, 133, 135, 138, 139, 141, 143, 144, 146, 148, 150, 152, 153, 154,
    157, 159, 161, 162, 164, 166, 168, 170, 170, 174, 174, 175, 178, 178, 182, 182,
    183, 185, 187, 189, 190, 192, 193, 195, 195, 197, 200, 200, 202, 203, 204, 206,
    206, 208, 210, 211, 212, 213, 214, 215, 215, 217, 219, 220, 220, 221, 223, 223,
    225, 226, 226, 227, 228, 228, 229, 230, 231, 231, 232, 234, 234, 234, 235, 235,
    236, 237, 237, 238, 239, 239, 240, 241, 241, 241, 242, 243, 243, 244, 243, 244,
    245, 245, 246, 245, 246, 247, 247, 246, 247, 248, 248, 247, 249, 249, 249, 249,
    249, 250, 250, 250, 250, 249, 251, 251, 250, 251, 251, 251, 252, 252, 252, 252,
    252, 252, 252, 253, 253, 253, 252, 253, 252, 253, 253, 253, 253, 253, 254, 254,
    254, 254, 253, 254, 253, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254,
    254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};

// Like the light curve it keeps 0 and 255, so those two values pass through tone_table_build
// unchanged at every level.
const uint8_t emboss_dark_curve[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 3,
    2, 3, 3, 3, 2, 4, 4, 4, 3, 4, 5, 5, 5, 6, 6, 7,
    8, 7, 7, 8, 8, 9, 10, 9, 11, 11, 11, 12, 14, 13, 14, 15,
    16, 16, 18, 18, 20, 21, 21, 23, 25, 26, 26, 26, 28, 27, 30, 29,
    31, 31, 32, 32, 34, 33, 36, 36, 37, 38, 39, 39, 40, 41, 43, 44,
    45, 46, 48, 49, 50, 51, 53, 54, 55, 56, 58, 59, 60, 61, 64, 65,
    66, 67, 70, 71, 73, 73, 76, 77, 79, 80, 82, 85, 86, 87, 89, 91,
    93, 94, 96, 97, 99, 102, 104, 105, 106, 109, 110, 113, 114, 116, 119, 120,
    121, 125, 126, 128, 130, 132, 133, 135, 136, 139, 142, 144, 145, 148, 150, 152,
    153, 154, 156, 158, 160, 162, 164, 167, 169, 171, 171, 173, 176, 178, 179, 182,
    183, 186, 188, 190, 192, 194, 196, 198, 198, 200, 202, 204, 205, 208, 210, 210,
    212, 214, 216, 218, 218, 220, 222, 224, 226, 226, 228, 231, 231, 232, 235, 236,
    237, 238, 241, 240, 242, 242, 245, 246, 247, 249, 249, 251, 250, 253, 253, 255,
};

// The outcome is not tested here; emboss_map_build checks the picture's pixels, type and size each
// time it runs.
void emboss_light_load() {
  load_picture("lumenvortex\\posteffects\\emboss_light.tga", &emboss_light_picture, -1, -1);
}

// For levels 0..127 the result lies between i and the curve's entry, so the byte cast loses
// nothing. For i = 64, level 95 gives 64 + (98 - 64) * 31 / 63 = 80, and level 32 gives 64 + (2 -
// 64) * 31 / 63 = 34.
void tone_table_build(uint8_t* t, int32_t level) {
  for (int i = 0; i < 256; ++i)
    t[i] = uint8_t(level >= 64 ? i + ((emboss_light_curve[i] - i) * (level - 64)) / 63
                               : i + ((emboss_dark_curve[i] - i) * (63 - level)) / 63);
}

void emboss_map_build(uint8_t* map, int32_t x, int32_t y, int32_t level) {
  if (!map) return;
  // The clamp keeps the 256-wide square inside the map: -128 puts it at columns 0..255, 128 at
  // 256..511. Map bytes outside the square are not written.
  x = std::clamp(x, -128, 128);
  y = std::clamp(y, -128, 128);
  const picture& p = emboss_light_picture;
  // The copy below reads 256 rows of 256 single bytes, so another size or pixel type would be read
  // out of step or out of bounds.
  const bool usable = p.pixels && p.type == PIC_8BIT && p.width == 256 && p.height == 256;
  const int l = level & 0xFF;
  uint8_t t[256];
  tone_table_build(t, l);
  for (int j = 0; j < 256; ++j) {
    uint8_t* row = map + (128 + y + j) * EMBOSS_MAP_SIDE + 128 + x;
    if (!usable) {
      std::memset(row, 0, 256);
      continue;
    }
    const uint8_t* src = p.pixels + 256 * j;
    for (int i = 0; i < 256; ++i) row[i] = t[src[i]];
  }
}

void frame_border_replicate(uint32_t* f) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  if (!f || w < 2 || h < 2) return;
  if (w > 2) {
    std::memcpy(f + 1, f + w + 1, size_t(w - 2) * 4);
    std::memcpy(f + (h - 1) * w + 1, f + (h - 2) * w + 1, size_t(w - 2) * 4);
  }
  // Columns come after rows so that each corner gets a filled value: row[1] of the top row already
  // holds pixel (1, 1), which then also becomes the top-left corner.
  for (int64_t y = 0; y < h; ++y) {
    uint32_t* row = f + y * w;
    row[0] = row[1];
    row[w - 1] = row[w - 2];
  }
}

namespace {

// Hands out the buffer itself rather than its slot, as the kernels here never exchange it; null
// makes them return without touching the frame.
uint32_t* swap_frame(uint8_t slot) {
  uint32_t** s = slot_frame(FRAME_ROLE_WORK, slot);
  return s ? *s : nullptr;
}

}  // namespace

void emboss_kernel(uint32_t** frame, uint8_t slot, const uint8_t* map, uint8_t type, int32_t level) {
  uint32_t* d = swap_frame(slot);
  if (!frame || !*frame || !d || !map) return;
  uint32_t* f = *frame;
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  // Clears the outer ring and each fourth byte, which the loop does not write.
  std::memset(d, 0, size_t(w * h) * 4);
  for (int64_t y = 1; y < h - 1; ++y) {
    const uint8_t* up = reinterpret_cast<const uint8_t*>(f + (y - 1) * w);
    const uint8_t* mid = reinterpret_cast<const uint8_t*>(f + y * w);
    const uint8_t* dn = reinterpret_cast<const uint8_t*>(f + (y + 1) * w);
    uint8_t* out = reinterpret_cast<uint8_t*>(d + y * w);
    for (int64_t x = 1; x < w - 1; ++x)
      for (int c = 0; c < 3; ++c) {
        // Differences run from -255 to 255, so adding 255 gives indices 0..510, inside the map.
        // Left 200, right 150 and equal vertical neighbours read column 305, row 255; with the
        // square at x = y = 0 that is light picture pixel (177, 127).
        const int dx = mid[4 * (x - 1) + c] - mid[4 * (x + 1) + c];
        const int dy = up[4 * x + c] - dn[4 * x + c];
        out[4 * x + c] = map[(dx + 255) + EMBOSS_MAP_SIDE * (dy + 255)];
      }
  }
  // Only this type uses level, rescaled from 0..127 to 0..255 (64 becomes 128). A type above 2
  // leaves just the border fill.
  if (type == 0)
    pix_xfade(f, d, (level * 255) / 127, int32_t(w * h));
  else if (type == 1)
    pix_add(f, d);
  else if (type == 2)
    pix_sub(f, d);
  frame_border_replicate(f);
}

void emboss_gray_640(uint32_t** frame, uint8_t slot, const uint8_t* map, uint8_t type) {
  uint32_t* d = swap_frame(slot);
  if (!frame || !*frame || !d || !map) return;
  uint32_t* f = *frame;
  // Held to the frame: the grey image lies in the swap frame with the
  // frame's own stride, byte i for pixel i.
  const int64_t W = gfx_frame_width, w = std::min<int64_t>(640, W), h = std::min<int64_t>(480, gfx_frame_height);
  // Clears four bytes per pixel although the grey image uses one, so the image occupies only the
  // first quarter of the cleared area.
  std::memset(d, 0, size_t(W * h) * 4);
  uint8_t* g = reinterpret_cast<uint8_t*>(d);
  auto blue = [&](int64_t x, int64_t y) { return int(f[y * W + x] & 255); };
  for (int64_t y = 1; y < h - 1; ++y)
    for (int64_t x = 1; x < w - 1; ++x)
      g[y * W + x] = map[(blue(x - 1, y) - blue(x + 1, y) + 256) +
                         EMBOSS_MAP_SIDE * (blue(x, y - 1) - blue(x, y + 1) + 256)];
  // Has to come before the write-back, which would treat any type other than 0 and 1 as 2.
  if (type > 2) return frame_border_replicate(f);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const int64_t i = y * W + x;
      int v = g[i];
      if (type != 0) {
        // Masking to seven bits keeps the table row in 128..255 for type 1 and 0..127 for type 2:
        // v = 100 gives 228 or 27.
        const int r = type == 1 ? 128 + (v & 127) : 127 - (v & 127);
        v = gfx_mul_table[r * 256 + int(f[i] & 255)];
      }
      // Writing in place is fine here, since the relief is complete and each pixel reads only its
      // own blue byte. The product repeats v in the three colour bytes and leaves the fourth 0.
      f[i] = uint32_t(v) * 0x010101u;
    }
  frame_border_replicate(f);
}
