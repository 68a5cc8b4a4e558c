// Blurs, relief and contours: each evaluates its driven parameters and runs
// one kernel; emboss rebuilds the deck's light map only when the light or
// the level moved.
#include "posteffects/effects.h"
#include "posteffects/effects/shared.h"
#include "posteffects/kernels/blur.h"
#include "posteffects/kernels/countour.h"
#include "posteffects/kernels/emboss.h"
#include "posteffects/kernels/pattern_blur.h"
#include "posteffects/kernels/ring_blur.h"
#include "posteffects/kernels/sphere_vec.h"
#include "posteffects/kernels/vertical3d.h"
#include "posteffects/posteffects.h"

namespace {

using run_kernel = void (*)(uint32_t** frame, uint8_t deck, uint8_t size);

// The wrappers fit kernels with an extra flag to the run_kernel signature, so that one table type
// serves them; the flag is 1 in the dark variants and 0 in the light ones.
void luma_blur_dark(uint32_t** f, uint8_t d, uint8_t n) { luma_blur_apply(f, d, 1, n); }
void luma_blur_light(uint32_t** f, uint8_t d, uint8_t n) { luma_blur_apply(f, d, 0, n); }
void luma_blur_rgb_light(uint32_t** f, uint8_t d, uint8_t n) { luma_blur_rgb(f, d, 0, n); }
void luma_blur_rgb_dark(uint32_t** f, uint8_t d, uint8_t n) { luma_blur_rgb(f, d, 1, n); }
// The blur kernels take the size before the deck, the reverse of run_kernel. Both are uint8_t, so
// a swapped pair would still compile.
void gausian_h(uint32_t** f, uint8_t d, uint8_t n) { blur_horizontal(f, n, d); }
void gausian_v(uint32_t** f, uint8_t d, uint8_t n) { blur_vertical(f, n, d); }
void gausian_both(uint32_t** f, uint8_t d, uint8_t n) { blur_gausian(f, n, d); }

// Kernels by type; a type past the end does nothing.
const run_kernel gausian_kernels[] = {gausian_h, gausian_v, gausian_both, nullptr};
// The index is the stored luma_blur_type: 0 and 1 run luma_blur_apply, 2 and 3 run luma_blur_rgb,
// and the light variant comes first in each pair.
const run_kernel luma_blur_kernels[] = {luma_blur_light, luma_blur_dark, luma_blur_rgb_light, luma_blur_rgb_dark,
                                        nullptr};
const run_kernel vertical3d_kernels[] = {vertical3d_line_luma, vertical3d_line_rgb, vertical3d_wire_luma,
                                         vertical3d_wire_rgb, vertical3d_alfa_luma, nullptr};

// Walks to the nullptr instead of indexing by type, so a stored type of any value cannot read past
// the table; each table must therefore keep its nullptr last. The size is narrowed to a byte,
// which loses nothing because callers ask pfx_driven for 0 to 255.
void run_typed(const run_kernel* table, uint8_t type, source_call* call, int32_t size) {
  for (uint8_t i = 0; table[i]; ++i)
    if (i == type) return table[i](call->frame, call->slot, uint8_t(size));
}

}  // namespace

void pfx_blur(source_call* call) { blur_apply(call->frame, call->slot, pfx_settings_of(call)->blur_size); }
uint8_t pfx_blur_is_on(const posteffect_settings* s) { return s->blur; }

void pfx_gausian(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t n = pfx_driven(call, &s->gausian_size, s->gausian_size_gen, 0, 255);
  // A generator can bring the size down to 0 even though the is-on test passed, so the value is
  // tested again here.
  if (n) run_typed(gausian_kernels, s->gausian_type, call, n);
}
uint8_t pfx_gausian_is_on(const posteffect_settings* s) {
  // A stored size of 0 still counts as on when a generator is set, because the generator may raise
  // it.
  return s->gausian && (s->gausian_size || s->gausian_size_gen);
}

// Draws nothing while the deck has no light map. The map depends on x, y and level only, so a
// change of emboss_type reaches the kernel without a rebuild.
void pfx_emboss(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  uint8_t* map = pfx.emboss_light_map[call->slot];
  if (!map) return;
  // The cached values live in the settings block and the map in pfx, by deck. Any new input to
  // emboss_map_build needs a cached copy compared here, or the map would go stale.
  if (s->emboss_x != s->emboss_cache_x || s->emboss_y != s->emboss_cache_y ||
      s->emboss_level != s->emboss_cache_level) {
    s->emboss_cache_x = s->emboss_x;
    s->emboss_cache_y = s->emboss_y;
    s->emboss_cache_level = s->emboss_level;
    emboss_map_build(map, s->emboss_x, s->emboss_y, s->emboss_level);
  }
  emboss_kernel(call->frame, call->slot, map, s->emboss_type, s->emboss_level);
}
uint8_t pfx_emboss_is_on(const posteffect_settings* s) { return s->emboss; }

void pfx_vertical3d(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t n = pfx_driven(call, &s->vertical3d_size, s->vertical3d_size_gen, 0, 255);
  if (n) run_typed(vertical3d_kernels, s->vertical3d_type, call, n);
}
uint8_t pfx_vertical3d_is_on(const posteffect_settings* s) {
  return s->vertical3d && (s->vertical3d_size_gen || s->vertical3d_size);
}

void pfx_luma_blur(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t n = pfx_driven(call, &s->luma_blur_size, s->luma_blur_size_gen, 0, 255);
  if (n) run_typed(luma_blur_kernels, s->luma_blur_type, call, n);
}
uint8_t pfx_luma_blur_is_on(const posteffect_settings* s) {
  return s->luma_blur && (s->luma_blur_size || s->luma_blur_size_gen);
}

void pfx_emboss_blur(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t n = pfx_driven(call, &s->emboss_blur_size, s->emboss_blur_size_gen, 0, 255);
  if (n) emboss_blur_kernel(call->frame, call->slot, n);
}
uint8_t pfx_emboss_blur_is_on(const posteffect_settings* s) {
  return s->emboss_blur && (s->emboss_blur_size || s->emboss_blur_size_gen);
}

void pfx_3dsphere(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t n = pfx_driven(call, &s->_3dsphere_size, s->_3dsphere_size_gen, 0, 255);
  if (n) sphere_warp(call->frame, call->slot, uint8_t(n), s->_3dsphere_type);
}
uint8_t pfx_3dsphere_is_on(const posteffect_settings* s) {
  return s->_3dsphere && (s->_3dsphere_size_gen || s->_3dsphere_size);
}

// The stored type packs two choices: types 0 to 2 run the luma kernel and higher ones the rgb
// kernel, with the remainder by 3 as the variant. Type 4, for example, gives 4 / 3 = 1 and 4 % 3 =
// 1, so countour_rgb with variant 1.
void pfx_countour(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  // Without a generator the step passes as stored, with no range.
  const int32_t step =
      s->countour_step_gen ? pfx_driven(call, &s->countour_step, s->countour_step_gen, 16, 255) : s->countour_step;
  const uint8_t variant = s->countour_type % 3;
  if (s->countour_type / 3 == 0)
    countour_luma(call->frame, call->slot, step, variant);
  else
    countour_rgb(call->frame, call->slot, step, variant);
}
uint8_t pfx_countour_is_on(const posteffect_settings* s) {
  // The process function does not test the step for 0, unlike the sized blurs; for an undriven
  // step that test is made here.
  return s->countour && (s->countour_step || s->countour_step_gen);
}
