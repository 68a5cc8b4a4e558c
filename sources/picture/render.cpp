// The render source: plays back one of the last eight frames the mixer
// produced, so a deck can show the engine's own output up to eight frames
// late.
#include <algorithm>
#include <cstring>

#include "core/base/crt.h"
#include "gfx/picture.h"
#include "gfx/raster/pixel.h"
#include "mixer/frame.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

struct render_state {
  int32_t skip;     // 1: the next render copies nothing
  int32_t pos;      // stored frames back, 0..7
  uint8_t clear;    // clear the frame at the next render
};

struct render_module {
  render_state templ;
  panel_previews previews;
  source_panel panel;
};
render_module render;

int32_t clamp_pos(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, HISTORY_FRAMES - 1)); }

void render_input(const source_call* rec, render_state* st) {
  const char key = source_key(rec);
  if (key >= '1' && key <= '8') st->pos = key - '1';
  if (key == 'M') history_after_colour = 0;
  if (key == 'O') history_after_colour = 1;
  int32_t delta;
  if (source_encoder(rec, 0, &delta)) st->pos = clamp_pos(int64_t(st->pos) + delta);
}

void render_draw(source_call* rec, render_state* st) {
  uint32_t* F = *rec->frame;
  if (st->clear) {
    gfx_clear_frame(F);
    st->clear = 0;
  }
  int32_t back = clamp_pos(st->pos);
  if (history_filled > 0 && back >= history_filled) back = history_filled - 1;
  int32_t index = history_index - back;
  if (index < 0) index += HISTORY_FRAMES;
  if (st->skip) {
    st->skip = 0;
    return;
  }
  const uint32_t* src = history_frames[index & (HISTORY_FRAMES - 1)];
  if (src) std::memcpy(F, src, size_t(gfx_frame_width) * gfx_frame_height * 4);
}

void render_apply(const source_call* rec, render_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "store_point")) history_after_colour = !std::strcmp(f.value, "output");
  if (!std::strcmp(f.name, "render_pos")) st->pos = clamp_pos(crt_atoi(f.value));
  if (!std::strcmp(f.name, "clear")) st->clear = 1;
}

// ---- panel ---------------------------------------------------------------------

render_state& rt = render.templ;
wt_picture_def preview_def{nullptr, "^HELP^", nullptr, nullptr, 0};
// The deck the panel shows, rendered plain and scaled into its preview.
void render_panel_hook(uint32_t) { panel_preview_update(&render.previews, &preview_def, panel_shown_deck()); }
wt_hook_def preview_hook{HOOK_UPDATE, render_panel_hook};
// The store point is the engine's one value, not a deck's.
wt_cycle_of<2> store_point{{2, &history_after_colour, -1}, {{"mixer2", "^HELP^"}, {"output", "^HELP^"}}};
wt_int_def pos_field = panel_int("~169~~167~~167~~170~len", 0, HISTORY_FRAMES - 1, &rt.pos);

const gui_placement render_rows[] = {
    {wt_hook, 0, 0, &preview_hook}, {wt_picture, 1, 0, &preview_def}, {wt_cycle, 12, 1, &store_point},
    {wt_int, 12, 2, &pos_field},    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void render_panel(source_call* rec) {
  panel_previews_alloc(&render.previews);
  panel_pair_build(rec, &render.panel, "RENDER", render_rows);
}

}  // namespace

void src_render(uint8_t msg, source_call* rec) {
  render_state* st = static_cast<render_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      if (history_users < UINT8_MAX) ++history_users;
      history_after_colour = 0;
      render.templ = render_state{1, 7, 0};
      break;
    case MSG_COPIED:  // a deck copy or paste holds one more render source
    case MSG_PASTED:
      if (history_users < UINT8_MAX) ++history_users;
      break;
    case MSG_LEAVE:
      if (history_users > 0) --history_users;
      break;
    case MSG_INPUT:
      render_input(rec, st);
      break;
    case MSG_RENDER:
      render_draw(rec, st);
      break;
    case MSG_WRITE_STATE:
      state_write(rec, "store_point,%s", history_after_colour == 1 ? "output" : "mixer");
      state_write(rec, "render_pos,%d", st->pos);
      break;
    case MSG_APPLY_LINE:
      render_apply(rec, st);
      break;
    case MSG_BUILD_GUI:
      render_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &render.templ, sizeof(render_state));
}

void render_reset() {
  panel_release(&render.panel);
  panel_previews_release(&render.previews);
  render.templ = render_state{};
  for (uint32_t*& f : history_frames) f = nullptr;
  history_index = history_filled = history_users = history_after_colour = 0;
}
