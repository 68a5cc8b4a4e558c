// The capture converters: YUV through the BT.601 tables, RGB by shuffling.
#include "sources/media/capture/convert.h"

#include <cstring>

yuv_tables yuv;

namespace {

constexpr int32_t CLAMP_ZERO = 384;

inline void pixel(uint8_t* d, int32_t y, int32_t rv, int32_t gv, int32_t bu) {
  const uint8_t* c = yuv.clamp + CLAMP_ZERO;
  d[0] = c[(y + bu) >> 16];
  d[1] = c[(y - gv) >> 16];
  d[2] = c[(y + rv) >> 16];
}

}  // namespace

void yuv_tables_init() {
  for (int32_t i = 0; i < 256; ++i) {
    yuv.luma[i] = 76309 * (i - 16);
    yuv.red_cr[i] = 104597 * (i - 128);
    yuv.blue_cb[i] = 132201 * (i - 128);
    yuv.green_cb[i] = 25675 * (i - 128);
    yuv.green_cr[i] = 53279 * (i - 128);
  }
  for (int32_t i = -CLAMP_ZERO; i < 1024 - CLAMP_ZERO; ++i)
    yuv.clamp[i + CLAMP_ZERO] = uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
}

void yuv422_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, uint8_t uyvy) {
  const int y0 = uyvy ? 1 : 0, u = uyvy ? 0 : 1, y1 = uyvy ? 3 : 2, v = uyvy ? 2 : 3;
  const int32_t pairs = width / 2;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* s = src + int64_t(r) * width * 2;
    uint8_t* d = dst + int64_t(r) * width * 4;
    for (int32_t i = 0; i < pairs; ++i, s += 4, d += 8) {
      const int32_t rv = yuv.red_cr[s[v]], gv = yuv.green_cb[s[u]] + yuv.green_cr[s[v]], bu = yuv.blue_cb[s[u]];
      pixel(d, yuv.luma[s[y0]], rv, gv, bu);
      pixel(d + 4, yuv.luma[s[y1]], rv, gv, bu);
    }
  }
}

void i420_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
  const uint8_t* us = src + int64_t(width) * height;
  const uint8_t* vs = us + int64_t(width / 4) * height;
  const int64_t pitch = int64_t(width) * 4;
  for (int32_t k = 0; k < height / 2; ++k) {
    const uint8_t* up = src + int64_t(2 * k) * width;
    const uint8_t* down = up + width;
    uint8_t* du = dst + (height - 1 - 2 * k) * pitch;
    uint8_t* dd = dst + (height - 2 - 2 * k) * pitch;
    for (int32_t i = 0; i < width / 2; ++i, ++us, ++vs) {
      const int32_t rv = yuv.red_cr[*vs], gv = yuv.green_cb[*us] + yuv.green_cr[*vs], bu = yuv.blue_cb[*us];
      pixel(du + 8 * i, yuv.luma[up[2 * i]], rv, gv, bu);
      pixel(du + 8 * i + 4, yuv.luma[up[2 * i + 1]], rv, gv, bu);
      pixel(dd + 8 * i, yuv.luma[down[2 * i]], rv, gv, bu);
      pixel(dd + 8 * i + 4, yuv.luma[down[2 * i + 1]], rv, gv, bu);
    }
  }
}

void rgb32_copy(const uint8_t* src, uint8_t* dst, int32_t pixels) { std::memcpy(dst, src, size_t(pixels) * 4); }

void rgb24_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t pixels) {
  for (int32_t i = 0; i < pixels; ++i, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}

void rgb16_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t pixels) {
  for (int32_t i = 0; i < pixels; ++i, src += 2, dst += 4) {
    const uint32_t w = uint32_t(src[0]) | uint32_t(src[1]) << 8;
    uint32_t old;
    std::memcpy(&old, dst, 4);
    const uint32_t v = (old & 0xFF000000u) | (w & 0x7C00) << 9 | (w & 0x03E0) << 6 | (w & 0x1F) << 3;
    std::memcpy(dst, &v, 4);
  }
}

int64_t capture_frame_bytes(int32_t code, int32_t bits, int32_t width, int32_t height) {
  const int64_t w = width, h = height;
  if (code == 1 || code == 3) return w * h * 2;
  // The planes as the converter reads them: V starts (w / 4) x h bytes
  // after U, and each chroma plane gives (w / 2) x (h / 2) samples.
  if (code == 2) return w * h + (w / 4) * h + (w / 2) * (h / 2);
  if (code == 0 && (bits == 32 || bits == 24 || bits == 16)) return w * h * (bits / 8);
  return 0;
}
