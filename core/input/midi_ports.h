#pragma once
// The MIDI ports the engine opens, chosen by the configuration: controllers
// and notes ("midi_control_device"), the Launchpad's input and output
// ("midi_launch_device", "midi_launch_device_out") and the clock
// ("midi_sync_device"). A key names a port by any part of its name, without
// case. Devices are numbered by port.
#include <cstdint>

#include "plat/midi.h"

struct midi_ports_block {
  uint8_t in_open[MIDI_PORTS];
  int32_t in_count;                         // opened inputs, for the overlay
  char in_names[MIDI_PORTS][MIDI_PORT_NAME];  // their names, in order of opening
};
extern midi_ports_block midi_ports;

extern int32_t launchpad_in_device;   // -1 none
extern int32_t launchpad_out_device;  // -1 none
// The output for note messages of the sources (-1 none). Nothing opens it,
// so sends on it reach no device unless a caller opened it.
extern int32_t midi_note_out;
extern int32_t midi_clock_device;     // -1 none

// The first input (output) port whose lower-cased name contains the
// lower-cased text, or -1.
int32_t midi_in_find(const char* text);
int32_t midi_out_find(const char* text);

// Start-up: opens the configured ports (nothing without keys).
void midi_ports_open();
// Closes the open inputs; the handler runs no more afterwards.
void midi_ports_close_inputs();
// A short message to the Launchpad's output (nothing when none is open).
void launchpad_send(uint8_t status, uint8_t data1, uint8_t data2);
// A short message to the note output (nothing when none is open). Senders
// on several render workers take turns, so each message goes out whole.
void midi_note_send(uint8_t status, uint8_t data1, uint8_t data2);
// Shut-down: closes the Launchpad's output.
void midi_ports_close_output();
// Tests: everything closed and forgotten.
void midi_ports_reset();
