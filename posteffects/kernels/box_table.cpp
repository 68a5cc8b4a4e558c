// The 2r x 2r box average through the divide tables. Nothing calls it.
#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "posteffects/kernels/box_table.h"
#include "posteffects/kernels/tables.h"

void box_blur_table(int, int slot, int r) {
  uint32_t** swap = slot_frame(FRAME_ROLE_WORK, slot);
  const int32_t w = gfx_frame_width, h = gfx_frame_height, side = 2 * r;
  // A box larger than the frame would read past it.
  if (!swap || !*swap || !gfx_frame || r < 1 || side > w || side + 1 > h) return;
  const uint32_t* d = gfx_frame;
  uint32_t* x = *swap;
  const uint8_t* table = r <= BOX_DIVIDE_RADII ? pfx_ktab.box_divide_tables[r] : nullptr;
  const int32_t area = 4 * r * r;
  auto divide = [&](int32_t s) { return uint32_t(table ? table[s] : s / area); };
  int32_t start[3] = {0, 0, 0};  // sums of the box at the start of the row
  auto add_pixel = [](int32_t* s, uint32_t p, int sign) {
    s[0] += sign * int32_t(p & 255), s[1] += sign * int32_t((p >> 8) & 255), s[2] += sign * int32_t((p >> 16) & 255);
  };
  for (int32_t y = 0; y < side; ++y)
    for (int32_t c = 0; c < side; ++c) add_pixel(start, d[int64_t(y) * w + c], 1);
  for (int32_t y0 = 0; y0 <= h - side - 2; ++y0) {
    int32_t s[3] = {start[0], start[1], start[2]};
    for (int32_t x0 = 0; x0 <= w - side - 1; ++x0) {
      x[int64_t(y0 + r) * w + x0 + r] = divide(s[2]) << 16 | divide(s[1]) << 8 | divide(s[0]);
      if (x0 == w - side - 1) break;
      for (int32_t k = 0; k < side; ++k) {
        const int64_t row = int64_t(y0 + k) * w;
        add_pixel(s, d[row + x0], -1);
        add_pixel(s, d[row + x0 + side], 1);
      }
    }
    for (int32_t c = 0; c < side; ++c) {
      add_pixel(start, d[int64_t(y0) * w + c], -1);
      add_pixel(start, d[int64_t(y0 + side) * w + c], 1);
    }
  }
  swap_ptr(&gfx_frame, swap);
}
