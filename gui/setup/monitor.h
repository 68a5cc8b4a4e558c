#pragma once
// The MIDI pages' monitor of the latest controller messages, each named by
// the option row it is assigned to, and the controller learn of a MIDI row
// (its indicator's click and text). Main thread only.
#include <cstdint>

#include "gui/widgets/widgets.h"

struct setup_option;

// The monitor's cell on its page (pixel (728, 72) of the screen).
constexpr int32_t SETUP_MONITOR_COL = 91;
constexpr int32_t SETUP_MONITOR_ROW = 5;

struct setup_monitor_block {
  uint8_t learn;  // 0 idle, 1 waiting for the controller, 2 learned
  int32_t learn_time;
  setup_option* learn_row;
  int32_t shown_open;   // the MIDI input flag at the last draw (-1 none yet)
  int32_t shown_total;  // the message total at the last update
  char text[128];       // the indicator's text
};
extern setup_monitor_block setup_monitor;

extern wt_custom_def setup_monitor_def;
extern wt_hook_def setup_monitor_hook;

void setup_monitor_draw(int32_t x, int32_t y, wt_custom_def* def);
void setup_monitor_cells(int32_t col, int32_t row, wt_custom_def* def);
void setup_monitor_update(uint32_t bit);
void setup_learn_click(setup_option* row);
const char* setup_learn_text(setup_option* row, uint8_t* changed);

// Start values (tests).
void setup_monitor_reset();
