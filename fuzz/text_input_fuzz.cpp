// Typing into the GUI's one-line text field: the first two bytes are the
// field's shown width (0 to 47 cells) and the longest text it takes (0 to
// 63), every further pair a typed character and its scan code. The field
// sits in a window of a small GUI with a generated font; a click starts
// editing whenever none runs (Enter and Esc end it), and the window is
// drawn every few keys and at the end.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/input/keys.h"
#include "fuzz/fuzz.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"

namespace {

constexpr int FIELD_X = 2, FIELD_Y = 1;  // the field's cell

void gui_modules_reset() {
  gui_core_reset();
  gui_text_capture = 0;
  text_edit_done = 0;
}

}  // namespace

int fuzz_text_input(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz_begin();
  gui_modules_reset();
  std::string font(GUI_FONT_BYTES, '\0');
  for (size_t i = 0; i < font.size(); ++i) font[i] = char(i / 8);
  fuzz_open_pack({{"lumenvortex\\gui\\guidev7.fnt", font}});
  std::vector<uint32_t> pixels(size_t(400) * 96);
  gui_width = 400;
  gui_height = 96;
  gui_svc.dirty_rect = [](int32_t, int32_t, int32_t, int32_t) {};
  gui_svc.dirty_rect_merge = [](int32_t, int32_t, int32_t, int32_t) {};
  gui_setup_init();
  gui_pixels = pixels.data();
  gui_pitch = gui_width * 4;
  gui_widgets_register();

  char text[64] = {};
  wt_text_input_def field{"#2b#name", text, data[0] % 48, data[1] % 64, 0, nullptr, "^HELP^", nullptr, 0, 0};
  gui_window win{};
  gui_window_create(&win, "TEST", 0, 0, 50, 12);
  gui_window_register(&win);
  win.shown = 1;
  gui_window_add_widget(&win, FIELD_X, FIELD_Y, &field, wt_text_input);
  gui_window_show(&win);
  gui_window_update(&win);
  for (size_t at = 2; at + 1 < size; at += 2) {
    if (!gui_capture) {
      gui_in = gui_input_record{};
      gui_in.x = FIELD_X * 8 + 40;
      gui_in.y = FIELD_Y * 8 + 3;
      gui_in.left = gui_in.left_click = 1;
      gui_input();
    }
    gui_in = gui_input_record{};
    gui_in.event = 4;
    gui_in.text_ch = data[at];
    gui_in.scan = data[at + 1];
    gui_input();
    if (at % 16 == 0) gui_window_update(&win);
  }
  gui_window_update(&win);
  gui_render(pixels.data(), gui_pitch);
  gui_window_release(&win);
  std::free(field.undo);
  gui_modules_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_text_input)
