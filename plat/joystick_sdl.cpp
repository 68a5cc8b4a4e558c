/*
 * Reads the first joystick through SDL, or through whatever reader has been installed in its
 * place. The first SDL read starts the joystick subsystem and opens the device; later reads reuse
 * the result, even a failed one, until joy_close undoes both.
 */
#include <SDL.h>

#include "plat/joystick.h"

namespace {

struct joystick_module {
  joy_reader_fn reader;
  uint8_t tried;  // the first read has tried to open the device
  uint8_t subsystem;  // SDL's joystick subsystem was started here
  SDL_Joystick* stick;
};

joystick_module joy{};

// SDL axes run -32768..32767; the engine reads 0..65535.
int32_t axis(SDL_Joystick* s, int i) {
  // The shift takes -32768 to 0 and 32767 to 65535; an axis the device lacks reads as centred.
  return i < SDL_JoystickNumAxes(s) ? int32_t{SDL_JoystickGetAxis(s, i)} + 32768 : 32767;
}

}  // namespace

int32_t joy_read(joy_reading* out) { return (joy.reader ? joy.reader : joy_read_sdl)(out); }

void joy_set_reader(joy_reader_fn reader) { joy.reader = reader; }

int32_t joy_read_sdl(joy_reading* out) {
  if (!joy.tried) {
    joy.tried = 1;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
      joy.subsystem = 1;
      if (SDL_NumJoysticks() > 0) joy.stick = SDL_JoystickOpen(0);
    }
  }
  if (!joy.stick) return 0;
  SDL_JoystickUpdate();
  if (!SDL_JoystickGetAttached(joy.stick)) return 0;
  joy_reading r{axis(joy.stick, 0), axis(joy.stick, 1), 0};
  const int n = SDL_JoystickNumButtons(joy.stick);
  // The mask has 32 bits, so further buttons are not reported.
  for (int i = 0; i < n && i < 32; ++i)
    if (SDL_JoystickGetButton(joy.stick, i)) r.buttons |= 1u << i;
  *out = r;
  return 1;
}

void joy_close() {
  if (joy.stick) SDL_JoystickClose(joy.stick);
  if (joy.subsystem) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  joy.stick = nullptr;
  joy.subsystem = 0;
  joy.tried = 0;
}
