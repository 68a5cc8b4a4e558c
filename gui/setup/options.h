#pragma once
// The option rows of the set-up screen's configuration editor, one row per
// configuration key, in the order the configuration writer uses them. The
// row widgets are built later (the option pages); until then a row is its
// data: layout flags, on, key, kind, section title and value format.
#include <cstdint>

#include "gui/widgets/widgets.h"

enum setup_kind : uint8_t {
  SK_SWITCH = 0,
  SK_INT = 1,
  SK_TEXT = 2,
  SK_COMMENT = 3,
  SK_MIDI = 4,
  SK_MIDI_SWITCH = 5,
  SK_DISPLAY_PRIMARY = 6,
  SK_DISPLAY_SECONDARY = 7,
  SK_SOURCE_KEY = 8,
  SK_RESOLUTION = 9,
  SK_RENDER_CORES = 10,
  SK_OUTPUT_MODE = 11,
  SK_GUI_MODE = 12,
  SK_GUI_TYPE = 13,
  SK_TOOL = 14,
  SK_BPM_SYNC = 15,
  SK_MIDI_IN = 16,
  SK_MIDI_OUT = 17,
  SK_SPACER = 0xFF,
};

struct setup_option {
  uint8_t flags;       // page layout; 0x40 upper-cases the labels
  uint8_t on;          // the key is active (else written after ';')
  const char* key;     // null ends a table
  uint8_t kind;        // setup_kind
  const char* title;   // section title above the row, or null
  const char* spec;    // integers "format,min,max,default"; texts the default
  wt_toggle_def* switch_def;  // the row's on/off switch, once built
  void* field;                // the value widget's definition, once built
  wt_text_line_def* learn;    // MIDI rows: the learn indicator, once built
  uint8_t field_type;         // widget type of field
  int32_t value;
  const char* text;  // the configured text of a text row, or null
  uint8_t active;
  uint8_t learning;
  int32_t active_time;
};

constexpr int SETUP_ENGINE_ROWS = 68;
constexpr int SETUP_SOURCES_ROWS = 55;
extern setup_option setup_options_engine[SETUP_ENGINE_ROWS + 1];
extern setup_option setup_options_sources[SETUP_SOURCES_ROWS + 1];

// The row of a key in a table, or null.
setup_option* setup_option_find(setup_option* table, const char* key);
// The text a text row stands for: its configured text, else the default
// its `spec` field holds (the rows' text fields are not built).
const char* setup_option_text(const setup_option* row);

// The tables as shipped (tests).
void setup_options_reset();
