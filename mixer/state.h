#pragma once
// The mixer's state block and the records beside it that the engine writes
// directly: the command language, the hot keys' recorder, the state writer,
// the triggers, the generators and the timeline set these fields, and the
// mixer frame reads them once per frame. Data and small helpers only, so the
// engine's own libraries can include it; the mixer's steps that work on it
// are declared in mixer/mixer.h.
//
// Mix-mode names, parameter texts and history entries hold at most
// MIXER_TEXT - 1 characters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/time/gen.h"

constexpr int MIXER_TEXT = 30;
constexpr int MIXER_HISTORY = 8;
constexpr int MIXER_DECKS = 4;
constexpr int MIXER_FADERS = 3;

// The fields of the block, in the block's order. A field that a row of
// mixer_params addresses carries the row's name.
struct mixer_state {
  // Render bookkeeping of the current frame.
  uint8_t deck_rendered[MIXER_DECKS];  // the deck is already in its deck frame
  uint8_t deck_input_request[MIXER_DECKS][MIXER_DECKS];  // [asking deck][wanted deck]
  uint8_t deck_needed[MIXER_DECKS];  // per wanted deck, folded from the requests each frame

  int32_t cross_fade;  // base levels of faders 1, 2, 3, 0..255
  int32_t cross_fade2;
  int32_t cross_fade3;
  int32_t cross_fade_live;  // the levels used this frame (base plus generator)
  int32_t cross_fade2_live;
  int32_t cross_fade3_live;
  int32_t frame_elapsed;  // milliseconds since the previous frame

  int32_t fader_map;  // fader-map index of each fader's map modes
  int32_t fader_map_3rd;  // fader 1's map modes wipe through the right deck instead
  int32_t fader2_map;
  int32_t fader3_map;

  // Colour and blur controls; each _gen switch adds the global generator.
  int32_t blur;
  int32_t blur_gen;
  int32_t time_distort;
  int32_t time_distort_gen;
  int32_t time_distort_map;
  int32_t contrast;
  int32_t contrast_gen;
  int32_t brightness;
  int32_t brightness_gen;
  int32_t colorize;
  int32_t colorize_gen;
  int32_t colorize_color;
  int32_t colorize_color_gen;
  int32_t key_down;
  int32_t key_up;
  int32_t key_color;

  char fader_mode[MIXER_TEXT];  // a row name of mix_modes
  char fader_mode_param[MIXER_TEXT];
  char fader2_mode[MIXER_TEXT];
  char fader2_mode_param[MIXER_TEXT];
  char fader3_mode[MIXER_TEXT];
  char fader3_mode_param[MIXER_TEXT];

  // Fader 1 block.
  int32_t fader_mix;
  int32_t fader_invert;
  int32_t fader_outline;
  int32_t fader_outline_fade;
  int32_t fader_outline_fade_dir;  // -1 or 1
  int32_t fader_rotate;
  int32_t fader_rotate_dir;  // -1 or 1: the mixer divides by it
  float fader_rotate_posf;   // the running rotate position, 0..255
  int32_t fader_rotate_pos;
  int32_t fader_rotate_gen;
  int32_t fader_rotate_add;
  char fader_mode_history[MIXER_HISTORY][MIXER_TEXT];  // the last eight modes chosen
  char fader_param_history[MIXER_HISTORY][MIXER_TEXT];  // and their parameter texts
  int32_t fader_history_index;  // the ring's next write position, 0..7
  int32_t fader_seq_play;
  float fader_seq_pos;
  int32_t fader_seq_delay;

  // Fader 2 block.
  int32_t fader2_mix;
  int32_t fader2_invert;
  int32_t fader2_outline;
  int32_t fader2_outline_fade;
  int32_t fader2_outline_fade_dir;
  int32_t fader2_rotate;
  int32_t fader2_rotate_dir;
  float fader2_rotate_posf;
  int32_t fader2_rotate_pos;
  int32_t fader2_rotate_gen;
  int32_t fader2_rotate_add;
  char fader2_mode_history[MIXER_HISTORY][MIXER_TEXT];
  char fader2_param_history[MIXER_HISTORY][MIXER_TEXT];
  int32_t fader2_history_index;
  int32_t fader2_seq_play;
  float fader2_seq_pos;
  int32_t fader2_seq_delay;

  // Fader 3 block.
  int32_t fader3_mix;
  int32_t fader3_invert;
  int32_t fader3_outline;
  int32_t fader3_outline_fade;
  int32_t fader3_outline_fade_dir;
  int32_t fader3_rotate;
  int32_t fader3_rotate_dir;
  float fader3_rotate_posf;
  int32_t fader3_rotate_pos;
  int32_t fader3_rotate_gen;
  int32_t fader3_rotate_add;
  char fader3_mode_history[MIXER_HISTORY][MIXER_TEXT];
  char fader3_param_history[MIXER_HISTORY][MIXER_TEXT];
  int32_t fader3_history_index;
  int32_t fader3_seq_play;
  float fader3_seq_pos;
  int32_t fader3_seq_delay;

  int32_t fader_key_level;  // luma key level of each fader's key modes, 0..127
  int32_t fader2_key_level;
  int32_t fader3_key_level;

  char blur_mode[MIXER_TEXT];  // a row name of the motion-blur modes
  char blur_history[MIXER_HISTORY][MIXER_TEXT];
  int32_t blur_history_index;  // 0..7
  int32_t blur_seq_play;
  float blur_seq_pos;

  int32_t fader_outline_r;  // each fader's outline colour
  int32_t fader_outline_g;
  int32_t fader_outline_b;
  int32_t fader2_outline_r;
  int32_t fader2_outline_g;
  int32_t fader2_outline_b;
  int32_t fader3_outline_r;
  int32_t fader3_outline_g;
  int32_t fader3_outline_b;
  uint8_t fader_outline_rgb[3];  // red, green, blue drawn this frame
  uint8_t fader2_outline_rgb[3];
  uint8_t fader3_outline_rgb[3];

  param_gen cross_fade_gen;
  param_gen cross_fade2_gen;
  param_gen cross_fade3_gen;
  param_gen mouse_gen;
  param_gen global_gen;  // its output is what every _gen switch adds

  uint8_t scanline_blank;  // blank a band at the top and bottom of the output
  int32_t scanline_blank_top;  // band heights in rows
  int32_t scanline_blank_bottom;

  int32_t key_level_clear;
  int32_t time_distort_type;
  int32_t gray;

  int32_t effect_row_start;
  int32_t effect_row_start_add;
  int32_t effect_row_start_add_rand;
  int32_t effect_row_pos;
  int32_t effect_row_pos_add;
  int32_t effect_row_pos_add_rand;
  int32_t effect_row_size;
  int32_t effect_row_size_rand;

  int32_t master_level;  // output level 0..255
  int32_t generators_master_level;  // depth of every generator's output, 0..127
  int32_t midi_note;  // MIDI note of the current state, 255 none
};

inline mixer_state mixer;

// Copies a mode name, parameter text or history entry into its field, cut at
// MIXER_TEXT - 1 characters so it never runs into the next field.
inline void mixer_text_set(char (&dst)[MIXER_TEXT], const char* src) {
  const size_t n = std::min(std::strlen(src), size_t(MIXER_TEXT - 1));
  std::memmove(dst, src, n);
  dst[n] = '\0';
}

// One named integer parameter. Rows with the range 0..1 are switches, rows
// with -1..1 directions.
struct mixer_param {
  const char* name;  // null ends the table
  int32_t* value;    // a field of the state block
  int32_t last;      // last recorded value; -1 until the start-up sync
  int32_t min;
  int32_t max;
  int32_t (*parse)(const char* text, int32_t min, int32_t max);  // or null
  void (*print)(int32_t value, char* out);  // or null; out holds MIXER_PRINT_SIZE bytes
};

constexpr int MIXER_PRINT_SIZE = 256;

// The row's text as the recorder and the state writer write it: "name,value",
// the value through the print converter when the row has one. Returns the
// full length (cut at cap like the text copiers).
inline size_t mixer_param_text(const mixer_param* row, char* out, size_t cap) {
  if (!row->print) return std::snprintf(out, cap, "%s,%d", row->name, *row->value);
  char text[MIXER_PRINT_SIZE];
  row->print(*row->value, text);
  return std::snprintf(out, cap, "%s,%s", row->name, text);
}

// The per-fader fields of the block, for fader 0, 1 or 2, with the fader's
// pointer channel and the record name of its parameter changes.
struct fader_fields {
  char (*mode)[MIXER_TEXT];
  char (*param)[MIXER_TEXT];
  char (*mode_history)[MIXER_HISTORY][MIXER_TEXT];
  char (*param_history)[MIXER_HISTORY][MIXER_TEXT];
  int32_t* history_index;
  int32_t channel;
  const char* param_record;
};
inline const fader_fields& fader_fields_of(int fader) {
  // Faders 1, 2, 3 select pointer channels 1, 2 and 0.
  static const fader_fields table[MIXER_FADERS] = {
      {&mixer.fader_mode, &mixer.fader_mode_param, &mixer.fader_mode_history, &mixer.fader_param_history,
       &mixer.fader_history_index, 1, "fader_param"},
      {&mixer.fader2_mode, &mixer.fader2_mode_param, &mixer.fader2_mode_history, &mixer.fader2_param_history,
       &mixer.fader2_history_index, 2, "fader2_param"},
      {&mixer.fader3_mode, &mixer.fader3_mode_param, &mixer.fader3_mode_history, &mixer.fader3_param_history,
       &mixer.fader3_history_index, 0, "fader3_param"},
  };
  return table[fader];
}

// Switches the mixer frame reads every frame ("master_with_fx" is the decks'
// own switch).
inline uint8_t master_last = 0;     // the master deck is mixed last
inline uint8_t logo_screen_on = 0;  // the maker-logo screen replaces the mix

// The one preset transition request that the mixer frame runs: set by the
// "fx_scene_fade" command and the launcher, cleared by the timeline.
struct xf_request_state {
  uint8_t state;  // 0 idle, 1 requested, 2 running, 3 requested with the capture pending
  uint8_t row;    // index into xfmotion
  int32_t param;
  int32_t duration_ms;
  int32_t start_ms;
  int32_t start_at = -1;  // where a requested transition starts on the record clock; -1: its first frame
};
inline xf_request_state xf_request;

// The envelope an "fx_overlay" command gives an overlay: fade in, hold and
// fade out in milliseconds, start and peak level in percent.
struct fx_overlay_envelope {
  int32_t fade_in_ms;
  int32_t hold_ms;
  int32_t fade_out_ms;
  int32_t level_start;
  int32_t level_peak;
  // Where the envelope starts on the record clock: -1, at the next frame;
  // a record played late, after a jump past it, gives its own time.
  int32_t start_ms = -1;
};
// What an "fx_overlay" command does to a running overlay.
constexpr int32_t FX_OVERLAY_HIDE = 0;
constexpr int32_t FX_OVERLAY_SHOW = 1;
constexpr int32_t FX_OVERLAY_END = 2;
