#pragma once
// A panel drawn on a 640 x 400 GUI at cell (4, 3) and updated three times:
// nothing it draws may leave its 46 x 22 cells. The caller's pack holds the
// GUI font.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/window.h"

namespace src_test {

inline void panel_gui_start(std::vector<uint32_t>& pixels) {
  pixels.assign(640 * 400, 0);
  gui_width = 640, gui_height = 400;
  gui_svc.dirty_rect = gui_svc.dirty_rect_merge = [](int32_t, int32_t, int32_t, int32_t) {};
  gui_setup_init();
  gui_pixels = pixels.data();
  gui_pitch = 640 * 4;
}

inline void expect_panel_inside_cells(gui_window* w) {
  constexpr int32_t X = 4, Y = 3;
  std::fill(gui_cells.chars, gui_cells.chars + gui_cells.cols * gui_cells.rows, uint8_t('x'));
  w->x = X, w->y = Y;
  gui_window_load(w);
  gui_window_show(w);
  for (int k = 0; k < 3; ++k) gui_window_update(w);
  gui_window_store(w);
  w->x = w->y = 0;
  for (int r = 0; r < gui_cells.rows; ++r)
    for (int c = 0; c < gui_cells.cols; ++c)
      if (c < X || c > X + 45 || r < Y || r > Y + 21) {
        ASSERT_EQ(gui_cells.chars[r * gui_cells.cols + c], 'x') << "cell " << c - X << "," << r - Y;
      }
}

// One pass over panel window w as the GUI runs a cloned window with hooks:
// the deck's state in, the window's copies in, run, and both back out.
template <class F>
void panel_pass(gui_window* w, F run) {
  if (w->pre_hook) w->pre_hook();
  gui_window_load(w);
  run();
  gui_window_store(w);
  if (w->post_hook) w->post_hook();
}

// After the panels are released: the GUI's state back to its start.
inline void panel_gui_end() {
  gui_cells_reset();
  gui_draw_reset();
  gui_state_reset();
  gui_services_reset();
}

}  // namespace src_test
