#pragma once
// The pipeline order of a deck's effects and the services the post-effect
// windows share with the module: default diagram places, the maxima of the
// windows' number fields, combo labels, and the flags the windows poll.
#include <cstdint>

#include "posteffects/settings.h"

// Puts the block's pipeline into apply order: ascending y of each effect's
// pipeline_pos, equal y in table order. Entries that name no effect go last.
// Sorts of different decks may run at the same time.
void pipeline_sort(uint8_t deck, posteffect_settings* s);

// The default diagram layout into the template's pipeline_pos: y strictly
// increasing with the effect number, x by column from the label width.
void pfx_positions_default();

// Maxima of the post-effect windows' fields.
struct pfx_gui_range_set {
  int32_t zoom2x_x_max;     // frame width - 1
  int32_t zoom2x_y_max;     // frame height - 1
  int32_t position_x_max;   // POSITION fields and pad
  int32_t position_y_max;
  int32_t offset_map_max;   // loaded offset maps - 1
  int32_t font_face_items;  // loaded fonts
  int32_t grad_map_max;     // GRAD MAP and VECTOR GRAD: loaded fader maps - 1
  int32_t overlay_pic_max;  // listed pictures - 1
};
extern pfx_gui_range_set pfx_gui_range;
// Sets the maxima from the frame size and the loaded counts; a count of 0
// leaves its maximum as it is.
void pfx_gui_ranges();

// The combo's name drawn into its label: an 8-bit picture as wide as the
// text in font 0 and 7 rows high, text value 255.
void combo_label_render(int32_t n);

// Flags the windows read: the pipeline diagram must be redrawn (set by
// every writer of positions); the fader-map index each mixer panel's
// thumbnail last showed (-1 reloads it).
extern int32_t pipeline_gui_dirty;
extern int32_t fader_thumb_shown[3];

// The values above back to their start (tests).
void pipeline_gui_reset();
