// Cross-fade and mix kernels, and the switch of the kernel path. The
// byte-wise kernels run an op of kernels_ops.h (scalar twin and vector form
// side by side); the per-pixel ones keep their scalar twin `one` beside the
// SSE2 step `four`.
#include <algorithm>

#include "gfx/raster/kernels.h"
#include "gfx/raster/kernels_simd.h"
#include "gfx/raster/luma_key.h"

using namespace pixk;

namespace {

// x86-64 always has SSE2; AVX2 only where the processor (and the system's
// saving of its registers) says so. Also runs before main, hence the init.
uint8_t fastest_path() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? PIX_PATH_AVX2 : PIX_PATH_SSE2;
}

bool has_wide() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
}

}  // namespace

pix_kernel_state pix_kernels = {fastest_path(), has_wide()};
luma_key_tables luma_key_table;

void pix_kernels_init() { pix_kernels = {fastest_path(), has_wide()}; }
void pix_kernels_reset() { pix_kernels_init(); }
void pix_path_set(uint8_t path) {
  if (path == PIX_PATH_SCALAR || path == PIX_PATH_SSE2)
    pix_kernels = {path, false};
  else
    pix_kernels_init();
}
void pix_wide_set(bool on) { pix_kernels.wide = on && pix_kernels.path == PIX_PATH_AVX2 && has_wide(); }

namespace {

// Fewer pixels than this read the key window as it is: checking it for a
// ramp takes a few microseconds.
constexpr int64_t LUMAKEY_RAMP_MIN = 8192;
// The same for the masked fade's table.
constexpr int64_t MASK_RAMP_MIN = 8192;

uint8_t* bytes_of(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }
const uint8_t* bytes_of(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }

void xfade_bytes(uint8_t* d, const uint8_t* s, int32_t f, int64_t bytes) {
  each_byte(d, d, s, bytes, op_fade{{f, 0, 0}});
}

}  // namespace

void pix_xfade(uint32_t* dst, const uint32_t* src, int32_t f, int32_t count) {
  xfade_bytes(bytes_of(dst), bytes_of(src), f, pair_pixels(count_pixels(count)) * 4);
}

void pix_xfade_twice(uint32_t* dst, const uint32_t* src, int32_t f, int32_t count) {
  each_byte(bytes_of(dst), bytes_of(dst), bytes_of(src), pair_pixels(count_pixels(count)) * 4, op_fade_twice{{f, 0, 0}});
}

void pix_xfade_pitch(uint32_t* dst, const uint32_t* src, int32_t f, int32_t src_skip) {
  const int64_t row = pair_pixels(gfx_width()) * 4;
  const int64_t src_row = int64_t(gfx_width()) * 4 + src_skip;
  uint8_t* d = bytes_of(dst);
  const uint8_t* s = bytes_of(src);
  for (int32_t y = 0; y < gfx_height(); y++)
    xfade_bytes(d + y * int64_t(gfx_width()) * 4, s + y * src_row, f, row);
}

void pix_xfade_mask(uint32_t* dst, const uint32_t* src, const uint8_t* mask, const uint8_t* lut) {
  uint8_t* d = bytes_of(dst);
  const uint8_t* s = bytes_of(src);
  auto one = [&](int64_t i) {
    const int f = lut[mask[i]];
    for (int k = 0; k < 4; k++) d[i * 4 + k] = fade_byte(d[i * 4 + k], s[i * 4 + k], f);
  };
  auto four = [&](int64_t i) {
    const uint32_t m = load32(mask + i);
    const uint32_t fs = uint32_t(lut[m & 255]) | uint32_t(lut[(m >> 8) & 255]) << 8 |
                        uint32_t(lut[(m >> 16) & 255]) << 16 | uint32_t(lut[m >> 24]) << 24;
    __m128i flo, fhi;
    spread4(_mm_unpacklo_epi16(lo16(_mm_cvtsi32_si128(int32_t(fs))), _mm_setzero_si128()), &flo,
            &fhi);
    store(d + i * 4, fade_bytes(load(d + i * 4), load(s + i * 4), flo, fhi));
  };
  // AVX2 works the factors out where the table is a ramp and looks them up
  // 32 at a time where it is not.
  const int64_t n = frame_pair_pixels();
  int64_t from = 0;
  if (pix_kernels.path == PIX_PATH_AVX2) {
    mask_ramp ramp;
    if (n >= MASK_RAMP_MIN && mask_ramp_find(lut, &ramp))
      from = avx2_mask_ramp(d, s, mask, lut, ramp, n);
    else
      from = avx2_mask(d, s, mask, lut, n);
  }
  each_pixel(n, one, four, from);
}

namespace pixk {

bool mask_ramp_find(const uint8_t* lut, mask_ramp* out) {
  auto fits = [lut](const mask_ramp& t, int from, int step) {
    for (int j = 0; j < 256; j += step)
      if (lut[(from + j) & 255] != mask_ramp_factor(t, (from + j) & 255)) return false;
    return true;
  };
  // An entry strictly between 0 and 255 fixes the shift for each start r
  // and fold; each is tried at eight entries first, then at all.
  int anchor = -1;
  for (int m = 0; m < 256 && anchor < 0; m++)
    if (lut[m] != 0 && lut[m] != 255) anchor = m;
  if (anchor < 0) {
    // All ends: only a table of one value is a ramp.
    const mask_ramp t{0, lut[0] ? 255 : -255, false};
    if (!fits(t, 0, 1)) return false;
    *out = t;
    return true;
  }
  for (int fold = 0; fold < 2; fold++)
    for (int r = 0; r < 256; r++) {
      mask_ramp t{r, 0, fold != 0};
      t.shift = lut[anchor] - mask_ramp_factor(t, anchor);
      if (fits(t, anchor + 1, 32) && fits(t, anchor, 1)) {
        *out = t;
        return true;
      }
    }
  return false;
}

bool lumakey_ramp_find(const uint32_t* key, int32_t level, lumakey_ramp* out) {
  // Beyond level 256 a window may leave the table's slots.
  if (level < 0 || level > 256) return false;
  auto gives = [key](const lumakey_ramp& r, int32_t s) { return key[s] == uint32_t(lumakey_ramp_factor(r, s)) * 0x00010001u; };
  // A slot built for key level k ramps from entry 256 + k over 256 - 2k
  // entries (a hard key, 256 - 2k below 1, is a step: a ramp one entry
  // wide), and the window starts at entry 2 x level. Each k is tried at
  // sixteen sums first, then over the whole window.
  for (int32_t k = -255; k <= 255; k++) {
    lumakey_ramp r{2 * level - 256 - k, 256 - 2 * k};
    if (r.w < 1) r.c += 1 - r.w, r.w = 1;
    bool likely = true;
    for (int32_t s = 0; s < 766 && likely; s += 96) likely = gives(r, s) && gives(r, 765 - s);
    if (!likely) continue;
    int32_t s = 0;
    while (s < 766 && gives(r, s)) s++;
    if (s == 766) {
      *out = r;
      return true;
    }
  }
  return false;
}

}  // namespace pixk

void pix_xfade_lumakey(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t level,
                       int32_t count) {
  // An entry's low half is the factor of the blue and red bytes, its high
  // half that of green and alpha; the table keeps both halves equal.
  const uint32_t* key = luma_key_table.key_factors[slot] + 6 * level;
  auto factor = [key](uint32_t p) { return key[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)]; };
  uint8_t* d = bytes_of(dst);
  const int64_t n = count_pixels(count);
  auto one = [&](int64_t i) {
    const uint32_t e = factor(src[i]);
    const int f[4] = {int(e & 0xFFFF), int(e >> 16), int(e & 0xFFFF), int(e >> 16)};
    const uint32_t s = src[i];
    for (int k = 0; k < 4; k++) d[i * 4 + k] = fade_byte(d[i * 4 + k], (s >> (8 * k)) & 255, f[k]);
  };
  if (!use_sse2()) {
    for (int64_t i = 0; i < n; i++) one(i);
    return;
  }
  // AVX2 works the factors out where the window is a ramp (checked over the
  // whole window first, so only a large fade pays the check) and gathers
  // eight a step where it is not. The SSE2 path looks up the factors of a
  // block of pixels first, then blends the block four pixels a step.
  int64_t i = 0;
  if (pix_kernels.path == PIX_PATH_AVX2) {
    lumakey_ramp ramp;
    if (n >= LUMAKEY_RAMP_MIN && lumakey_ramp_find(key, level, &ramp))
      i = avx2_lumakey_ramp(d, src, ramp, n);
    else
      i = avx2_lumakey(d, src, key, n);
  }
  constexpr int64_t BLOCK = 64;
  alignas(16) uint32_t block[BLOCK];
  while (i + 4 <= n) {
    const int64_t len = std::min(BLOCK, (n - i) & ~int64_t(3));
    for (int64_t k = 0; k < len; k++) block[k] = factor(src[i + k]);
    for (int64_t k = 0; k < len; k += 4, i += 4) {
      const __m128i e = _mm_load_si128(reinterpret_cast<const __m128i*>(block + k));
      store(d + i * 4, fade_bytes(load(d + i * 4), load(src + i), _mm_unpacklo_epi32(e, e), _mm_unpackhi_epi32(e, e)));
    }
  }
  for (; i < n; i++) one(i);
}

void pix_mix_add(uint32_t* dst, const uint32_t* src, int32_t f, int32_t count) {
  // Below 128 the destination stays whole and gets the weighted source; from
  // 128 on the roles swap with the weight 255 - f.
  const bool swap = f >= 128;
  each_byte(bytes_of(dst), swap ? bytes_of(src) : bytes_of(dst), swap ? bytes_of(dst) : bytes_of(src),
            pair_pixels(count_pixels(count)) * 4, op_mix_add{{swap ? 255 - f : f, 0, 0}});
}

void pix_mix_add_fold(uint32_t* dst, const uint32_t* src, int32_t f, int32_t count) {
  // The same with the split at 127; a sum above 255 folds back as 511 - v.
  const bool swap = f >= 127;
  each_byte(bytes_of(dst), swap ? bytes_of(src) : bytes_of(dst), swap ? bytes_of(dst) : bytes_of(src),
            count_pixels(count) * 4, op_add_fold{{swap ? 255 - f : f, 0, 0}});
}

void pix_mix_sub_fold(uint32_t* dst, const uint32_t* src, int32_t f) {
  // Below 127: d - weighted s; from 127 on: weighted d - s.
  const int64_t bytes = frame_pixels() * 4;
  if (f >= 127)
    each_byte(bytes_of(dst), bytes_of(dst), bytes_of(src), bytes, op_sub_fold_s{{255 - f, 0, 0}});
  else
    each_byte(bytes_of(dst), bytes_of(dst), bytes_of(src), bytes, op_sub_fold_d{{f, 0, 0}});
}

void pix_mix_multiply(uint32_t* dst, const uint32_t* src, int32_t f) {
  // m = d x s / 256; below 128 fade d towards m by 2f, from 128 on fade m
  // towards s by 2f - 256.
  const int64_t bytes = frame_pair_pixels() * 4;
  if (f >= 128)
    each_byte(bytes_of(dst), bytes_of(dst), bytes_of(src), bytes, op_multiply_s{{2 * f - 256, 0, 0}});
  else
    each_byte(bytes_of(dst), bytes_of(dst), bytes_of(src), bytes, op_multiply_d{{2 * f, 0, 0}});
}

void pix_add(uint32_t* dst, const uint32_t* src) {
  each_byte(bytes_of(dst), bytes_of(dst), bytes_of(src), frame_pair_pixels() * 4, op_adds{});
}

void pix_sub(uint32_t* dst, const uint32_t* src) {
  each_byte(bytes_of(dst), bytes_of(dst), bytes_of(src), frame_pair_pixels() * 4, op_subs{});
}

void pix_sub3(uint32_t* dst, const uint32_t* a, const uint32_t* b) {
  each_byte(bytes_of(dst), bytes_of(b), bytes_of(a), frame_pair_pixels() * 4, op_subs{});
}

void pix_multiply(uint32_t* dst, const uint32_t* src) {
  each_byte(bytes_of(dst), bytes_of(dst), bytes_of(src), frame_pair_pixels() * 4, op_mul8{});
}

void pix_scale(uint32_t* dst, const uint32_t* src, int32_t f) {
  each_byte(bytes_of(dst), bytes_of(src), bytes_of(src), frame_pair_pixels() * 4, op_scale{{f, 0, 0}});
}

void pix_scale_quarter(uint32_t* dst, const uint32_t* src, int32_t f) {
  if (gfx_width() < 8 || gfx_height() < 1) return;
  each_byte(bytes_of(dst), bytes_of(src), bytes_of(src), int64_t(gfx_width() / 8) * 2 * gfx_height() * 4,
            op_scale{{f, 0, 0}});
}

void pix_add_const(uint32_t* buf, uint32_t value, int32_t count) {
  each_byte(bytes_of(buf), bytes_of(buf), bytes_of(buf), pair_pixels(count_pixels(count)) * 4,
            op_add_const{{0, value, 0}});
}

void pix_invert_mix(uint32_t* buf, int32_t f) {
  // Fades each byte towards its complement.
  each_byte(bytes_of(buf), bytes_of(buf), bytes_of(buf), frame_pair_pixels() * 4, op_invert{{f, 0, 0}});
}
