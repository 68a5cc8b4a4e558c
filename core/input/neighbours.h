#pragma once
// Services of neighbouring modules that the window procedures, the key
// and pointer routing and the windowed GUI host call. Each is declared here
// until its own module lands; that module then declares it in its own
// header, which this file includes instead, and removes its stand-in from
// the standins.cpp of this folder.
#include <cstdint>

#include "core/script/triggers.h"
#include "gui/core/state.h"
#include "mixer/control/presets.h"

struct source_call;

// GUI: its state and entry points come from the GUI core; the main
// screen's page and cover flags are still stood in.
extern uint8_t gui_initialised;  // the GUI core was started
extern int32_t gui_page;         // horizontal page: the main preview starts at gui_page * 160
extern uint8_t gui_preview_covered;  // a GUI window over the main preview is open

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
