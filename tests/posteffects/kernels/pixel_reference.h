#pragma once
// Plain per-pixel forms of the ring blurs, the adaptive pixelation and the
// luma pixel kernels, written straight from their definitions (one ring, one
// block scan, one cell division at a time). The kernels must give exactly
// their bytes. Each takes the source frame and writes the whole result into
// out, which holds the swap frame's bytes on entry.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace pixel_reference {

inline int32_t byte_at(uint32_t p, int c) { return int32_t((p >> (8 * c)) & 255); }

// Mean of the colour bytes under mask of the eight ring samples at distance d.
inline uint32_t ring_mean(const uint32_t* f, int32_t x, int32_t y, int32_t d, int32_t w, int32_t h, uint32_t mask) {
  const int64_t l = x >= d ? d : 0, r = x + d < w ? d : 0;
  const int64_t u = y >= d ? int64_t(d) * w : 0, v = y + d < h ? int64_t(d) * w : 0;
  const int64_t c = int64_t(y) * w + x;
  const int64_t o[8] = {c - l, c + r, c - u, c - l - u, c + r - u, c - l + v, c + v, c + r + v};
  uint32_t s = 0;
  for (int64_t i : o) s += (f[i] >> 3) & 0x1F1F1F1Fu;
  return s & mask;
}

// kind 0 luma_blur_apply, 1 luma_blur_rgb, 2 emboss_blur_kernel (mode unused).
inline void ring_blur(const uint32_t* f, uint32_t* out, int32_t w, int32_t h, int kind, int32_t mode, int32_t size) {
  const int32_t edge = kind == 2 ? 1 : 0;
  for (int32_t y = edge; y < h - edge; ++y)
    for (int32_t x = edge; x < w - edge; ++x) {
      const int64_t i = int64_t(y) * w + x;
      const uint32_t p = f[i];
      uint32_t o = out[i] & 0xFF000000u;
      if (kind == 0) {
        const int32_t s = byte_at(p, 0) + byte_at(p, 1) + byte_at(p, 2);
        o |= ring_mean(f, x, y, size * (mode ? s : 767 - s) / 767, w, h, 0x00FFFFFFu);
      }
      for (int c = 0; c < 3 && kind; ++c) {
        int32_t d;
        if (kind == 1) {
          d = size * (mode ? byte_at(p, c) : 255 - byte_at(p, c)) / 255;
        } else {
          const int32_t gx = byte_at(f[i - 1], c) - byte_at(f[i + 1], c), gy = byte_at(f[i - w], c) - byte_at(f[i + w], c);
          d = size * (gx >= 0 ? gx : -gx - 1) / 255 / 2 + size * (gy >= 0 ? gy : -gy - 1) / 255 / 2;
        }
        o |= ring_mean(f, x, y, d, w, h, 255u << (8 * c));
      }
      out[i] = o;
    }
}

// One channel of a bw x bh block, top down: scan, then split or fill.
inline void pixelate_block(uint8_t* block, int32_t bw, int32_t bh, int32_t size, int64_t pitch) {
  if (bw < 1 || bh < 1) return;
  int32_t lo = 255, hi = 0;
  int64_t sum = 0;
  for (int32_t y = 0; y < bh; ++y)
    for (int32_t x = 0; x < bw; ++x) {
      const int32_t v = block[y * pitch + 4 * x];
      lo = std::min(lo, v), hi = std::max(hi, v), sum += v;
    }
  if (hi - lo > size && bw > 2) {
    const int32_t qw = bw / 2, qh = bh / 2;
    for (int32_t q = 0; q < 4; ++q) pixelate_block(block + (q / 2) * qh * pitch + (q % 2) * 4 * qw, qw, qh, size, pitch);
    return;
  }
  if (bw == 2 && hi - lo > 64) return;
  for (int32_t y = 0; y < bh; ++y)
    for (int32_t x = 0; x < bw; ++x) block[y * pitch + 4 * x] = uint8_t(sum / (int64_t(bw) * bh));
}

inline void pixelate_interpol(uint32_t* pixels, int32_t w, int32_t h, int32_t size) {
  uint8_t* base = reinterpret_cast<uint8_t*>(pixels);
  for (int32_t g = 0; g < 16; ++g)
    for (int c = 0; c < 3; ++c)
      pixelate_block(base + (int64_t(g / 4) * (h / 4) * w + int64_t(g % 4) * (w / 4)) * 4 + c, w / 4, h / 4, size,
                     int64_t(w) * 4);
}

// rgb 0: one block size by B + G + R; 1: one per channel.
inline void luma_pixel(const uint32_t* f, uint32_t* out, int32_t w, int32_t h, int rgb, int32_t mode, int32_t size) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int64_t i = int64_t(y) * w + x;
      const uint32_t p = f[i];
      auto corner = [&](int32_t n) { return n > 0 ? f[int64_t(y - y % n) * w + (x - x % n)] : p; };
      if (!rgb) {
        const int32_t s = byte_at(p, 0) + byte_at(p, 1) + byte_at(p, 2);
        out[i] = corner(size * (mode ? s : 767 - s) / 767 + 1);
        continue;
      }
      uint32_t o = out[i] & 0xFF000000u;
      for (int c = 0; c < 3; ++c)
        o |= corner(size * (mode ? byte_at(p, c) : 255 - byte_at(p, c)) / 255 + 1) & (255u << (8 * c));
      out[i] = o;
    }
}

}  // namespace pixel_reference
