// The tests' MIDI: named ports, injection from a thread of its own and a
// record of the bytes sent.
#include <cstdio>
#include <thread>

#include "plat/midi.h"

midi_fake_state midi_fake_ports;

namespace {

int in_count() { return static_cast<int>(midi_fake_ports.in_ports.size()); }
int out_count() { return static_cast<int>(midi_fake_ports.out_ports.size()); }

// Shared by both directions. A cap of 0 is refused because snprintf would have no room for the
// ending zero; a longer name is cut to cap - 1 characters.
int port_name(const std::vector<std::string>& ports, int port, char* out, size_t cap) {
  if (port < 0 || port >= static_cast<int>(ports.size()) || cap == 0) return 0;
  std::snprintf(out, cap, "%s", ports[port].c_str());
  return 1;
}
int in_name(int port, char* out, size_t cap) { return port_name(midi_fake_ports.in_ports, port, out, cap); }
int out_name(int port, char* out, size_t cap) { return port_name(midi_fake_ports.out_ports, port, out, cap); }

int in_open(int port, midi_in_fn fn, int keep_timing) {
  midi_fake_state& f = midi_fake_ports;
  // The list can be longer than the fixed arrays, so the port must be below both limits; fail_open
  // counts for either direction.
  if (port < 0 || port >= in_count() || port >= MIDI_PORTS || port == f.fail_open) return -1;
  f.handler[port] = fn;
  f.keep_timing[port] = keep_timing ? 1 : 0;
  return 0;
}
void in_close(int port) {
  if (port >= 0 && port < MIDI_PORTS) midi_fake_ports.handler[port] = nullptr;
}
int out_open(int port) {
  midi_fake_state& f = midi_fake_ports;
  if (port < 0 || port >= out_count() || port >= MIDI_PORTS || port == f.fail_open) return -1;
  f.out_open[port] = 1;
  return 0;
}
void out_send(int port, uint8_t status, uint8_t data1, uint8_t data2) {
  midi_fake_state& f = midi_fake_ports;
  if (port < 0 || port >= MIDI_PORTS || !f.out_open[port]) return;
  // out_close leaves this record in place, so it can still be read once the port is closed.
  f.sent[port].insert(f.sent[port].end(), {status, data1, data2});
}
void out_close(int port) {
  if (port >= 0 && port < MIDI_PORTS) midi_fake_ports.out_open[port] = 0;
}
const char* last_error() { return ""; }

bool is_timing(uint8_t status) { return status == 0xF8 || status == 0xFA || status == 0xFB || status == 0xFC; }

}  // namespace

const midi_backend midi_fake = {"fake", in_count, out_count, in_name, out_name, in_open,
                                in_close, out_open, out_send, out_close, last_error};

void midi_fake_reset() { midi_fake_ports = midi_fake_state{}; }

void midi_fake_inject(int port, const std::vector<uint8_t>& bytes) {
  if (port < 0 || port >= MIDI_PORTS) return;
  const midi_in_fn fn = midi_fake_ports.handler[port];
  const bool timing = midi_fake_ports.keep_timing[port] != 0;
  if (!fn) return;
  // The handler runs off the caller's thread, as with a real backend. The lambda captures by
  // reference, which holds because the join below keeps this frame alive until the thread ends.
  std::thread driver([&] {
    // Steps by whole messages and leaves out an incomplete tail: 7 bytes give two messages, at 0
    // and 3.
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
      const uint8_t status = bytes[i];
      // System exclusive, its end byte and active sensing are dropped whatever keep_timing says.
      if (status == 0xF0 || status == 0xF7 || status == 0xFE) continue;
      if (is_timing(status) && !timing) continue;
      fn(port, status, bytes[i + 1] & 0x7F, bytes[i + 2] & 0x7F);
    }
  });
  driver.join();
}
