#pragma once
// The "swfplay" source: Flash movies of a typed list file ("SWFPLAY",
// swfplay\list.txt or the file named by "swfplay_list"), each bound to a
// bank digit and a key letter, played in the deck's slot of the Flash host.
// A digit picks the bank and a letter loads the bank's movies of that key;
// left Ctrl with A, Q, O, P pans, V, B, N, M play, stop and step, X and Z
// zoom; the pointer goes to the movie. Every render copies the slot's
// current frame into the deck frame. Decks 4 and 5 have no Flash slot: they
// render a cleared frame and ignore every other message.
//
// Linux has no Flash player: with the program's backend loading fails
// ("! ERROR ! can't init flash replay plugin") and no movie ever plays.
#include <cstddef>
#include <cstdint>

#include "core/decks/source.h"
#include "sources/picture/frame.h"  // source_panel, panel_previews

constexpr int32_t SWFPLAY_ENTRIES = 260;  // the list's row limit
constexpr size_t SWFPLAY_FILE = 260;      // an entry's text, terminator included
constexpr uint32_t SWFPLAY_MIN_VERSION = 0x40000;  // 4.0

struct swfplay_entry {
  char file[SWFPLAY_FILE];  // a "file://" address, or the list's text when it holds "http://"
  uint8_t bank;             // 0-9
  uint8_t key;              // an upper-case letter
  uint32_t background;      // 0x00RRGGBB for the player; the list does not set it
};

// A deck's state: fifteen 32-bit words.
struct swfplay_state {
  int32_t entry;          // the loaded list entry, -1 none
  int32_t mouse_x, mouse_y;
  int32_t buttons;        // 1 left, 2 right, 0x10 middle
  int32_t zoom;           // percent; 0 means 100 from the next time step on
  int32_t zoom_applied;
  int32_t pan_x, pan_y;   // the panel's pad writes them
  int32_t pan_x_applied, pan_y_applied;
  int32_t bank;           // the bank digit (low byte)
  int32_t frames;         // the loaded movie's frame count
  int32_t rate;           // 25 once a movie loaded
  int32_t unused;
  int32_t loaded_at;      // rec_clock when the movie loaded
};
static_assert(sizeof(swfplay_state) == 60);

struct swfplay_module {
  swfplay_entry list[SWFPLAY_ENTRIES];
  int32_t count;
  uint32_t* pixels[4];     // the Flash slots' buffers
  panel_previews thumbs;   // per deck an 80 x 60 thumbnail; done[] = the render refreshed it
  swfplay_state templ;
  source_panel panel;      // "YFLASH"
};
extern swfplay_module swfplay;

void src_swfplay(uint8_t msg, source_call* rec);

// The list's rewriting of one entry: text holding "http://" stays as it is,
// any other becomes "file://" + folder + "\dat\swfplay\" + text. 0 when
// the result does not fit cap (terminator included).
int swfplay_entry_address(const char* folder, const char* text, char* out, size_t cap);

// Message 11: the four thumbnails and the "YFLASH" window over the
// template (thumbnail, zoom bar 100..400, pan pad -256..256 on both axes).
void swfplay_panel_build(source_call* rec);
// The panel's update hook: the picture shows the thumbnail of the deck in
// the GUI's first panel slot; a thumbnail the renders did not refresh is
// made by rendering that deck once into the engine's spare frame.
void swfplay_panel_hook(uint32_t bit);

// Shuts the host down, releases the panel and thumbnails, empties the list
// and the template (tests).
void swfplay_reset();
