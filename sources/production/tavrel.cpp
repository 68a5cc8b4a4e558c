// The maker-logo source: the maker's logo spinning in 3D, drawn textured,
// as a shrinking red wireframe and as dark dotted edges that feed a rising
// fire, with light streaks, a glow, a row wobble, the credits and a badge,
// finished with a luma cut and a black outline.
//
// It never sits in a deck: the loader sends it message 0 at every start,
// the "tavrel" command attaches it, and while the logo screen is on the
// mixer frame drives it with messages 2 and 4 as slot 0 on the engine
// thread. All of its state is module-level.
#include "sources/production/tavrel.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/bands.h"
#include "core/base/crt.h"
#include "core/base/text.h"
#include "gfx/3d/matrix.h"
#include "gfx/3d/render.h"
#include "gfx/frames.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/kernels_simd.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/resample.h"
#include "gfx/text/font.h"
#include "mixer/modes/luma.h"
#include "posteffects/kernels/ring_blur.h"
#include "posteffects/kernels/shift.h"
#include "sources/picture/frame.h"
#include "sources/production/sources.h"

tavrel_module tavrel;

// The project's own lines; the last 15 rows stay empty.
const char* const logo_credits[LOGO_CREDITS + 1] = {
    "!LUMENVORTEX",
    "_real-time visuals engine",
    "-",
    "=code",
    "_the lumenvortex developers",
    "-",
    "=meshes, pictures and fonts",
    "_made with the engine's own tools",
    "-",
    "=music",
    "_the show's own soundtrack",
    "-",
    "=thanks",
    "_to everyone who plays visuals live",
    "-",
    "!greetings",
    "_to every stage and every club",
    "_to all who build their own tools",
    "-",
    "-built and played on linux",
    "-no frame is ever the same",
    "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_",
    nullptr,
};

namespace {

const char* const LOGO_TEX_FILE = "lumenvortex\\tavrel\\txt3.tga";
const char* const LOGO_MESH_FILE = "lumenvortex\\tavrel\\tavrel.3d";
const char* const LOGO_FONT_FILE = "lumenvortex\\tavrel\\fontterminal12.tga";
const char* const LOGO_BADGE_FILE = "lumenvortex\\tavrel\\lvx_logo.tga";

constexpr int32_t LOGO_LINE_HEIGHT = 15;
constexpr int32_t LOGO_VIEW_W = 640;  // the region of the text layer that is shown
constexpr int32_t LOGO_VIEW_H = 360;
constexpr int32_t LOGO_PROBE_X = 320;

struct logo_style {
  char prefix;
  uint8_t rgb[3];
};
const logo_style logo_styles[] = {
    {'_', {255, 255, 255}}, {'!', {255, 192, 0}}, {'-', {128, 128, 128}}, {'=', {192, 180, 128}}, {0, {0, 0, 0}},
};

logo_state& st() { return tavrel.templ; }

void logo_attach() {
  logo_state& s = st();
  s = logo_state{};
  mat4_identity(s.logo_camera);
  mat4_translate(s.logo_camera, 0, 0, -200);
  if (tavrel.logo_fire)
    std::memset(tavrel.logo_fire, 0, size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4);
  tavrel.logo_fire_ext_valid = false;
}

void logo_cut_free(logo_cut_scratch& c) {
  std::free(c.rows);
  std::free(c.keys);
  std::free(c.view_lit);
  std::free(c.cols);
  std::free(c.spans);
  c = logo_cut_scratch{};
}

// Everything message 0 loaded, released; the module as at start.
void logo_release() {
  mesh_list& m = tavrel.logo_mesh;
  for (int32_t k = 0; k < m.object_count; ++k) r3d_object_release(&m.objects[k]);
  std::free(m.objects);
  if (tavrel.logo_tex_base) {
    tavrel.logo_tex.pixels = tavrel.logo_tex_base;
    tavrel.logo_tex.height = tavrel.logo_tex_rows;
  }
  for (picture* p : {&tavrel.logo_tex, &tavrel.logo_font, &tavrel.logo_badge})
    if (p->pixels) free_loaded(p);
  std::free(tavrel.logo_fire);
  std::free(tavrel.logo_tris);
  std::free(tavrel.logo_covered);
  std::free(tavrel.logo_fire_edge);
  std::free(tavrel.logo_rows);
  std::free(tavrel.logo_spans);
  std::free(tavrel.logo_fire_ext);
  std::free(tavrel.logo_wire_ends);
  for (logo_cut_scratch& c : tavrel.logo_cut) logo_cut_free(c);
  tavrel = tavrel_module{};
}

// A band's rows are taken this many at a time by the passes that follow one
// another over them, so the next pass finds them still in the cache.
constexpr int32_t LOGO_CHUNK_ROWS = 16;

// The textured pass moves a 128-row window down 256-pixel rows, so only a
// 32-bit picture of that width with room for the whole run is taken.
void logo_load_texture() {
  picture& t = tavrel.logo_tex;
  if (load_picture(LOGO_TEX_FILE, &t, -1, -1) != 0 || !t.pixels) return;
  if (t.type != PIC_32BIT || t.width != LOGO_TEX_WIDTH || t.height < LOGO_TEX_MIN_ROWS) {
    free_loaded(&t);
    t = picture{};
    return;
  }
  tavrel.logo_tex_base = t.pixels;
  tavrel.logo_tex_rows = t.height;
  t.height = LOGO_TEX_WINDOW;
}

// A second message 0 (a test's second start-up) loads everything anew.
void logo_load() {
  logo_release();
  logo_load_texture();
  load_mesh3d(LOGO_MESH_FILE, &tavrel.logo_mesh);
  if (ALLOC_MEM(&tavrel.logo_fire, gfx_frame_width * gfx_frame_height * 4, 1))
    tavrel.logo_fire_room = int64_t(gfx_frame_width) * gfx_frame_height * 4;
  ALLOC_MEM(&tavrel.logo_fire_edge, gfx_frame_width * 2 * 4, 1);
  load_picture(LOGO_FONT_FILE, &tavrel.logo_font, -1, -1);
  load_picture(LOGO_BADGE_FILE, &tavrel.logo_badge, -1, -1);
}

// ---- time step ---------------------------------------------------------------

void logo_step(uint8_t t) {
  logo_state& s = st();
  s.rot_z = float(double(s.rot_z) + 0.005 * t);
  s.rot_x = float(double(s.rot_x) + 0.0115 * t);
  s.glow_phase = float(double(s.glow_phase) - 0.0075 * t);
  s.tex_row = (s.tex_row + t) % LOGO_TEX_WINDOW;
  s.pulse_phase = float(double(s.pulse_phase) + 0.0245436926015625 * t);
  s.dot_phase = uint8_t((s.dot_phase + 1) % 32);
}

// ---- face drawers -------------------------------------------------------------

// The textured pass keeps a copy of each face's corners in drawing order;
// the bands draw them afterwards (the clipped faces are gone by then).
void logo_face_textured(uint32_t*, int32_t, mesh_face* face) {
  face->texture = &tavrel.logo_tex;
  tavrel_module& m = tavrel;
  if (m.logo_tri_count == m.logo_tri_room) {
    const int32_t room = std::max(256, 2 * m.logo_tri_room);
    auto* grown = static_cast<mesh_vertex*>(std::realloc(m.logo_tris, size_t(room) * 3 * sizeof(mesh_vertex)));
    if (!grown) return;
    m.logo_tris = grown;
    m.logo_tri_room = room;
  }
  mesh_vertex* v = m.logo_tris + size_t(m.logo_tri_count++) * 3;
  v[0] = *face->a;
  v[1] = *face->b;
  v[2] = *face->c;
}

// Room for n elements at p (room: how many it has), zeroed when it is
// made; true when it was made anew (p is null when the heap refused).
template <class T>
bool logo_grow(T*& p, int64_t& room, int64_t n) {
  if (room >= n) return false;
  std::free(p);
  p = static_cast<T*>(std::calloc(size_t(n), sizeof(T)));
  room = p ? n : 0;
  return true;
}

// Room for a coverage byte for each pixel of the frame; false when the heap
// refuses (the faces are then drawn in order, overdrawing). New bytes are
// 0, which no frame's mark is.
bool logo_covered_ready() {
  tavrel_module& m = tavrel;
  if (logo_grow(m.logo_covered, m.logo_covered_room, int64_t(gfx_frame_width) * gfx_frame_height))
    m.logo_covered_mark = 0;
  return m.logo_covered != nullptr;
}

// Room for the walk's rows of both bands at the frame's size; false when
// the heap refuses.
bool logo_walk_ready(int32_t w, int32_t h) {
  tavrel_module& m = tavrel;
  logo_grow(m.logo_rows, m.logo_rows_room, 2 * 2 * int64_t(w));
  logo_grow(m.logo_spans, m.logo_spans_room, 2 * 2 * int64_t(h));
  return m.logo_rows && m.logo_spans;
}

// The fire's lit columns for the frame's size, every column of every row
// when they are not known; null when the heap refuses (the walk then works
// on whole rows).
int32_t* logo_fire_ext_ready(int32_t w, int32_t h) {
  tavrel_module& m = tavrel;
  if (logo_grow(m.logo_fire_ext, m.logo_fire_ext_room, 2 * int64_t(h))) m.logo_fire_ext_valid = false;
  if (!m.logo_fire_ext) return nullptr;
  if (m.logo_fire_ext_width != w) m.logo_fire_ext_valid = false;
  m.logo_fire_ext_width = w;
  if (!m.logo_fire_ext_valid)
    for (int32_t y = 0; y < h; ++y) m.logo_fire_ext[2 * y] = 0, m.logo_fire_ext[2 * y + 1] = w - 1;
  return m.logo_fire_ext;
}

// This frame's coverage mark. Every byte holds 0 or an earlier frame's
// mark, so none is taken before the frame's faces are drawn, in any layout
// of the frame, and the bytes need no clearing between frames; only when
// the marks run out are they all cleared for the next round.
uint8_t logo_covered_next() {
  tavrel_module& m = tavrel;
  if (m.logo_covered_mark == 255) {
    std::memset(m.logo_covered, 0, size_t(m.logo_covered_room));
    m.logo_covered_mark = 0;
  }
  return ++m.logo_covered_mark;
}

}  // namespace

uint8_t* tavrel_covered_reserve(size_t* bytes) {
  const bool ready = logo_covered_ready();
  *bytes = ready ? size_t(tavrel.logo_covered_room) : 0;
  return ready ? tavrel.logo_covered : nullptr;
}

uint32_t* tavrel_fire_buffer(size_t* bytes) {
  *bytes = tavrel.logo_fire ? size_t(tavrel.logo_fire_room) : 0;
  return tavrel.logo_fire;
}

namespace {

// Rows first..end-1 of the kept faces, through the renderer slot's tables.
// A later face overwrites an earlier one, so with the coverage bytes (mark:
// this frame's; 0: none) the faces go from the last to the first and each
// pixel is worked out only for the face that keeps it.
void logo_textured_rows(uint32_t* frame, uint8_t mark, int32_t slot, int32_t first, int32_t end) {
  mesh_face f{};
  f.texture = &tavrel.logo_tex;
  auto face = [&f](int32_t i) {
    mesh_vertex* v = tavrel.logo_tris + size_t(i) * 3;
    f.a = &v[0];
    f.b = &v[1];
    f.c = &v[2];
    return &f;
  };
  if (!mark) {
    for (int32_t i = 0; i < tavrel.logo_tri_count; ++i) r3d_fill_triangle_tex_rows(frame, slot, face(i), 0, first, end);
    return;
  }
  for (int32_t i = tavrel.logo_tri_count - 1; i >= 0; --i)
    r3d_fill_triangle_tex_free(frame, tavrel.logo_covered, slot, face(i), first, end, nullptr, mark);
}

const uint8_t logo_wire_rgb[3] = {200, 0, 0};

// The wireframe over the sorted faces: each face shrunk about its middle and
// its three edges, in the order gfx_wire_triangle draws them, kept in the
// module's list and drawn in one run, which sets the lines up together with
// the pixels of one line drawn after another.
void logo_wire_pass(uint32_t* frame, int32_t, const r3d_sort_entry* entries, int32_t count) {
  const float s = 0.5f + 0.5f * std::sin(st().pulse_phase);
  tavrel_module& m = tavrel;
  if (count > m.logo_wire_room) {
    auto* grown = static_cast<int32_t*>(std::realloc(m.logo_wire_ends, size_t(count) * 12 * sizeof(int32_t)));
    if (!grown) {
      m.logo_wire_lines = -1;
      for (int32_t i = 0; i < count; ++i) {
        r3d_shrink_face(entries[i].face, s);
        gfx_wire_triangle(frame, &r3d_scratch_face, logo_wire_rgb);
      }
      return;
    }
    m.logo_wire_ends = grown;
    m.logo_wire_room = count;
  }
  int32_t* e = m.logo_wire_ends;
  for (int32_t i = 0; i < count; ++i, e += 12) {
    r3d_shrink_face(entries[i].face, s);
    const mesh_vertex *a = r3d_scratch_face.a, *b = r3d_scratch_face.b, *c = r3d_scratch_face.c;
    const int32_t ends[12] = {a->sx, a->sy, b->sx, b->sy, a->sx, a->sy, c->sx, c->sy, c->sx, c->sy, b->sx, b->sy};
    std::memcpy(e, ends, sizeof ends);
  }
  m.logo_wire_lines = 3 * count;
  gfx_lines_aa(frame, m.logo_wire_ends, 3 * count, logo_wire_rgb, 255, 0);
}

// The rectangle widened by margin all round and held to the frame.
logo_box logo_box_held(logo_box b, int32_t margin) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  if (b.x1 < b.x0 || b.y1 < b.y0) return {0, 0, -1, -1};
  return {int32_t(std::max<int64_t>(0, int64_t(b.x0) - margin)), int32_t(std::max<int64_t>(0, int64_t(b.y0) - margin)),
          int32_t(std::min<int64_t>(w - 1, int64_t(b.x1) + margin)), int32_t(std::min<int64_t>(h - 1, int64_t(b.y1) + margin))};
}

// The rectangle outside of which L is black, every byte 0: the corners of
// the textured faces and the ends of the wireframe's lines, two pixels
// wider all round (a face's edge pixels and a smoothed line's second
// pixel), held to the frame; x1 < x0 when nothing was drawn. The whole
// frame when the wireframe was drawn without its list.
logo_box logo_drawn_box(int32_t w, int32_t h) {
  const tavrel_module& m = tavrel;
  if (m.logo_wire_lines < 0) return {0, 0, w - 1, h - 1};
  logo_box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  auto take = [&b](int32_t x, int32_t y) {
    b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
    b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
  };
  for (int32_t i = 0; i < 3 * m.logo_tri_count; ++i) take(m.logo_tris[i].sx, m.logo_tris[i].sy);
  for (int32_t i = 0; i < 2 * m.logo_wire_lines; ++i) take(m.logo_wire_ends[2 * i], m.logo_wire_ends[2 * i + 1]);
  return logo_box_held(b, 2);
}

// Pushes a projected corner away from (320, 240); the renderer's own bound
// on screen positions holds, as a vertex shared by many faces is pushed
// once for each of them.
int32_t logo_push(int32_t v, int32_t centre, float k) {
  const float p = float(v - centre) * k + float(centre);
  const float limit = float(R3D_SCREEN_LIMIT);
  return int32_t(std::clamp(p, -limit, limit));
}

// The dotted edges over the sorted faces, each face in a colour of its own;
// the push and the spacing are the frame's.
void logo_dotted_pass(uint32_t* frame, int32_t, const r3d_sort_entry* entries, int32_t count) {
  const float k = float(1.2 + std::sin(double(st().pulse_phase)) / 6);
  const int32_t step = logo_dot_step(st());
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (int32_t i = 0; i < count; ++i) {
    const mesh_face* face = entries[i].face;
    uint8_t rgb[3];
    rgb[0] = uint8_t(crt_rand() % 32);
    rgb[1] = uint8_t(crt_rand() % 128);
    rgb[2] = uint8_t(crt_rand() % 192);
    mesh_vertex* v[3] = {face->a, face->b, face->c};
    for (mesh_vertex* p : v) {
      p->sx = logo_push(p->sx, 320, k);
      p->sy = logo_push(p->sy, 240, k);
      x0 = std::min(x0, p->sx), x1 = std::max(x1, p->sx);
      y0 = std::min(y0, p->sy), y1 = std::max(y1, p->sy);
    }
    gfx_line_dotted(frame, v[0]->sx, v[0]->sy, v[1]->sx, v[1]->sy, step, rgb);
    gfx_line_dotted(frame, v[0]->sx, v[0]->sy, v[2]->sx, v[2]->sy, step, rgb);
    gfx_line_dotted(frame, v[2]->sx, v[2]->sy, v[1]->sx, v[1]->sy, step, rgb);
  }
  // A line's dots lie between its ends (a clipped end rounds to a pixel
  // next to the line).
  if (count > 0) tavrel.logo_dots_box = logo_box_held({x0, y0, x1, y1}, 2);
}

// ---- fire step ------------------------------------------------------------------

// The walk reads its rows from frames too large for the cache: it asks for
// the rows this far below the one at hand ahead of reaching them.
constexpr int32_t LOGO_AHEAD_ROWS = 4;

// Asks the cache for the n pixels at p.
void logo_prefetch(const uint32_t* p, int32_t n) {
  const char* b = reinterpret_cast<const char*>(p);
  for (int64_t i = 0; i < int64_t(n) * 4; i += 64) _mm_prefetch(b + i, _MM_HINT_T0);
}

inline uint32_t fire_byte(const uint32_t* row, const uint32_t* below, int32_t x, int k) {
  auto b = [k](uint32_t p) { return (p >> (8 * k)) & 255u; };
  return (b(row[x - 1]) + b(row[x + 1]) + 2 * (b(below[x]) + b(below[x - 1]) + b(below[x + 1]))) >> 3;
}

inline uint32_t fire_pixel(const uint32_t* row, const uint32_t* below, int32_t x) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) out |= fire_byte(row, below, x, k) << (8 * k);
  return out;
}

// Row y's inner pixels from x on, written into the row above (which nothing
// reads any more), four pixels a step in 16-bit lanes.
int32_t fire_row_sse2(uint32_t* above, const uint32_t* row, const uint32_t* below, int32_t x, int32_t w) {
  const __m128i zero = _mm_setzero_si128();
  auto lo = [&](__m128i v) { return _mm_unpacklo_epi8(v, zero); };
  auto hi = [&](__m128i v) { return _mm_unpackhi_epi8(v, zero); };
  auto ld = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; x + 4 <= w - 1; x += 4) {
    const __m128i l = ld(row + x - 1), r = ld(row + x + 1);
    const __m128i bl = ld(below + x - 1), bc = ld(below + x), br = ld(below + x + 1);
    auto sum = [](__m128i a, __m128i b, __m128i c, __m128i d, __m128i e) {
      const __m128i twice = _mm_slli_epi16(_mm_add_epi16(_mm_add_epi16(c, d), e), 1);
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, b), twice), 3);
    };
    const __m128i s_lo = sum(lo(l), lo(r), lo(bl), lo(bc), lo(br));
    const __m128i s_hi = sum(hi(l), hi(r), hi(bl), hi(bc), hi(br));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(above + x), _mm_packus_epi16(s_lo, s_hi));
  }
  return x;
}

// dst = min(255, whole + floor(weighted x k / 128)) byte for byte, n pixels.
void mix_add_pixels(uint32_t* dst, const uint32_t* whole, const uint32_t* weighted, int32_t k, int64_t n) {
  auto bytes = [](const uint32_t* p) { return reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(p)); };
  pixk::each_byte(bytes(dst), bytes(whole), bytes(weighted), n * 4, pixk::op_mix_add{{k, 0, 0}});
}

}  // namespace

void logo_mix_twice(uint32_t* dst, const uint32_t* x, const uint32_t* s1, const uint32_t* s2, int64_t n) {
  const int64_t i = pix_kernels.path == PIX_PATH_AVX2 ? logo_mix_twice_avx2(dst, x, s1, s2, n) : 0;
  mix_add_pixels(dst + i, s1 + i, x + i, 127, n - i);
  mix_add_pixels(dst + i, s2 + i, dst + i, 127, n - i);
}

void logo_mix_four(uint32_t* out, const uint32_t* fire, const uint32_t* s, const uint32_t* g, const uint32_t* l,
                   int64_t n) {
  int64_t i = pix_kernels.path == PIX_PATH_AVX2 ? logo_mix_four_avx2(out, fire, s, g, l, n) : 0;
  if (pix_kernels.path != PIX_PATH_SCALAR) {
    const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
    const __m128i fourth = _mm_set1_epi32(int32_t(0xFF000000u));
    auto ld = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto mix = [&](__m128i a, __m128i v) {
      const __m128i u = _mm_subs_epu8(v, one);
      return _mm_adds_epu8(a, _mm_add_epi8(u, _mm_cmpgt_epi8(zero, u)));
    };
    for (; i + 4 <= n; i += 4) {
      const __m128i sv = ld(s + i);
      const __m128i gv = g ? ld(g + i) : _mm_and_si128(sv, fourth);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       mix(l ? ld(l + i) : zero, mix(gv, mix(sv, mix(sv, ld(fire + i))))));
    }
  }
  auto mix = [](uint32_t a, uint32_t v, int k) {
    return uint32_t(std::min(255u, ((a >> (8 * k)) & 255u) + (((v >> (8 * k)) & 255u) * 127u >> 7))) << (8 * k);
  };
  auto mix4 = [&mix](uint32_t a, uint32_t v) { return mix(a, v, 0) | mix(a, v, 1) | mix(a, v, 2) | mix(a, v, 3); };
  for (; i < n; ++i) {
    const uint32_t gv = g ? g[i] : s[i] & 0xFF000000u;
    out[i] = mix4(l ? l[i] : 0, mix4(gv, mix4(s[i], mix4(s[i], fire[i]))));
  }
}

namespace {

// The pixels of row y of a w x h frame that a whole-frame mix covers: it
// works in pixel pairs, so a frame of an odd pixel count leaves its last
// pixel out.
int64_t mixed_in_row(int32_t y, int32_t w, int32_t h) {
  return std::clamp<int64_t>(pixk::pair_pixels(int64_t(w) * h) - int64_t(y) * w, 0, w);
}

// The fire's frame-wide passes done a row at a time, while the rows are in
// the cache; the bytes are those of the passes one after the other over the
// whole frame: with `dots`, the fire first takes them (pix_mix_add(fire,
// dots, 130)); then the step; with `out`, out = the fire with `streaks`
// added twice (the copy, then pix_mix_add(out, streaks, 128) twice). The
// whole-frame mixes work in pixel pairs, so a frame of an odd pixel count
// leaves its last pixel out of them (mixed_in_row).
//
// Only rows first..end-1 of the fire and of out are written, and only those
// rows of dots and streaks are read: row r of the step reads rows r + 1 and
// r + 2 as they were, so a band that ends above the frame's end takes rows
// end and end + 1 (those that exist) from `edge`, their copy with the dots
// taken (fire_edge), while the band below overwrites them.
struct fire_frame {
  uint32_t* fire;
  const uint32_t* dots;
  const uint32_t* streaks;
  uint32_t* out;
  int32_t w, h;
  uint8_t path;
  // Each fire row's columns that may hold a non-zero byte (logo_fire_ext's
  // layout), kept up to date by the walk, which then works only inside them
  // and where the dots may lie; null: every column of every row.
  int32_t* ext = nullptr;
  logo_box dots_box{0, 0, -1, -1};
};

// Columns lo..hi of a row; hi < lo: none.
struct col_span {
  int32_t lo, hi;
  bool empty() const { return hi < lo; }
};
col_span span_union(col_span a, col_span b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}

// The first and last pixels of row[lo..hi] with a byte set.
col_span logo_row_nonzero(const uint32_t* row, col_span c) {
  while (c.lo <= c.hi && !row[c.lo]) ++c.lo;
  while (c.hi >= c.lo && !row[c.hi]) --c.hi;
  return c;
}

// The fire takes the dots into row y of dst (a fire row or its copy).
void fire_take_dots(const fire_frame& k, uint32_t* dst, const uint32_t* fire_row, int32_t y) {
  const size_t at = size_t(y) * size_t(k.w);
  mix_add_pixels(dst, k.dots + at, fire_row, 125, mixed_in_row(y, k.w, k.h));
}

// Rows end and end + 1 of the fire, those inside the frame, with the dots
// taken, into edge (two rows).
void fire_edge(const fire_frame& k, int32_t end, uint32_t* edge) {
  for (int32_t y = end; y < std::min(end + 2, k.h); ++y) {
    uint32_t* e = edge + size_t(y - end) * size_t(k.w);
    const uint32_t* f = k.fire + size_t(y) * size_t(k.w);
    if (k.dots)
      fire_take_dots(k, e, f, y);
    else
      std::memcpy(e, f, size_t(k.w) * 4);
    // The pair mix leaves the frame's last pixel as it was.
    const int64_t n = mixed_in_row(y, k.w, k.h);
    if (k.dots && n < k.w) std::memcpy(e + n, f + n, size_t(k.w - n) * 4);
  }
}

// What a caller does around each row of out as the walk makes it final:
// before(y) ahead of row y's mixes (out's row y is not yet written), giving
// the row of streaks to add (null: row y of streaks), after(y) once it is.
// Rows come in order, each once.
struct fire_no_row {
  const uint32_t* operator()(int32_t) const { return nullptr; }
};

// With k.ext, a fire byte outside its row's columns is 0 and stays 0 unless
// a dot lands on it or a neighbour above the row below, or beside it in its
// own row, is lit: the dots go in only inside the row's columns and the
// dots' rectangle, each step only one column beyond its two rows' columns,
// and each row's columns are narrowed to what the step left lit.
template <class Before = fire_no_row, class After = fire_no_row>
void fire_rows(const fire_frame& k, int32_t first, int32_t end, const uint32_t* edge, const Before& before = {},
               const After& after = {}) {
  const int32_t w = k.w, h = k.h;
  if (!k.fire || w < 1 || h < 1) return;
  auto mixed = [&](int32_t y) { return mixed_in_row(y, w, h); };
  auto at = [w](auto* p, int32_t y) { return p + size_t(y) * size_t(w); };
  auto in = [&](int32_t y) -> const uint32_t* { return y < end ? at(k.fire, y) : edge + size_t(y - end) * w; };
  const col_span whole{0, w - 1};
  // The rows beyond the band (the edge copy) count as lit throughout.
  auto cols = [&](int32_t y) { return k.ext && y < end ? col_span{k.ext[2 * y], k.ext[2 * y + 1]} : whole; };
  auto set_cols = [&](int32_t y, col_span c) {
    if (k.ext) k.ext[2 * y] = c.lo, k.ext[2 * y + 1] = c.hi;
  };
  auto take_dots = [&](int32_t y) {
    if (!k.dots || y >= h || y >= end) return;
    uint32_t* f = at(k.fire, y);
    if (!k.ext) {
      fire_take_dots(k, f, f, y);
      return;
    }
    const logo_box& d = k.dots_box;
    const col_span c = span_union(cols(y), y >= d.y0 && y <= d.y1 ? col_span{d.x0, d.x1} : col_span{0, -1});
    const int64_t n = std::min<int64_t>(c.hi + 1, mixed(y));
    if (c.lo < n) mix_add_pixels(f + c.lo, at(k.dots, y) + c.lo, f + c.lo, 125, n - c.lo);
    set_cols(y, c);
  };
  // Row y of the fire is final: its ends cleared, the first and last rows
  // whole; then its row of out.
  auto finish = [&](int32_t y) {
    uint32_t* f = at(k.fire, y);
    if (y == 0 || y == h - 1) {
      const col_span c = cols(y);
      if (!c.empty()) std::memset(f + c.lo, 0, size_t(c.hi - c.lo + 1) * 4);
      set_cols(y, {0, -1});
    }
    f[0] = f[w - 1] = 0;
    const col_span c = cols(y);
    set_cols(y, {std::max(c.lo, 1), std::min(c.hi, w - 2)});
    const uint32_t* streaks = before(y);
    if (!streaks && k.streaks) streaks = at(k.streaks, y);
    if (k.out) {
      const int64_t n = mixed(y);
      std::memcpy(at(k.out, y) + n, f + n, size_t(w - n) * 4);
      logo_mix_twice(at(k.out, y), f, streaks, streaks, n);
    }
    after(y);
  };
  take_dots(first);
  take_dots(first + 1);
  for (int32_t y = first + 1; y + 1 < h && y - 1 < end; ++y) {
    if (y + LOGO_AHEAD_ROWS < end) {
      const col_span c = cols(y + LOGO_AHEAD_ROWS);
      if (!c.empty()) logo_prefetch(at(k.fire, y + LOGO_AHEAD_ROWS) + c.lo, c.hi - c.lo + 1);
      const logo_box& d = k.dots_box;
      if (k.dots && !k.ext) logo_prefetch(at(k.dots, y + LOGO_AHEAD_ROWS), w);
      else if (k.dots && y + LOGO_AHEAD_ROWS >= d.y0 && y + LOGO_AHEAD_ROWS <= d.y1)
        logo_prefetch(at(k.dots, y + LOGO_AHEAD_ROWS) + d.x0, d.x1 - d.x0 + 1);
    }
    take_dots(y + 1);
    uint32_t* above = at(k.fire, y - 1);
    const uint32_t* row = in(y);
    const uint32_t* below = in(y + 1);
    // The step's columns: one beyond the lit columns of its two rows.
    const col_span lit = span_union(cols(y), cols(y + 1));
    const col_span step = lit.empty() ? lit : col_span{std::max(1, lit.lo - 1), std::min(w - 2, lit.hi + 1)};
    const col_span old = cols(y - 1);
    if (!step.empty()) {
      const int32_t stop = step.hi + 2;
      int32_t x = step.lo;
      if (k.path == PIX_PATH_AVX2) x = logo_fire_row_avx2(above, row, below, x, stop);
      if (k.path != PIX_PATH_SCALAR) x = fire_row_sse2(above, row, below, x, stop);
      for (; x + 1 < stop; ++x) above[x] = fire_pixel(row, below, x);
    }
    // What the row above held beyond the step's columns goes dark.
    if (!old.empty()) {
      const int32_t left = step.empty() ? old.hi : std::min(old.hi, step.lo - 1);
      if (left >= old.lo) std::memset(above + old.lo, 0, size_t(left - old.lo + 1) * 4);
      const int32_t right = step.empty() ? old.hi + 1 : std::max(old.lo, step.hi + 1);
      if (right <= old.hi) std::memset(above + right, 0, size_t(old.hi - right + 1) * 4);
    }
    if (k.ext) set_cols(y - 1, logo_row_nonzero(above, step));
    finish(y - 1);
  }
  for (int32_t y = std::max({h - 2, first, 0}); y < std::min(h, end); ++y) finish(y);
}

void fire_pass(uint32_t* fire, const uint32_t* dots, const uint32_t* streaks, uint32_t* out, int32_t w, int32_t h,
               uint8_t path) {
  if (fire == tavrel.logo_fire) tavrel.logo_fire_ext_valid = false;
  fire_rows(fire_frame{fire, dots, streaks, out, w, h, path}, 0, h, nullptr);
}

// ---- render -------------------------------------------------------------------

// The first and last of the w pixels with a colour byte set into span[0]
// and span[1]; w and -1 for a row without colour.
void logo_row_span(const uint32_t* row, int32_t w, int32_t* span) {
  constexpr int32_t BLOCK = 16;  // pixels tested at once
  auto dark = [row](int32_t x) {
    uint32_t any = 0;
    for (int32_t j = 0; j < BLOCK; ++j) any |= row[x + j];
    return !(any & 0x00FFFFFFu);
  };
  int32_t lo = 0, hi = w - 1;
  while (lo + BLOCK <= w && dark(lo)) lo += BLOCK;
  while (lo < w && !(row[lo] & 0x00FFFFFFu)) ++lo;
  while (hi - BLOCK >= lo && dark(hi - BLOCK + 1)) hi -= BLOCK;
  while (hi > lo && !(row[hi] & 0x00FFFFFFu)) --hi;
  span[0] = lo;
  span[1] = lo < w ? hi : -1;
}

// n pixels of src's fourth bytes into dst, the colour bytes cleared.
void logo_keep_fourth(uint32_t* dst, const uint32_t* src, int32_t n) {
  for (int32_t x = 0; x < n; ++x) dst[x] = src[x] & 0xFF000000u;
}

void logo_place_object(mesh_object* o) {
  const logo_state& s = st();
  mat4_identity(o->matrix);
  mat4_rotate_z(o->matrix, s.rot_z);
  mat4_scale_w(o->matrix, 0.1f);
  mat4_translate(o->matrix, 0, 0, 100);
  mat4_rotate_x(o->matrix, s.rot_x);
}

// The wobble a row at a time, the rows in order from the first: each row's
// shift follows the probe's brightness in the rows down to it.
struct logo_wobble_rows {
  int32_t acc = 0;
  void row(uint32_t* dst, const uint32_t* src, const uint32_t* probe, int32_t amp, int32_t cols, int32_t y) {
    const int32_t w = gfx_frame_width;
    const uint32_t p = probe[size_t(y) * w + std::min(LOGO_PROBE_X, w - 1)];
    const int32_t lum = int32_t(((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) >> 4);
    acc = (acc - lum + 24) / 2;
    const int32_t shift = (amp * acc) >> 10;
    row_shift_wrap_rgb(src + size_t(y) * w, dst + size_t(y) * w, shift, cols);
  }
};

// The passes that cover the frame run in two bands of rows, the lower on the
// helper thread, with the pixels of one whole pass.
void logo_render(source_call* rec) {
  const int32_t slot = rec->slot;
  uint32_t** fp = rec->frame;
  uint32_t** buf_a = slot_frame(FRAME_ROLE_WORK, slot);
  uint32_t** buf_b = slot_frame(FRAME_ROLE_AUX, slot);
  if (!fp || !*fp || !buf_a || !*buf_a || !buf_b || !*buf_b || !tavrel.logo_fire || !tavrel.logo_fire_edge) return;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const size_t row_bytes = size_t(w) * 4;
  logo_state& s = st();
  uint32_t* const F = *fp;
  uint32_t* const B = *buf_b;
  mesh_object* obj = tavrel.logo_mesh.object_count > 0 ? &tavrel.logo_mesh.objects[0] : nullptr;

  // L: the logo, textured and as a wireframe.
  tavrel.logo_tri_count = 0;
  tavrel.logo_wire_lines = 0;
  tavrel.logo_dots_box = {0, 0, -1, -1};
  if (obj) {
    logo_place_object(obj);
    r3d_set_near(slot, 100);
    r3d_set_far(slot, 1000);
    r3d_cull(slot, obj, s.logo_camera);
    r3d_transform_visible(obj, s.logo_camera);
    r3d_project_visible(obj);
    if (tavrel.logo_tex_base) {
      tavrel.logo_tex.pixels = tavrel.logo_tex_base + size_t(s.tex_row) * LOGO_TEX_WIDTH * 4;
      r3d_set_face_drawer(slot, logo_face_textured);
      r3d_draw_object(F, slot, obj, 0, 0);
    }
  }
  // F cleared and the textured faces drawn, band by band; then the
  // wireframe over them, while the helper clears B for the dots.
  const uint8_t mark = tavrel.logo_tri_count > 0 && logo_covered_ready() ? logo_covered_next() : 0;
  row_bands_split(h, [&](int32_t first, int32_t end) {
    std::memset(F + size_t(first) * w, 0, size_t(end - first) * row_bytes);
    logo_textured_rows(F, mark, first == 0 ? slot : LOGO_BAND_SLOT, first, end);
  });
  row_bands_pair([&] { std::memset(B, 0, size_t(h) * row_bytes); },
            [&] {
              if (obj) r3d_draw_object_by(F, slot, obj, 0, 0, logo_wire_pass);
            });
  // D: dark dotted edges.
  if (obj) r3d_draw_object_by(B, slot, obj, 0, 0, logo_dotted_pass);
  const int32_t half = h / 2;
  const int32_t level = int32_t((0.5 + 0.5 * std::sin(double(s.glow_phase))) * 64 + 32);
  luma_blur_job glow;
  // Without room for the walk's rows (the heap refused a few rows) the
  // frame shows the logo alone.
  if (!luma_blur_begin(&glow, fp, slot, 0, uint8_t(level)) || !logo_walk_ready(w, h)) return;
  // Then one walk down the rows of each band while they are in the cache:
  // S, streaks from L's middle row, in a row of the band's own; as the
  // fire's row is done, G, the glow of L, in another row of the band's with
  // S's fourth bytes, and C, the fire with S twice, then G and L, in B. The
  // glow's rings sample L itself (a copy of L divided by 8 would cost a
  // pass of its own), which the walk leaves alone, so every row's bytes are
  // those of the passes one after the other over the whole frame, with S
  // and G in whole frames of their own. The walk works only where a layer
  // can be lit: the fire's lit columns, the dots', the glow's, L's box. The
  // glow's frame (A, which the frame pointer moves to at the end) keeps
  // what it held but for the wobble's rows.
  int32_t* const ext = logo_fire_ext_ready(w, h);
  const logo_box dots_box = tavrel.logo_dots_box;
  const fire_frame fire{tavrel.logo_fire, B, nullptr, nullptr, w, h, pix_kernels.path, ext, dots_box};
  fire_edge(fire, row_bands_mid(h), tavrel.logo_fire_edge);
  uint32_t* const G = glow.dst;
  uint32_t* const L = F;
  const uint32_t* const mid = half >= 1 ? F + size_t(half - 1) * w : nullptr;
  const int64_t pairs = pixk::pair_pixels(w);
  // A ring never leaves the rows and columns within the glow's reach of its
  // pixel, and the sum of rings on black is black: only the columns whose
  // rings can meet L's colour take the rings, the rest of G is black with
  // S's fourth bytes. Each band notes the coloured columns of L's rows as
  // its walk comes within reach of them.
  const int32_t reach = glow.rings.reach, d0 = glow.rings.dist[0];
  const logo_box box = logo_drawn_box(w, h);
  const int32_t box_w = std::max(0, box.x1 - box.x0 + 1);
  const bool mid_boxed = half - 1 >= box.y0 && half - 1 <= box.y1;
  const int32_t amp = std::abs(int32_t(std::sin(double(s.glow_phase)) * 256)) + 256;
  const int32_t view_cols = std::min(LOGO_VIEW_W, w), view_rows = std::min(LOGO_VIEW_H, h);
  bool wobbled = false;
  row_bands_split(h, [&](int32_t first, int32_t end) {
    const size_t band = first == 0 ? 0 : 1;
    uint32_t* const srow = tavrel.logo_rows + band * 2 * size_t(w);
    uint32_t* const grow = srow + w;
    int32_t* const spans = tavrel.logo_spans + band * 2 * size_t(h);
    int32_t seen = std::max(0, first - reach);
    // The ramps write the pixel pairs of rows 0..2 x half - 1: what they
    // leave is A's as it was. L's middle row is black outside the box, and
    // so are its ramps: the row is cleared once and ramped inside the box.
    bool srow_black = false;
    auto streak_row = [&](int32_t y) {
      const uint32_t* a = G + size_t(y) * w;
      if (mid && y < 2 * half) {
        if (!srow_black) std::memset(srow, 0, size_t(pairs) * 4);
        srow_black = true;
        if (mid_boxed) pix_ramp_row(srow, mid, half, y < half ? 1 : 2, y < half ? y : y - half, box.x0, box.x1 + 1);
        std::memcpy(srow + pairs, a + pairs, size_t(w - pairs) * 4);
      } else {
        std::memcpy(srow, a, size_t(w) * 4);
        srow_black = false;
      }
    };
    // Row y of C once the fire's row is final: S, G, then the mixes.
    auto out_row = [&](int32_t y) {
      for (const int32_t upto = int32_t(std::min<int64_t>(h, int64_t(y) + reach + 1)); seen < upto; ++seen) {
        int32_t* const span = spans + 2 * size_t(seen);
        span[0] = w, span[1] = -1;
        if (seen < box.y0 || seen > box.y1) continue;
        if (seen + LOGO_AHEAD_ROWS <= box.y1) logo_prefetch(F + size_t(seen + LOGO_AHEAD_ROWS) * w + box.x0, box_w);
        logo_row_span(F + size_t(seen) * w + box.x0, box_w, span);
        if (span[1] >= 0) span[0] += box.x0, span[1] += box.x0;
        else span[0] = w;
      }
      // The pixels with colour ring themselves; a dark one (distance d0)
      // reads only rows y and y -+ d0 (y where they leave the frame), at
      // columns x and x -+ d0.
      int32_t lo = spans[2 * y], hi = spans[2 * y + 1];
      for (const int32_t r : {y >= d0 ? y - d0 : y, y, y + d0 < h ? y + d0 : y})
        if (spans[2 * r + 1] >= 0) {
          lo = std::min(lo, spans[2 * r] - d0);
          hi = std::max(hi, spans[2 * r + 1] + d0);
        }
      streak_row(y);
      const size_t at = size_t(y) * size_t(w);
      const uint32_t* const f = tavrel.logo_fire + at;
      const int64_t n = mixed_in_row(y, w, h);
      uint32_t* const c = B + at;
      const int32_t x0 = std::max(0, lo), x1 = hi < 0 ? 0 : std::min(w, hi + 1);
      if (x0 < x1) {
        logo_keep_fourth(grow + x0, srow + x0, x1 - x0);
        luma_blur_span_direct(glow, y, x0, x1, grow);
      }
      const bool boxed = y >= box.y0 && y <= box.y1;
      // Outside the lit fire, the dots, the glow, L's box and S (L's
      // middle row within the box, A's pixels where the ramps leave them)
      // every layer is black: C is black there, as B already is.
      col_span touched = ext ? col_span{ext[2 * y], ext[2 * y + 1]} : col_span{0, w - 1};
      if (y >= dots_box.y0 && y <= dots_box.y1) touched = span_union(touched, {dots_box.x0, dots_box.x1});
      if (x0 < x1) touched = span_union(touched, {x0, x1 - 1});
      if (boxed || mid_boxed) touched = span_union(touched, {box.x0, box.x1});
      if (!mid || y >= 2 * half) touched = {0, w - 1};
      if (pairs < w) touched = span_union(touched, {w - 1, w - 1});
      if (n < w) touched = span_union(touched, {int32_t(n), w - 1});
      if (touched.empty()) return;
      std::memcpy(c + n, f + n, size_t(w - n) * 4);
      // The mixes in runs: the glow's columns (none where nothing glows)
      // and L's box (none outside its rows) cut the touched columns.
      const int64_t t0 = std::min<int64_t>(touched.lo, n), t1 = std::min<int64_t>(touched.hi + 1, n);
      int64_t cut[6] = {t0, x0, x1, boxed ? box.x0 : t0, boxed ? box.x1 + 1 : t0, t1};
      for (int64_t& x : cut) x = std::clamp<int64_t>(x, t0, t1);
      std::sort(cut, cut + 6);
      for (int k = 0; k < 5; ++k) {
        const int64_t a = cut[k], b = cut[k + 1];
        if (a >= b) continue;
        const bool glowing = a >= x0 && b <= x1, logo = boxed && a >= box.x0 && b <= box.x1 + 1;
        logo_mix_four(c + a, f + a, srow + a, glowing ? grow + a : nullptr, logo ? L + at + a : nullptr, b - a);
      }
    };
    // The band that holds every row of V wobbles each of them as soon as
    // its row of C is final, while L's row is still in the cache.
    if (first == 0 && end >= view_rows) {
      logo_wobble_rows wobble;
      fire_rows(fire, first, end, tavrel.logo_fire_edge, fire_no_row{}, [&](int32_t y) {
        out_row(y);
        if (y < view_rows) wobble.row(G, L, B, amp, view_cols, y);
      });
      wobbled = true;
    } else {
      fire_rows(fire, first, end, tavrel.logo_fire_edge, fire_no_row{}, out_row);
    }
  });
  luma_blur_end(glow);
  tavrel.logo_fire_ext_valid = ext != nullptr;
  // V over G: L wobbled by C's brightness, with the text layer.
  if (!wobbled) logo_wobble(G, L, B, amp, view_cols, view_rows);
  logo_text_layer(G, logo_credits);
  // U, then the final image on C: each band upscales its rows a chunk at a
  // time into its own scratch, with the rows just beyond it that its outline
  // reads, so it needs nothing of the other band.
  if (logo_cut_ready()) {
    row_bands_split(
        h, [&](int32_t first, int32_t end) { logo_upscale_cut_rows(B, L, G, first, end, first == 0 ? 0 : 1); });
  } else {
    // Without the scratch, U over L, then the final image on C, a chunk of
    // rows at a time. The outline of a row reads the rows above and below
    // it: a band outlines the rows whose neighbours it upscaled itself, and
    // the two rows where the bands meet are outlined once both are done.
    const bool split = row_bands_split(h, [&](int32_t first, int32_t end) {
      const int32_t lo = first == 0 ? 0 : first + 1, hi = end == h ? h : end - 1;
      int32_t outlined = lo;
      for (int32_t y = first; y < end; y += LOGO_CHUNK_ROWS) {
        const int32_t next = std::min(end, y + LOGO_CHUNK_ROWS);
        logo_upscale_rows(L, G, y, next);
        const int32_t upto = std::min(hi, next == h ? h : next - 1);
        if (upto > outlined) luma_outline_cut_rows(B, L, 250, 0, outlined, upto);
        outlined = std::max(outlined, upto);
      }
    });
    if (split) {
      const int32_t mid = row_bands_mid(h);
      luma_outline_cut_rows(B, L, 250, 0, mid - 1, mid + 1);
    }
  }
  // frame = old B, buf_a = old F, buf_b = old A.
  swap_ptr(fp, buf_b);
}

}  // namespace

int32_t logo_dot_step(const logo_state& s) { return 2 + (s.dot_phase < 16 ? s.dot_phase : 31 - s.dot_phase); }

void logo_fire_step(uint32_t* fire, int32_t w, int32_t h) {
  fire_pass(fire, nullptr, nullptr, nullptr, w, h, pix_kernels.path);
}
void logo_fire_step_scalar(uint32_t* fire, int32_t w, int32_t h) {
  fire_pass(fire, nullptr, nullptr, nullptr, w, h, PIX_PATH_SCALAR);
}

void logo_fire_feed(uint32_t* fire, const uint32_t* dots, const uint32_t* streaks, uint32_t* out, int32_t w,
                    int32_t h) {
  fire_pass(fire, dots, streaks, out, w, h, pix_kernels.path);
}

void logo_wobble(uint32_t* dst, const uint32_t* src, const uint32_t* probe, int32_t amp, int32_t cols, int32_t rows) {
  if (gfx_frame_width < 1) return;
  logo_wobble_rows wobble;
  for (int32_t y = 0; y < std::min(gfx_frame_height, rows); ++y) wobble.row(dst, src, probe, amp, cols, y);
}

void logo_text_layer(uint32_t* buf, const char* const* lines) {
  if (tavrel.logo_font.pixels)
    for (int32_t i = 0; lines[i]; ++i)
      for (const logo_style* st = logo_styles; st->prefix; ++st)
        if (lines[i][0] == st->prefix) {
          gfx_text_strip(buf, &tavrel.logo_font, 10, 10 + LOGO_LINE_HEIGHT * i, lines[i] + 1, st->rgb);
          break;
        }
  // The add reads 32-bit pixels: a badge of another depth is not drawn.
  const picture& badge = tavrel.logo_badge;
  if (badge.pixels && badge.type == PIC_32BIT) gfx_blit_add(buf, 58, 7, -1, -1, &badge, 0, 0);
}

void logo_upscale(uint32_t* dst, const uint32_t* src) { logo_upscale_rows(dst, src, 0, gfx_frame_height); }

void logo_upscale_rows(uint32_t* dst, const uint32_t* src, int32_t first, int32_t end) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  gfx_resample_bilinear_rgb_rows(dst, w, h, src, std::min(LOGO_VIEW_W, w), std::min(LOGO_VIEW_H, h), w, w, first,
                                 end);
}

namespace {

// luma_outline_cut_rows(.., 250, ..)'s threshold on b + g + r.
constexpr int32_t LOGO_CUT_T = 765 - 3 * 250;

// Key bytes of n upscaled pixels (logo_keys_avx2's twins), sixteen a step.
void logo_keys(uint8_t* key, const uint32_t* u, int32_t n, uint8_t path) {
  int32_t x = 0;
  if (path == PIX_PATH_AVX2) x = logo_keys_avx2(key, u, n, LOGO_CUT_T);
  if (path != PIX_PATH_SCALAR) {
    const __m128i byte = _mm_set1_epi32(255), t = _mm_set1_epi32(LOGO_CUT_T);
    auto keyed = [&](int32_t at) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + at));
      const __m128i s = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(p, byte), _mm_and_si128(_mm_srli_epi32(p, 8), byte)),
                                      _mm_and_si128(_mm_srli_epi32(p, 16), byte));
      return _mm_cmpgt_epi32(s, t);
    };
    for (; x + 16 <= n; x += 16) {
      const __m128i lo = _mm_packs_epi32(keyed(x), keyed(x + 4)), hi = _mm_packs_epi32(keyed(x + 8), keyed(x + 12));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(key + x), _mm_packs_epi16(lo, hi));
    }
  }
  for (; x < n; ++x) {
    const uint32_t p = u[x];
    key[x] = (p & 255) + (p >> 8 & 255) + (p >> 16 & 255) > uint32_t(LOGO_CUT_T) ? 255 : 0;
  }
}

// One row of the cut and outline (logo_cut_row_avx2's twins): sixteen
// pixels a step, and a step whose pixels nothing keys stores nothing.
void logo_cut_row(uint32_t* dst, const uint32_t* u, const uint32_t* fourth, const uint8_t* key, int32_t w,
                  uint8_t outline, uint8_t path) {
  int32_t x = 0;
  if (path == PIX_PATH_AVX2) x = logo_cut_row_avx2(dst, u, fourth, key, w, outline);
  if (path != PIX_PATH_SCALAR) {
    auto ld = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
    const __m128i on = _mm_set1_epi8(char(outline)), rgb = _mm_set1_epi32(0x00FFFFFF);
    for (; x + 16 <= w; x += 16) {
      const __m128i k = ld(key + x);
      const __m128i nb = _mm_and_si128(
          _mm_or_si128(_mm_or_si128(ld(key + x - 1), ld(key + x + 1)), _mm_or_si128(ld(key + x - w), ld(key + x + w))),
          on);
      if (_mm_movemask_epi8(_mm_or_si128(k, nb)) == 0) continue;
      // Each key byte spread over its pixel's four bytes.
      const __m128i k16[2] = {_mm_unpacklo_epi8(k, k), _mm_unpackhi_epi8(k, k)};
      const __m128i n16[2] = {_mm_unpacklo_epi8(nb, nb), _mm_unpackhi_epi8(nb, nb)};
      for (int g = 0; g < 4; ++g) {
        const __m128i km =
            g & 1 ? _mm_unpackhi_epi16(k16[g >> 1], k16[g >> 1]) : _mm_unpacklo_epi16(k16[g >> 1], k16[g >> 1]);
        const __m128i nm =
            g & 1 ? _mm_unpackhi_epi16(n16[g >> 1], n16[g >> 1]) : _mm_unpacklo_epi16(n16[g >> 1], n16[g >> 1]);
        auto* out = reinterpret_cast<__m128i*>(dst + x + 4 * g);
        const __m128i cut =
            _mm_or_si128(_mm_and_si128(ld(u + x + 4 * g), rgb), _mm_andnot_si128(rgb, ld(fourth + x + 4 * g)));
        const __m128i kept = _mm_andnot_si128(nm, _mm_loadu_si128(out));
        _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(km, cut), _mm_andnot_si128(km, kept)));
      }
    }
  }
  for (; x < w; ++x) {
    if (key[x])
      dst[x] = (u[x] & 0x00FFFFFFu) | (fourth[x] & 0xFF000000u);
    else if ((key[x - 1] | key[x + 1] | key[x - w] | key[x + w]) & outline)
      dst[x] = 0;
  }
}

}  // namespace

bool logo_cut_ready() {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (w < 1 || h < 1) return false;
  for (logo_cut_scratch& c : tavrel.logo_cut) {
    if (c.rows && c.width >= w && c.height >= h) continue;
    logo_cut_free(c);
    const size_t n = size_t(LOGO_CHUNK_ROWS + 2) * size_t(w);
    // Zeroed: the rows' fourth bytes are never read, but are then defined.
    c.rows = static_cast<uint32_t*>(std::calloc(n, 4));
    c.keys = static_cast<uint8_t*>(std::calloc(n, 1));
    c.view_lit = static_cast<int8_t*>(std::malloc(size_t(h)));
    c.cols = static_cast<uint32_t*>(std::malloc(size_t(w) * 4));
    c.spans = static_cast<int32_t*>(std::malloc((size_t(w) + 1) * 2 * sizeof(int32_t)));
    if (!c.rows || !c.keys || !c.view_lit || !c.cols || !c.spans) {
      logo_cut_free(c);
      return false;
    }
    c.width = w;
    c.height = h;
  }
  return true;
}

bool logo_upscale_cut_rows(uint32_t* dst, uint32_t* logo, const uint32_t* view, int32_t first, int32_t end,
                           int32_t band) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  logo_cut_scratch& c = tavrel.logo_cut[band];
  if (!c.rows || c.width < w || c.height < h) return false;
  first = std::max(first, 0);
  end = std::min(end, h);
  const int32_t sw = std::min(LOGO_VIEW_W, w), sh = std::min(LOGO_VIEW_H, h);
  const uint8_t path = pix_kernels.path;
  // An upscaled row whose two source rows hold no colour is black: its
  // bytes are never resampled and its keys are 0.
  std::memset(c.view_lit, -1, size_t(sh));
  auto lit = [&](int32_t r) {
    if (c.view_lit[r] < 0) {
      int32_t span[2];
      logo_row_span(view + size_t(r) * w, sw, span);
      c.view_lit[r] = span[1] >= 0 ? 1 : 0;
    }
    return c.view_lit[r] == 1;
  };
  auto source = [&](int32_t y) { return gfx_resample_bilinear_rgb_source(h, sh, y); };
  auto coloured = [&](int32_t y) { return lit(source(y)) || (sh >= 2 && lit(source(y) + 1)); };
  // The output columns of rows y..y_end-1 that weigh a source pixel with
  // colour, widened to whole steps of eight and joined where they touch:
  // the others are black in all those rows. Returns the number of spans.
  const int32_t dx = sw >= 2 ? 1 : 0;
  auto spans = [&](int32_t y, int32_t y_end) {
    const int32_t r_end = std::min(sh, source(y_end - 1) + 2);
    std::memset(c.cols, 0, size_t(sw) * 4);
    for (int32_t r = source(y); r < r_end; ++r) {
      if (!lit(r)) continue;
      const uint32_t* v = view + size_t(r) * w;
      // Four columns a step by hand: the compiler, not knowing that the
      // scratch and the picture lie apart, keeps the plain loop narrow.
      int32_t x = 0;
      for (; x + 4 <= sw; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(c.cols + x);
        _mm_storeu_si128(at,
                         _mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x))));
      }
      for (; x < sw; ++x) c.cols[x] |= v[x];
    }
    int32_t n = 0;
    for (int32_t a = 0; a < sw;) {
      if (!(c.cols[a] & 0x00FFFFFFu)) {
        ++a;
        continue;
      }
      int32_t b = a + 1;
      while (b < sw && (c.cols[b] & 0x00FFFFFFu)) ++b;
      const int32_t lo = gfx_resample_bilinear_rgb_first_from(w, sw, a - dx) & ~7;
      const int32_t hi = std::min(w, (gfx_resample_bilinear_rgb_first_from(w, sw, b) + 7) & ~7);
      if (n > 0 && lo <= c.spans[2 * n - 1]) {
        c.spans[2 * n - 1] = hi;
      } else {
        c.spans[2 * n] = lo;
        c.spans[2 * n + 1] = hi;
        ++n;
      }
      a = b;
    }
    return n;
  };
  // Slot s of the scratch holds row base + s; slot 0 the row above the
  // chunk, the last one the row below it (zero keys beyond the frame).
  bool black[LOGO_CHUNK_ROWS + 2];
  // A slot's keys once cleared stay 0 until a coloured row takes the slot,
  // so a run of black chunks clears each slot once.
  bool cleared[LOGO_CHUNK_ROWS + 2] = {};
  auto make_black = [&](int32_t s) {
    black[s] = true;
    if (!cleared[s]) std::memset(c.keys + size_t(s) * w, 0, size_t(w));
    cleared[s] = true;
  };
  auto make = [&](int32_t base, int32_t s, int32_t s_end) {
    while (s < s_end) {
      const int32_t y = base + s;
      if (y < 0 || y >= h || !coloured(y)) {
        make_black(s++);
        continue;
      }
      int32_t run = s + 1;
      while (run < s_end && base + run < h && coloured(base + run)) ++run;
      const int32_t n = spans(y, base + run);
      // The columns between the spans are black.
      for (int32_t k = s; k < run; ++k) {
        uint32_t* u = c.rows + size_t(k) * w;
        int32_t from = 0;
        for (int32_t i = 0; i <= n; ++i) {
          const int32_t to = i < n ? c.spans[2 * i] : w;
          if (to > from) std::memset(u + from, 0, size_t(to - from) * 4);
          if (i < n) from = c.spans[2 * i + 1];
        }
      }
      gfx_resample_bilinear_rgb_rows_at(c.rows + size_t(s) * w, w, h, view, sw, sh, w, w, y, base + run, c.spans, n);
      for (; s < run; ++s) {
        black[s] = cleared[s] = false;
        logo_keys(c.keys + size_t(s) * w, c.rows + size_t(s) * w, w, path);
      }
    }
  };
  for (int32_t y0 = first; y0 < end; y0 += LOGO_CHUNK_ROWS) {
    const int32_t y1 = std::min(end, y0 + LOGO_CHUNK_ROWS), base = y0 - 1;
    if (y0 == first) {
      make(base, 0, 2);
    } else {
      // The last two rows of the chunk above are this one's first two.
      for (int32_t s = 0; s < 2; ++s) {
        const int32_t from = LOGO_CHUNK_ROWS + s;
        if (black[from]) {
          make_black(s);
          continue;
        }
        black[s] = cleared[s] = false;
        std::memcpy(c.keys + size_t(s) * w, c.keys + size_t(from) * w, size_t(w));
        std::memcpy(c.rows + size_t(s) * w, c.rows + size_t(from) * w, size_t(w) * 4);
      }
    }
    make(base, 2, y1 - base + 1);
    for (int32_t y = y0; y < y1; ++y) {
      const int32_t s = y - base;
      // The next frame's streaks go over whole pixel pairs of every row but
      // an odd last one: the pixels they leave (each row's last, the last
      // row when the rows are odd) still hold the upscaled picture there,
      // and its glow and mixes read them.
      uint32_t* l = logo + size_t(y) * w;
      const uint32_t* u = c.rows + size_t(s) * w;
      for (int32_t x = y == h - 1 ? 0 : w - 1; x < w; ++x)
        l[x] = (black[s] ? 0 : u[x] & 0x00FFFFFFu) | (l[x] & 0xFF000000u);
      if (black[s - 1] && black[s] && black[s + 1]) continue;
      uint32_t* d = dst + size_t(y) * w;
      // The outline covers pixels w + 1 to (h - 1) x w - 2: rows 1 to h - 2
      // but for the first pixel of row 1 and the last of row h - 2, which
      // take only the cut.
      const uint32_t head = d[0], tail = d[w - 1];
      const uint8_t* k = c.keys + size_t(s) * w;
      logo_cut_row(d, u, l, k, w, y >= 1 && y <= h - 2 ? 255 : 0, path);
      if (y == 1 && !k[0]) d[0] = head;
      if (y == h - 2 && !k[w - 1]) d[w - 1] = tail;
    }
  }
  return true;
}

void tavrel_reset() { logo_release(); }

void src_tavrel(uint8_t msg, source_call* rec) {
  switch (msg) {
    case MSG_LOAD:
      logo_load();
      break;
    case MSG_ATTACH:
      logo_attach();
      break;
    case MSG_TIME_STEP:
      logo_step(rec->time_step);
      break;
    case MSG_RENDER:
      logo_render(rec);
      break;
    default:
      break;
  }
  source_report(rec, &tavrel.templ, sizeof(logo_state));
}
