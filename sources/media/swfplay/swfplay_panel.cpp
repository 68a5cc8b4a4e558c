// The "YFLASH" panel of the swfplay source.
#include "core/decks/slots.h"
#include "gfx/frames.h"
#include "gui/core/cells.h"
#include "gui/windows/sources_windows.h"
#include "sources/media/swfplay/swfplay.h"

namespace {

// Lays out the source's control window, whose zoom bar and pan pad write straight into the shared
// template rather than into a deck's own state. Its update hook picks the thumbnail to show and
// has the deck rendered when no recent render has refreshed it.
swfplay_state& tp = swfplay.templ;

wt_hook_def thumb_hook{HOOK_UPDATE, swfplay_panel_hook};
wt_picture_def thumb_def{nullptr, "^HELP^", nullptr, nullptr, 0};
wt_label_def zoom_label{"Z8M"};
wt_bar_def zoom_bar = panel_bar("", 2050, 100, 400, &tp.zoom);
wt_xy_def pan_pad = panel_pad(59, 59, -256, 256, -256, 256, 0, 0, &tp.pan_x, &tp.pan_y, panel_pad_cross);

const gui_placement panel_rows[] = {
    {wt_hook, 0, 0, &thumb_hook}, {wt_picture, 1, 0, &thumb_def}, {wt_label, 33, 0, &zoom_label},
    {wt_bar, 33, 1, &zoom_bar},   {wt_xy, 12, 0, &pan_pad},       {GUI_PLACEMENT_END, 0, 0, nullptr},
};

}  // namespace

void swfplay_panel_hook(uint32_t) {
  const int32_t deck = side_deck[0];
  if (deck < 0 || deck > 3) {
    thumb_def.pic = nullptr;
    return;
  }
  thumb_def.pic = &swfplay.thumbs.pic[deck];
  thumb_def.redraw = gui_redraw_frames;
  // The render's thumbnail step samples the frame it rendered.
  if (!swfplay.thumbs.done[deck] && gfx_frame_spare[0]) render_deck_plain(deck, &gfx_frame_spare[0]);
  // Cleared on every update, so the next one renders the deck itself unless a normal render has
  // set the mark again by then.
  swfplay.thumbs.done[deck] = 0;
}

void swfplay_panel_build(source_call* rec) {
  panel_previews_release(&swfplay.thumbs);
  panel_previews_alloc(&swfplay.thumbs);
  panel_single_build(rec, &swfplay.panel, "YFLASH", panel_rows, false);
}
