#pragma once
// The option rows of the set-up screen's configuration editor, one row per
// configuration key, in the order the configuration writer uses them: the
// engine, sources, MIDI mixer and other MIDI tables. A row is its data
// (layout flags, on, key, kind, section title and value format), its value
// and, once the pages are built, its widgets.
#include <cstddef>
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
  const char* text;  // the configured text of a text row, or null (see setup_option_text)
  uint8_t active;
  uint8_t learning;
  int32_t active_time;
};

constexpr int SETUP_ENGINE_ROWS = 68;
constexpr int SETUP_SOURCES_ROWS = 55;
// The MIDI tables: their key rows, then the spacer rows (empty key) that
// reserve the page's MIDI monitor box.
constexpr int SETUP_MIDI_MIXER_KEYS = 66;
constexpr int SETUP_MIDI_OTHER_KEYS = 33;
constexpr int SETUP_MONITOR_ROWS = 18;
constexpr int SETUP_MIDI_MIXER_ROWS = SETUP_MIDI_MIXER_KEYS + SETUP_MONITOR_ROWS;
constexpr int SETUP_MIDI_OTHER_ROWS = SETUP_MIDI_OTHER_KEYS + SETUP_MONITOR_ROWS;
extern setup_option setup_options_engine[SETUP_ENGINE_ROWS + 1];
extern setup_option setup_options_sources[SETUP_SOURCES_ROWS + 1];
extern setup_option setup_options_midi_mixer[SETUP_MIDI_MIXER_ROWS + 1];
extern setup_option setup_options_midi_other[SETUP_MIDI_OTHER_ROWS + 1];
// The four tables in the writer's order, and the two MIDI tables.
extern setup_option* const setup_option_tables[4];
extern setup_option* const setup_midi_tables[2];

// A text row holds up to this many characters (its field scrolls).
constexpr int SETUP_TEXT_MAX = 127;

// The value lists of the choice kinds, '|'-separated names as written to
// the file, and the labels their choices show.
extern const char setup_list_resolutions[];   // kind 9
extern const char setup_list_output_modes[];  // kind 11
extern const char setup_list_gui_modes[];     // kind 12
extern const char setup_list_gui_types[];     // kind 13
extern const char setup_list_displays[];      // kinds 6, 7
extern const char setup_list_cores[];         // kind 10
extern const char setup_list_bpm_sync[];      // kind 15
constexpr int SETUP_FKEYS = 21;               // kind 8: index 0 none, f1..f10, cf1..cf10
extern const char* const setup_fkey_names[SETUP_FKEYS];   // in the file ("" for none)
extern const char* const setup_fkey_labels[SETUP_FKEYS];  // on the page
// The list of a kind (kinds 6, 7, 9..13, 15), or null.
const char* setup_kind_list(uint8_t kind);

// The row of a key in a table, or null.
setup_option* setup_option_find(setup_option* table, const char* key);
// The text a text row stands for: its built field's text, else its
// configured text, else the default its `spec` field holds.
const char* setup_option_text(const setup_option* row);
// Field 0..3 of an integer row's spec: format, minimum, maximum, default.
int32_t setup_spec_int(const setup_option* row, int field);
void setup_spec_format(const setup_option* row, char* out, size_t cap);

// Fills the rows from the configuration in the INI store, when it holds
// one (its "%config" row): on := the key is there; an integer, MIDI or
// text row takes its value, a choice row the index of its value's name
// (an unknown name keeps index 0); rows that are off take their defaults.
// Without a configuration the rows stay as shipped.
void setup_options_fill();

// The function-key assignments of the configuration ("f3=aviplay") into the
// index of the source rows ("source_aviplay" 3).
void setup_fkeys_read();

// The device choices of the MIDI device rows (kinds 16, 17): the MIDI
// inputs the engine opened, or the MIDI output ports, then the extra names
// ("midi not found" when a list has no device).
int32_t setup_midi_count(uint8_t kind);
// A choice's whole name ("" past the list).
const char* setup_midi_name(uint8_t kind, int32_t index);
// The index of the choice of that name, without case; 0 when unknown.
int32_t setup_midi_index(uint8_t kind, const char* name);
// A choice as the page shows it: 25 characters, cut or padded with blanks
// (25 blanks past the list), in a module buffer.
const char* setup_midi_in_name(int32_t index);
const char* setup_midi_out_name(int32_t index);
// Makes the extra names of both lists again.
void setup_midi_names_rebuild();

// The tables as shipped (tests).
void setup_options_reset();
