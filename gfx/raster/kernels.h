#pragma once
// Whole-buffer pixel kernels: cross-fades and mixes, per-pixel conversions,
// ramps, glyph cells and frame halving.
//
// Pixels are 32-bit, bytes blue, green, red, alpha in memory. Frame kernels
// work on gfx_frame_width x gfx_frame_height (W x H) pixels as one run from
// the start of the buffer; a count of -1 means W x H. A two-pixel kernel
// given a count does count / 2 steps, so an odd count leaves the last pixel.
// Buffers need no alignment and a source may be the destination itself.
//
// Every kernel has a scalar twin beside its SSE2 path, and the byte-wise
// ones an AVX2 form used where the processor has AVX2; all give the same
// bytes. pix_path_set chooses the path for all kernels at once (the AVX2
// path runs the per-pixel kernels on SSE2).
#include <climits>
#include <cstdint>

enum : uint8_t { PIX_PATH_SCALAR = 0, PIX_PATH_SSE2 = 1, PIX_PATH_AVX2 = 2 };

struct pix_kernel_state {
  uint8_t path;  // PIX_PATH_*; the fastest path unless a test or bench says otherwise
  // The 512-bit forms (AVX-512 F, BW, VL and DQ) that some drawing code has
  // beside its AVX2 form: only on the AVX2 path, and only where the
  // processor has them.
  bool wide;
};
extern pix_kernel_state pix_kernels;

void pix_kernels_init();   // picks the fastest path the processor runs
void pix_kernels_reset();  // back to the fastest path
// PIX_PATH_AVX2 on a processor without AVX2 gives the fastest path it has;
// a path below AVX2 turns the 512-bit forms off, AVX2 turns them on where
// the processor has them.
void pix_path_set(uint8_t path);
// The 512-bit forms off, or on where the path is AVX2 and the processor
// has them; tests use it to check the AVX2 forms on such a processor.
void pix_wide_set(bool on);

// ---- cross-fade and mix ----------------------------------------------------
// d + floor((s - d) * f / 256), f 0..256
void pix_xfade(uint32_t* dst, const uint32_t* src, int32_t f, int32_t count);
// pix_xfade twice with the same arguments, in one pass over the pixels.
void pix_xfade_twice(uint32_t* dst, const uint32_t* src, int32_t f, int32_t count);
// H rows of W pixels; source rows are W pixels plus src_skip bytes apart.
void pix_xfade_pitch(uint32_t* dst, const uint32_t* src, int32_t f, int32_t src_skip);
// Per-pixel factor lut[mask[i]] over W x H.
void pix_xfade_mask(uint32_t* dst, const uint32_t* src, const uint8_t* mask, const uint8_t* lut);
// Factor from slot `slot` of the luma key table at 6 x level + (B + G + R) of the source.
void pix_xfade_lumakey(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t level,
                       int32_t count);
void pix_mix_add(uint32_t* dst, const uint32_t* src, int32_t f, int32_t count);
void pix_mix_add_fold(uint32_t* dst, const uint32_t* src, int32_t f, int32_t count);
void pix_mix_sub_fold(uint32_t* dst, const uint32_t* src, int32_t f);
void pix_mix_multiply(uint32_t* dst, const uint32_t* src, int32_t f);
void pix_add(uint32_t* dst, const uint32_t* src);
void pix_sub(uint32_t* dst, const uint32_t* src);
void pix_sub3(uint32_t* dst, const uint32_t* a, const uint32_t* b);  // max(0, b - a)
void pix_multiply(uint32_t* dst, const uint32_t* src);
void pix_scale(uint32_t* dst, const uint32_t* src, int32_t f);
// 2 x (W / 8) x H pixels: a half-width, half-height buffer when W is a multiple of 8.
void pix_scale_quarter(uint32_t* dst, const uint32_t* src, int32_t f);
void pix_add_const(uint32_t* buf, uint32_t value, int32_t count);
void pix_invert_mix(uint32_t* buf, int32_t f);

// ---- per-pixel conversions ---------------------------------------------------
// Luma L = floor((B x 28 + G x 151) / 256) + floor(R x 76 / 256), 0..253.
void pix_luma_to_alpha(uint32_t* buf);
void pix_grey(uint32_t* buf);
void pix_luma8(uint8_t* dst, const uint32_t* src);  // 8 x (W / 8) x H pixels
void pix_saturation(uint32_t* buf, int32_t s);      // s = 64 keeps the pixel
void pix_scale_channels(uint32_t* buf, uint32_t factors);
void pix_threshold(uint32_t* buf, int32_t t, uint32_t colour_lo, uint32_t colour_hi);
void pix_threshold_rgb(uint32_t* buf, int32_t t, uint32_t colour_lo, uint32_t colour_hi);
// dst[i] = the pixel at byte offset table[i] from src.
void pix_remap(const uint32_t* src, uint32_t* dst, const int32_t* table);
void pix_displace(uint32_t* dst, const uint32_t* src, const uint32_t* map, int32_t strength);
void pix_deinterlace_even(const uint32_t* src, uint32_t* dst, int32_t w, int32_t h);
void pix_deinterlace_odd(const uint32_t* src, uint32_t* dst, int32_t w, int32_t h);

// ---- ramps, glyph cells, halving -------------------------------------------
// mode 0 plain, 1 rising, 2 falling; any other mode, or n < 1, writes nothing.
void pix_ramp(uint32_t* dst, uint32_t colour, int32_t n, int32_t mode);
void pix_rows_ramp(uint32_t* dst, const uint32_t* src_row, int32_t n, int32_t mode);
// Only rows first..end-1 of those n, with the same bytes: threads can share
// the rows.
void pix_rows_ramp_rows(uint32_t* dst, const uint32_t* src_row, int32_t n, int32_t mode, int32_t first, int32_t end);
// Row k of those n alone, into the row at dst (n < 1 divides nothing: no
// row); only its pixels x0..x1-1 of those the row's ramp writes.
void pix_ramp_row(uint32_t* dst, const uint32_t* src_row, int32_t n, int32_t mode, int32_t k, int32_t x0 = 0,
                  int32_t x1 = INT32_MAX);
void pix_glyph_cell(const uint8_t* glyph_base, int32_t glyph_offset, uint8_t* dst_base,
                    int32_t pitch, int32_t dst_offset, uint32_t ink, uint32_t paper);
// Clear bits show the output frame's block at backdrop_offset, each colour
// byte quartered, plus tint as one 32-bit number.
void pix_glyph_cell_backdrop(const uint8_t* glyph_base, int32_t glyph_offset, uint8_t* dst_base,
                             int32_t pitch, int32_t dst_offset, int32_t backdrop_offset,
                             uint32_t ink, uint32_t tint);
void pix_glyph_cell_transparent(const uint8_t* glyph_base, int32_t glyph_offset,
                                uint8_t* dst_base, int32_t pitch, int32_t dst_offset,
                                uint32_t ink);
void pix_halve_3840x2160(uint32_t* dst, const uint32_t* src);
// The same 2 x 2 block mean, per byte truncated, of a 2w x 2h src into a
// w x h dst.
void pix_halve(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h);
