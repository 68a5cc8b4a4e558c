#include "gfx/raster/histogram.h"

#include <algorithm>
#include <cstring>

#include "gfx/picture.h"

namespace {

void count_pixel(int32_t* histogram, uint32_t p) {
  histogram[p & 255]++;
  histogram[256 + ((p >> 8) & 255)]++;
  histogram[512 + ((p >> 16) & 255)]++;
}

}  // namespace

void gfx_histogram_rgb(int32_t* histogram, const uint32_t* frame) {
  const int64_t w = gfx_width(), h = gfx_height();
  std::memset(histogram, 0, 768 * sizeof(int32_t));
  if (h <= 2 || w <= 2) return;
  const int64_t rs = h / 120, cs = w / 160;
  if (rs >= 1 && cs >= 1) {
    // Runs of samples 4 pixels apart in memory, one run every rs rows, each
    // starting 4 pixels further right than the one above: for 640 x 480,
    // 120 runs of 160. Taken wherever its last sample stays in the frame.
    const int64_t runs = (h - 2 + rs - 1) / rs, per_run = (w - 2 + cs - 1) / cs;
    const int64_t run_step = 4 * per_run + w * (rs - 1) + 4;
    const int64_t start = 2 * w + 2;
    if (start + (runs - 1) * run_step + 4 * (per_run - 1) < w * h) {
      for (int64_t j = 0; j < runs; j++)
        for (int64_t k = 0; k < per_run; k++) count_pixel(histogram, frame[start + j * run_step + 4 * k]);
      return;
    }
  }
  // Other frame sizes: a lattice of about 160 x 120 points from row 2,
  // column 2, every point inside the frame.
  const int64_t ys = std::max<int64_t>(1, (h - 2 + 119) / 120);
  const int64_t xs = std::max<int64_t>(1, (w - 2 + 159) / 160);
  for (int64_t y = 2; y < h; y += ys)
    for (int64_t x = 2; x < w; x += xs) count_pixel(histogram, frame[y * w + x]);
}

void gfx_histogram_scale(int32_t* histogram, int32_t height) {
  for (int t = 0; t < 3; t++) {
    int32_t* bin = histogram + 256 * t;
    int64_t m = std::max(0, *std::max_element(bin + 1, bin + 255));
    if (m == 0) m = (int64_t(bin[0]) + bin[255]) / 2;
    if (m == 0) m = 1;
    bin[0] = int32_t(std::min<int64_t>(bin[0], m));
    bin[255] = int32_t(std::min<int64_t>(bin[255], m));
    // Ascending, so bin k + 1 is read before it is rescaled itself.
    for (int k = 1; k <= 254; k++) bin[k] = int32_t((int64_t(bin[k]) + bin[k + 1]) / 2 * height / m);
    bin[0] = int32_t(int64_t(bin[0]) * height / m);
    bin[255] = int32_t(int64_t(bin[255]) * height / m);
  }
}
