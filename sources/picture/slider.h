#pragma once
// The slider source: a slide show of picture banks, each named by a key of
// the keyboard with its own hold and cross-fade times, blend type and order.
//
// The bank and picture tables are filled once by message 0 and shared by
// every deck; each deck holds its position and two pictures of its own (the
// current one and the preloaded next one) in its slot state. A picture
// record is owned by the state that holds it while its index is not -1.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"
#include "sources/picture/picblur.h"  // picblur_services: the MIDI mapper's queries

constexpr int32_t SLIDER_BANKS = 36;
constexpr int32_t SLIDER_PICS_MAX = 2048;
constexpr int32_t SLIDER_SLOTS = 6;  // every deck slot keeps its own random order
constexpr int32_t SLIDER_GRID_COLUMNS = 10, SLIDER_GRID_ROWS = 4;
constexpr int32_t SLIDER_GRID_CELLS = SLIDER_GRID_COLUMNS * SLIDER_GRID_ROWS;
constexpr int32_t SLIDER_THUMB_W = 36, SLIDER_THUMB_H = 27;

struct slider_bank {
  uint8_t key;  // upper case "0".."9", "A".."Z"; 0 when the bank is unused
  uint8_t valid;
  std::string name;  // folder, lower case
  int32_t count;
  int32_t still;  // milliseconds, 0 or more
  int32_t cross;
  uint8_t blend;  // 0 cross-fade, 1 additive, 2 luma-keyed
  uint8_t rand;
  std::string thumb_path;
  // 36 x 27, 32-bit; no pixels when none could be made. Banks naming one
  // folder hold one thumbnail, its pixels released once.
  picture thumb;
};

struct slider_pic {
  uint8_t bank;
  std::string path;
  int32_t next[SLIDER_SLOTS];  // per slot: the picture shown at this one's place in random order
};

struct slider_state {
  int32_t bank;  // -1 none
  int32_t time;
  int32_t phase;
  int32_t still;
  int32_t cross;
  int32_t speed;
  int32_t offset;
  uint8_t paused;
  picture cur_pic;
  int32_t cur_index;  // -1: cur_pic is not owned
  picture next_pic;
  int32_t next_index;  // -1: next_pic is not owned
  uint8_t scroll;
};

// One entry of the keyboard layout: a key and its cell.
struct slider_key {
  uint8_t key;
  int32_t column, row;
};
extern const slider_key slider_key_table[SLIDER_BANKS];

// A kept thread that loads one picture at a time for the engine thread, as
// the engine thread would at the frame size of the moment it was asked.
// Two serve the decks: a step that needs both of a deck's pictures anew (a
// bank just selected, an offset jump) loads the next one on `loader` while
// it loads the current one itself, then waits for it; and `ahead` loads the
// picture that will follow the next one while the current one is shown, so
// that the step that changes the picture finds it loaded. A step takes a
// picture from them only where it would load that very picture itself, so
// the frames are those of loading on the engine thread. The threads start
// with their first picture and stay until the module reset; a process on one
// processor loads every picture on the engine thread.
struct slider_loader {
  std::thread thread;
  std::mutex mu;
  std::condition_variable cv;
  // The picture asked for: its table index and path, the frame size, and
  // the deck that asked.
  int32_t index = -1;
  std::string path;
  int32_t w = 0, h = 0;
  int32_t slot = -1;
  picture pic{};  // the result, the asker's once taken
  bool posted = false;  // asked and not yet taken
  bool wanted = false;  // false: the thread releases the result itself
  bool ok = false, done = false, quit = false;
  bool unavailable = false;
  // Joins the thread, releases a result nobody took and clears the record.
  void stop();
  ~slider_loader() { stop(); }
};

// Per window of the panel pair.
struct slider_window {
  int32_t selected;  // grid cell, -1 none
  int32_t selected_at;  // rec_clock of the last change of selection
  picture pic;          // the selected cell's live 36 x 27 picture
};

struct slider_module {
  slider_bank banks[SLIDER_BANKS];
  slider_pic pics[SLIDER_PICS_MAX];
  int32_t pic_count;
  picblur_services svc;
  slider_state templ;
  // The panel: an 80 x 60 preview per slot with its fresh flag (set by the
  // deck's render), the key grid and the pair's windows.
  picture previews[SLIDER_SLOTS];
  uint8_t fresh[SLIDER_SLOTS];
  uint8_t previews_made;
  int32_t key_grid[SLIDER_GRID_CELLS];  // bank number of each keyboard cell, -1 none
  char bank_text[34];
  slider_window win[2];
  source_panel panel;
  slider_loader loader, ahead;
};
extern slider_module slider;

// The bank number of a key character, or -1.
int32_t slider_bank_of(char key);

// Message 0: both lists, and the thumbnails while the GUI is on.
void slider_load();
void slider_bank_load(int32_t bank);
void slider_thumb_load();

// The picture of bank b shown at position p for slot d (random order
// through next[d]); -1 when the bank has no such picture.
int32_t slider_pick(int32_t b, int32_t p, int32_t d);
// New successors for slot d: every picture of bank b but its cur-th.
void slider_reshuffle(int32_t b, int32_t cur, int32_t d);

// Releases a state's owned pictures and sets both indices to -1.
void slider_release(slider_state* st);
// Selects a valid bank: pictures released, time 0, unpaused.
void slider_select(slider_state* st, int32_t bank);

// The services the engine binds (tests bind fakes).
void slider_bind(const picblur_services& svc);

// Message 11: six previews, the key grid and the "SLIDER" pair. Release
// frees them (the module reset).
void slider_panel_create(source_call* rec);
void slider_panel_release();

// The panel's callbacks, on the template's bank (getters 0 and setters
// nothing without one). A time set while the other time is 0 becomes 40 ms,
// so the cycle never vanishes.
int32_t slider_still_get();
void slider_still_set(int32_t v);  // units of 40 ms
int32_t slider_cross_get();
void slider_cross_set(int32_t v);
int32_t slider_rand_get();
void slider_rand_set(int32_t v);
int32_t slider_blend_get();
void slider_blend_set(int32_t v);
// The bank's folder name upper-cased in 33 characters, or "~174~none~175~"
// padded to 33.
const char* slider_bank_text(uintptr_t user, uint8_t* force);
// The 80 x 60 preview area: pattern 10 without a bank, else kept redrawing.
void slider_preview_draw(int32_t x, int32_t y, wt_custom_def* def);
// The key grid: rows shifted 0, 0, 7 and 28 pixels; cells of 36 x 27.
int32_t slider_cell_active(int32_t i);
int32_t slider_cell_hit(int32_t i, int32_t x, int32_t y);
void slider_cell_click(int32_t i, int32_t hit, int32_t button);
void slider_cell_draw(int32_t i, int32_t active, int32_t x, int32_t y, int32_t hovered);
// The selected cell of the handled window: the deck's live 36 x 27 picture,
// its outlines under the pointer, the key letter blinking once a second.
void slider_grid_overlay(int32_t x, int32_t y, wt_custom_def* def);
// Every GUI update: the selection follows the template's bank; the shown
// deck's preview (rendered once plainly when the deck did not render this
// frame) feeds the selected cell's picture.
void slider_panel_hook(uint32_t bit);
