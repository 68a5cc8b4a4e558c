// No MIDI at all: no ports, every open fails, sends do nothing.
#include "plat/midi.h"

namespace {
int none() { return 0; }
int no_name(int, char*, size_t) { return 0; }
int no_in(int, midi_in_fn, int) { return -1; }
int no_out(int) { return -1; }
void nothing(int) {}
void no_send(int, uint8_t, uint8_t, uint8_t) {}
const char* no_error() { return ""; }
}  // namespace

const midi_backend midi_null = {"null", none, none, no_name, no_name, no_in, nothing, no_out, no_send, nothing, no_error};
