#pragma once
// The GL shader stage's mixing settings.
#include <cstdint>

struct source_call;

struct shader_mix {
  uint8_t on;  // a shader of the list is applied
};

extern shader_mix shader_mix_state;

// Reads the record's line as a key, a comma and a value.
void shader_command(source_call* call);
// Writes the stage's state lines one by one through the record's
// write_line.
void shader_write_state(source_call* call);
