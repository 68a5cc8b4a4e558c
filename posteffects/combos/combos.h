#pragma once
// Combos: saved post-effect set-ups in the positions 0..449 of combo_table,
// loaded at start-up from "lumenvortex\combos\*.cmb", applied to a deck at
// once or through a fade that moves the deck's settings field by field
// (combo_apply, the per-frame step and the tables live with the handler).
#include <cstdint>

#include "core/decks/source.h"
#include "posteffects/settings.h"

struct combo_module {
  int32_t combo_count;  // used positions 0..449 after loading
  // Raised by every fade step for the post-effect windows, which redraw the
  // combo page and clear it.
  uint8_t gui_redraw;
};
extern combo_module combos;

// Reads every combo file (sorted by name) through deck 0's settings into the
// table, then deck 0 back to the defaults, kept as the default combo.
void combo_load_all();
// Used positions among 0..449.
int32_t combo_count();
// Gives up the icon of the combo at position n: combos loaded with one icon
// file show one picture, freed with the last used combo that shows it.
void combo_icon_release(int32_t n);
// One "combo" command for the deck in call->slot (0..3): "select", "apply",
// "autochange", "autochange_time", "autochange_mode", "autochange_fade" and
// "autochange_fade_delux" with their arguments in call->line.
void combo_command(source_call* call);

// The fade rule of an effect with a switch, a mode and a level (rest level
// 0): both switches on with different modes and levels, the level falls to
// rest with the before mode over the first half and rises to the target with
// the target mode over the second; otherwise the level moves between the
// sides (an off side counts at rest), the switch is on when it was before,
// else the target's, and the mode is the target's once the target level is
// on.
void combo_fade_switched_level(int32_t* level, int32_t level_b, int32_t level_g, uint8_t* sw, uint8_t sw_b,
                               uint8_t sw_g, uint8_t* mode, uint8_t mode_b, uint8_t mode_g, int32_t e, int32_t t);

// Back to the start (tests).
void combos_reset();
