// MIDI through RtMidi on the ALSA sequencer. RtMidi calls the input handler
// on its own thread. Its errors are caught and kept as the last error text;
// the port stays closed. When the sequencer cannot be opened at all there
// are no ports and every send is silent.
#include <cstdio>
#include <memory>
#include <vector>

#include <RtMidi.h>

#include "plat/midi.h"

namespace {

// Each open port has an RtMidi object of its own, and a null slot means closed. The two probe
// objects only list ports, so counting and naming need no open port.
struct rtmidi_state {
  std::unique_ptr<RtMidiIn> probe_in;  // lists the input ports
  std::unique_ptr<RtMidiOut> probe_out;
  bool probed = false;
  std::unique_ptr<RtMidiIn> in[MIDI_PORTS];
  std::unique_ptr<RtMidiOut> out[MIDI_PORTS];
  midi_in_fn fn[MIDI_PORTS] = {};
  // Holds the latest failure, cut to 255 characters; a later success does not clear it.
  char error[256] = "";
};
rtmidi_state rt;

void keep_error(const char* what) { std::snprintf(rt.error, sizeof rt.error, "%s", what); }

// Makes the listing objects on first use. A failure of either drops both, and since probed is
// already set no later call tries again, so both counts stay 0.
void probe() {
  if (rt.probed) return;
  rt.probed = true;
  try {
    rt.probe_in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "lumenvortex");
    rt.probe_out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "lumenvortex");
  } catch (const RtMidiError& e) {
    keep_error(e.what());
    rt.probe_in.reset();
    rt.probe_out.reset();
  }
}

int in_count() {
  probe();
  if (!rt.probe_in) return 0;
  const unsigned n = rt.probe_in->getPortCount();
  // Keeps port numbers within the arrays: 20 ports are reported as 16.
  return n > MIDI_PORTS ? MIDI_PORTS : static_cast<int>(n);
}
int out_count() {
  probe();
  if (!rt.probe_out) return 0;
  const unsigned n = rt.probe_out->getPortCount();
  return n > MIDI_PORTS ? MIDI_PORTS : static_cast<int>(n);
}

template <class Api>
int port_name(Api* api, int port, char* out, size_t cap) {
  if (!api || port < 0 || cap == 0) return 0;
  try {
    // Asks for the count again, since ports can vanish after the caller listed them.
    if (static_cast<unsigned>(port) >= api->getPortCount()) return 0;
    std::snprintf(out, cap, "%s", api->getPortName(static_cast<unsigned>(port)).c_str());
    return 1;
  } catch (const RtMidiError& e) {
    keep_error(e.what());
    return 0;
  }
}
int in_name(int port, char* out, size_t cap) {
  probe();
  return port_name(rt.probe_in.get(), port, out, cap);
}
int out_name(int port, char* out, size_t cap) {
  probe();
  return port_name(rt.probe_out.get(), port, out, cap);
}

// Runs on RtMidi's thread; user carries the port number in the pointer itself. A two-byte message
// C1 05 reaches the handler as status C1 with data 5 and 0.
void on_message(double, std::vector<unsigned char>* message, void* user) {
  const int port = static_cast<int>(reinterpret_cast<intptr_t>(user));
  if (!message || message->empty() || port < 0 || port >= MIDI_PORTS || !rt.fn[port]) return;
  const std::vector<unsigned char>& m = *message;
  const uint8_t status = m[0];
  if (status == 0xF0) return;  // system exclusive, should it slip through
  rt.fn[port](port, status, m.size() > 1 ? m[1] & 0x7F : 0, m.size() > 2 ? m[2] & 0x7F : 0);
}

int in_open(int port, midi_in_fn fn, int keep_timing) {
  probe();
  // A port already open is refused here without an error text; a number past the last port is left
  // for openPort to reject.
  if (port < 0 || port >= MIDI_PORTS || rt.in[port] || !fn) return -1;
  try {
    auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "lumenvortex");
    in->ignoreTypes(true, keep_timing == 0, true);
    // The handler is stored before the port opens, so the first message already finds it.
    rt.fn[port] = fn;
    in->setCallback(on_message, reinterpret_cast<void*>(static_cast<intptr_t>(port)));
    in->openPort(static_cast<unsigned>(port), "lumenvortex in");
    // Stored only after openPort has succeeded, so a filled slot is an open port.
    rt.in[port] = std::move(in);
    return 0;
  } catch (const RtMidiError& e) {
    keep_error(e.what());
    // The unwinding has already destroyed the local object, so no callback can still be reading
    // this entry.
    rt.fn[port] = nullptr;
    return -1;
  }
}

void in_close(int port) {
  if (port < 0 || port >= MIDI_PORTS || !rt.in[port]) return;
  try {
    rt.in[port]->cancelCallback();
    rt.in[port]->closePort();
  } catch (const RtMidiError& e) {
    keep_error(e.what());
  }
  rt.in[port].reset();  // joins RtMidi's input thread
  // Cleared only after the thread has ended: on_message tests the entry and then reads it again to
  // call it.
  rt.fn[port] = nullptr;
}

int out_open(int port) {
  probe();
  if (port < 0 || port >= MIDI_PORTS || rt.out[port]) return -1;
  try {
    auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "lumenvortex");
    out->openPort(static_cast<unsigned>(port), "lumenvortex out");
    rt.out[port] = std::move(out);
    return 0;
  } catch (const RtMidiError& e) {
    keep_error(e.what());
    return -1;
  }
}

void out_send(int port, uint8_t status, uint8_t data1, uint8_t data2) {
  if (port < 0 || port >= MIDI_PORTS || !rt.out[port]) return;
  const unsigned char bytes[3] = {status, data1, data2};
  try {
    rt.out[port]->sendMessage(bytes, 3);
  } catch (const RtMidiError& e) {
    keep_error(e.what());
  }
}

void out_close(int port) {
  if (port < 0 || port >= MIDI_PORTS || !rt.out[port]) return;
  try {
    rt.out[port]->closePort();
  } catch (const RtMidiError& e) {
    keep_error(e.what());
  }
  // Runs even when closePort failed, so the port can be opened again.
  rt.out[port].reset();
}

const char* last_error() { return rt.error; }

}  // namespace

const midi_backend midi_rtmidi = {"rtmidi", in_count, out_count, in_name, out_name, in_open,
                                  in_close, out_open, out_send, out_close, last_error};

const midi_backend* midi_api = &midi_rtmidi;
