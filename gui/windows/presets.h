#pragma once
// Preset activation and the "PRESETS" window: a preset fired by the
// automatic change, a MIDI note or a click on the window's grid becomes
// pending, its name shows in the "last" field and, with the scene fade on,
// an "fx_scene_fade" record goes with it so a replay fades the change too.
// The settings of the automatic change and the fade live in the mixer's
// preset_fade_settings; the window builder gives them their defaults.
//
// Engine thread (the GUI passes run there while the engine shows its GUI).
#include <cstdint>

#include "gfx/picture.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"

// The preset of the last activation; name null until there was one.
struct preset_last_record {
  const char* name;
  uint8_t bank;
  uint8_t slot;
};

struct presets_module {
  int32_t presets_page;  // 0..7, the bank the grid shows
  preset_last_record preset_last;
  picture title;   // "pst.tga"
  picture marked;  // "pst_sel.tga", drawn over presets in the automatic change
  picture noicon;  // "pst_noicon.tga", a preset without a thumbnail
  gui_window window;
  char midi_names[129][8];  // the "midi" selector's item texts
};
extern presets_module pst;

// Fires a used preset of bank 0..7, slot 0..63: pending now, or half the
// fade time later with the "motion" fade; an unused slot does nothing.
void preset_activate(int32_t bank, int32_t slot);
// The first used preset with that MIDI note, when one has it.
void preset_activate_note(uint8_t note);
// With TIMELINE mode on, a timeline entry for the preset of that name at the
// timeline's cursor.
void timeline_rec_note(const char* name);
// The whole grid draws again (a thumbnail may have changed).
void scene_fade_gui_refresh();
// Sets the defaults, loads the pictures and builds and shows the window.
void presets_window_create();

// ---- shared by the presets and timeline windows ----

// The scene fade's kinds as the selectors list them.
constexpr int SCENE_FADE_KINDS = 7;
extern const choice_item scene_fade_kind_items[SCENE_FADE_KINDS];
// A selector record of that header with the kinds behind it.
template <typename Of>
Of with_scene_fade_kinds(const decltype(Of::head)& head) {
  Of of{head, {}};
  for (int i = 0; i < SCENE_FADE_KINDS; ++i) of.items[i] = scene_fade_kind_items[i];
  return of;
}
// A loaded or allocated picture's pixels freed and its record zeroed.
void gui_windows_picture_release(picture* pic);

// Tests: pictures, label and window released, the module and the settings
// zero as at process start.
void presets_window_reset();
