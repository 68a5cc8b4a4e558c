#pragma once
// The MIDI input handler: packed short messages of the input devices feed
// the MIDI clock, the Launchpad and note queues and the controller ring of
// the MIDI mapper, and scroll into the controller display and event log.
// No device is opened here: the driver's thread (or a test) calls
// midi_in_handler.
#include <cstdint>

constexpr int MIDI_LOG_ENTRIES = 75;
constexpr int MIDI_DISPLAY_LINES = 6;
constexpr int MIDI_TEXT = 32;

struct midi_log_entry {
  char text[MIDI_TEXT];
  int32_t cc;
  int32_t value;
  int32_t device;
  int32_t time;
  char translation[MIDI_TEXT];  // empty when appended; the set-up screen's MIDI monitor names the row here
};

struct midi_in_block {
  uint8_t input_on;   // cleared for good when "interactive" is missing
  uint8_t open;       // a MIDI input is open
  int32_t open_count;
  char display_name[MIDI_DISPLAY_LINES][MIDI_TEXT];  // latest controllers, newest last
  int32_t display_value[MIDI_DISPLAY_LINES];
  midi_log_entry log[MIDI_LOG_ENTRIES];
  int32_t log_count;
  int32_t last_event_ms;
  int32_t msg_count;
};
extern midi_in_block midi_in;

// One short message: status in the low byte, then data 1 and data 2.
void midi_in_handler(int device, uint32_t msg);
// Closes the open MIDI inputs (none is opened in this build).
void midi_in_close();
// The shut-down's name for it.
inline void midi_inputs_close() { midi_in_close(); }

// Start values (tests).
void midi_in_reset();
