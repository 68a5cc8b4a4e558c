#include "posteffects/pipeline.h"

#include <algorithm>
#include <climits>

#include "gfx/text/font.h"
#include "posteffects/effects.h"
#include "posteffects/posteffects.h"

int32_t pipeline_gui_dirty = 0;
int32_t fader_thumb_shown[3] = {};

namespace {
constexpr pfx_gui_range_set range_start = {319, 239, 639, 479, 0, 0, 0, 0};
}  // namespace

pfx_gui_range_set pfx_gui_range = range_start;

void pipeline_sort(uint8_t, posteffect_settings* s) {
  // The key captures the block, so sorts of different decks share nothing.
  // Equal y keeps table order, which makes the order the same on every run.
  auto key = [s](uint32_t e) {
    const int64_t y = e < PFX_EFFECTS ? s->pipeline_pos[e].y : int64_t{INT_MAX} + 1;
    return std::pair<int64_t, uint32_t>(y, e);
  };
  // Nearly sorted from the previous frame: an insertion sort is cheapest.
  uint32_t* p = s->pipeline;
  for (int i = 1; i < PFX_EFFECTS; ++i) {
    const uint32_t e = p[i];
    const auto k = key(e);
    int j = i;
    for (; j > 0 && k < key(p[j - 1]); --j) p[j] = p[j - 1];
    p[j] = e;
  }
}

void pfx_positions_default() {
  posteffect_settings& t = pfx.pfx_template;
  for (int i = 0; i < PFX_EFFECTS; ++i) {
    int32_t w = 0, h = 0;
    font_text_size(&w, &h, 0, "%s", posteffect_rows[i].display);
    const int32_t box = w + 3;
    const int32_t c = (i + 2) % 5;
    int32_t x = 0;
    if (c >= 1 && c <= 3) x = 74 * c + 30 - box / 2;
    if (c == 4) x = 360 - box;
    // 5.98305082f is 353 / 59 in single precision; the last row is pinned.
    const int32_t y = i == PFX_EFFECTS - 1 ? 353 : int32_t(float(i) * 5.98305082f);
    t.pipeline_pos[i] = pfx_position{x, y};
  }
}

void pfx_gui_ranges() {
  pfx_gui_range_set& r = pfx_gui_range;
  r.zoom2x_x_max = r.position_x_max = gfx_frame_width - 1;
  r.zoom2x_y_max = r.position_y_max = gfx_frame_height - 1;
  if (pfx.pfx_offset_map_count) r.offset_map_max = pfx.pfx_offset_map_count - 1;
  if (pfx.pfx_font_count) r.font_face_items = pfx.pfx_font_count;
  const int32_t maps = pfx_svc.fader_map_count();
  if (maps) r.grad_map_max = maps - 1;
  if (pfx.pfx_overlay_count) r.overlay_pic_max = pfx.pfx_overlay_count - 1;
}

void combo_label_render(int32_t n) {
  if (n < 0 || n >= COMBO_POSITIONS) return;
  combo_entry& c = pfx.combo_table[n];
  int32_t w = 0, h = 0;
  font_text_size(&w, &h, 0, "%s", c.name);
  if (!gfx_picture_alloc8(&c.label, w, 7)) return;
  font_printf_pic(&c.label, 255, 0, 0, 0, "%s", c.name);
}

void pipeline_gui_reset() {
  pipeline_gui_dirty = 0;
  for (int32_t& v : fader_thumb_shown) v = 0;
  pfx_gui_range = range_start;
}
