#pragma once
// The standard frame every source panel starts with: one wt_custom widget at
// cell (0, 0) of the panel window whose callbacks are these two. The pixel
// callback blacks out the 374 x 187 pixels behind the panel, the cell
// callback clears the panel's 45 x 22 cells. Sources do not place it
// themselves: the panel builders of the picture-source frame
// (sources/picture/frame.h) add it.
#include <cstdint>

#include "gui/widgets/widgets.h"

constexpr int32_t PANEL_COLUMNS = 45;  // cells right of the frame's column
constexpr int32_t PANEL_ROWS = 22;

// Fills black the 374 x 187 pixels whose top-left corner is (x + 1, y - 4),
// (x, y) being the widget's pixel position.
void gui_panel_backdrop(int32_t x, int32_t y, wt_custom_def* def);
// Clears the 45 x 22 cells whose top-left cell is (col + 1, row).
void gui_panel_clear(int32_t col, int32_t row, wt_custom_def* def);

// A fresh frame definition with both callbacks.
inline wt_custom_def gui_panel_frame() { return wt_custom_def{0, gui_panel_backdrop, gui_panel_clear, nullptr, 0}; }
