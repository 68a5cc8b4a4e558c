#pragma once
// The launcher: eight pages of 8 x 8 cells played from a Launchpad, lit by
// short messages to its output port. Page 0 holds source scripts (with page
// 1's cells as its second half), page 1 the loaded combos, page 3 samples,
// pages 4 to 6 record scripts; pages 2 and 7 hold nothing. The cells are
// filled at start-up from the launcher list and the state folder and later
// from state snapshots.
#include <cstddef>
#include <cstdint>

#include "gfx/picture.h"

struct source_call;

constexpr int LAUNCHER_PAGES = 8;
constexpr int LAUNCHER_CELLS = 64;
constexpr uint8_t LAUNCHPAD_OFF = 12;  // the colour byte's update bits alone

struct launcher_cell {
  char* content;  // the loaded text of the cell's file (samples: a byte switch); null empty
  char* name;     // the file path, records cells only
  picture thumb;  // records cells from the state folder
  uint8_t pick;
};

struct launcher_grid_block {
  uint8_t page;  // selected page 0..7
  uint8_t bank[LAUNCHER_PAGES];
  launcher_cell cell[LAUNCHER_PAGES][LAUNCHER_CELLS];
  uint8_t last_col[LAUNCHER_PAGES * 8];  // last pressed cell per page*8 + k; 255 none
  uint8_t last_row[LAUNCHER_PAGES * 8];
  int32_t records_count;
  int32_t samples_count;  // always 0: no sample is ever set up
  const char* pending_source;
  int32_t pending_source_deck;
  const char* pending_record;
  int32_t pending_combo;  // combo index, -1 none
  int32_t pending_combo_deck;
};
extern launcher_grid_block launcher_grid;

extern const uint8_t launchpad_page_colours[LAUNCHER_PAGES];
extern const uint8_t launchpad_active_colours[LAUNCHER_PAGES * 8];
extern const uint8_t launchpad_loaded_colours[LAUNCHER_PAGES * 8];

// Set when a page or bank changes; midi_input redraws the pages then.
extern uint8_t launchpad_redraw_pending;

// What the launcher calls beyond its module; tests put fakes in place. The
// timeline's note of a played record is a no-op until the host binds the
// GUI's.
struct launcher_services {
  void (*pfx_deck_call)(int deck, uint8_t msg, source_call* rec);
  void (*timeline_rec_note)(const char* name);
};
extern launcher_services launcher_svc;


// Set-up with a Launchpad output: darkens the pads, lights the page and bank
// buttons, reads the list and the state folder and draws the grid.
void launchpad_setup();
// One Launchpad message (engine thread).
void launchpad_input(int status, int data1, int data2);
void launchpad_cell_press(int col, int row);
void launchpad_draw_grid();
void launchpad_draw_pages();
// Shut-down: every LED off, when a Launchpad output is configured.
void launchpad_leds_off();

void launcher_records_add(const char* path);
void launcher_records_reload(const char* path);
void launcher_records_random();
// dst (cap bytes) = src with every "%source%" replaced by the deck slot's
// short name.
void launcher_subst_source(char* dst, size_t cap, const char* src, int slot);

// The list file "lumenvortex\launcher\list.txt" and, with
// "launchpad_load_states", the state folder. 0 when the list cannot be read
// (the set-up then ends).
int launcher_list_load();

// Frees the cells and clears the grid (tests, shut-down).
void launcher_reset();
