/*
 * Supports the SET pages with a pool that owns their widget definitions, the page frame and its
 * separator lines, generator panels, pad pictures and limits that change at run time. Page tables
 * store pointers into the pool, so pfx_def_pool_release may run only when no window uses those
 * tables any more. The page hook copies the current limits into the widgets listed in pfx_ranged
 * before it polls for a refresh.
 */
#include "gui/windows/pfx_build.h"

#include <utility>

#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/windows/mixer_gen.h"
#include "posteffects/pipeline.h"

pfx_ranged_defs pfx_ranged;

namespace {
// Definitions have different types, so each is stored with the function that deletes it as its
// real type.
std::vector<std::pair<void*, void (*)(void*)>> def_pool;
}  // namespace

void* pfx_def_keep(void* def, void (*release)(void*)) {
  def_pool.push_back({def, release});
  return def;
}

void pfx_def_pool_release() {
  for (auto& [def, release] : def_pool) release(def);
  def_pool.clear();
  // These pointers lead into the pool just freed; once cleared, pfx_set_ranges skips them.
  pfx_ranged = pfx_ranged_defs{};
}

namespace {

constexpr const char* GEN_LABELS[PFX_GENS] = {"#0e#GN~1~~241~", "#0e#GN~2~~241~", "#0e#GN~3~~241~",
                                              "#0e#GN~4~~241~", "#0e#GN~5~~241~", "#0e#GN~6~~241~"};
constexpr int32_t GEN_FREQ_MAX = 128;

// The frame's definition with its page's separators behind it.
struct set_frame_def {
  wt_custom_def custom;
  const pfx_separators* lines;
};

void set_frame_pixels(int32_t x, int32_t y, wt_custom_def* d) {
  const pfx_separators& l = *reinterpret_cast<set_frame_def*>(d)->lines;
  pfx_page_frame(x, y, l.bottom_strip);
  auto row = [y](int32_t r) { return y + 3 + 8 * r; };
  const int32_t thirds[4] = {x + 1, x + 128, x + 256, x + 374};
  const int8_t* lists[4] = {l.across, l.left, l.middle, l.right};
  for (int32_t k = 0; k < 4; k++) {
    const int32_t x1 = k == 0 ? thirds[0] : thirds[k - 1], x2 = k == 0 ? thirds[3] : thirds[k];
    // A list ends at 0, so row 0 cannot hold a line. Row 5 is drawn at y + 3 + 40 = y + 43.
    for (const int8_t* r = lists[k]; *r; r++) pfx_deck_line(x1, row(*r), x2, row(*r));
  }
  pfx_deck_line(thirds[1], row(l.upright), thirds[1], row(46));
  pfx_deck_line(thirds[2], row(l.upright), thirds[2], row(46));
}
void set_frame_cells(int32_t col, int32_t row, wt_custom_def*) { pfx_page_cells(col, row); }

void set_page_hook(uint32_t) {
  pfx_set_ranges();
  pfx_refresh_poll();
}

}  // namespace

void pfx_set_page_head(pfx_page_builder& b, const pfx_separators* lines) {
  b.add(wt_hook, 0, 0, wt_hook_def{HOOK_DRAW | HOOK_UPDATE, set_page_hook});
  // The frame's callbacks reach the separators through the definition.
  static_assert(offsetof(set_frame_def, custom) == 0);
  b.add(wt_custom, 0, 0, set_frame_def{{0, set_frame_pixels, set_frame_cells, nullptr, 0}, lines});
}

void pfx_gen_panels(pfx_page_builder& b, int32_t first) {
  for (int32_t k = 0; k < 2; k++) {
    const int32_t n = first + k;
    // The block must outlive this call because its rows point into it, while the local rows array
    // is copied by b.row. With six labels, first may be at most 4.
    gen_block* block = b.keep(gen_block{});
    gui_placement rows[GEN_BLOCK_ROWS];
    gen_block_build(block, rows, &pfx_work().gen[n], k ? 21 : 1, 47, GEN_LABELS[n], GEN_FREQ_MAX);
    for (const gui_placement& r : rows) b.row(r);
  }
}

void pfx_pad_centre(wt_xy_def* d) {
  picture& p = d->pic;
  // The cross is fixed at pixel 12, 12, the middle of a 25 x 25 picture; a smaller one is skipped.
  if (!p.pixels || p.width < 25 || p.height < 25) return;
  for (int32_t k = 10; k <= 14; k++) {
    p.pixels[k * p.width + 12] = 128;
    p.pixels[12 * p.width + k] = 128;
  }
}

void pfx_pad_cross(wt_xy_def* d) { gui_image_cross(&d->pic, d->pic.width < d->pic.height ? d->pic.width : d->pic.height); }

void pfx_wheel_wrap(int32_t* value, int32_t count) {
  if (count <= 0 || gui_in.wheel == 0) return;
  // The remainder keeps its sign: from 0, a step of -1 among 5 gives -1, which becomes 4. The
  // 64-bit sum cannot overflow.
  const int64_t v = (int64_t(*value) + gui_in.wheel) % count;
  *value = int32_t(v < 0 ? v + count : v);
}

// Null entries are skipped. Only limits change here; the values themselves stay as they are.
void pfx_set_ranges() {
  const pfx_gui_range_set& r = pfx_gui_range;
  pfx_ranged_defs& g = pfx_ranged;
  if (g.zoom2x_x) g.zoom2x_x->max = r.zoom2x_x_max;
  if (g.zoom2x_y) g.zoom2x_y->max = r.zoom2x_y_max;
  if (g.pos_x) g.pos_x->max = r.position_x_max;
  if (g.pos_y) g.pos_y->max = r.position_y_max;
  if (g.pos_pad) {
    g.pos_pad->x_max = r.position_x_max;
    g.pos_pad->y_max = r.position_y_max;
  }
  if (g.offset_map) g.offset_map->max = r.offset_map_max;
  if (g.font_face) g.font_face->count = r.font_face_items;
  if (g.grad_map) g.grad_map->max = r.grad_map_max;
  if (g.vector_map) g.vector_map->max = r.grad_map_max;
  if (g.overlay_pic) g.overlay_pic->max = r.overlay_pic_max;
}
