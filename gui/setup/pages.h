#pragma once
// The option pages of the set-up screen: the row widgets, the page
// backdrop (pixels and cells, with the report box on page 4) and the build
// of the pages into the screen. The program leaves the pages unplaced: only
// tests build them.
#include <cstdint>

#include "gui/widgets/widgets.h"

struct setup_option;

// What a row's widgets are sized by: the column's width in cells and the
// cells the labels give the key and its leader.
struct setup_layout {
  int32_t width;
  int32_t key_width;
};

// Builds the switch, the value widget and (MIDI rows) the learn indicator
// of one row into its record; spacer and comment rows get nothing.
void setup_option_widgets(setup_option* row, const setup_layout* layout);

// The page backdrop's pixels (border, column strips, section boxes) and
// cells (blanks; the report box on page 4).
void setup_page_draw(int32_t x, int32_t y, wt_custom_def* def);
void setup_page_cells(int32_t col, int32_t row, wt_custom_def* def);

// A section box as laid out, in pixels from the backdrop's corner (tests).
struct setup_box {
  int32_t x, y, w, h;
  bool titled;
  int32_t separators;
};
int32_t setup_page_boxes(int32_t page, setup_box* out, int32_t cap);

// Fills the rows from the configuration, builds their widgets into the page
// windows, the monitors on the MIDI pages, and the tabs, prompt line,
// prompt buttons and MIDI reconnect on the screen's window; then shows the
// current page. After setup_main.
void setup_pages_build();

// Frees what the pages hold and forgets the rows' widgets (tests).
void setup_pages_reset();
