/*
 * Matches MIDI ports to the names given in the ini settings, opens them and tracks which inputs
 * are open. midi_ports_open looks up the ports, stores the input device numbers, opens the
 * Launchpad output and then the inputs; after that the driver calls on_message, which repacks the
 * bytes for midi_in_handler. Sending does nothing while the output's number is -1, and the close
 * functions go by the same table and numbers.
 */
#include "core/input/midi_ports.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/input/midi_in.h"

midi_ports_block midi_ports;
int32_t launchpad_in_device = -1;
int32_t launchpad_out_device = -1;
int32_t midi_note_out = -1;

namespace {
// Held around every send on the note output.
std::mutex midi_note_lock;
}  // namespace
int32_t midi_clock_device = -1;

namespace {

void lower(char* s) {
  // The cast matters: tolower is undefined for negative values other than EOF, and a plain char
  // above 0x7F can be negative.
  for (; *s; ++s) *s = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
}

// The first port whose name contains the text wins, ignoring case, so "key" finds "USB Keyboard".
// Null or empty text gives -1 at once, since strstr would find an empty string in the first name
// it saw.
int32_t find(const char* text, int (*count)(), int (*name)(int, char*, size_t)) {
  if (!text || !*text) return -1;
  char want[MIDI_PORT_NAME];
  std::snprintf(want, sizeof want, "%s", text);
  lower(want);
  const int n = count();
  for (int i = 0; i < n && i < MIDI_PORTS; ++i) {
    char have[MIDI_PORT_NAME];
    if (!name(i, have, sizeof have)) continue;
    lower(have);
    if (std::strstr(have, want)) return i;
  }
  return -1;
}

// The driver's thread: one short message into the input handler.
void on_message(int port, uint8_t status, uint8_t data1, uint8_t data2) {
  midi_in_handler(port, status | uint32_t{data1} << 8 | uint32_t{data2} << 16);
}

int32_t port_of(const char* key, int32_t (*finder)(const char*)) {
  // A missing setting is silent, while one that matches no port is logged; both give -1, which
  // open_in ignores.
  if (!ini_has(key)) return -1;
  const char* text = ini_get_str(key);
  const int32_t port = finder(text);
  if (port < 0) log_line("> midi < no port matches %s", text ? text : "");
  return port;
}

void open_in(int32_t port, int keep_timing) {
  midi_ports_block& m = midi_ports;
  if (port < 0 || port >= MIDI_PORTS || m.in_open[port]) return;
  if (midi_api->in_open(port, on_message, keep_timing) != 0) {
    log_line("> midi < cannot open input %d: %s", port, midi_api->last_error());
    return;
  }
  m.in_open[port] = 1;
  // in_open is indexed by port, in_names by order of opening: if port 3 opens first, its name is
  // in in_names[0].
  if (!midi_api->in_name(port, m.in_names[m.in_count], MIDI_PORT_NAME)) m.in_names[m.in_count][0] = 0;
  log_line("> midi < input %d open: %s", port, m.in_names[m.in_count]);
  m.in_count += 1;
  midi_in.open = 1;
  midi_in.open_count = m.in_count;
}

}  // namespace

int32_t midi_in_find(const char* text) { return find(text, midi_api->in_count, midi_api->in_name); }
int32_t midi_out_find(const char* text) { return find(text, midi_api->out_count, midi_api->out_name); }

void midi_ports_open() {
  const int32_t control = port_of("midi_control_device", midi_in_find);
  const int32_t sync = port_of("midi_sync_device", midi_in_find);
  const int32_t launch_in = port_of("midi_launch_device", midi_in_find);
  const int32_t launch_out = port_of("midi_launch_device_out", midi_out_find);
  // The device numbers are in place before any handler can run.
  launchpad_in_device = launch_in;
  midi_clock_device = sync;
  if (launch_out >= 0) {
    if (midi_api->out_open(launch_out) == 0) {
      launchpad_out_device = launch_out;
    } else {
      log_line("> midi < cannot open output %d: %s", launch_out, midi_api->last_error());
    }
  }
  // The sync port goes first with keep_timing 1: if the control setting names the same port,
  // open_in finds it open and returns, so the first call's choice stands.
  open_in(sync, 1);
  open_in(control, 0);
  open_in(launch_in, 0);
}

void midi_ports_close_inputs() {
  midi_ports_block& m = midi_ports;
  for (int i = 0; i < MIDI_PORTS; ++i) {
    if (!m.in_open[i]) continue;
    midi_api->in_close(i);
    m.in_open[i] = 0;
  }
  m.in_count = 0;
}

void launchpad_send(uint8_t status, uint8_t data1, uint8_t data2) {
  if (launchpad_out_device >= 0) midi_api->out_send(launchpad_out_device, status, data1, data2);
}

void midi_note_send(uint8_t status, uint8_t data1, uint8_t data2) {
  std::lock_guard<std::mutex> hold(midi_note_lock);
  if (midi_note_out >= 0) midi_api->out_send(midi_note_out, status, data1, data2);
}

void midi_ports_close_output() {
  if (launchpad_out_device >= 0) midi_api->out_close(launchpad_out_device);
}

void midi_ports_reset() {
  // Ports are closed while the table and the numbers still name them; clearing those first would
  // leave the ports open.
  midi_ports_close_inputs();
  midi_ports_close_output();
  midi_ports = midi_ports_block{};
  if (midi_note_out >= 0) midi_api->out_close(midi_note_out);
  launchpad_in_device = launchpad_out_device = midi_clock_device = midi_note_out = -1;
}
