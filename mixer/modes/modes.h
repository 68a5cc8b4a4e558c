#pragma once
// The fader mix modes: the table of 26 modes, the call record and the two
// input providers through which a mode asks for its frames.
//
// A mode answers four messages. Render combines input A and input B at the
// fader level; it asks the providers only for what the level needs (at level
// 0 only A, at 255 only B, with a few exceptions) and writes its result into
// A's pixels unless its row says otherwise. Activate writes the mode's
// default parameter text, deactivate ends what the mode keeps running, input
// reacts to a key (left Ctrl held) by rewriting the parameter text or the
// fader's settings. Codes outside 0..3 are ignored.
#include <cstdint>

#include "mixer/mixer.h"

struct input_state;

enum : uint8_t { MIX_RENDER = 0, MIX_ACTIVATE = 1, MIX_DEACTIVATE = 2, MIX_INPUT = 3 };

// The call record, built by the caller for each call.
struct mix_args {
  int32_t level;            // 0 only A .. 255 only B; render only
  char param[MIXER_TEXT];   // the mode's parameter text; rewritten by activate and input
  uint8_t fader;            // 0, 1, 2: the fader rendering; render only
  input_state* input;       // the current input record; input only
};

using mix_mode_fn = void (*)(uint8_t msg, mix_args* args);

struct mix_mode {
  mix_mode_fn fn;    // null ends the table
  const char* name;  // lower case
  uint32_t key;      // hot key: a digit or an upper-case letter
};

constexpr int MIX_MODE_ROWS = 26;
extern const mix_mode mix_modes[MIX_MODE_ROWS + 1];

// The input providers of the fader being rendered: frame-sized 32-bit pixels
// of A and B. Within one fader pass each returns the same buffer every time
// and renders its input once.
using mix_input_fn = uint32_t* (*)();
extern mix_input_fn fader_input_a;
extern mix_input_fn fader_input_b;
// The provider installed until the mixer frame puts real ones in place.
uint32_t* fader_input_none();
// The frame variable that holds input A and receives the fader's result:
// &gfx_frame, or &gfx_frame2 for the third fader mixed last. The mixer sets
// it with the providers; null counts as &gfx_frame. The modes that leave
// their result by exchange or copy (shift1, shift2, offset, strobo, flash)
// deliver it there.
extern uint32_t** fader_frame_a;
uint32_t** fader_result_frame();

// The blend members. Their render calls a whole-frame kernel of the raster
// library, or (alfa) mix_alfa_blend.
void mix_cross(uint8_t msg, mix_args* args);
void mix_add(uint8_t msg, mix_args* args);
void mix_addsatur(uint8_t msg, mix_args* args);
void mix_dif(uint8_t msg, mix_args* args);
void mix_colorize(uint8_t msg, mix_args* args);
void mix_alfa(uint8_t msg, mix_args* args);

// Each of a's colour bytes becomes mul[127 - k][a] + mul[k][b] with
// k = (b's alpha x level) >> 9; a's alpha byte is kept.
void mix_alfa_blend(uint32_t* a, const uint32_t* b, int32_t level, int32_t count);

// The level shortcuts shared by the modes: level 0 asks for A alone, 255 for
// B alone, and both return false; otherwise *a and *b get A, then B.
bool mix_inputs(int32_t level, uint32_t** a, uint32_t** b);
// The key of a message-3 event the modes act on (key down with left Ctrl
// held), or 0.
char mix_key(const mix_args* args);

// Providers back to fader_input_none, the table check forgotten and the
// modes' own state (flash phases, colour-key picking) cleared (tests).
void mix_modes_reset();
