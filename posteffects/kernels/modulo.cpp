// Modulo and anaglyph kernels.
#include "posteffects/kernels/modulo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"

namespace {

// Rises from 0 to 255 over the first half and falls back over the second;
// the middle entry of an odd size is 255.
void triangle(uint8_t* t, int32_t n) {
  const int32_t h = n / 2, div = std::max(h - 1, 1);
  if (n & 1) t[h] = 255;
  for (int32_t i = 0; i < h; ++i) t[i] = t[n - 1 - i] = uint8_t(std::min(i * 255 / div, 255));
}

// From 255 at 0 down to 0 at n - 1.
void falling(uint8_t* t, int32_t n) {
  const int32_t div = std::max(n - 1, 1);
  for (int32_t i = 0; i < n; ++i) t[i] = uint8_t(255 * (n - 1 - i) / div);
}

inline uint32_t mod_or_zero(uint32_t a, uint32_t m) { return m ? a % m : 0; }

}  // namespace

void modulo_kernel(uint32_t* pixels, uint8_t type) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (!pixels || type > 2 || w < 1 || h < 1) return;
  // Sized by the frame: fixed tables would overflow on large frames.
  std::vector<uint8_t> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(h));
  (type == 0 ? triangle : falling)(xs.data(), w);
  (type == 2 ? falling : triangle)(ys.data(), h);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = pixels + int64_t(y) * w;
    const uint32_t yv = ys[size_t(y)];
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = row[x], xv = xs[size_t(x)];
      row[x] = (p & 0xFF000000u) | mod_or_zero(yv, p & 255) | mod_or_zero(xv, (p >> 8) & 255) << 8 |
               mod_or_zero(xv + yv, (p >> 16) & 255) << 16;
    }
  }
}

void anaglyph_kernel(uint32_t** frame, int slot, int32_t level) {
  uint32_t** swap = slot_frame(FRAME_ROLE_WORK, slot);
  uint32_t** aux = slot_frame(FRAME_ROLE_AUX, slot);
  if (!frame || !*frame || !swap || !*swap || !aux || !*aux) return;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const int64_t n = int64_t(w) * h;
  const uint32_t* f = *frame;
  uint32_t* lum = *aux;
  // (B + G + R) / 3 as a multiply by a reciprocal: exact for sums up to 765.
  for (int64_t i = 0; i < n; ++i) lum[i] = (((f[i] & 255) + ((f[i] >> 8) & 255) + ((f[i] >> 16) & 255)) * 43691u) >> 17;
  std::memset(*swap, 0, size_t(n) * 4);
  // A later pixel's smear overwrites an earlier one's, so walking the row
  // from its end the first smear to reach a byte is the one that stays:
  // each byte is written once, skipping painted runs through `next`.
  std::vector<int32_t> next_blue(size_t(w) + 1), next_red(size_t(w) + 1);
  auto find = [](std::vector<int32_t>& next, int32_t k) {
    int32_t root = k;
    while (next[size_t(root)] != root) root = next[size_t(root)];
    while (next[size_t(k)] != root) {
      const int32_t up = next[size_t(k)];
      next[size_t(k)] = root;
      k = up;
    }
    return root;
  };
  auto paint = [&](std::vector<int32_t>& next, uint8_t* out, int32_t from, int32_t to, uint8_t v) {
    for (int32_t k = find(next, from); k <= to; k = find(next, k + 1)) {
      out[4 * k] = v;
      next[size_t(k)] = k + 1;
    }
  };
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* l = lum + int64_t(y) * w;
    uint8_t* out = reinterpret_cast<uint8_t*>(*swap + int64_t(y) * w);
    for (int32_t k = 0; k <= w; ++k) next_blue[size_t(k)] = next_red[size_t(k)] = k;
    for (int32_t x = w - 1; x >= 0; --x) {
      const uint32_t v = l[x];
      const int32_t d = int32_t(int64_t(level) * v / 255);
      const int32_t lo = std::max(x - d, 0), hi = std::min(x + d, w - 1);
      if (lo == hi) continue;
      if (lo <= std::min(x, hi - 1)) paint(next_blue, out, lo, std::min(x, hi - 1), uint8_t(v));
      if (x + 1 <= hi - 1) paint(next_red, out + 2, x + 1, hi - 1, uint8_t(v));
    }
  }
  swap_ptr(frame, swap);
}
