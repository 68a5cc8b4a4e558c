// The live previews of the picture-source panels.
#include "core/base/alloc.h"
#include "core/decks/slots.h"
#include "gfx/frames.h"
#include "gfx/raster/resample.h"
#include "gui/core/cells.h"
#include "gui/widgets/panel_frame.h"
#include "gui/windows/sources_windows.h"
#include "sources/picture/frame.h"

// Keeps one small picture per deck: allocated up front, refilled from a plain render of the chosen
// deck on update, and freed together on release.
void panel_previews_alloc(panel_previews* p) {
  for (int d = 0; d < 4; ++d) {
    gfx_picture_alloc32(&p->pic[d], PANEL_PREVIEW_W, PANEL_PREVIEW_H);
    p->done[d] = 0;
  }
}

void panel_previews_release(panel_previews* p) {
  // Skips pictures without pixels; the reset afterwards clears the pointers, so a second release
  // frees nothing twice.
  for (picture& pic : p->pic)
    if (pic.pixels) free_loaded(&pic);
  *p = panel_previews{};
}

void panel_preview_update(panel_previews* p, wt_picture_def* shown, int32_t deck) {
  // A deck outside 0 to 3 would index past the array, so the widget gets no picture.
  if (deck < 0 || deck > 3) {
    shown->pic = nullptr;
    return;
  }
  picture* pic = &p->pic[deck];
  shown->pic = pic;
  shown->redraw = gui_redraw_frames;
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, 0);
  if (!p->done[deck] && work && *work && pic->pixels) {
    // The deck is drawn at full frame size into work frame 0, then scaled down from there.
    render_deck_plain(deck, work);
    const int32_t w = gfx_frame_width, h = gfx_frame_height;
    gfx_resample_bilinear_opaque(reinterpret_cast<uint32_t*>(pic->pixels), PANEL_PREVIEW_W, PANEL_PREVIEW_H, *work,
                                 w, h, w);
  }
  p->done[deck] = 0;
}

// The mask keeps the index at 0 or 1: a gui_side of 3 reads entry 1.
int32_t panel_shown_deck() { return side_deck[gui_side & 1]; }
