// The frame-difference plot batch.
#include "gui/tools/difhisto.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "gfx/files/stb.h"
#include "gfx/files/tga.h"
#include "gfx/picture.h"

namespace {

// Walks the numbered frames in order with at most two decoded at once, and stores the three
// average differences between a frame and its predecessor under the later frame's index. A failed
// load or a change of size ends the reading early, yet the plot is still written, with the
// remaining columns at zero.
struct frame_pixels {
  uint8_t* px = nullptr;
  int w = 0, h = 0;
};

// Average absolute difference of bytes 0, 1 and 2 over the frame.
void channel_averages(const frame_pixels& a, const frame_pixels& b, int32_t* avg) {
  // One channel of a 4096 x 2160 frame can total 8847360 * 255 = 2256076800, more than a signed
  // 32-bit sum holds.
  int64_t sum[3] = {0, 0, 0};
  const size_t n = size_t(a.w) * a.h;
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) sum[c] += std::abs(int(a.px[i * 4 + c]) - int(b.px[i * 4 + c]));
  for (int c = 0; c < 3; ++c) avg[c] = n ? int32_t(sum[c] / int64_t(n)) : 0;
}

void plot(const std::vector<int32_t>& a, const std::vector<int32_t>& b, const std::vector<int32_t>& c) {
  picture out{};
  if (!gfx_picture_alloc32(&out, DIFHISTO_FRAMES, DIFHISTO_HEIGHT)) return;
  uint32_t* px = reinterpret_cast<uint32_t*>(out.pixels);
  for (int x = 0; x < DIFHISTO_FRAMES; ++x) {
    for (int k = 0; k < 256; ++k) {
      uint32_t v = 0;
      // The test includes equality, so an average of 10 lights 11 rows, 245 to 255, and an average
      // of 0 still lights row 255.
      if (k <= a[x]) v |= 0xFF0000u;
      if (k <= b[x]) v |= 0x00FF00u;
      if (k <= c[x]) v |= 0x0000FFu;
      px[size_t(255 - k) * DIFHISTO_FRAMES + x] = v;
    }
    const uint32_t strip = uint32_t(a[x] & 0xFF) << 16 | uint32_t(b[x] & 0xFF) << 8 | uint32_t(c[x] & 0xFF);
    for (int y = 256; y < DIFHISTO_HEIGHT; ++y) px[size_t(y) * DIFHISTO_FRAMES + x] = strip;
  }
  log_printf("saving to disk");
  tga_write("difoutput.tga", out.pixels, DIFHISTO_FRAMES, DIFHISTO_HEIGHT, 2, 0);
  free_loaded(&out);
}

}  // namespace

void difhisto_run() {
  std::vector<int32_t> a(DIFHISTO_FRAMES, 0), b(DIFHISTO_FRAMES, 0), c(DIFHISTO_FRAMES, 0);
  // Frame 0 has no predecessor, so the loop never fills column 0 and it stays a full red bar.
  a[0] = 255;
  frame_pixels prev;
  for (int i = 0; i < DIFHISTO_FRAMES; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "difhisto\\brennik_exp_%04d.png", i);
    log_printf("process %s", name);
    frame_pixels cur;
    int channels = 0;
    cur.px = image_load_file(name, &cur.w, &cur.h, &channels, 4, 0);
    if (!cur.px) {
      log_printf("errrorr %s", name);
      break;
    }
    log_printf("res %d %d", cur.w, cur.h);
    if (prev.px) {
      // Frames of another size cannot be compared: the plot ends here.
      if (cur.w != prev.w || cur.h != prev.h) {
        log_printf("difhisto: %s is %d x %d, not %d x %d", name, cur.w, cur.h, prev.w, prev.h);
        std::free(cur.px);
        break;
      }
      int32_t avg[3];
      channel_averages(cur, prev, avg);
      a[i] = avg[0], b[i] = avg[2], c[i] = avg[1];
      std::free(prev.px);
      log_printf("%d %d %d", a[i], b[i], c[i]);
    }
    prev = cur;
  }
  // The last frame kept is still owned here, after either break too; it is null if the first load
  // failed, which free accepts.
  std::free(prev.px);
  log_printf("saving results");
  plot(a, b, c);
}
