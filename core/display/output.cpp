// The output frame into display memory: the 1:1 copy, the scaled draw of
// output displays with the shutdown logo, and the preview scalers.
#include "core/display/output.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/runstate.h"
#include "core/base/text.h"
#include "core/config/engine_settings.h"
#include "core/config/ini.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/resample.h"
#include "gfx/tables.h"

// Turns 32-bit frames into pictures in display memory, whose rows lie `pitch` bytes apart.
// output_display_draw reads gfx_frame2, blends the logos into it when the engine quits, and then
// either copies it row by row or hands a part of it to the resampler in output_kern, as
// engine_settings asks. The preview functions take their source as an argument: the fixed-ratio
// ones are parameter sets for shrink, and the free-ratio ones compute steps for nearest, except
// the bilinear one, which has its own loop. The frame size comes from gfx_frame_width and
// gfx_frame_height at each call, so the source must match them wherever they are read.
picture shutdown_logo_1;
picture shutdown_logo_2;
picture shutdown_logo_3;

namespace {
// The initialisers are positional and must keep the member order of output_kernels.
constexpr output_kernels real_kernels = {gfx_resample_bilinear_rgb, gfx_blit_alpha, gfx_blit_add_scaled};

// The pitch counts bytes, so the step is taken on a byte pointer; y is widened first so that the
// product cannot overflow 32 bits.
uint32_t* row_at(uint32_t* dst, int32_t pitch, int32_t y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + static_cast<ptrdiff_t>(y) * pitch);
}

// One row of n pixels: 16 pixels a step with streaming stores into an
// aligned destination, the rest (and an unaligned row) by plain copies.
void row_copy(uint32_t* dst, const uint32_t* src, int32_t n) {
#if defined(__SSE2__)
  // The streaming store faults on an address that is not a multiple of 16. The test is made per
  // row because the pitch can change the alignment from one row to the next.
  if ((reinterpret_cast<uintptr_t>(dst) & 15) == 0) {
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
      const auto* s = reinterpret_cast<const __m128i*>(src + x);
      auto* d = reinterpret_cast<__m128i*>(dst + x);
      // Only the destination is known to be aligned, so the source is read with unaligned loads.
      const __m128i a = _mm_loadu_si128(s), b = _mm_loadu_si128(s + 1);
      const __m128i c = _mm_loadu_si128(s + 2), e = _mm_loadu_si128(s + 3);
      _mm_stream_si128(d, a);
      _mm_stream_si128(d + 1, b);
      _mm_stream_si128(d + 2, c);
      _mm_stream_si128(d + 3, e);
    }
    // Widths that are not a multiple of 16 keep their last pixels.
    if (x < n) std::memcpy(dst + x, src + x, static_cast<size_t>(n - x) * 4);
    return;
  }
#endif
  std::memcpy(dst, src, static_cast<size_t>(n) * 4);
}

}  // namespace

// Starts as a copy of the real kernels; replacing a member redirects the calls of
// output_display_draw only.
output_kernels output_kern = real_kernels;

void output_kernels_reset() { output_kern = real_kernels; }

void frame_to_surface(uint8_t* destination, const uint32_t* frame, int32_t pitch) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  for (int32_t y = 0; y < h; ++y)
    row_copy(reinterpret_cast<uint32_t*>(destination + static_cast<ptrdiff_t>(y) * pitch), frame + static_cast<ptrdiff_t>(y) * w, w);
#if defined(__SSE2__)
  // Streaming stores are weakly ordered; one fence after the last row makes them visible before
  // any store that follows, such as a signal that the picture is complete.
  _mm_sfence();
#endif
}

// Gives the same pixels as frame_to_surface by ordinary stores, so it needs neither alignment nor
// a fence.
void frame_to_surface_scalar(uint8_t* destination, const uint32_t* frame, int32_t pitch) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(destination + static_cast<ptrdiff_t>(y) * pitch, frame + static_cast<ptrdiff_t>(y) * w,
                static_cast<size_t>(w) * 4);
}

void output_display_draw(uint8_t* memory, int32_t pitch) {
  const engine_settings_block& es = engine_settings;
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  const int32_t ow = es.output_width, oh = es.output_height;
  // Both row numbers are inclusive: a full frame of 1080 rows is 0 to 1079.
  const int32_t first = es.output_row_first, last = es.output_row_last;

  if (engine_state.load(std::memory_order_acquire) == ENGINE_QUIT && !ini_has("no_shutdown_logo")) {
    // The logo goes onto the output frame itself, drawn as the default frame.
    swap_ptr(&gfx_frame, &gfx_frame2);
    const picture* l1 = &shutdown_logo_1;
    const int32_t x = (fw - l1->width) >> 1;
    // Halving the difference of the sizes centres the logo; the second logo reuses this x and so
    // shares the first one's left edge.
    output_kern.blit_alpha(gfx_frame, x, (fh - l1->height) >> 1, -1, -1, l1, 0, 0, 1, 0, 255);
    // The 300 is added before the halving, so this logo sits 150 rows below the centre.
    output_kern.blit_alpha(gfx_frame, x, (fh - shutdown_logo_2.height + 300) >> 1, -1, -1, &shutdown_logo_2, 0, 0, 1, 0, 255);
    output_kern.blit_add_scaled(gfx_frame, (fw - shutdown_logo_3.width) >> 1, (fh - shutdown_logo_3.height) >> 1, -1, -1,
                                &shutdown_logo_3, 0, 0, 255);
    // Swapping back restores gfx_frame2 as the output frame, which all the paths below read.
    swap_ptr(&gfx_frame, &gfx_frame2);
  }

  // Equal sizes alone are not enough: a narrower row window still has to be stretched to the
  // output height.
  if (ow == fw && oh == fh && first == 0 && last == fh - 1) {
    frame_to_surface(memory, gfx_frame2, pitch);
    return;
  }
  auto* dst = reinterpret_cast<uint32_t*>(memory);
  const uint32_t* window = gfx_frame2 + static_cast<ptrdiff_t>(first) * fw;
  const int32_t rows = last - first + 1;
  // The height follows from the output width and the frame's aspect: 1920 x 1080 on 1024 x 768
  // gives h = 576 and top = 96, so 576 rows are drawn from row 96. When h reaches the output
  // height, top is 0 and the picture fills all rows.
  if (es.output_nostretch) {
    const int32_t h = fh * ow / fw;
    const int32_t top = h < oh ? (oh - h) >> 1 : 0;
    // The kernel takes both pitches in pixels, hence the division by 4.
    output_kern.resample(row_at(dst, pitch, top), ow, oh - 2 * top, window, fw, rows, fw, pitch / 4);
    return;
  }
  if (first == 0 && last == fh - 1) {
    // Keep-aspect cuts the sides; an output wider than the frame's aspect
    // gives a negative cut, and then the whole frame is shown.
    const int32_t cut = es.output_keep_aspect && es.output_x0 > 0 ? es.output_x0 : 0;
    // The cut is taken from both sides: 240 on a 1920-pixel frame starts at column 240 and reads
    // 1440 columns, while the source pitch stays the full frame width.
    output_kern.resample(dst, ow, oh, gfx_frame2 + cut, fw - 2 * cut, fh, fw, pitch / 4);
    return;
  }
  // A partial row window is stretched over the whole output at full frame width; the keep-aspect
  // cut does not apply here.
  output_kern.resample(dst, ow, oh, window, fw, rows, fw, pitch / 4);
}

namespace {

// A fixed-ratio shrinker. k2 is twice the ratio (5 for 2.5): column pairs
// start at k2 * j, sample positions are ceil(k2 * i / 2).
struct shrink_spec {
  int32_t sw, sh, dw, dh;
  int32_t k2;
  int32_t d;     // averaging: the row offset of the second sample row; 0 picks
};

// Rounds halves up: k2 = 5 gives 0, 3, 5, 8 for i = 0 to 3. An even k2 gives exact multiples of
// the ratio.
int32_t at_half(int32_t k2, int32_t i) { return (k2 * i + 1) >> 1; }

void shrink(const shrink_spec& s, const uint32_t* src, uint32_t* dst, int32_t pitch) {
  // Rows are shrunk by the same ratio as columns, so a wide source leaves bars: 720 * 2 / 8 = 180
  // rows in 240 gives a bar of 30 above and below.
  const int32_t image = s.sh * 2 / s.k2;
  const int32_t bar = image < s.dh ? (s.dh - image) >> 1 : 0;
  for (int32_t y = 0; y < s.dh; ++y) {
    uint32_t* out = row_at(dst, pitch, y);
    if (y < bar || y >= bar + image) {
      std::memset(out, 0, static_cast<size_t>(s.dw) * 4);
      continue;
    }
    const int32_t r = y - bar;
    if (s.d == 0) {
      const uint32_t* in = src + static_cast<ptrdiff_t>(at_half(s.k2, r)) * s.sw;
      // Keeps two neighbouring pixels from each group of k2: for k2 = 5 the source columns are 0,
      // 1, 5, 6, 10, 11. The target width must be even.
      for (int32_t j = 0; j < s.dw / 2; ++j) {
        out[2 * j] = in[s.k2 * j];
        out[2 * j + 1] = in[s.k2 * j + 1];
      }
      continue;
    }
    const uint32_t* in0 = src + static_cast<ptrdiff_t>(at_half(s.k2, r)) * s.sw;
    // The second sample row must still lie in the source: for 1080 rows at ratio 6 the last pair
    // is 1074 and 1077.
    const uint32_t* in1 = in0 + static_cast<ptrdiff_t>(s.d) * s.sw;
    for (int32_t x = 0; x < s.dw; ++x) {
      const int32_t c = at_half(s.k2, x);
      const uint32_t p[4] = {in0[c], in0[c + 1], in1[c], in1[c + 1]};
      uint32_t v = 0;
      for (int b = 0; b < 32; b += 8) {
        // Each byte is summed separately; the largest sum, 1020, shifts down to 255, so nothing
        // spills into the next channel.
        const uint32_t sum = (p[0] >> b & 255) + (p[1] >> b & 255) + (p[2] >> b & 255) + (p[3] >> b & 255);
        v |= (sum >> 2) << b;
      }
      out[x] = v;
    }
  }
}

uint32_t* clear_rows(uint32_t* dst, int32_t pitch, int32_t from, int32_t count, int32_t x0, int32_t width) {
  for (int32_t y = from; y < from + count; ++y) std::memset(row_at(dst, pitch, y) + x0, 0, static_cast<size_t>(width) * 4);
  return dst;
}

// Nearest-neighbour: the image of iw x ih at (x0, y0), source row length
// src_len, steps sx and sy (8.8), row positions from y_base.
void nearest(const uint32_t* src, int32_t src_len, uint32_t* dst, int32_t pitch, int32_t x0, int32_t y0, int32_t iw,
             int32_t ih, int32_t sx, int32_t sy, int32_t y_base) {
  // Positions are multiplied out rather than accumulated, and the fraction is dropped: a step of
  // 384 (1.5) reads source rows 0, 1, 3, 4. Callers round their steps down, which keeps the last
  // position inside the source.
  for (int32_t y = 0; y < ih; ++y) {
    const uint32_t* in = src + static_cast<ptrdiff_t>((y_base + y * sy) >> 8) * src_len;
    uint32_t* out = row_at(dst, pitch, y0 + y) + x0;
    for (int32_t x = 0; x < iw; ++x) out[x] = in[(x * sx) >> 8];
  }
}

}  // namespace

// The values are source size, target size, twice the ratio, and the second row's offset, where 0
// selects picking instead of averaging.
void shrink_1280x720_to_320x240_pick(const uint32_t* s, uint32_t* d, int32_t p) { shrink({1280, 720, 320, 240, 8, 0}, s, d, p); }
void shrink_1920x1080_to_320x240_pick(const uint32_t* s, uint32_t* d, int32_t p) { shrink({1920, 1080, 320, 240, 12, 0}, s, d, p); }
void shrink_640x480_to_320x240_pick(const uint32_t* s, uint32_t* d, int32_t p) { shrink({640, 480, 320, 240, 4, 0}, s, d, p); }
void shrink_800x600_to_320x240_pick(const uint32_t* s, uint32_t* d, int32_t p) { shrink({800, 600, 320, 240, 5, 0}, s, d, p); }
void shrink_1280x720_to_320x240_avg(const uint32_t* s, uint32_t* d, int32_t p) { shrink({1280, 720, 320, 240, 8, 2}, s, d, p); }
void shrink_1920x1080_to_320x240_avg(const uint32_t* s, uint32_t* d, int32_t p) { shrink({1920, 1080, 320, 240, 12, 3}, s, d, p); }
void shrink_1280x720_to_160x120_avg(const uint32_t* s, uint32_t* d, int32_t p) { shrink({1280, 720, 160, 120, 16, 4}, s, d, p); }
void shrink_1920x1080_to_160x120_avg(const uint32_t* s, uint32_t* d, int32_t p) { shrink({1920, 1080, 160, 120, 24, 6}, s, d, p); }
void shrink_640x480_to_160x120_avg(const uint32_t* s, uint32_t* d, int32_t p) { shrink({640, 480, 160, 120, 8, 2}, s, d, p); }
void shrink_800x600_to_160x120_avg(const uint32_t* s, uint32_t* d, int32_t p) { shrink({800, 600, 160, 120, 10, 2}, s, d, p); }
void shrink_1280x720_to_640x480_avg(const uint32_t* s, uint32_t* d, int32_t p) { shrink({1280, 720, 640, 480, 4, 1}, s, d, p); }
void shrink_1920x1080_to_640x480_avg(const uint32_t* s, uint32_t* d, int32_t p) { shrink({1920, 1080, 640, 480, 6, 1}, s, d, p); }
void shrink_640x480_to_320x240_avg(const uint32_t* s, uint32_t* d, int32_t p) { shrink({640, 480, 320, 240, 4, 1}, s, d, p); }
void shrink_800x600_to_320x240_avg(const uint32_t* s, uint32_t* d, int32_t p) { shrink({800, 600, 320, 240, 5, 1}, s, d, p); }

void scale_frame_to_640x480(const uint32_t* src, uint32_t* dst, int32_t pitch) {
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  // Both axes are scaled independently, so the picture fills the target without bars whatever the
  // frame's aspect.
  nearest(src, fw, dst, pitch, 0, 0, 640, 480, fw * 256 / 640, fh * 256 / 480, 0);
}

void scale_window_nearest(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t first,
                          int32_t last, int32_t pitch) {
  // The sizes are divisors below, so an empty target must leave here.
  if (width <= 0 || height <= 0) return;
  const int32_t fw = gfx_frame_width;
  // The base row is in 8.8 like the steps: rows 100 to 459 into 240 rows give a step of 384
  // starting at 25600.
  nearest(src, fw, dst, pitch, 0, 0, width, height, fw * 256 / width, (last - first + 1) * 256 / height, first * 256);
}

void scale_frame_to_1024x768_aspect(const uint32_t* src, uint32_t* dst, int32_t pitch) {
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  // A frame twice as wide as high gives 512 rows and bars of 128. Frames narrower than 4:3 are
  // capped at 768 rows and fill the width too; the minimum of 1 keeps the step's divisor from
  // being zero.
  const int32_t h = std::max(1, static_cast<int32_t>(std::min(768.0f, 1024.0f / (static_cast<float>(fw) / fh))));
  const int32_t bar = (768 - h) >> 1;
  if (bar > 0) {
    clear_rows(dst, pitch, 0, bar, 0, 1024);
    clear_rows(dst, pitch, h + bar, bar, 0, 1024);
  }
  nearest(src, fw, dst, pitch, 0, bar, 1024, h, fw * 256 / 1024, fh * 256 / h, 0);
}

void scale_frame_aspect(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t pitch) {
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  const float a = static_cast<float>(fw) / fh;
  int32_t iw = width, ih = height, x0 = 0;
  // With an aspect of 2, a 1000 x 400 target is limited by its height: iw = 800, x0 = 100. A 600 x
  // 400 target is limited by its width: ih = 300, with bars of 50 rows.
  if (width / a >= height) {
    iw = std::min(width, static_cast<int32_t>(a * height));
    x0 = (width - iw) / 2;
  } else {
    ih = static_cast<int32_t>(width / a);
  }
  // Truncation can bring a tiny target to zero, which would divide by zero in the steps; nothing
  // is written then.
  if (iw <= 0 || ih <= 0) return;
  const int32_t bar = (height - ih) >> 1;
  if (bar > 0) {
    clear_rows(dst, pitch, 0, bar, x0, iw);
    clear_rows(dst, pitch, height - bar, bar, x0, iw);
  }
  nearest(src, fw, dst, pitch, x0, bar, iw, ih, fw * 256 / iw, fh * 256 / ih, 0);
}

void scale_1024rows_43(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t pitch) {
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  const int32_t ih = std::min(height, static_cast<int32_t>(width / 1.3333334f));
  if (width <= 0 || ih <= 0) return;
  // Source rows are 1024 pixels apart whatever the frame width, though the steps cover only the
  // frame's part. The image starts at the top row, and rows below ih are left untouched.
  nearest(src, 1024, dst, pitch, 0, 0, width, ih, fw * 256 / width, fh * 256 / ih, 0);
}

void scale_640rows_to_1024_bilinear(const uint32_t* src, uint32_t* dst, int32_t pitch) {
  const int32_t sx = gfx_frame_width * 256 / 1024, sy = gfx_frame_height * 256 / 768;
  // Each row also reads the source row below it. With 480 source rows the step is 160, so y = 766
  // blends rows 478 and 479, while y = 767 would reach row 480, past the end.
  for (int32_t y = 0; y < 767; ++y) {
    const int32_t py = y * sy;
    const uint32_t* r0 = src + static_cast<ptrdiff_t>(py >> 8) * 640;
    const uint32_t* r1 = r0 + 640;
    auto* out = reinterpret_cast<uint8_t*>(row_at(dst, pitch, y));
    for (int32_t x = 0; x < 1024; ++x) {
      const int32_t px = x * sx;
      const int32_t X = px >> 8;
      // The right neighbour of the last column stays on the row.
      const int32_t X1 = std::min(X + 1, 639);
      // The top four bits of each fraction choose one of 256 weight sets: at x = 2, y = 1 with
      // steps of 160 the fractions are 64 and 160, giving 10 * 16 + 4 = 164. The weights follow
      // the order of p: upper left, upper right, lower left, lower right.
      const uint8_t* w = gfx_bilinear_weights[((py & 255) >> 4) * 16 + ((px & 255) >> 4)];
      const uint32_t p[4] = {r0[X], r0[X1], r1[X], r1[X1]};
      // Only the low three bytes are blended; the fourth byte of the destination pixel keeps its
      // value.
      for (int b = 0; b < 3; ++b) {
        const uint32_t sum = (p[0] >> (8 * b) & 255) * w[0] + (p[1] >> (8 * b) & 255) * w[1] +
                             (p[2] >> (8 * b) & 255) * w[2] + (p[3] >> (8 * b) & 255) * w[3];
        out[4 * x + b] = static_cast<uint8_t>(sum >> 8);
      }
    }
  }
}
