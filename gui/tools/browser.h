#pragma once
// The picture browser tool: walks the folders in a two-column list, opens a
// picture chosen there into the tool's view (panned with the pointer when it
// is larger than the frame) and hands it to the picture cache on "add".
//
// There are no drive letters here: paths use '/', the current folder always
// ends in '/', and the drives are one entry "[/]" leading to the root.
#include <cstdint>

#include "core/decks/source.h"
#include "gfx/picture.h"

constexpr int32_t BROWSER_PATH = 2048;
constexpr int32_t BROWSER_VISIBLE = 38;  // two columns of 19
constexpr int32_t BROWSER_ROWS = 19;

struct browser_state {
  char path[BROWSER_PATH];      // the current folder, ending in '/'
  char pic_name[BROWSER_PATH];  // folder + file of the picture last opened
  uint8_t pic_loaded;
  picture pic_data;  // 32-bit, alpha mode 2 when the file had four channels
  int32_t view_x, view_y;
};

enum : uint8_t {
  BROWSE_DIR = 1,
  BROWSE_DRIVE = 2,
  BROWSE_PARENT = 4,
  BROWSE_TAGGED = 16,
  BROWSE_CURSOR = 32,
};

struct browser_entry {
  char* name;  // own allocation
  int32_t length;
  uint8_t flags;
};

// The listing of the current folder, shared by both panels; null while it is
// to be built again from the path.
extern browser_entry* browser_list;
extern int32_t browser_count;
extern int32_t browser_top;
extern uint8_t browser_dirty;

void src_browser(uint8_t msg, source_call* rec);
browser_state* browser_template();

// Builds the list from st's path (one folder search).
void browser_list_build(const browser_state* st);
void browser_list_drop();
// The cursor moved by delta, clamped to the list and scrolled into view.
void browser_cursor_move(int32_t delta);
// Index of the cursor entry, -1 without one.
int32_t browser_cursor();
// Opens the cursor entry: enters a folder, or opens a picture into st.
void browser_open(browser_state* st);
// The panel's menu: 0/1 cursor up/down 1, 2/3 up/down 19, 4 read the folder
// again, 5 add the template's picture to the picture cache.
void browser_menu(int32_t item);
// The name as the list shows it: names of 22 characters or more as their
// first 10, "..", and their last 10.
void browser_short_name(const char* name, char* out);

// Tests: the list dropped, the template's picture released, state cleared.
void browser_reset();
