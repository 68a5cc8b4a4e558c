#pragma once
// One registered window at cell (0, 0) with the widget types of this
// folder, a widget placed at cell (2, 1), and the passes driven as the host
// drives them. Callbacks append to `calls`.
#include <string>
#include <vector>

#include "gui/widgets/widgets.h"
#include "tests/gui/core/gui_fixture.h"

inline std::vector<std::string> calls;

class WidgetTest : public GuiTest {
 protected:
  static constexpr int WX = 2, WY = 1;  // the widget's cell

  void SetUp() override {
    GuiTest::SetUp();
    start(320, 96);
    gui_widgets_register();
    calls.clear();
    gui_text_capture = 0;
    gui_window_create(&win_, "TEST", 0, 0, 40, 12);
    gui_window_register(&win_);
    win_.shown = 1;  // input reaches it before any draw
  }
  void TearDown() override {
    for (gui_widget* n = win_.widgets; n;) {
      gui_widget* next = n->next;
      std::free(n);
      n = next;
    }
    std::free(win_.title);
    GuiTest::TearDown();
  }

  gui_widget* add(void* def, int32_t type, int x = WX, int y = WY) {
    gui_window_add_widget(&win_, x, y, def, type);
    gui_widget* n = win_.widgets;
    while (n->next) n = n->next;
    return n;
  }
  void show() { gui_window_show(&win_); }
  void update() { gui_window_update(&win_); }
  // A pointer event at pixel (x, y) relative to the widget cell.
  void pointer(int x, int y, bool click, int wheel = 0) {
    gui_in = gui_input_record{};
    gui_in.event = 0;
    gui_in.x = WX * 8 + x;
    gui_in.y = WY * 8 + y;
    gui_in.left = click;
    gui_in.left_click = click;
    gui_in.wheel = wheel;
    gui_input();
  }
  void click(int x, int y = 3) { pointer(x, y, true); }
  // The left button held at pixel (x, y), pressed with this event or not.
  void hold(int x, int y, bool click = false) {
    gui_in = gui_input_record{};
    gui_in.x = WX * 8 + x;
    gui_in.y = WY * 8 + y;
    gui_in.left = 1;
    gui_in.left_click = click;
    gui_input();
  }
  // The glyphs of n cells from the widget cell plus (dx, dy).
  std::string glyphs(int dx, int dy, int n) const {
    std::string s;
    for (int k = 0; k < n; k++) s += char(gui_cells.chars[cell(WX + dx + k, WY + dy)]);
    return s;
  }
  uint8_t colour(int dx, int dy) const { return gui_cells.colours[cell(WX + dx, WY + dy)]; }
  uint8_t glyph(int dx, int dy) const { return gui_cells.chars[cell(WX + dx, WY + dy)]; }
  // Marks n cells so that a later print shows.
  void scribble(int dx, int dy, int n) {
    for (int k = 0; k < n; k++) gui_cells.chars[cell(WX + dx + k, WY + dy)] = '.';
  }

  gui_window win_{};
};
