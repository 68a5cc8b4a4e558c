/*
 * Tests the GUI's start-up with a set-up screen supplied by a callback. The callback registers
 * handlers and builds a window of two widgets; one input pass then reaches the recording widget,
 * and renders draw the label. The callback must be in place before start(), which runs the GUI's
 * set-up.
 */
#include "gui/core/markup.h"
#include "gui_fixture.h"

namespace {

// The test's set-up screen: one window with a label and a recording widget.
struct label_def {
  const char* text;
};
int inputs;
gui_window setup_win;
label_def label{"#01#Hi"};
int32_t recorder;

void label_handler(uint8_t action, gui_widget* node) {
  // The label goes in as an argument, so a percent sign in it is harmless, while its colour codes
  // still work.
  if (action == WA_DRAW) gui_printf(0, 0, "%s", static_cast<label_def*>(node->def)->text);
}
void recorder_handler(uint8_t action, gui_widget*) {
  if (action == WA_INPUT) inputs++;
}
void test_setup_main() {
  widget_type_register(wt_label, label_handler, nullptr);
  widget_type_register(wt_custom, recorder_handler, nullptr);
  gui_window_create(&setup_win, "setup", 1, 1, 10, 3);
  gui_window_register(&setup_win);
  gui_window_add_widget(&setup_win, 1, 0, &label, wt_label);
  gui_window_add_widget(&setup_win, 0, 1, &recorder, wt_custom);
  gui_window_layout(&setup_win);
  gui_window_show(&setup_win);
}

}  // namespace

using GuiStart = GuiTest;

TEST_F(GuiStart, StartsBuildsTheScreenAndRendersItsLabelTwice) {
  gui_svc.setup_main = test_setup_main;
  inputs = 0;
  log_capture cap;
  start(1280, 720);
  EXPECT_TRUE(cap.has("> gui setup < init"));
  EXPECT_EQ(gui_dirty_on, 1);
  EXPECT_EQ(gui_pointer_x, 512);
  EXPECT_EQ(gui_pointer_y, 384);
  EXPECT_EQ(gui_clip.x2, 1279);
  EXPECT_EQ(gui_clip.y2, 719);
  EXPECT_EQ(gui_win_w, 160);

  gui_in = gui_input_record{};
  gui_in.x = 20;
  gui_in.y = 17;
  gui_input();
  EXPECT_EQ(inputs, 1);

  for (int round = 0; round < 3; round++) {
    dirty_merge.clear();
    render();
    if (round < 2) {
      // Window cell 1, 1 plus widget offset 1, 0 is grid cell 2, 1, or pixel 16, 8; two letters
      // are 16 pixels wide.
      EXPECT_EQ(dirty_merge, (std::vector<rect4>{{16, 8, 16, 8}})) << round;
    } else {
      EXPECT_TRUE(dirty_merge.empty());
    }
  }
  EXPECT_EQ(gui_cells.chars[1 * 160 + 2], 'H');
  EXPECT_TRUE(cell_shows(2, 1, 'H', fg_palette[1], bg_palette[0]));
  EXPECT_TRUE(cell_shows(3, 1, 'i', fg_palette[1], bg_palette[0]));

  std::free(setup_win.title);
  for (gui_widget* n = setup_win.widgets; n;) {
    // The next pointer is read before its node is freed. The definitions are static and are not
    // freed.
    gui_widget* next = n->next;
    std::free(n);
    n = next;
  }
  setup_win = gui_window{};
}
