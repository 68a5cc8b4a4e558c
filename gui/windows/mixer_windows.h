#pragma once
// The mixer area of the GUI: the three fader panels and the master panel
// side by side in "MIXER ALL", and the one-row "INFO LINE" with the third
// fader's bar and the pointer-pad and keyboard focus. Every widget is bound
// to a named mixer parameter or a field of the mixer block; the panels keep
// no state of their own beyond what they last showed.
#include <cstdint>

#include "gfx/picture.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"

// ---- builders (each runs once; tests reset in between) ----

// Builds "MIXER FADER1".."MIXER FADER3" and "MIXER MASTER" (unregistered)
// and the registered "MIXER ALL" holding them, lays them out and shows it.
void mixer_windows_create();
// Builds, registers and shows "INFO LINE".
void infoline_window_create();
// Frees the windows, their pictures and the loaded bar pictures, and
// forgets the builders' bindings (tests).
void mixer_windows_reset();

extern gui_window mixer_fader_windows[3];  // "MIXER FADER1".."MIXER FADER3"
extern gui_window mixer_master_window;     // "MIXER MASTER"
extern gui_window mixer_all_window;        // "MIXER ALL"
extern gui_window infoline_window;         // "INFO LINE"

// The fader-map thumbnail of each fader, 8-bit 32 x 24.
extern picture fader_thumbs[3];
// The colour bars' pictures, "lumenvortex\gui\wmix_ccol.tga" (40 x 32) and
// "lumenvortex\gui\wmix_keycl.tga" (16 x 32), both 32-bit; a picture that
// failed to load or has another size or type is freed at the build.
extern picture mixer_ccol_picture;
extern picture mixer_keycl_picture;

// ---- mix modes ----

struct gui_mix_mode {
  const char* name;   // the mix mode's own name; null ends the table
  const char* label;  // 10 cells after markup
  int32_t radio;      // radio item 0..15, -1 none
};
constexpr int GUI_MIX_MODES = 26;
extern const gui_mix_mode gui_mix_modes[GUI_MIX_MODES + 1];

// The mode line of fader `fader` (0..2): "~154~#01#" and the mode's label,
// or "~154~#01#???" for a name the table does not hold.
const char* fader_mode_text(uintptr_t fader, uint8_t* force);
// The radio item of the fader's mode, -1 when it has none.
int32_t fader_mode_get(int fader);
// Selects the mode of radio item `index` and records "fader", "fader2" or
// "fader3" with the new mode name (and ",param" when the fader has one).
void fader_mode_set(int fader, int32_t index);

// ---- fader maps ----

// The map thumbnail's input: a wheel step over it moves the fader's map
// through the list, wrapping; fader 1 only while fader_map_3rd is off or its
// level is 0 or 255. Inert without maps.
void fader_map_wheel(wt_picture_def* def);
// The thumbnail's update: reloads the picture when the map changed.
void fader_map_thumb_update(wt_picture_def* def);
// Inverts the first fader's map on the next mixer frame and reloads every
// thumbnail.
void fader_invert_click();

// The backdrop of the mixer area drawn at the pixel origin of FADER1.
void mixer_backdrop_draw(int32_t x, int32_t y, wt_custom_def* def);

// ---- master panel ----

void colorize_bar_fill(wt_bar_def* def);
void colorize_color_bar_fill(wt_bar_def* def);
void key_color_bar_fill(wt_bar_def* def);
// The motion-blur radio: the row of the current mode, or -1; choosing one
// selects it (mode and history) and records "blur".
int32_t blur_mode_get();
void blur_mode_set(int32_t index);
// The time-distortion radio: types 1..3 are items 0..2.
int32_t time_distort_type_get();
void time_distort_type_set(int32_t index);

// ---- info line ----

// The keyboard focus in the order the KEYfocus field steps it.
extern const int32_t gui_focus_cycle[8];
const char* key_focus_text(uintptr_t user, uint8_t* force);
// A click steps the focus one place along the cycle, a wheel step by its
// count; nothing in trigger mode or while a text field takes the keys.
void key_focus_click(uintptr_t user);
const char* pad_focus_text(uintptr_t user, uint8_t* force);
