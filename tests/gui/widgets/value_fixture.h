#pragma once
// The widget fixture with pointer events that hold the left button without
// a click (drags), the left modifiers of the input record, the layout and
// free passes, and the widget pictures' pixels.
#include <cstdlib>
#include <string>

#include "core/decks/input_state.h"
#include "tests/gui/widgets/widget_fixture.h"

// A value behind a getter and a setter; set calls are noted.
struct cb_value {
  static inline int32_t v = 0;
  static int32_t get() { return v; }
  static void set(int32_t n) {
    v = n;
    calls.push_back("set " + std::to_string(n));
  }
};

class ValueWidgetTest : public WidgetTest {
 protected:
  void TearDown() override {
    for (gui_widget* n = win_.widgets; n; n = n->next) std::free(n->copy);
    gui_widget_assets_reset();
    input = input_state{};
    WidgetTest::TearDown();
  }

  struct press {
    bool left = false, click = false, right = false;
    int wheel = 0;
  };
  // A pointer event at pixel (x, y) of the widget cell.
  void event(int x, int y, press p) {
    gui_in = gui_input_record{};
    gui_in.x = WX * 8 + x;
    gui_in.y = WY * 8 + y;
    gui_in.left = p.left;
    gui_in.left_click = p.click;
    gui_in.right = p.right;
    gui_in.wheel = p.wheel;
    gui_input();
  }
  void down(int x, int y) { event(x, y, {true, true}); }
  void drag(int x, int y) { event(x, y, {true, false}); }
  void release(int x, int y) { event(x, y, {}); }
  void wheel(int x, int y, int n, bool lctrl = false, bool lalt = false) {
    input.lctrl = lctrl;
    input.lalt = lalt;
    event(x, y, {false, false, false, n});
    input.lctrl = input.lalt = 0;
  }
  // Lays the window out; its pictures are freed when the result goes out
  // of scope (declare it after the definitions).
  struct laid_out {
    gui_window* win;
    ~laid_out() { gui_window_free(win); }
  };
  [[nodiscard]] laid_out layout(gui_window* win = nullptr) {
    win = win ? win : &win_;
    gui_window_layout(win);
    return {win};
  }
  // Only this node of the window takes part in the passes.
  void alone(gui_widget* node) {
    for (gui_widget* n = win_.widgets; n; n = n->next) n->enabled = n == node;
  }
  // GUI pixel (x, y) of the widget cell.
  uint32_t at(int x, int y) const { return px(WX * 8 + x, WY * 8 + y); }
};
