// Pixels, rectangles, fills and the small whole-buffer operations.
#include "gfx/raster/pixel.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

#include "gfx/raster/line.h"
#include "gfx/raster/raster_ops.h"

namespace {

// The product is taken in 64 bits, so a large frame cannot overflow it.
int64_t frame_pixels() { return int64_t(gfx_width()) * gfx_height(); }

// Pixel runs: p[i] = v, or p[i] ^= v. The SSE2 path stores four pixels at
// a time from the first 16-byte boundary; the scalar twin does the head, the
// tail and buffers whose address is not a multiple of 4.
void fill_run_scalar(uint32_t* p, int64_t n, uint32_t v) {
  for (int64_t i = 0; i < n; ++i) p[i] = v;
}

void xor_run_scalar(uint32_t* p, int64_t n, uint32_t v) {
  for (int64_t i = 0; i < n; ++i) p[i] ^= v;
}

template <bool Xor>
void run_sse2(uint32_t* p, int64_t n, uint32_t v) {
  auto scalar = Xor ? xor_run_scalar : fill_run_scalar;
  // Whole-pixel steps from such an address can never reach a 16-byte boundary, which the aligned
  // loads and stores below need, so the scalar twin does the entire run.
  if (reinterpret_cast<uintptr_t>(p) & 3) {
    scalar(p, n, v);
    return;
  }
  // Pixels up to the next 16-byte boundary: an address ending in 4 gives 12 / 4 = 3, an aligned
  // one gives 0.
  int64_t head = int64_t((16 - (reinterpret_cast<uintptr_t>(p) & 15)) & 15) / 4;
  if (head > n) head = n;
  scalar(p, head, v);
  p += head;
  n -= head;
  const __m128i vv = _mm_set1_epi32(int32_t(v));
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i* q = reinterpret_cast<__m128i*>(p + i);
    _mm_store_si128(q, Xor ? _mm_xor_si128(_mm_load_si128(q), vv) : vv);
  }
  scalar(p + i, n - i, v);
}

template <bool Xor>
void rect_run(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t v) {
  if (y1 > y2 || x1 > x2) return;
  const int64_t W = gfx_width();
  // Both ends are inclusive, so x1 = 3, x2 = 5 is a run of 3 pixels. Rows lie gfx_width() pixels
  // apart in buf.
  for (int64_t y = y1; y <= y2; ++y) run_sse2<Xor>(buf + y * W + x1, int64_t(x2) - x1 + 1, v);
}

// With Key set, a table entry of 0 leaves the destination pixel as it was.
template <bool Key>
void lut2(uint32_t* dst, int64_t n, const uint8_t* a, const uint8_t* b, const uint32_t* table,
          uint8_t oa, uint8_t ob) {
  for (int64_t i = 0; i < n; ++i) {
    // The sum reaches at most 510 and wraps at 255, not 256: 200 + 100 gives 45, and 255 + 0 gives
    // 0. Row and column 255 of the table are therefore not read.
    const uint32_t ia = (uint32_t(a[i]) + oa) % 255;
    const uint32_t ib = (uint32_t(b[i]) + ob) % 255;
    const uint32_t v = table[ib * 256 + ia];
    if (!Key || v) dst[i] = v;
  }
}

// Bytes 0..2 of the mean of two pixels, each byte halved first; the fourth
// byte is taken from keep.
inline uint32_t halves(uint32_t a, uint32_t b, uint32_t keep) {
  // The masks drop the bit that each byte's shift pushes into the byte below. Each half is at most
  // 127, so the sum stays within 254 and carries nothing over; 255 with 255 gives 254, 1 with 1
  // gives 0.
  return (((a >> 1) & 0x007F7F7Fu) + ((b >> 1) & 0x007F7F7Fu)) | (keep & 0xFF000000u);
}

}  // namespace

void gfx_fill_frame(uint32_t* buf, const uint8_t* rgb) {
  run_sse2<false>(buf, frame_pixels(), gfx_rgb_value(rgb));
}

void gfx_clear_frame(uint32_t* buf) {
  if (!buf) buf = gfx_frame;
  // Before the engine has a default frame there is nothing to clear.
  if (!buf || frame_pixels() <= 0) return;
  std::memset(buf, 0, size_t(frame_pixels()) * 4);
}

void gfx_rect(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb) {
  gfx_line(buf, x1, y1, x2, y1, rgb);
  gfx_line(buf, x2, y1, x2, y2, rgb);
  gfx_line(buf, x2, y2, x1, y2, rgb);
  gfx_line(buf, x1, y2, x1, y1, rgb);
}

void gfx_rect_aa(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const uint8_t* rgb, uint8_t alpha) {
  // Each side starts where the one before ended, and with skip_first 0 that shared corner is
  // blended twice.
  gfx_line_aa(buf, x1, y1, x2, y1, rgb, alpha, 0);
  gfx_line_aa(buf, x2, y1, x2, y2, rgb, alpha, 0);
  gfx_line_aa(buf, x2, y2, x1, y2, rgb, alpha, 0);
  gfx_line_aa(buf, x1, y2, x1, y1, rgb, alpha, 0);
}

void gfx_fill_rect(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const uint8_t* rgb) {
  rect_run<false>(buf, x1, y1, x2, y2, gfx_rgb_value(rgb));
}

void gfx_xor_rect(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const uint8_t* rgb) {
  rect_run<true>(buf, x1, y1, x2, y2, gfx_rgb_value(rgb));
}

void gfx_put_pixel(uint32_t* buf, int32_t x, int32_t y, uint32_t colour) {
  if (gfx_in_clip(x, y)) buf[int64_t(y) * gfx_width() + x] = colour;
}

void gfx_blend_pixel(uint32_t* buf, int32_t x, int32_t y, uint32_t colour, uint8_t alpha) {
  if (!gfx_in_clip(x, y)) return;
  uint8_t* p = reinterpret_cast<uint8_t*>(buf + int64_t(y) * gfx_width() + x);
  // Splits the packed value: 0x00112233 gives blue 0x33, green 0x22, red 0x11. The blend rounds
  // down, so even alpha 0 lowers a non-zero byte by one: 200 * 255 >> 8 is 199.
  const gfx_bgr c{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
  gfx_blend_pixel_bytes(p, c, alpha);
}

void gfx_lut2_frame(const uint8_t* a, const uint8_t* b, const uint32_t* table, uint8_t oa,
                    uint8_t ob) {
  lut2<false>(gfx_frame, frame_pixels(), a, b, table, oa, ob);
}

void gfx_lut2_frame_key(const uint8_t* a, const uint8_t* b, const uint32_t* table, uint8_t oa,
                        uint8_t ob) {
  lut2<true>(gfx_frame, frame_pixels(), a, b, table, oa, ob);
}

void gfx_lut2_256(uint32_t* dst, const uint8_t* a, const uint8_t* b, const uint32_t* table,
                  uint8_t oa, uint8_t ob) {
  lut2<false>(dst, 65536, a, b, table, oa, ob);
}

void gfx_invert_frame() {
  // The whole frame, whatever its height (never more rows than it has).
  run_sse2<true>(gfx_frame, frame_pixels(), 0x00FFFFFFu);
}

void gfx_invert_picture(picture* pic) {
  run_sse2<true>(reinterpret_cast<uint32_t*>(pic->pixels), int64_t(pic->width) * pic->height,
                 0x00FFFFFFu);
}

void gfx_split_rgb_planes(uint8_t* source, uint8_t* destination) {
  for (int32_t i = 0; i < 65536; ++i)
    for (int32_t c = 0; c < 3; ++c) destination[c * 65536 + i] = source[3 * i + c];
  std::free(source);
}

void gfx_extract_channel(uint8_t* destination, const uint32_t* buf, int32_t channel) {
  // The mask keeps the shift within 0..24; channel 5 reads the same byte as channel 1.
  const int shift = (channel & 3) * 8;
  const int64_t n = frame_pixels();
  for (int64_t i = 0; i < n; ++i) destination[i] = uint8_t(buf[i] >> shift);
}

void gfx_widen_320x240(uint32_t* destination, const uint32_t* source) {
  constexpr int32_t SW = 320, SH = 240, DW = 640, DH = 480;
  // The even output rows come first because the second loop builds the odd ones from them. Source
  // rows are taken from the bottom up: k = 0 copies source row 239 to output row 0.
  for (int32_t k = 0; k < SH; ++k) {
    const uint32_t* s = source + (SH - 1 - k) * SW;
    uint32_t* d = destination + (2 * k) * DW;
    for (int32_t i = 0; i < SW - 1; ++i) {
      d[2 * i] = s[i];
      d[2 * i + 1] = halves(s[i], s[i + 1], d[2 * i + 1]);
    }
    // The last source column has no right neighbour to average with, so it fills both of its
    // output columns.
    d[DW - 2] = s[SW - 1];
    d[DW - 1] = s[SW - 1];
  }
  for (int32_t k = 0; k < SH - 1; ++k) {
    const uint32_t* up = destination + (2 * k) * DW;
    const uint32_t* down = up + 2 * DW;
    uint32_t* d = destination + (2 * k + 1) * DW;
    for (int32_t i = 0; i < DW; ++i) d[i] = halves(up[i], down[i], d[i]);
  }
  // Row 479 has no even row below it, so it repeats row 478.
  std::memcpy(destination + (DH - 1) * DW, destination + (DH - 2) * DW, DW * 4);
}

void gfx_thumb_index_init(int32_t* table, int32_t width, int32_t height, int32_t flip) {
  for (int32_t j = 0; j < 27; ++j) {
    // The divisors 26 and 35 are the last thumb row and column, so the picture's edges are hit
    // exactly. For height 480, row 13 gives 13 * 479 / 26 = 239, or 240 when flipped.
    const int32_t r = (j * (height - 1)) / 26;
    const int32_t row = flip ? height - 1 - r : r;
    for (int32_t i = 0; i < 36; ++i) table[j * 36 + i] = row * width + (i * (width - 1)) / 35;
  }
}
