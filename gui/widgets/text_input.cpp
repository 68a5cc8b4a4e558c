// The one-line text editor: a label and a framed field showing a text the
// window owns. A click starts editing (the pointer captured, the keyboard
// grabbed, the caret on); typed characters arrive as event 4; Enter ends
// editing, Esc ends it after putting back the text from before the click.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/alloc.h"
#include "core/input/keys.h"
#include "gui/core/cells.h"
#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/handlers.h"
#include "gui/widgets/widgets.h"

uint8_t text_edit_done;

namespace {

constexpr int EVENT_TEXT = 4;
constexpr uint8_t CH_BACKSPACE = 8, CH_ENTER = 13, CH_ESC = 27;
// The keyboard's main block (digits, letters, punctuation, space); the
// keypad types nothing.
constexpr uint8_t SCAN_FIRST = 2, SCAN_LAST = 58;

// The text's length, at most max_length (a longer text is cut here).
int32_t text_len(const wt_text_input_def* d) { return int32_t(strnlen(d->text, size_t(std::max(d->max_length, 0)))); }

// Caret cell just after the last character shown.
void caret_place(const wt_text_input_def* d) {
  gui_caret_move_rel(d->label_width + 1 + std::min(int32_t(std::strlen(d->text)), d->visible), 0);
}

void field_print(wt_text_input_def* d) {
  const char c = (d->colours & 1) ? '2' : '0';
  const int32_t len = int32_t(std::strlen(d->text));
  char shown[GUI_TEXT_MAX];
  if (len < d->visible) {
    int n = std::snprintf(shown, sizeof shown, "%s#%cc#", d->text, c);
    for (int32_t k = len; k < d->visible && n >= 0 && n < int(sizeof shown); k++)
      n += std::snprintf(shown + n, sizeof shown - size_t(n), "~207~");
  } else {
    std::snprintf(shown, sizeof shown, "%s", d->text + (len - std::max(d->visible, 0)));
  }
  gui_printf(d->label_width, 0, "#%cc#%s#%c0#%s#%cc#~209~", c, len > d->visible ? "~203~" : "~208~", c, shown, c);
}

void edit_start(wt_text_input_def* d) {
  // Without an undo buffer there is nothing to restore Esc from.
  if (!d->undo) return;
  const int32_t n = text_len(d);
  std::memcpy(d->undo, d->text, size_t(n));
  d->undo[n] = 0;
  caret_place(d);
  gui_caret_on();
  gui_capture = 1;
  gui_text_capture = 1;
}

void edit_end() {
  gui_capture = 0;
  gui_caret_off();
  text_edit_done = 1;
}

void edit_key(wt_text_input_def* d) {
  const uint8_t k = gui_in.scan, ch = gui_in.text_ch;
  const int32_t len = int32_t(std::strlen(d->text));
  if (k >= SCAN_FIRST && k <= SCAN_LAST && ch >= 32 && ch <= 127 && len < d->max_length) {
    // Characters of the markup and of format texts never enter a text.
    if (std::strchr("#^%~", ch)) return;
    d->text[len] = char(ch);
    d->text[len + 1] = 0;
    d->dirty = 1;
  }
  if (ch == CH_BACKSPACE) {
    if (len > 0) d->text[len - 1] = 0;
    d->dirty = 1;
  } else if (ch == CH_ENTER) {
    edit_end();
  } else if (ch == CH_ESC) {
    std::strcpy(d->text, d->undo);
    d->dirty = 1;
    edit_end();
  }
}

void wt_text_input_run(uint8_t action, gui_widget* node) {
  wt_text_input_def* d = def_of<wt_text_input_def>(node);
  switch (action) {
    case WA_DRAW:
      d->label_width = uint8_t(gui_text_len(d->label));
      gui_printf(0, 0, "%s", d->label);
      if (!d->undo) ALLOC_MEM(&d->undo, d->max_length + 1, 1);
      d->dirty = 1;
      break;
    case WA_UPDATE:
      if (d->dirty) {
        field_print(d);
        if (gui_capture) caret_place(d);
        d->dirty = 0;
      }
      if (text_edit_done) {
        text_edit_done = 0;
        gui_text_capture = 0;
        if (d->on_done) d->on_done();
      }
      break;
    case WA_INPUT:
      if (!gui_capture) {
        const int32_t w = gui_text_len(d->label) + d->visible;
        if (gui_in.left_click && gui_hit(0, 0, 8 * w + 31, 7)) edit_start(d);
      } else if (gui_in.event == EVENT_TEXT) {
        edit_key(d);
      }
      break;
  }
}

}  // namespace

void gui_widgets_register_text_input() {
  widget_type_register(wt_text_input, wt_text_input_run, record_size<wt_text_input_def>);
}
