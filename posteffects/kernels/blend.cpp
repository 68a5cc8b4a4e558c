// The post-effect mix modes over two whole frames: a dispatch onto the
// graphics library's pixel routines and the mixer's luma-key routines.
#include "posteffects/kernels/blend.h"

#include <cstring>

#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "mixer/modes/luma.h"

namespace {

struct blend_mode {
  const char* name;  // null ends the table
  void (*run)(uint32_t* d, uint32_t* s, int32_t level, uint8_t slot);
};

// The displaced picture is left in the slot's work frame, since the runner signature has no output
// argument; pfx_blend_slot fetches it from there. Without a work frame nothing is drawn.
void blend_offset(uint32_t* d, uint32_t* s, int32_t level, uint8_t slot) {
  if (uint32_t* x = *slot_frame(FRAME_ROLE_WORK, slot)) pfx_blend_offset(x, d, s, level);
}

// A row's position is its mode number, so inserting or reordering rows renumbers the modes and
// must be matched in the MODE_ constants below.
const blend_mode blend_modes[] = {
    {"cross", [](uint32_t* d, uint32_t* s, int32_t l, uint8_t) { pix_xfade(d, s, l, -1); }},
    {"lumakey",
     [](uint32_t* d, uint32_t* s, int32_t l, uint8_t k) {
       luma_table_build(k, 0);
       pix_xfade_lumakey(k, d, s, l, -1);
     }},
    {"lumashade", [](uint32_t* d, uint32_t* s, int32_t l, uint8_t k) { lumashade_apply(k, d, s, l); }},
    {"colorize", [](uint32_t* d, uint32_t* s, int32_t l, uint8_t) { pix_mix_multiply(d, s, l); }},
    {"add", [](uint32_t* d, uint32_t* s, int32_t l, uint8_t) { pix_mix_add_fold(d, s, l, -1); }},
    {"addsatur", [](uint32_t* d, uint32_t* s, int32_t l, uint8_t) { pix_mix_add(d, s, l, -1); }},
    {"dif", [](uint32_t* d, uint32_t* s, int32_t l, uint8_t) { pix_mix_sub_fold(d, s, l); }},
    {"offset", blend_offset},
    {"lumacut", [](uint32_t* d, uint32_t* s, int32_t l, uint8_t) { lumacut_copy(d, s, l); }},
    {"lumacutinv", [](uint32_t* d, uint32_t* s, int32_t l, uint8_t) { lumacutinv_copy(d, s, 255 - l); }},
    {nullptr, nullptr},
};
constexpr uint8_t MODE_LUMASHADE = 2, MODE_OFFSET = 7;

size_t frame_bytes() { return size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4; }

}  // namespace

// The displacement strength rises to the middle and falls again while s fades in over the second
// half. Level 100 displaces by 100 with no fade; level 200 displaces by 55, then fades by 2 x 200
// - 256 = 144.
void pfx_blend_offset(uint32_t* out, uint32_t* d, uint32_t* s, int32_t level) {
  if (level < 127) {
    pix_displace(out, d, s, level);
  } else {
    pix_displace(out, d, s, 255 - level);
    // At 127 the factor 2 x 127 - 256 is below 0: no cross-fade there.
    if (level > 128) pix_xfade(out, s, 2 * level - 256, -1);
  }
}

void pfx_blend(uint32_t** dst, uint32_t** src, int32_t level, uint8_t mode, uint8_t swap) {
  pfx_blend_slot(dst, src, level, mode, swap, 0);
}

void pfx_blend_slot(uint32_t** dst, uint32_t** src, int32_t level, uint8_t mode, uint8_t swap, uint8_t slot) {
  if (slot > 3) return;
  if (!dst || !src || !*dst || !*src) return;
  uint32_t* a = *dst;
  uint32_t* b = *src;
  uint32_t* d = swap ? b : a;
  uint32_t* s = swap ? a : b;
  // With the frames exchanged the level is mirrored, so 64 becomes 191; lumashade takes it
  // unchanged.
  if (swap && mode != MODE_LUMASHADE) level = 255 - level;
  const blend_mode* m = blend_modes;
  // A mode past the last row stops on the null row, and no blend runs.
  for (uint8_t i = 0; m->name && i < mode; ++i) ++m;
  if (m->name) m->run(d, s, level, slot);
  if (m->name && mode == MODE_OFFSET) {
    // The result stays in the slot's work frame and goes to the second buffer.
    if (uint32_t* x = *slot_frame(FRAME_ROLE_WORK, slot)) std::memcpy(b, x, frame_bytes());
    // Returning here skips the swap copy into *dst.
    return;
  }
  // After a swap d was *src's frame, so the result still has to reach *dst.
  if (swap) std::memcpy(a, b, frame_bytes());
}
