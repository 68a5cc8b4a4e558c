#pragma once
// The textured spans' AVX2 form, called only on the AVX2 path.
#include <cstdint>

// The running values of a perspective span: u and v divided by depth, and
// 1 / depth, with their steps one pixel across.
struct tex_walk {
  double u, v, w, du, dv, dw;
};

// Pixels x..stop-1 of a span two at a time, each from the texel at
// (trunc(v / w), trunc(u / w)) held to columns c0..c1 and rows r0..r1 (NaN
// to the low end), the values stepped once a pixel in the same order as the
// plain loop; a last odd pixel as the first of a pair. Returns where it
// stopped (stop, or x when x >= stop), the walk advanced to there.
int32_t tex_span_avx2(uint32_t* dst, uint32_t* const* rows, int32_t x, int32_t stop, tex_walk* walk, int32_t c0,
                      int32_t c1, int32_t r0, int32_t r1);

// Two spans, x0..stop0-1 of dst0 and x1..stop1-1 of dst1, each as
// tex_span_avx2 draws it, their walks advanced to their stops; the pixels
// both have are drawn a pair of each a round.
void tex_span_pair_avx2(uint32_t* dst0, int32_t x0, int32_t stop0, tex_walk* walk0, uint32_t* dst1, int32_t x1,
                        int32_t stop1, tex_walk* walk1, uint32_t* const* rows, int32_t c0, int32_t c1, int32_t r0,
                        int32_t r1);

// Pixels x..stop-1 of a span at depth 1 four at a time: u and v stepped
// once a pixel as the plain loop steps them, each pixel from the texel at
// (trunc(v), trunc(u)) held to columns c0..c1 and rows r0..r1 (NaN to the
// low end). Returns where it stopped (stop, or x when x >= stop), u and v
// advanced to there.
int32_t tex_span_flat_avx2(uint32_t* dst, uint32_t* const* rows, int32_t x, int32_t stop, double* u, double* v,
                           double du, double dv, int32_t c0, int32_t c1, int32_t r0, int32_t r1);
