#pragma once
// The mixer's state block and its table of named parameters.
//
// Only the fields that the command interpreter touches are declared so far;
// the mixer module completes the block in its own order. Mix-mode names,
// parameter texts and history entries hold at most MIXER_TEXT - 1
// characters.
#include <cstdint>

constexpr int MIXER_TEXT = 30;
constexpr int MIXER_HISTORY = 8;

struct mixer_state {
  int32_t cross_fade;  // base levels of faders 1, 2 and 3, 0..255
  int32_t cross_fade2;
  int32_t cross_fade3;
  char fader_mode[MIXER_TEXT];
  char fader_mode_param[MIXER_TEXT];
  char fader2_mode[MIXER_TEXT];
  char fader2_mode_param[MIXER_TEXT];
  char fader3_mode[MIXER_TEXT];
  char fader3_mode_param[MIXER_TEXT];
  // Fader 1 block
  char fader_mode_history[MIXER_HISTORY][MIXER_TEXT];
  char fader_param_history[MIXER_HISTORY][MIXER_TEXT];
  int32_t fader_history_index;  // the ring's write position, 0..7
  // Fader 2 block
  char fader2_mode_history[MIXER_HISTORY][MIXER_TEXT];
  char fader2_param_history[MIXER_HISTORY][MIXER_TEXT];
  int32_t fader2_history_index;
  // Fader 3 block
  char fader3_mode_history[MIXER_HISTORY][MIXER_TEXT];
  char fader3_param_history[MIXER_HISTORY][MIXER_TEXT];
  int32_t fader3_history_index;
  // Motion blur
  char blur_mode[MIXER_TEXT];
  char blur_history[MIXER_HISTORY][MIXER_TEXT];
  int32_t blur_history_index;  // 0..7
  int32_t generators_master_level;  // 0..127, the depth of every generator's output
};

extern mixer_state mixer;

// One named integer parameter. Rows with the range 0..1 are switches, rows
// with -1..1 directions.
struct mixer_param {
  const char* name;  // null ends the table
  int32_t* value;    // a field of the state block
  int32_t last;      // last recorded value; -1 in the static table
  int32_t min;
  int32_t max;
  int32_t (*parse)(const char* text, int32_t min, int32_t max);  // or null
  void (*print)(int32_t value, char* out);                      // or null
};

extern mixer_param mixer_params[];

// Switches the mixer frame reads every frame ("master_with_fx" is the decks'
// own switch).
extern uint8_t master_last;     // the master deck is mixed last
extern uint8_t logo_screen_on;  // the maker-logo screen replaces the mix

// Selects a fader's mix mode by its name; an unknown name keeps the mode.
void fader_set_mode(const char* name);
void fader2_set_mode(const char* name);
void fader3_set_mode(const char* name);
