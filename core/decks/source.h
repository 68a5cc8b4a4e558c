#pragma once
// The source call protocol and the source registry.
//
// Every visual source, every tool and the post-effects module is one entry
// function that answers numbered messages with a call record. The registry
// names the modules; the engine loads the enabled rows at start-up and frees
// them at exit.
#include <cstdint>

struct input_state;
struct gui_window;  // a GUI control panel (owned by the GUI)

// Message codes of an entry function. A module ignores codes it does not
// handle and still answers state_size and default_state.
enum source_msg : uint8_t {
  MSG_LOAD = 0,         // initialise, load data, report template and state size
  MSG_ATTACH = 1,       // a new instance enters a slot; set the template to defaults
  MSG_TIME_STEP = 2,    // advance by time_step
  MSG_INPUT = 3,        // input holds a key, pointer or MIDI event
  MSG_RENDER = 4,       // render into *frame
  MSG_WRITE_STATE = 5,  // write state lines through write_line
  MSG_APPLY_LINE = 6,   // apply the state line in line
  MSG_LEAVE = 7,        // leave the slot: release per-instance resources
  MSG_COPIED = 8,       // the slot's state was just copied from another deck
  MSG_FREE = 9,         // free everything at exit
  MSG_SWAP = 10,        // the slot takes part in an exchange of two decks
  MSG_BUILD_GUI = 11,   // build the GUI control panels
  MSG_NONE_12 = 12,     // no meaning, no sender
  MSG_ALL_LOADED = 13,  // every module is loaded
  MSG_NOTIFY = 14,      // an event for every loaded module (notify_code, notify_data)
  MSG_ROTATE = 15,      // the decks rotate (rotate_four)
  MSG_PASTED = 16,      // a stored state was pasted into the slot's state block
};

// The call record passed with every message. Every field starts at zero, so a
// record declared anywhere carries no stale values; fields a message does not
// list are still not to be read by a module.
struct source_call {
  uint8_t time_step = 0;           // in, 2: elapsed time to advance by
  input_state* input = nullptr;    // in: private copy of the input state
  uint8_t focused = 0;             // in, 4: the deck has the keyboard focus
  uint8_t slot = 0;                // in: deck slot 0-5; deck 0-3 for the post-effects
  uint8_t fx_out = 0;              // reply of the post-effects module
  uint8_t close = 0;               // reply: leave the slot
  uint8_t changed = 0;             // reply: the state changed
  uint8_t error = 0;               // reply to 0: loading failed
  uint8_t fixed_tick = 0;          // reply to 1: time step in whole 20 ms ticks
  uint8_t has_window = 0;          // reply to 0 of a tool: the tool has its own window
  uint8_t copy_from = 0;           // in, 8 to the post-effects: source deck of the copy
  uint8_t swap_a = 0;              // in, 10 to the post-effects
  uint8_t swap_b = 0;              // in, 10 to the post-effects
  uint8_t rotate_four = 0;         // in, 15: 1 when the master rotates too
  uint8_t selected_a = 0;          // in, 4 of render_deck_plain: selected in the GUI's first panel
  uint8_t selected_b = 0;          // in, 4 of render_deck_plain: selected in the second panel
  int32_t level = 0;               // in, 4: the deck's level 0-100
  int32_t next_deck = 0;           // reply of the post-effects to 4: deck whose chain also runs, -1 none
  const char* name = nullptr;      // in, 0, 9, 13, 14: the registry row's name
  void (*write_line)(const char* line) = nullptr;  // in, 5
  const char* line = nullptr;      // in, 6
  uint32_t state_size = 0;         // reply to every message: per-slot state size
  gui_window* panel = nullptr;     // reply to 11
  gui_window* panel2 = nullptr;    // reply to 11
  void* default_state = nullptr;   // reply to every message: the template state
  void* state = nullptr;           // in: the slot's block, or the deck's chain block
  uint32_t** frame = nullptr;      // in, 4: address of the frame-buffer pointer; never null
  uint8_t notify_code = 0;         // in, 14: 0 a picture was added to the picture cache
  void* notify_data = nullptr;     // in, 14
};

using source_entry = void (*)(uint8_t msg, source_call* rec);

// Reports the template state and its size in the record (every module does
// after every message).
void source_report(source_call* rec, void* templ, uint32_t size);

// The key of a key-down event without Ctrl held, else 0.
char source_key(const source_call* rec);

enum : uint8_t {
  SOURCE_KIND_SOURCE = 1,
  SOURCE_KIND_TOOL = 2,
  SOURCE_KIND_WINDOW = 8,  // added at load: a tool whose message 0 answered has_window
};

enum : uint8_t {
  SOURCE_OFF = 0,
  SOURCE_LOADED = 1,
  SOURCE_INIT_ONLY = 4,  // always gets message 0 at start-up, then off
};

struct source_row {
  source_entry entry;  // null only in the terminating row
  const char* name;
  const char* short_name;  // at most 8 characters
  uint8_t kind;
  uint8_t state;
  gui_window* panel;
  gui_window* panel2;
  void* default_state;  // the module's template, as reported by message 0
  uint32_t state_size;  // per-slot state size, as reported by message 0
};

constexpr int SOURCE_ROWS = 55;

// The table in use: the built-in table, or a test table ended by a null
// entry. Every walk over the registry goes through it.
extern source_row* source_rows;

// Hands over the built-in table (SOURCE_ROWS rows and a null entry): the
// program's registry, whose rows name every source. source_rows points at it.
void sources_builtin_set(source_row* table);

// Loader state.
extern int32_t max_state_size;   // largest state_size reported to message 0
extern uint8_t tools_loaded;     // tool rows that loaded without error
extern int32_t overcontrol_row;  // module that gets the keys outside the decks; 0 none

// Start-up: loads the enabled rows, sends message 13, allocates the deck-slot
// state blocks and seeds the picture cache.
void sources_init();
// Right after sources_init: starts the post-effects module and fills the four
// deck chains.
void posteffects_start();
// Exit: message 9 to every loaded row and to the post-effects module.
void sources_free();

// Message 14 to every row that is not off.
void sources_notify(uint8_t code, void* data);

// The built-in table back to its start values, the loader state to zero and
// source_rows to the built-in table (tests).
void sources_reset();
