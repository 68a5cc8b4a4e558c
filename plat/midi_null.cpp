// No MIDI at all: no ports, every open fails, sends do nothing. The
// helpers' names are this file's own: a batch of the folder's files is one
// unit.
#include "plat/midi.h"

namespace {
int midi_null_count() { return 0; }
int midi_null_name(int, char*, size_t) { return 0; }
int midi_null_open_in(int, midi_in_fn, int) { return -1; }
int midi_null_open_out(int) { return -1; }
void midi_null_close(int) {}
void midi_null_send(int, uint8_t, uint8_t, uint8_t) {}
const char* midi_null_error() { return ""; }
}  // namespace

const midi_backend midi_null = {"null",           midi_null_count,    midi_null_count, midi_null_name,
                                midi_null_name,   midi_null_open_in,  midi_null_close, midi_null_open_out,
                                midi_null_send,   midi_null_close,    midi_null_error};
