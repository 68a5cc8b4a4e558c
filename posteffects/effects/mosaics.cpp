// Effects that rebuild the frame out of coarser elements: blocks, coloured
// triangles and glyphs. They evaluate their parameters and hand the frame to
// the kernels; vectorize draws its triangles itself.
#include "gfx/3d/mesh.h"
#include "gfx/picture.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/pixel.h"
#include "posteffects/effects.h"
#include "posteffects/effects/shared.h"
#include "posteffects/kernels/difference.h"
#include "posteffects/kernels/font.h"
#include "posteffects/kernels/mosaic.h"
#include "posteffects/kernels/ring_blur.h"
#include "posteffects/kernels/sphere_vec.h"
#include "posteffects/kernels/tables.h"
#include "posteffects/posteffects.h"

namespace {

using ps = posteffect_settings;

// "mosaic_8/16" by type, in the order of the script's words.
struct mosaic816_row {
  const char* name;
  void (*plain)(uint32_t** frame);
  void (*per_deck)(uint32_t** frame, uint8_t deck);
};
constexpr mosaic816_row mosaic816_types[] = {
    {"8", mosaic8_kernel, nullptr},    {"8_interpol", nullptr, mosaic8_interpol},
    {"8_smooth", nullptr, mosaic8_smooth}, {"16", mosaic16_kernel, nullptr},
    {"16_interpol", nullptr, mosaic16_interpol}, {"16_smooth", nullptr, mosaic16_smooth},
    {nullptr, nullptr, nullptr},
};

// "luma_pixel" by type: the kernel and its mode.
struct luma_pixel_row {
  const char* name;
  void (*kernel)(uint32_t** frame, int deck, int32_t mode, int32_t size);
  int32_t mode;
};
constexpr luma_pixel_row luma_pixel_types[] = {
    {"light_luma", luma_pixel_luma, 0}, {"dark_luma", luma_pixel_luma, 1},
    {"light_rgb", luma_pixel_rgb, 0},   {"dark_rgb", luma_pixel_rgb, 1},
    {nullptr, nullptr, 0},
};

// The font kernels by glyph size: luma mix, then rgb mix.
struct font_row {
  int32_t width, height;
  void (*luma)(uint32_t* frame, const uint8_t* bits, const uint8_t* map);
  void (*rgb)(uint32_t* frame, const uint8_t* bits, const uint8_t* map);
};
constexpr font_row font_sizes[] = {
    {8, 8, font_luma_8x8, font_mix_8x8},
    {16, 16, font_luma_16x16, font_mix_16x16},
    {8, 16, font_luma_8x16, font_mix_8x16},  // the general kernels
    {0, 0, nullptr, nullptr},
};

// Row n of a table ended by a null name, or null past its end.
template <class Row>
const Row* row_at(const Row* rows, int32_t n) {
  for (const Row* r = rows; r->name; ++r)
    if (r - rows == n) return r;
  return nullptr;
}

}  // namespace

void pfx_mosaic(source_call* call) {
  ps* s = pfx_settings_of(call);
  const int32_t size = pfx_driven(call, &s->mosaic_size, s->mosaic_size_gen, 0, 255);
  if (size > 0) mosaic_kernel(call->frame, s->mosaic_type, size);
}
uint8_t pfx_mosaic_is_on(const ps* s) { return s->mosaic && (s->mosaic_size || s->mosaic_size_gen); }

void pfx_mosaic_8_16(source_call* call) {
  const mosaic816_row* r = row_at(mosaic816_types, pfx_settings_of(call)->mosaic816_type);
  if (!r) return;
  if (r->plain)
    r->plain(call->frame);
  else if (pfx_deck_work(call->slot))  // these build in the deck's work frame
    r->per_deck(call->frame, call->slot);
}
uint8_t pfx_mosaic_8_16_is_on(const ps* s) { return s->mosaic816; }

void pfx_pixelate_interpol(source_call* call) {
  ps* s = pfx_settings_of(call);
  const int32_t size = pfx_driven(call, &s->pixelate_interpol_size, s->pixelate_interpol_size_gen, 0, 255);
  if (size > 0) pixelate_interpol_kernel(*call->frame, size);
}
uint8_t pfx_pixelate_interpol_is_on(const ps* s) {
  return s->pixelate_interpol && (s->pixelate_interpol_size || s->pixelate_interpol_size_gen);
}

void pfx_luma_pixel(source_call* call) {
  ps* s = pfx_settings_of(call);
  const int32_t size = pfx_driven(call, &s->luma_pixel_size, s->luma_pixel_size_gen, 0, 255);
  const luma_pixel_row* r = row_at(luma_pixel_types, s->luma_pixel_type);
  if (size > 0 && r && pfx_deck_work(call->slot)) r->kernel(call->frame, call->slot, r->mode, size);
}
uint8_t pfx_luma_pixel_is_on(const ps* s) {
  return s->luma_pixel && (s->luma_pixel_size || s->luma_pixel_size_gen);
}

void pfx_vectorize(source_call* call) {
  ps* s = pfx_settings_of(call);
  const int32_t deck = call->slot;
  const int32_t level = pfx_driven(call, &s->vectorize_level, s->vectorize_level_gen, 200, 1000);
  vec_triangle* tris = nullptr;
  vec_point* points = nullptr;
  int32_t tri_count = 0, point_count = 0;
  vec_triangulate(deck, *call->frame, gfx_frame_width, &tris, &tri_count, &points, &point_count, level);
  uint32_t* frame = *call->frame;
  gfx_clear_frame(frame);
  if (!tris || !points) return;
  mesh_vertex corner[3] = {};
  mesh_face face{};
  face.a = &corner[0];
  face.b = &corner[1];
  face.c = &corner[2];
  for (int32_t i = 0; i < tri_count; ++i) {
    const vec_triangle& t = tris[i];
    const int32_t k[3] = {t.k1, t.k2, t.k3};
    for (int c = 0; c < 3; ++c) {
      corner[c].sx = int32_t(points[k[c]].x);
      corner[c].sy = int32_t(points[k[c]].y);
    }
    const uint8_t rgb[3] = {uint8_t(t.colour >> 16), uint8_t(t.colour >> 8), uint8_t(t.colour)};
    if (s->vectorize_type == 0)
      gfx_wire_triangle(frame, &face, rgb);
    else
      gfx_fill_triangle(frame, deck, &face, rgb);  // the deck's own edge rows
  }
}
uint8_t pfx_vectorize_is_on(const ps* s) { return s->vectorize; }

void pfx_font(source_call* call) {
  ps* s = pfx_settings_of(call);
  // With no font loaded the face names an empty record.
  if (s->font_face >= pfx.pfx_font_count) return;
  const pfx_font_record& f = pfx.pfx_font_table[s->font_face];
  if (!f.bits) return;
  for (const font_row* r = font_sizes; r->luma; ++r) {
    if (r->width != f.width || r->height != f.height) continue;
    (s->font_mix ? r->rgb : r->luma)(*call->frame, f.bits, f.map);
    return;
  }
  // Any other glyph size is none the loader gives: its glyphs would be read
  // with the wrong size, so nothing is drawn.
}
uint8_t pfx_font_is_on(const ps* s) { return s->font; }
