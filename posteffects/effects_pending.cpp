// Effects whose processing is not written yet. Each does the least: it draws
// nothing and reports itself off, so no apply ever calls it. The effect
// modules replace a row's pair by deleting its line here.
#include "posteffects/effects.h"

#define PFX_PENDING(name)                                        \
  void pfx_##name(source_call*) {}                               \
  uint8_t pfx_##name##_is_on(const posteffect_settings*) { return 0; }

// Frame memory, geometry, offset maps, mosaics and glyph cells.
PFX_PENDING(screenshot)
PFX_PENDING(merge_in)
PFX_PENDING(feedback_out)
PFX_PENDING(lens_twirl)
PFX_PENDING(flip)
PFX_PENDING(mirror)
PFX_PENDING(mirror_smooth)
PFX_PENDING(zoom2x)
PFX_PENDING(zoom)
PFX_PENDING(mosaic)
PFX_PENDING(mosaic_8_16)
PFX_PENDING(vectorize)
PFX_PENDING(strobo)
PFX_PENDING(merge_swap)
PFX_PENDING(font)
PFX_PENDING(luma_pixel)
PFX_PENDING(pixelate_interpol)
PFX_PENDING(offset)
PFX_PENDING(shift)
PFX_PENDING(difference)
PFX_PENDING(feedback_in)
PFX_PENDING(gapper)
PFX_PENDING(merge_out)
