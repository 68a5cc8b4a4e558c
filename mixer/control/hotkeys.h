#pragma once
// The global hot keys: focus changes, fader, map and blur modes, rotation
// and outline, state scripts from a browse folder, sources on the function
// keys, deck copies and swaps, and a one-line command prompt. Also the
// routing of an input event to one fader's mix mode.
#include <cstdint>

struct source_call;

constexpr int COMMAND_LINE_MAX = 64;

struct hotkeys_block {
  uint8_t command_active;
  char command_text[COMMAND_LINE_MAX + 1];
  uint8_t info_switch;            // the info overlay and the command line
  uint8_t pointer_cursor_switch;  // the overlay draws the pointer
  int32_t states_browse_index;
  uint8_t right_pressed;  // a right-Ctrl+Right press waits for its second
  int32_t right_ms;       // its record-clock time
  uint8_t gui_hidden;     // the GUI is hidden: flipped by right Ctrl+4 and Shift+F12
};
extern hotkeys_block hotkeys_state;

// What the hot keys call beyond the mixer block; tests put fakes in place.
struct hotkeys_services {
  void (*record_add)(int32_t time, const char* cmd, const char* args, uint8_t done);
  int32_t (*rec_queue_line)(int32_t* time, char* line, uint8_t split);
  void (*midi_in_close)();
  void (*slot_call)(int slot, uint8_t msg, source_call* rec);
  void (*slot_attach)(int slot);
  void (*slot_clear)(int slot);
  void (*pfx_deck_reset)(int deck);
  void (*set_mode[3])(const char* name);  // faders 1, 2, 3
  void (*mode_input[3])();
  void (*displays_release)();
  void (*displays_recreate)();
  void (*output_recreate)();
};
extern hotkeys_services hotkeys_svc;

// The hot keys' save request; the frame tick clears it (nothing serves it).
extern uint8_t hotkeys_save_request;

// A key-down event of the key routing (the key and modifiers of `input`).
void hotkeys();
// The command line's text-input hook: one typed character.
void text_input_key(int ch);
// The current input event to fader 1 (1), 2 (2) or 3 (0); others nothing.
void fader_mode_input_select(int selector);
// The switches the mixer reset clears with the block.
void hotkeys_reset_switches();
// The mixer reset with those switches; the second also resets the chains of
// decks 0..3 and empties them first.
void hotkeys_mixer_reset();
void hotkeys_reset_all();
// Tests: everything back to the start.
void hotkeys_reset();
