#pragma once
// The mixer frame: the four decks through the three faders into the output
// frame, with the master post-effects, effect rows, blur, colour, time
// distortion, transition, overlays and the output stage; the test card, the
// maker-logo screen and a single deck replace the whole mix. Beside it the
// per-frame generator step, the fade swap and the decks' time step.
//
// The output frame is gfx_frame2; the scratch frame is work slot 0's buffer
// (slot_frame(FRAME_ROLE_WORK, 0)). All of them are pointer variables that
// the steps exchange; re-read them after a call.
#include <cstdint>

#include "gfx/picture.h"

constexpr int HISTORY_FRAMES = 8;
constexpr int32_t TEST_CARD_W = 640;
constexpr int32_t TEST_CARD_H = 480;

// Frames and switches the mixer frame reads and writes.
extern uint32_t* view_frame;  // view modes 5 and 6
extern uint32_t* history_frames[HISTORY_FRAMES];  // allocated with the mixer's frames
extern uint8_t history_index;         // the slot written last, 0..7
// Slots written since the users last changed, 0..8: a slot further back
// reads as the oldest of them (0: none written yet, every slot reads as it is).
extern uint8_t history_filled;
extern uint8_t history_users;         // render sources reading the history; 0 off
extern uint8_t history_after_colour;  // 1: captured after the colour and time steps
extern uint8_t monoscope_on;          // the test card takes the output
extern uint8_t corner_picture_on;
extern uint32_t* xf_old_frame;  // the transition's copy of the previous output
// The engine's GL stage switch as the mixer reads it; the engine thread sets
// it each frame before the clocks step.
extern uint8_t glgpu_on;        // the GL output stage is on

// The settings of the automatic preset change and the scene fade, with the
// GUI's TIMELINE mode and its label of the last activated preset. All zero
// until the presets window is built.
struct preset_fade_block {
  uint8_t timeline_mode;       // activations also add timeline entries
  uint8_t autochange_on;
  uint8_t fade_on;             // activations record a scene fade
  uint8_t fade_kind;           // index into the scene transitions' names
  int32_t autochange_mode;     // 1 downward, 2 ping-pong, 3 random, else upward
  int32_t autochange_time;     // milliseconds per preset
  int32_t autochange_elapsed;  // the change's clock, milliseconds
  int32_t autochange_last;     // the last step taken
  int32_t fade_time;           // milliseconds
  int32_t fade_param;          // 0..255
  picture last_label;          // 8-bit, the name of the last activated preset
};
extern preset_fade_block preset_fade_settings;

// Services the mixer frame, the deck animation and the live control call
// that tests replace; the host binds the GUI's ones at start-up. Until then
// these defaults apply: no preset activation, the GUI's start-up redraw
// count, no snapshot notice.
struct mixer_frame_services {
  int32_t (*preset_count_marked)();
  int32_t (*preset_find_marked)(int32_t n, int32_t* bank, int32_t* slot);
  void (*preset_activate)(int32_t bank, int32_t slot);
  int32_t (*gui_redraw_frames)();     // how many frames a full GUI redraw takes
  void (*snap_notice)(uint8_t state);  // the GUI's notice of a screen (0) or state (1) snapshot
};
extern mixer_frame_services mixer_svc;

// Module state of the frame and the animation.
struct mixer_frame_state {
  uint8_t history_users_prev;
  int32_t tick_remainder;          // towards the next 20 ms step of the chains
  int32_t deck_tick_remainder[4];  // the same per deck, in the deck's time
  int32_t gen_tick_remainder;      // the cross-fade generators' 20 ms steps
  picture test_card_picture;       // 640 x 480, 32-bit
  picture test_card_digits;        // 8-bit strip: eleven 24 x 40 glyphs, 50 rows apart
  picture corner_picture;          // 32-bit
  uint32_t* card;                  // the test card's own 640 x 480 buffer
};
extern mixer_frame_state mixer_fs;

// Names of the pictures in the data pack.
extern const char test_card_name[];
extern const char test_card_digits_name[];
extern const char corner_picture_name[];

// Part of mixer_init: the pictures, the view, card, transition and history
// buffers; the start-up's wait touches the pages of the last two.
void mixer_frame_init();
// The history frames at the frame's size, those not allocated yet.
void history_frames_alloc();
// Releases what mixer_frame_init and the history allocated; clears the
// module (tests).
void mixer_frame_free();

// Once a frame at the end of the frame tick, with the frame's milliseconds.
void mixer_frame(int32_t elapsed);
// The output shader picture (frame-sized, 32-bit; no pixels when absent or
// of the wrong size) and the output shift, set by the engine's initialisation.
extern picture output_shader;
extern int32_t output_shift_x;
extern int32_t output_shift_y;

// Frame timing: the generators modulate the fader levels (the live fields
// keep the base levels until the swap).
void mixer_gens_step();
// Before the frame tick: modulated levels into the live fields, base levels
// back into the parameters.
void mixer_fades_swap();
// The time step to the decks, the tool, the overcontrol source and the four
// chains, with the automatic preset change.
void decks_animate(int32_t elapsed);
