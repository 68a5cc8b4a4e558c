#include "gui/widgets/panel_frame.h"

#include "gui/core/cells.h"
#include "gui/core/draw.h"

void gui_panel_backdrop(int32_t x, int32_t y, wt_custom_def*) {
  static constexpr uint8_t black[3] = {0, 0, 0};
  gui_fill_rect(x + 1, y - 4, 374, 187, black);
}

void gui_panel_clear(int32_t col, int32_t row, wt_custom_def*) { gui_fill(col + 1, row, PANEL_COLUMNS, PANEL_ROWS); }
