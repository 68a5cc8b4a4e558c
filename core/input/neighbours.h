#pragma once
// Services of neighbouring modules that the window procedures, the key
// and pointer routing and the windowed GUI host call. Each is declared here
// until its own module lands; that module then declares it in its own
// header, which this file includes instead, and removes its stand-in from
// the standins.cpp of this folder.
#include <cstdint>

#include "core/script/triggers.h"
#include "mixer/control/presets.h"

struct source_call;

// GUI: the input record the host fills before each gui_input call, the
// GUI's surface size, and its entry points.
struct gui_input_record {
  int32_t event;  // 0 pointer, 1 key down, 3 application command, 4 typed character, 5 MIDI controller
  int32_t x;
  int32_t y;
  int32_t left;
  int32_t right;
  int32_t left_click;
  int32_t right_click;
  int32_t wheel;
  int32_t middle;
  uint8_t vkey;
  uint8_t scan;
  uint8_t text_ch;
  uint8_t ctrl;
  uint8_t alt;
  uint8_t shift;
  uint8_t midi_cc;  // event 5
  uint8_t midi_value;
};
extern gui_input_record gui_in;
extern int32_t gui_width;       // the GUI's pixel size
extern int32_t gui_height;
extern uint8_t gui_initialised;  // the GUI core was started
extern int32_t gui_page;         // horizontal page: the main preview starts at gui_page * 160
extern uint8_t gui_preview_covered;  // a GUI window over the main preview is open
void gui_input();
void gui_render(uint32_t* pixels, int32_t pitch);
void gui_setup_init();
void gui_pointer_set(int32_t x, int32_t y);

// Mixer and live control.
void hotkeys();
void fader_mode_input_select(int channel);
void midi_post_note(int status, int note, int velocity);
void launchpad_post_input(int status, int data1, int data2);
// The mapped name of a controller of a device, or null when unmapped.
const char* midi_cc_mapping_name(int cc, int device);
// The controller ring that the MIDI mapper consumes.
struct midi_cc_event {
  int32_t time;
  uint8_t cc;
  uint8_t value;
  uint8_t device;
};
constexpr int MIDI_CC_RING = 1024;
struct midi_cc_ring_block {
  midi_cc_event ev[MIDI_CC_RING];
  int32_t write;
  int32_t read;
};
extern midi_cc_ring_block midi_cc_ring;
extern int32_t midi_clock_device;      // input device of the MIDI clock, -1 none
extern int32_t launchpad_in_device;    // input device of the Launchpad, -1 none

// Media sources: the PC emulator's keyboard.
void pcemu_key(int ch, int scan, int ctrl, int alt);

// Display output and the splash.
#include "core/display/display.h"
#include "core/display/splash.h"
