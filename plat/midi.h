#pragma once
// MIDI ports: list the input and output ports, open an input with a handler
// that the backend calls on its own thread, open an output and send short
// messages to it. Each backend is a table of functions: the program uses
// RtMidi over the ALSA sequencer, which falls back to the null backend's
// behaviour when the sequencer cannot be opened (no ports, silent sends);
// tests use the fake, which injects from a thread of its own and keeps the
// bytes sent.
//
// Ports are numbered from 0 in the order the backend lists them; an opened
// port is addressed by its number. Data bytes reach the handler kept to
// seven bits; messages shorter than three bytes are padded with zeros.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int MIDI_PORTS = 16;      // ports a backend lists and opens at most
constexpr int MIDI_PORT_NAME = 144;

using midi_in_fn = void (*)(int port, uint8_t status, uint8_t data1, uint8_t data2);

struct midi_backend {
  const char* name;
  int (*in_count)();
  int (*out_count)();
  // The port's name into out (cut at cap); 0 when there is no such port.
  int (*in_name)(int port, char* out, size_t cap);
  int (*out_name)(int port, char* out, size_t cap);
  // 0 when open. System exclusive and active sensing are dropped; timing
  // messages (clock, start, stop) only pass when keep_timing is set.
  int (*in_open)(int port, midi_in_fn fn, int keep_timing);
  void (*in_close)(int port);  // returns once the handler runs no more
  int (*out_open)(int port);
  void (*out_send)(int port, uint8_t status, uint8_t data1, uint8_t data2);  // unopened: nothing
  void (*out_close)(int port);
  // The text of the last failure ("" none).
  const char* (*last_error)();
};

extern const midi_backend midi_rtmidi;
extern const midi_backend midi_fake;
extern const midi_backend midi_null;

// The backend in use (RtMidi unless a test picks another).
extern const midi_backend* midi_api;

// The fake: ports by name, the handlers of its open inputs, and every
// message sent to an output as three bytes, in order.
struct midi_fake_state {
  std::vector<std::string> in_ports;
  std::vector<std::string> out_ports;
  std::vector<uint8_t> sent[MIDI_PORTS];
  midi_in_fn handler[MIDI_PORTS] = {};
  uint8_t keep_timing[MIDI_PORTS] = {};
  uint8_t out_open[MIDI_PORTS] = {};
  int fail_open = -1;  // opening this input or output port fails
};
extern midi_fake_state midi_fake_ports;
void midi_fake_reset();
// Delivers the messages (three bytes each) to the handler of an open input
// port from a thread of the fake's own, in order, and waits for it to end.
// Timing messages are dropped unless the port keeps them, as with RtMidi.
void midi_fake_inject(int port, const std::vector<uint8_t>& bytes);
