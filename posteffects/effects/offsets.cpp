// The offset effect: every pixel moved toward the position an offset map
// gives it, by a strength between the unchanged frame (0) and the map's
// full displacement (255), through a per-deck table of byte offsets that is
// rebuilt only when the strength or the map changes.
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "posteffects/effects.h"
#include "posteffects/effects/shared.h"
#include "posteffects/posteffects.h"

namespace {

using ps = posteffect_settings;

// The loaded map of the block, or null: nothing loaded, an index outside
// the loaded maps, or maps that no longer cover the frame.
const pfx_offset_map* map_of(const ps* s) {
  if (s->offset_map < 0 || s->offset_map >= pfx.pfx_offset_map_count) return nullptr;
  const pfx_offset_map* m = &pfx.pfx_offset_maps[s->offset_map];
  const auto fits = [](const picture& p) {
    return p.pixels && p.width == gfx_frame_width && p.height == gfx_frame_height;
  };
  return m->remap && fits(m->x_map) && fits(m->y_map) ? m : nullptr;
}

// The deck table for strength l. The anti-aliased source positions are
// those of the map's full-strength table (17 samples inside, the plain
// values two pixels from an edge), so they are read back from it.
void offset_table_build(int32_t* table, const pfx_offset_map& m, int32_t l, bool antialias) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const uint8_t* xm = m.x_map.pixels;
  const uint8_t* ym = m.y_map.pixels;
  // A row index from a pixel index without a division by the width: the
  // reciprocal's guess is off by at most one either way.
  const double inv_w = 1.0 / w;
  for (int32_t y = 0, i = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x, ++i) {
      int32_t sx, sy;
      if (antialias) {
        const int32_t p = m.remap[i] / 4;
        sy = int32_t(p * inv_w);
        if (sy * w > p) --sy;
        if ((sy + 1) * w <= p) ++sy;
        sx = p - sy * w;
      } else {
        sx = xm[i] * (w - 1) / 255;
        sy = ym[i] * (h - 1) / 255;
      }
      // Each product stays below 2^20: 32-bit division by a constant.
      const int32_t tx = x + (sx - x) * l / 255, ty = y + (sy - y) * l / 255;
      table[i] = (ty * w + tx) * 4;
    }
  }
}

}  // namespace

void pfx_offset(source_call* call) {
  ps* s = pfx_settings_of(call);
  const int32_t deck = call->slot;
  const pfx_offset_map* m = map_of(s);
  if (!m || !pfx.pfx_offset_table[deck]) return;
  int32_t l = pfx_driven(call, &s->offset_level, s->offset_level_gen, 0, 255);
  // A stored strength outside 0..255 would move sources off the frame.
  l = l < 0 ? 0 : l > 255 ? 255 : l;
  uint32_t** work = pfx_deck_work(deck);
  if (!work) return;
  if (l == 255) {
    pix_remap(*call->frame, *work, m->remap);
    pfx_frame_exchange(call, work);
    return;
  }
  if (l == 0) return;
  if (l != s->offset_cache_level || s->offset_map != s->offset_cache_map) {
    offset_table_build(pfx.pfx_offset_table[deck], *m, l, s->offset_antialias != 0);
    s->offset_cache_level = l;
    s->offset_cache_map = s->offset_map;
  }
  pix_remap(*call->frame, *work, pfx.pfx_offset_table[deck]);
  pfx_frame_exchange(call, work);
}
uint8_t pfx_offset_is_on(const ps* s) { return s->offset && (s->offset_level || s->offset_level_gen); }
