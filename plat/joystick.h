#pragma once
// The first joystick: position and buttons, read on demand. The reader is
// SDL's by default; tests install a fake one.
#include <cstdint>

struct joy_reading {
  int32_t x;         // 0..65535, centre 32767
  int32_t y;
  uint32_t buttons;  // bit i: button i + 1 held
};

// Reads the joystick into *out; 1 on success, 0 when there is none (out is
// then left as it was).
using joy_reader_fn = int32_t (*)(joy_reading* out);

int32_t joy_read(joy_reading* out);

// nullptr puts the SDL reader back.
void joy_set_reader(joy_reader_fn reader);

// The SDL reader: opens the first joystick SDL lists on its first call
// (only then) and reads it at every call.
int32_t joy_read_sdl(joy_reading* out);

// Closes the joystick the SDL reader opened, so the next read opens it
// again.
void joy_close();
