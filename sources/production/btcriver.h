#pragma once
// The btcriver source: a table of timed records played as a river of
// circles. Each record becomes due at its own time from the first record,
// is drawn as a disc and a ring at a place derived from a 64-character text
// column, and fades for five seconds while its circles drift apart; after
// the last record the table plays again from the first. In deck "right"
// every due record strikes drum and melodic notes on the note output; in
// deck "up" a logo flashes at random intervals with a cymbal and a note.
//
// The rows are module data shared by every deck showing the source: a
// render writes only the slot's state, the rows' born_ms (atomic) and the
// note output (one sender at a time).
#include <cstdint>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"

constexpr int32_t RIVER_ROWS = 65536;
constexpr int32_t RIVER_PLACES = 64;
constexpr int32_t RIVER_VOICES = 11;
constexpr int32_t RIVER_LINE_MAX = 2048;  // the line buffer: 2,047 characters
constexpr int32_t RIVER_FIELD_MAX = 128;  // a column: 127 characters

struct river_state {
  int32_t red_level, green_level, blue_level;
  int32_t next_row;
  int32_t pass_start_ms;
  int32_t base_time_s;
  int32_t active[RIVER_PLACES];  // fading rows, -1 free
  int32_t next_logo_ms;
  int32_t drum_on_ms[RIVER_VOICES];  // -1 silent
  int32_t melody_on_ms;              // -1 silent
  int32_t melody_note;
};

struct river_row {
  int32_t time_s;
  int32_t offset_ms;
  int32_t value7;
  int32_t born_ms;  // renders of several decks renew it: relaxed atomic access
  int32_t value9;
  int32_t x, y;
  int32_t x8;
};

struct river_module {
  river_row* river_rows;  // RIVER_ROWS records, allocated at load
  int32_t river_row_count;
  river_state river_template;
  picture river_logo;
  source_panel panel;
};

extern river_module river;
extern const int32_t river_drum_notes[RIVER_VOICES];

// Message 0: the rows from "btcriver\data.csv", then the logo. 0 when the
// data could not be loaded or the rows not allocated.
int river_load();
// One data line into a row.
void river_parse_line(const char* line, river_row* row);
// Reads every line of the text into rows (up to RIVER_ROWS).
void river_parse_text(const char* text, int32_t size);
// Spreads the rows of one second over the time up to the next second.
void river_spread_times();
// Message 1 on the template: playback starts again at now.
void river_reset();
void river_render(river_state* st, uint32_t* frame, uint8_t slot);
// Strikes a drum voice from first on for value v, with its melodic note.
void river_play_drum(river_state* st, int32_t first, int32_t v);
