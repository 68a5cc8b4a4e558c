#pragma once
// The effect table: 60 rows, one per effect, with no end row; the row index
// is the effect number used by the pipeline, the script and the GUI.
#include <cstdint>

#include "core/decks/source.h"
#include "posteffects/settings.h"

struct posteffect_row {
  const char* display;  // text shown by the GUI
  const char* name;     // keyword of "pipeline" lines and the GUI
  // Draws into *call->frame of the deck in call->slot with the settings in
  // call->state; may exchange the frame pointer with the slot's swap frame.
  void (*process)(source_call* call);
  // Non-zero when the effect is switched on in the block; reads only.
  uint8_t (*is_on)(const posteffect_settings* s);
};

extern const posteffect_row posteffect_table[PFX_EFFECTS];

// The table the module walks: posteffect_table, or a test's 60 rows.
extern const posteffect_row* posteffect_rows;

// Process and is-on functions of every row: pfx_<name> and pfx_<name>_is_on
// ("mosaic_8/16" is pfx_mosaic_8_16).
#define PFX_EFFECT_DECLARE(name)          \
  void pfx_##name(source_call* call);     \
  uint8_t pfx_##name##_is_on(const posteffect_settings* s);
#define PFX_EFFECT_FUNCTIONS(X) \
  X(rotate_90) \
  X(screenshot) \
  X(merge_in) \
  X(median) \
  X(feedback_out) \
  X(raster) \
  X(lens_twirl) \
  X(flip) \
  X(mirror) \
  X(mirror_smooth) \
  X(zoom2x) \
  X(zoom) \
  X(mosaic) \
  X(mosaic_8_16) \
  X(vectorize) \
  X(blur) \
  X(gausian) \
  X(gray) \
  X(emboss) \
  X(nega) \
  X(strobo) \
  X(merge_swap) \
  X(threshold) \
  X(posterize) \
  X(dither) \
  X(font) \
  X(modulo) \
  X(vertical3d) \
  X(luma_pixel) \
  X(luma_blur) \
  X(emboss_blur) \
  X(pixelate_interpol) \
  X(offset) \
  X(tile) \
  X(shift) \
  X(difference) \
  X(hue) \
  X(saturation) \
  X(levels) \
  X(3dsphere) \
  X(3dplane) \
  X(stretch) \
  X(countour) \
  X(histo_dist) \
  X(feedback_in) \
  X(gapper) \
  X(anaglyph) \
  X(gamma) \
  X(kaleido) \
  X(copper) \
  X(crt) \
  X(rgb_split) \
  X(block_swap) \
  X(pixel_sort) \
  X(merge_out) \
  X(fader_snap) \
  X(sharpen) \
  X(grad_map) \
  X(overlay) \
  X(hologram)
PFX_EFFECT_FUNCTIONS(PFX_EFFECT_DECLARE)
