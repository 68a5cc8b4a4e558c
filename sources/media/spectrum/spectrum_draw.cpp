// The spectrum source's drawing: mode 0's mirrored lines and their
// thickening, mode 1's stripes and mode 4's deformed wireframe mesh.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/crt.h"
#include "gfx/3d/matrix.h"
#include "gfx/3d/render.h"
#include "gfx/picture.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "sources/media/spectrum/spectrum.h"
#include "sources/picture/frame.h"

namespace {

// Draws the three visible modes of the spectrum source into a frame, from a row of 1024 values the
// caller has already windowed. The line mode turns values into mirrored antialiased lines and then
// widens every lit pixel by one to the right, with vector steps for the bulk of a row and a scalar
// loop for its left end. The stripe mode writes brightness straight into selected colour channels.
// The mesh mode reshapes the slot's own copy of a mesh from an untouched reference and passes it
// to the 3D renderer, which calls back for each face.
constexpr uint8_t WHITE[3] = {255, 255, 255};

// A value of row 0, 0 outside the window.
float value(const float* row, int64_t k) { return k >= 0 && k < SPECTRUM_VALUES ? row[k] : 0.0f; }

// Coordinates stay in float until here, so the fraction is dropped once, at the end points.
void seg(uint32_t* buf, float x1, float y1, float x2, float y2) {
  gfx_line_aa(buf, trunc_i32(x1), trunc_i32(y1), trunc_i32(x2), trunc_i32(y2), WHITE, 255, 0);
}

mesh_object* first_object(mesh_list& l) { return l.object_count > 0 && l.objects ? &l.objects[0] : nullptr; }

}  // namespace

void spectrum_lines(spectrum_state* s, uint32_t* buf, const float* row) {
  // The random choice is written into the state, so the last style drawn stays selected when
  // random_style is turned off. Without clear, any mix of the seven styles can come up, including
  // none.
  if (s->random_style) {
    if (!s->clear) {
      s->style = uint8_t(crt_rand() % 128);
    } else {
      s->style = uint8_t(1 << (crt_rand() % 8));  // 128: no style
      gfx_clear_frame(buf);
    }
  } else if (s->clear) {
    gfx_clear_frame(buf);
  }
  const int32_t w = gfx_width(), h = gfx_height();
  const float cx = float(s->x), cy = float(s->y), gain = float(s->gain);
  // Lengths start at value 16 and become 0 from i = 1008 on, where the index leaves the row. The
  // root lifts small values: 0.04 at a gain of 500 gives about 100 pixels.
  auto len = [&](int32_t i) { return std::sqrt(value(row, int64_t(i) + 16)) * gain; };
  // The same without the shift of 16, so style 8 pairs two different lengths and its lines lean.
  auto len_k = [&](int32_t i) { return std::sqrt(value(row, i)) * gain; };
  const uint8_t style = s->style;
  if (style & 1)
    for (int32_t i = 0; i < w; ++i) {
      const float L = len(i), f = float(i);
      // The upper half starts at cy - 1 and the lower at cy, and the left side at cx - 1, so the
      // four quarters meet without sharing a pixel at their starts.
      seg(buf, cx + f, cy - 1, cx + f, cy - 1 - L);
      seg(buf, cx + f, cy, cx + f, cy + L);
      seg(buf, cx - 1 - f, cy - 1, cx - 1 - f, cy - 1 - L);
      seg(buf, cx - 1 - f, cy, cx - 1 - f, cy + L);
    }
  if (style & 2)
    for (int32_t i = 0; i < h; ++i) {
      const float L = len(i), f = float(i);
      seg(buf, cx, cy - 1 - f, cx + L, cy - 1 - f);
      seg(buf, cx, cy - 1 - f, cx - L, cy - 1 - f);
      seg(buf, cx, cy + f, cx + L, cy + f);
      seg(buf, cx, cy + f, cx - L, cy + f);
    }
  if (style & 4)
    for (int32_t i = 0; i < w; ++i) {
      const float L = len(i), f = float(i);
      seg(buf, cx + f, cy + f, cx + f + L, cy + f - L);
      seg(buf, cx + f, cy + f, cx + f - L, cy + f + L);
      seg(buf, cx - 1 - f, cy - 1 - f, cx - 1 - f + L, cy - 1 - f - L);
      seg(buf, cx - 1 - f, cy - 1 - f, cx - 1 - f - L, cy - 1 - f + L);
    }
  if (style & 8)
    for (int32_t i = 0; i < w; ++i) {
      const float L = len(i), K = len_k(i), f = float(i);
      seg(buf, cx + f, cy - f, cx + f + K, cy - f + L);
      seg(buf, cx + f, cy - f, cx + f - K, cy - f - L);
      seg(buf, cx - f, cy + f, cx - f + K, cy + f + L);
      seg(buf, cx - f, cy + f, cx - f - K, cy + f - L);
    }
  if (style & 16)
    for (int32_t i = 0; i < w; ++i) {
      const float L = len(i), f = float(i);
      seg(buf, cx + f, cy - f, cx + f + L, cy - f + L);
      seg(buf, cx + f, cy - f, cx + f - L, cy - f - L);
      seg(buf, cx - 1 - f, cy + 1 + f, cx + f + L, cy - f + L);
      seg(buf, cx - 1 - f, cy + 1 + f, cx + f - L, cy - f - L);
    }
  if (style & 32) {
    const float sn = std::sin(s->spin), cs = std::cos(s->spin);
    for (int32_t i = 0; i < w; ++i) {
      const float l = std::trunc(len(i)), f = float(i);
      // The base points run along (sin, cos) on both sides of the centre and the lines stand at
      // right angles to that. At a spin of 0 the axis is vertical and the lines are horizontal.
      const float px = cx + sn * f, py = cy + cs * f, qx = cx - sn * f, qy = cy - cs * f;
      seg(buf, px, py, px - cs * l, py + sn * l);
      seg(buf, px, py, px + cs * l, py - sn * l);
      seg(buf, qx, qy, qx - cs * l, qy + sn * l);
      seg(buf, qx, qy, qx + cs * l, qy - sn * l);
    }
  }
  if (style & 64) {
    // Taking the angle from a quarter turn puts this axis at right angles to that of style 32, so
    // both styles together form a cross that turns as one.
    const float a = float(M_PI / 2) - s->spin, sn = std::sin(a), cs = std::cos(a);
    for (int32_t i = 0; i < w; ++i) {
      const float l = std::trunc(len(i)), f = float(i);
      const float px = cx - sn * f, py = cy + cs * f, qx = cx + sn * f, qy = cy - cs * f;
      seg(buf, px, py, px + cs * l, py + sn * l);
      seg(buf, px, py, px - cs * l, py - sn * l);
      seg(buf, qx, qy, qx + cs * l, qy + sn * l);
      seg(buf, qx, qy, qx - cs * l, qy - sn * l);
    }
  }
  // Works on the whole frame, so without clear it also widens pixels that were lit before this
  // call.
  spectrum_thicken(buf);
}

// A pixel lit at column 5 lights 6, but 6 has already been visited, so 7 stays dark. The row must
// hold from + 2 pixels; a negative from does nothing.
void spectrum_thicken_row_scalar(uint32_t* p, int32_t from) {
  // Leftwards, so a pixel lit here is not widened again in this pass.
  for (int32_t c = from; c >= 0; --c)
    if (p[c]) p[c + 1] = 0x00FFFFFFu;
}

namespace {

// Sixteen sources a step where the processor has AVX2, as the eight-source
// step below; returns the source column left to do.
__attribute__((target("avx2"))) int32_t thicken_row_avx2(uint32_t* p, int32_t c) {
  const __m256i white = _mm256_set1_epi32(0x00FFFFFF), zero = _mm256_setzero_si256();
  // At c = 15 the lower load starts at column 0, so the loop stops before it would read in front
  // of the row.
  for (; c >= 15; c -= 16) {
    const __m256i src_hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + c - 7));
    const __m256i src_lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + c - 15));
    const __m256i off_hi = _mm256_cmpeq_epi32(src_hi, zero), off_lo = _mm256_cmpeq_epi32(src_lo, zero);
    // All sixteen sources are dark, so nothing to their right changes and the stores are skipped.
    if (_mm256_movemask_epi8(_mm256_and_si256(off_hi, off_lo)) == -1) continue;
    __m256i* dst_hi = reinterpret_cast<__m256i*>(p + c - 6);
    __m256i* dst_lo = reinterpret_cast<__m256i*>(p + c - 14);
    const __m256i old_hi = _mm256_loadu_si256(dst_hi), old_lo = _mm256_loadu_si256(dst_lo);
    // The mask is set where the source is dark, which keeps the old pixel; elsewhere white is
    // taken. This write reaches down to c - 6 only, so the sources of the next step are still
    // unchanged.
    _mm256_storeu_si256(dst_hi, _mm256_blendv_epi8(white, old_hi, off_hi));
    _mm256_storeu_si256(dst_lo, _mm256_blendv_epi8(white, old_lo, off_lo));
  }
  return c;
}

}  // namespace

void spectrum_thicken(uint32_t* buf) {
  const int32_t w = gfx_width(), h = gfx_height();
  const __m128i white = _mm_set1_epi32(0x00FFFFFF), zero = _mm_setzero_si128();
  const bool avx2 = pix_kernels.path == PIX_PATH_AVX2;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* p = buf + size_t(y) * w;
    // Eight sources c - 7 .. c at a time, leftwards: pixels c - 6 .. c + 1
    // become white where their left neighbour is lit. Every pixel read is
    // still as it was before the pass, as writes only land right of it.
    int32_t c = w - 2;
    // The AVX2 code is compiled for that instruction set and may run only when the kernels have
    // chosen that path. In a row of 640 pixels it goes from 638 down to 14, the eight-source step
    // then does 14 to 7, and the scalar loop finishes 6 to 0.
    if (avx2) c = thicken_row_avx2(p, c);
    for (; c >= 7; c -= 8) {
      const __m128i src_hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c - 3));
      const __m128i src_lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c - 7));
      const __m128i off_hi = _mm_cmpeq_epi32(src_hi, zero), off_lo = _mm_cmpeq_epi32(src_lo, zero);
      if (_mm_movemask_epi8(_mm_and_si128(off_hi, off_lo)) == 0xFFFF) continue;
      __m128i* dst_hi = reinterpret_cast<__m128i*>(p + c - 2);
      __m128i* dst_lo = reinterpret_cast<__m128i*>(p + c - 6);
      const __m128i old_hi = _mm_loadu_si128(dst_hi), old_lo = _mm_loadu_si128(dst_lo);
      // Does by and, andnot and or what the AVX2 version does with a blend: old pixel where the
      // source is dark, white where it is lit.
      _mm_storeu_si128(dst_hi, _mm_or_si128(_mm_and_si128(off_hi, old_hi), _mm_andnot_si128(off_hi, white)));
      _mm_storeu_si128(dst_lo, _mm_or_si128(_mm_and_si128(off_lo, old_lo), _mm_andnot_si128(off_lo, white)));
    }
    spectrum_thicken_row_scalar(p, c);
  }
}

void spectrum_stripes(const spectrum_state* s, uint32_t* buf, const float* row) {
  if (s->clear) gfx_clear_frame(buf);
  const int32_t w = gfx_width(), h = gfx_height();
  // A set bit means the frame's bit survives. Blue alone gives 0xFFFFFF00, so only the low byte is
  // replaced; with all three colours off the stripe leaves the frame as it was.
  uint32_t keep = 0xFFFFFFFFu;
  if (s->blue) keep &= ~0x0000FFu;
  if (s->green) keep &= ~0x00FF00u;
  if (s->red) keep &= ~0xFF0000u;
  // Mirrored about `at`: the values before it run backwards, at it 0.
  auto put = [&](uint32_t* p, int64_t i, int64_t at) {
    uint32_t b = 0;
    if (i != at) {
      // With at = 240, positions 239 and 241 both read value 0, and 238 and 242 read value 1.
      const float v = value(row, i < at ? at - 1 - i : i - at - 1);
      // The limit of 255 keeps b in one byte; a larger number would spill into the next channel
      // when shifted. A value of 0.01 gives about 200, and from roughly 0.0163 the stripe is at
      // full brightness.
      b = uint32_t(std::min(255.0f, std::trunc(std::sqrt(v) * 2000.0f)));
    }
    *p = (*p & keep) | ((b | b << 8 | b << 16) & ~keep);
  };
  // The pointer may lie outside the frame; then the stripe is left out, since its column would
  // land in another row.
  if ((s->bars & 1) && s->x >= 0 && s->x < w)
    for (int32_t r = 0; r < h; ++r) put(buf + size_t(r) * w + s->x, r, s->y);
  if ((s->bars & 2) && s->y >= 0 && s->y < h)
    for (int32_t c = 0; c < w; ++c) put(buf + size_t(s->y) * w + c, c, s->x);
}

void spectrum_wire_face(uint32_t* frame, int32_t thread, mesh_face* face) {
  // The callback receives no state, so the alpha comes through the module, where spectrum_mesh
  // stores it per slot. An index out of range falls back to the default of 16.
  const int32_t alpha = thread >= 0 && thread < SPECTRUM_SLOTS ? spectrum.wire_alpha[thread] : 16;
  gfx_wire_triangle_alpha(frame, face, WHITE, uint8_t(alpha));
}

void spectrum_mesh(const spectrum_state* s, uint32_t* buf, const float* row, uint8_t slot) {
  if (s->clear) gfx_clear_frame(buf);
  if (slot >= SPECTRUM_SLOTS) return;
  // The pyramid wins when both switches are on.
  const int32_t pair = s->m4_pyramid ? 2 : s->m4_geosph ? 1 : 0;
  const mesh_object* ref = first_object(spectrum.meshes[2 * pair]);
  mesh_object* o = first_object(spectrum.drawn[slot][pair]);
  // A mesh that failed to load draws nothing.
  if (!ref || !o) return;

  float lo = 1.0f, hi = 0.0f;
  for (int32_t i = 0; i < SPECTRUM_VALUES; ++i) lo = std::min(lo, row[i]), hi = std::max(hi, row[i]);
  lo *= 1000.0f, hi *= 1000.0f;
  const float range = hi - lo;
  // A flat row, such as silence, has no range to divide by. The vertices then keep the shape of
  // the last render that had one.
  if (range != 0.0f) {
    // The last face_count vertices of each mesh are not deformed, and the smaller count keeps the
    // index valid in both.
    const int32_t n = std::min(ref->vertex_count - ref->face_count, o->vertex_count - o->face_count);
    for (int32_t i = 0; i < n; ++i) {
      mesh_vertex& v = o->vertices[i];
      const mesh_vertex& r = ref->vertices[i];
      // Height selects the band: y = 0 reads around 410 and y = -100 around 10, or 810 when
      // flipped. Only x and z are changed below, so a vertex keeps its band from one render to the
      // next.
      int64_t k = s->m4_mirror ? trunc_i32(std::fabs(v.y) * 4.0f) : trunc_i32(v.y * 4.0f + 410.0f);
      if (s->m4_flip) k = (s->m4_mirror ? 410 : 820) - k;
      // The five values averaged stay inside the window.
      k = std::clamp<int64_t>(k, -20, SPECTRUM_VALUES - 45);
      const float a = (row[k + 40] + row[k + 41] + row[k + 42] + row[k + 43] + row[k + 44]) / 5.0f;
      // Runs from 0 at the row's lowest value to scale at its highest: with lo = 0, hi = 200, a
      // scale of 3 and an average of 0.1, f is 1.5.
      const float f = ((a * 1000.0f - lo) * s->scale) / range;
      if (!s->m4_twist) {
        // Starting from the reference rather than from v keeps the deformation from building up
        // over renders.
        v.x = r.x * f, v.z = r.z * f;
      } else {
        const float c = std::cos(f), sn = std::sin(f);
        // Here f is an angle in radians about the y axis, so the vertex turns but keeps its
        // distance from the axis.
        v.x = r.x * c - r.z * sn, v.z = r.z * c + r.x * sn;
      }
    }
  }
  // The object lives on between renders, so its matrix is rebuilt from identity; otherwise the
  // shift and turns would add up.
  mat4_identity(o->matrix);
  mat4_translate(o->matrix, 0.0f, 0.0f, -175.0f);
  // The pointer at x = 320 gives no turn and x = 640 a quarter turn. For the x axis, y = 240 gives
  // none and y = 480 a half turn.
  if (s->m4_turn_z) mat4_rotate_z(o->matrix, float((s->x - 320) * (-M_PI / 2) / 320));
  if (s->m4_turn_x) mat4_rotate_x(o->matrix, float((s->y - 240) * M_PI / 240));
  r3d_set_near(slot, s->m4_near ? s->y + 10 : 50);
  r3d_set_far(slot, s->m4_near ? 2 * s->y + 50 : 500);
  // Has to be stored before the object is drawn, because the face drawer reads it for each face.
  spectrum.wire_alpha[slot] = s->wire_alpha;
  r3d_set_face_drawer(slot, spectrum_wire_face);
  r3d_cull(slot, o, spectrum.camera);
  r3d_transform_visible(o, spectrum.camera);
  r3d_project_visible(o);
  r3d_draw_object(buf, slot, o, 0, 0);
}
