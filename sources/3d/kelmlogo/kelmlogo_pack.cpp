// The kelmlogo discs: packed into the mask's inside pixels from large to
// small, then turned into particles that project exactly onto them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "sources/3d/kelmlogo/kelmlogo.h"

namespace {

constexpr int32_t RING_ANGLES = 9;

struct ring_angles {
  float cos_a[RING_ANGLES], sin_a[RING_ANGLES];
  int32_t count;
};

// The ring's angles: 0, then an eighth of a turn more in single precision
// while below a whole turn (the ninth lies just short of it, the direction
// of the first). The cosine is taken wide and then narrowed, the sine narrow.
ring_angles make_angles() {
  ring_angles r{};
  for (float a = 0.0f; a < 6.283185306 && r.count < RING_ANGLES; a = float(a + 0.78539816325)) {
    r.cos_a[r.count] = float(std::cos(double(a)));
    r.sin_a[r.count] = std::sin(a);
    ++r.count;
  }
  return r;
}

const ring_angles k_ring = make_angles();

// The discs so far in cells of 32 pixels: a disc stops a candidate only
// within half their summed radii (at most 15 pixels), so a candidate looks
// at its own cell and the eight around it.
class disc_grid {
 public:
  static constexpr int32_t CELL = 32;
  disc_grid(int32_t w, int32_t h) : cols_(w / CELL + 1), rows_(h / CELL + 1), head_(size_t(cols_) * rows_, -1) {}

  int32_t collides(int32_t x, int32_t y, int32_t radius, const kelmlogo_disc* discs) const {
    const int32_t cx = x / CELL, cy = y / CELL;
    for (int32_t gy = std::max(cy - 1, 0); gy <= std::min(cy + 1, rows_ - 1); ++gy)
      for (int32_t gx = std::max(cx - 1, 0); gx <= std::min(cx + 1, cols_ - 1); ++gx)
        for (int32_t j = head_[size_t(gy) * cols_ + gx]; j >= 0; j = next_[size_t(j)])
          if (kelmlogo_disc_collides(x, y, radius, &discs[j], 1)) return 1;
    return 0;
  }
  void add(const kelmlogo_disc& d, int32_t index) {
    int32_t& head = head_[size_t(d.y / CELL) * cols_ + d.x / CELL];
    next_.push_back(head);
    head = index;
  }

 private:
  int32_t cols_, rows_;
  std::vector<int32_t> head_, next_;
};

}  // namespace

uint32_t kelmlogo_frame_pixel(const picture* pic, int64_t element) {
  if (!pic || pic->type != PIC_32BIT || !pic->pixels || element < 0 ||
      element >= int64_t(pic->width) * pic->height)
    return 0;
  return reinterpret_cast<const uint32_t*>(pic->pixels)[element];
}

int32_t kelmlogo_disc_fits(int32_t x, int32_t y, int32_t radius, const picture* mask) {
  const int64_t w = gfx_frame_width;
  for (float rho = float(radius - 1); rho > 0.0f; rho -= 1.0f)
    for (int32_t k = 0; k < k_ring.count; ++k) {
      const int64_t row = int64_t(float(y) + rho * k_ring.cos_a[k]);
      const int64_t col = int64_t(float(x) + rho * k_ring.sin_a[k]);
      if (kelmlogo_frame_pixel(mask, row * w + col) != KELMLOGO_INSIDE) return 0;
    }
  return 1;
}

int32_t kelmlogo_disc_collides(int32_t x, int32_t y, int32_t radius, const kelmlogo_disc* discs,
                               int32_t count) {
  for (int32_t j = 0; j < count; ++j) {
    const int32_t h = (discs[j].radius + radius) / 2;
    if (std::abs(discs[j].x - x) < h && std::abs(discs[j].y - y) < h) return 1;
  }
  return 0;
}

int32_t kelmlogo_pack_discs(const picture* mask, const picture* colour, kelmlogo_disc* discs,
                            int32_t capacity) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  crt_srand(0x3537);
  int32_t count = 0;
  disc_grid grid(std::max(w, 0), std::max(h, 0));
  for (int32_t r = 16; r >= 5; --r) {
    log_line("--------------------");
    const int32_t step = r / 2;
    for (int32_t y = r; y + r < h; y += step)
      for (int32_t x = r; x + r < w; x += step) {
        const int32_t rr = step + crt_rand() % step;
        if (!kelmlogo_disc_fits(x, y, rr, mask)) continue;
        if (count > 0 && grid.collides(x, y, rr, discs)) continue;
        if (count == capacity) {
          log_line("out of data");
          return count;
        }
        const uint32_t c = kelmlogo_frame_pixel(colour, int64_t(y) * w + x);
        discs[count] = {x, y, rr, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        crt_rand();
        grid.add(discs[count], count);
        ++count;
      }
  }
  log_line("num: %d", count);
  return count;
}

void kelmlogo_make_particles(kelmlogo_particle* particles, const kelmlogo_disc* discs, int32_t count) {
  const int32_t hw = gfx_frame_width / 2, hh = gfx_frame_height / 2;
  constexpr float INV_FOCAL = 0.000244140625f;
  crt_srand(0x31337);
  for (int32_t i = 0; i < count; ++i) {
    const kelmlogo_disc& d = discs[i];
    kelmlogo_particle& p = particles[i];
    const float z = float(crt_rand() % 512 + 513 - 32 * d.radius);
    p.x = (float(d.x - hw) * INV_FOCAL) * z;
    p.y = (float(hh - d.y) * INV_FOCAL) * z;
    p.size = (float(d.radius) * INV_FOCAL) * z;
    p.z = z;
    p.red = d.red;
    p.green = d.green;
    p.blue = d.blue;
  }
}
