// Ring blurs and the adaptive pixelation.
#include "posteffects/kernels/ring_blur.h"

#include <algorithm>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"

namespace {

// The eight sample offsets of the ring at distance d around (x, y).
struct ring {
  int64_t o[8];
  ring(int32_t x, int32_t y, int32_t d, int32_t w, int32_t h) {
    const int64_t l = x >= d ? d : 0, r = x + d < w ? d : 0;
    const int64_t u = y >= d ? int64_t(d) * w : 0, v = y + d < h ? int64_t(d) * w : 0;
    const int64_t c = int64_t(y) * w + x;
    o[0] = c - l, o[1] = c + r, o[2] = c - u, o[3] = c - l - u;
    o[4] = c + r - u, o[5] = c - l + v, o[6] = c + v, o[7] = c + r + v;
  }
  // Ring mean of the colour bytes under `mask`, all at once: each byte of a
  // sample over 8 is at most 31, so eight of them never carry.
  uint32_t mean(const uint32_t* f, uint32_t mask) const {
    uint32_t s = 0;
    for (int64_t i : o) s += (f[i] >> 3) & 0x1F1F1F1Fu;
    return s & mask;
  }
};

// Runs pick(x, y, F) -> colour bytes into the swap frame over the rows and
// columns from `edge` in, then exchanges.
template <class Pick>
void ring_run(uint32_t** frame, int deck, int32_t edge, Pick pick) {
  uint32_t** swap = slot_frame(FRAME_ROLE_WORK, deck);
  if (!frame || !*frame || !swap || !*swap) return;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const uint32_t* f = *frame;
  uint32_t* d = *swap;
  for (int32_t y = edge; y < h - edge; ++y)
    for (int32_t x = edge; x < w - edge; ++x) {
      uint32_t& out = d[int64_t(y) * w + x];
      out = (out & 0xFF000000u) | pick(f, x, y, w, h);
    }
  swap_ptr(frame, swap);
}

inline int32_t byte_of(uint32_t p, int c) { return int32_t((p >> (8 * c)) & 255); }

}  // namespace

void luma_blur_apply(uint32_t** frame, int deck, int32_t mode, int32_t size) {
  int32_t table[768];
  for (int32_t s = 0; s < 768; ++s) table[s] = size * (mode ? s : 767 - s) / 767;
  ring_run(frame, deck, 0, [&](const uint32_t* f, int32_t x, int32_t y, int32_t w, int32_t h) {
    const uint32_t p = f[int64_t(y) * w + x];
    return ring(x, y, table[byte_of(p, 0) + byte_of(p, 1) + byte_of(p, 2)], w, h).mean(f, 0x00FFFFFFu);
  });
}

void luma_blur_rgb(uint32_t** frame, int deck, int32_t mode, int32_t size) {
  int32_t table[256];
  for (int32_t c = 0; c < 256; ++c) table[c] = size * (mode ? c : 255 - c) / 255;
  ring_run(frame, deck, 0, [&](const uint32_t* f, int32_t x, int32_t y, int32_t w, int32_t h) {
    const uint32_t p = f[int64_t(y) * w + x];
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out |= ring(x, y, table[byte_of(p, c)], w, h).mean(f, 255u << (8 * c));
    return out;
  });
}

void emboss_blur_kernel(uint32_t** frame, int deck, int32_t size) {
  int32_t magnitude[511];  // index g + 255
  for (int32_t g = -255; g <= 255; ++g) magnitude[g + 255] = size * (g >= 0 ? g : -g - 1) / 255;
  ring_run(frame, deck, 1, [&](const uint32_t* f, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int64_t i = int64_t(y) * w + x;
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      const int32_t gx = byte_of(f[i - 1], c) - byte_of(f[i + 1], c);
      const int32_t gy = byte_of(f[i - w], c) - byte_of(f[i + w], c);
      const int32_t d = magnitude[gx + 255] / 2 + magnitude[gy + 255] / 2;
      out |= ring(x, y, d, w, h).mean(f, 255u << (8 * c));
    }
    return out;
  });
}

void pixelate_block(uint8_t* block, int32_t bw, int32_t bh, int32_t size) {
  if (!block || bw < 1 || bh < 1) return;
  const int64_t pitch = int64_t(gfx_frame_width) * 4;
  int32_t lo = 255, hi = 0;
  int64_t sum = 0;
  for (int32_t y = 0; y < bh; ++y) {
    const uint8_t* row = block + y * pitch;
    for (int32_t x = 0; x < bw; ++x) {
      const int32_t v = row[4 * x];
      lo = std::min(lo, v), hi = std::max(hi, v), sum += v;
    }
  }
  const int32_t range = hi - lo;
  if (range > size && bw > 2) {
    const int32_t qw = bw / 2, qh = bh / 2;
    pixelate_block(block, qw, qh, size);
    pixelate_block(block + 4 * qw, qw, qh, size);
    pixelate_block(block + qh * pitch, qw, qh, size);
    pixelate_block(block + qh * pitch + 4 * qw, qw, qh, size);
    return;
  }
  if (bw == 2 && range > 64) return;
  const uint8_t mean = uint8_t(sum / (int64_t(bw) * bh));
  for (int32_t y = 0; y < bh; ++y) {
    uint8_t* row = block + y * pitch;
    for (int32_t x = 0; x < bw; ++x) row[4 * x] = mean;
  }
}

void pixelate_interpol_kernel(uint32_t* pixels, int32_t size) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height, bw = w / 4, bh = h / 4;
  if (!pixels) return;
  uint8_t* base = reinterpret_cast<uint8_t*>(pixels);
  for (int32_t gy = 0; gy < 4; ++gy)
    for (int32_t gx = 0; gx < 4; ++gx)
      for (int c = 0; c < 3; ++c)
        pixelate_block(base + (int64_t(gy) * bh * w + int64_t(gx) * bw) * 4 + c, bw, bh, size);
}

void frame_interpolate_halves() {
  uint32_t* f = gfx_frame;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (!f) return;
  auto halves = [](uint32_t a, uint32_t b) { return ((a >> 1) & 0x7F7F7Fu) + ((b >> 1) & 0x7F7F7Fu); };
  for (int32_t y = 0; y < h / 2 * 2; y += 2) {
    uint32_t* row = f + int64_t(y) * w;
    for (int32_t k = 0; k <= w / 2 - 2; ++k) row[2 * k + 1] = (row[2 * k + 1] & 0xFF000000u) | halves(row[2 * k], row[2 * k + 2]);
  }
  for (int32_t j = 0; j <= h / 2 - 2; ++j) {
    uint32_t* row = f + int64_t(2 * j + 1) * w;
    for (int32_t x = 0; x < w; ++x) row[x] = (row[x] & 0xFF000000u) | halves(row[x - w], row[x + w]);
  }
}
