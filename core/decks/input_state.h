#pragma once
// The input event and pointer record. One global record holds the event of
// this frame and the pointer of eight channels; every call into a deck's
// module gets a private copy with the deck's channel selected, so no module
// changes the global record.
#include <cstdint>

struct input_state {
  int32_t type;  // -1 none, 1 key released, 2 key pressed, 3 pointer, 4 MIDI controller, 5 MIDI note
  char key;      // virtual-key code; letters are upper-case ASCII
  int32_t keycode;  // scan code (low byte of the hardware scan code)
  uint8_t mods;     // 1 shift, 2 ctrl, 4 left ctrl, 8 right ctrl, 0x10 alt, 0x20 left alt, 0x40 right alt, 0x80 left win
  uint8_t ctrl;
  uint8_t lctrl;
  uint8_t rctrl;
  uint8_t alt;
  uint8_t lalt;
  uint8_t ralt;
  uint8_t enter;  // cleared each frame
  uint8_t shift;
  uint8_t caps;   // toggled by every Caps Lock press
  uint8_t lwin;
  int32_t x;  // current pointer position (selected channel), frame pixels
  int32_t y;
  int32_t chan_x[8];
  int32_t chan_y[8];
  uint8_t left;  // current buttons (selected channel)
  uint8_t right;
  int32_t chan_left[8];
  uint8_t chan_right[8];
  int32_t wheel;  // current wheel steps (selected channel; cleared each frame)
  uint8_t middle;
  int32_t chan_wheel[8];
  uint8_t chan_middle[8];
  uint8_t midi_cc;
  uint8_t midi_value;
  uint8_t midi_note;
  uint8_t cc_value[256];
  uint8_t cc_fresh[256];
  int8_t enc_delta[32];
  uint8_t enc_moved[32];
  int32_t joy_buttons;
  int32_t joy_prev;
  int32_t joy_edge[32];  // 0 no change, 1 pressed now, 2 released now
};

// Pointer channels: 0 final output (fader 3), 1 fader 1, 2 fader 2,
// 3 deck down, 4 deck up, 5 deck right, 6 deck master, 7 tool slot.
// Deck slot k uses channel k + 3.
constexpr int INPUT_CHANNELS = 8;

// The engine's one input record.
extern input_state input;

// View of the mixer output; the engine sets it (0 until then).
extern uint8_t view_mode;

// Offset added to the position when a channel is selected; set only by a
// GUI control.
extern int32_t pointer_offset_x;
extern int32_t pointer_offset_y;

// Copies one channel's pointer values into the current fields of st. A
// channel of -1 means the view channel of view_mode. A channel outside 0-7
// (the split view, or slot 5's channel 8) leaves the current fields as they
// are. With a pointer offset the position is clamped to the frame.
void input_select_channel(input_state* st, int channel);

// The pointer channel of the current view_mode (-1 for the four-deck view).
int view_channel();

// Selects the tool slot's channel (7) in the engine's record and gives its
// position: the pointer of the GL shader stage.
void input_tool_pointer(int32_t* x, int32_t* y);

// Everything above back to zero (tests).
void input_state_reset();
