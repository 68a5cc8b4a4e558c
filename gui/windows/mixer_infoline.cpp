// "INFO LINE": the third fader's bar and the pointer-pad and keyboard focus.
#include <cstring>

#include "core/decks/slots.h"
#include "core/input/keys.h"
#include "core/input/touchpad.h"
#include "gui/core/state.h"
#include "gui/windows/mixer_bind.h"
#include "gui/windows/mixer_windows.h"

// Builds a one-row window that shows where the touchpad and the keyboard act, and holds a bar for
// the third fader. Both focus texts are worked out from the input state on each call, so nothing
// has to be updated when the focus moves. A click or the wheel on the keyboard text steps
// deck_focus through gui_focus_cycle.
gui_window infoline_window;
// The stepping order of deck_focus values. 4 is absent, so with that focus key_focus_click does
// nothing and the text reads "none".
const int32_t gui_focus_cycle[8] = {5, 6, 7, 0, 1, 2, 3, 8};

namespace {

constexpr int INFOLINE_ROWS = 5;

struct infoline_panel {
  // Exactly fits the nine characters of "PADfocus:" and the terminator.
  char pad_title[10];  // blanked for good when the touchpad is off
  wt_label_def pad_label;
  wt_text_line_def pad_focus;
  wt_label_def key_label;
  wt_text_line_def key_focus;
  wt_bar_def fader3;
  gui_placement rows[INFOLINE_ROWS + 1];
};
infoline_panel infoline;

wt_text_line_def text_line(const char* (*text)(uintptr_t, uint8_t*), void (*click)(uintptr_t)) {
  wt_text_line_def d{};
  d.get_text = text;
  d.on_click = click;
  d.help = "";
  return d;
}

}  // namespace

const char* key_focus_text(uintptr_t /*user*/, uint8_t* /*force*/) {
  // Caps mode takes precedence over text capture, and both hide the deck focus. key_focus_click
  // refuses to step in the same two states, so the focus does not move unseen.
  if (caps_mode) return "#C4#TRIG";
  if (gui_text_capture) return "#B7#IGUI";
  switch (deck_focus) {
    case 0: return "#80#src1";
    case 1: return "#90#src2";
    case 2: return "#A0#src3";
    case 3: return "#F7#mstr";
    case 5: return "#10#mix1";
    case 6: return "#20#mix2";
    case 7: return "#E7#mix3";
    case 8: return "#17#tool";
  }
  return "none";
}

void key_focus_click(uintptr_t /*user*/) {
  if ((!gui_in.left_click && gui_in.wheel == 0) || caps_mode || gui_text_capture) return;
  int pos = 0;
  while (pos < 8 && gui_focus_cycle[pos] != deck_focus) pos++;
  if (pos == 8) return;
  // The wheel wins over a click, which counts as one step forward.
  const int64_t step = gui_in.wheel != 0 ? gui_in.wheel : 1;
  // Wraps in both directions: from 5 at position 0, a wheel of -1 gives position 7, which is focus
  // 8.
  deck_focus = gui_focus_cycle[((pos + step) % 8 + 8) % 8];
}

const char* pad_focus_text(uintptr_t /*user*/, uint8_t* /*force*/) {
  static const char* const targets[14] = {
      "       ",          "#10#mx1#00#-#20#mx2", "#27#con-brt",      "#37#col-clr",         "#47#blr-tds",
      "#57#mouse#00#  ",  "#67#keycols",         "#77#hvshift",      "#87#row#00    ",      "#E7#mix#01# #00#MST",
      "#80#src1#00#    ", "#90#src2#00#    ",    "#A0#src3#00#    ", "#F7#mst#00# #F7#src",
  };
  // Indexed by mode - 10, so mode 12 aimed at effects shows the src3 entry.
  static const char* const effects[4] = {"#80#src1#01#pfx", "#90#src2#01#pfx", "#A0#src3#01#pfx",
                                          "#F7#mst#01# pfx"};
  if (!touchpad.enabled) return "";
  const int mode = touchpad.mode;
  if (mode > 13) return "undefed";
  // Aimed at a deck's post-effects rather than its source.
  if (mode >= 10 && touchpad.effect_target >= 0 && touchpad.source_target == -1) return effects[mode - 10];
  return targets[mode];
}

void infoline_window_create() {
  infoline_panel& p = infoline;
  // Written anew on each creation, because an earlier one may have blanked it.
  std::memcpy(p.pad_title, "PADfocus:", sizeof p.pad_title);
  p.pad_label = {p.pad_title};
  p.pad_focus = text_line(pad_focus_text, nullptr);
  p.key_label = {"KEYfocus:"};
  p.key_focus = text_line(key_focus_text, key_focus_click);
  p.fader3 = mixer_bar("cross_fade3", BAR_HORIZONTAL, 8, 1, 0, 255, "#06#CF#f7#~3~#00#~166~");
  p.rows[0] = {wt_label, 116, 0, &p.pad_label};
  p.rows[1] = {wt_text_line, 125, 0, &p.pad_focus};
  p.rows[2] = {wt_label, 135, 0, &p.key_label};
  p.rows[3] = {wt_text_line, 144, 0, &p.key_focus};
  p.rows[4] = {wt_bar, 85, 0, &p.fader3};
  p.rows[5] = {GUI_PLACEMENT_END, 0, 0, nullptr};

  gui_window_create(&infoline_window, "INFO LINE", 0, 95, 256, 1);
  gui_window_register(&infoline_window);
  const int32_t dx = gui_shift == 0 ? -20 : gui_second_column ? 48 : 0;
  // Only the two labels and their texts move, by -20, 48 or 0 cells; the fader bar in row 4 stays
  // at 85. The shift must come before the rows are handed to the window.
  for (int k = 0; k < 4; k++) p.rows[k].x += dx;
  gui_window_add_table(&infoline_window, p.rows);
  gui_window_layout(&infoline_window);
  if (!touchpad.enabled) {
    p.pad_title[0] = 0;
    gui_widget_hide(&infoline_window, &p.pad_focus);
    gui_widget_hide(&infoline_window, &p.pad_label);
  }
  // The bar is for the layout without gui_shift; with it, the mixer backdrop has a third fader
  // column.
  if (gui_shift != 0) gui_widget_hide(&infoline_window, &p.fader3);
  gui_window_show(&infoline_window);
}
