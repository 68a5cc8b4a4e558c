#pragma once
// The fader module around the mix modes: selecting a fader's mode by name,
// routing input to it, the fader-map list, the decks' frames and the deck
// input pictures that sources take from other decks.
#include <cstdint>

#include "gfx/picture.h"
#include "mixer/mixer.h"

constexpr int FADERMAP_MAX = 64;
constexpr int FADERMAP_LINE = 128;  // list lines are read up to 127 characters

// One grey map of the fader-map list. Lines naming one file share its map
// and thumb (one picture, released once) until a write through one of them
// (fadermap_own); label, name and key are the line's.
struct fadermap_entry {
  uint8_t key;    // upper-cased first character of the label; the hot keys select by it
  picture map;    // 8-bit, frame-sized
  picture thumb;  // 8-bit, 32 x 24
  char* label;    // the list line's first field, upper-cased (the post-effects' handle)
  char* name;     // the second field as written (the mixer's map parameters' handle)
};

extern fadermap_entry fadermaps[FADERMAP_MAX];
extern int32_t fadermap_count;  // 0 before faders_init

// Frame-sized buffers with one spare row each: the frames decks down, up,
// right and master render into this frame, their frames of the frame before
// (the frame loop exchanges each pair every frame) and the tool slot's frame.
extern uint32_t* deck_frames[4];
extern uint32_t* deck_frames_prev[4];
extern uint32_t* tool_frame;
// The colour-key mode's set of key colour cells, 2^18 bytes.
constexpr int32_t COLORKEY_SET_BYTES = 262144;
extern uint8_t* colorkey_set;

// The per-fader fields of the mixer block: fader_fields_of (mixer/state.h).

// Makes the named mix mode the fader's mode: the old mode gets message 2,
// the new one message 1, and its default parameter text replaces the old.
// An unknown name keeps the mode (which has had its message 2).
void fader_set_mode(const char* name);
void fader2_set_mode(const char* name);
void fader3_set_mode(const char* name);
// Delivers the current input event to the fader's mode as message 3 and
// records "fader_param" (or "fader2_param", "fader3_param") when the mode
// rewrote its parameter text.
void fader_mode_input();
void fader2_mode_input();
void fader3_mode_input();
// Every writer of map i's pixels calls this first: a map and thumb the line
// shares with others become copies of its own (held against the picture
// ceiling), so the write reaches this line alone. It changes the line's
// records, which the decks' renders read without a lock: call it on the
// engine thread while no deck renders (a writer on a render thread asks
// between frames, and writes only while fadermap_shared says no). A line
// that owns them already costs a look through the list and nothing more.
// False for no such map, or when the ceiling refuses a copy (logged
// "ALLOC_MEM ERROR"): the write is skipped, the others keep the pixels as
// they are.
bool fadermap_own(int32_t i);
// Whether line i shares its map or thumb with another line (reads only).
bool fadermap_shared(int32_t i);
// Row index of the mode of exactly that name, or -1.
int32_t mixmode_index(const char* name);

// Once at engine start, before mixer_init: the fader-map list ("fader_list"
// names another list in the fadermaps folder), the deck frames, the
// post-effects' luma key slots and the colour-key set.
void faders_init();
// Tests: releases everything faders_init made and clears the module.
void faders_free();
// The fader-map list faders_init reads (the "fader_list" key, or
// list.txt), and the picture a line "label file" of it names.
constexpr int FADERMAP_PATH = FADERMAP_LINE + 32;
void fadermap_list_name(char (&list)[FADERMAP_PATH]);
void fadermap_path(const char* line, char (&path)[FADERMAP_PATH]);

// The picture a source in deck `deck` asked for: index -1..-4 is the frame
// of the frame before of deck down, up, right or master (flagging the
// request so that deck is rendered), 0 and above the source's own loaded
// picture. 1 when out was filled. Called on render workers: it writes only
// the asking deck's request row.
int32_t deck_input_picture(uint8_t deck, int32_t index, picture* out, const picture* loaded,
                           int32_t loaded_count);
