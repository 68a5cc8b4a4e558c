#pragma once
// The GL shader list and the GL shader stage's mixing settings.
#include <cstdint>

#include "gfx/gl/shader_state.h"

struct source_call;

// Zeroes the settings and the list, then reads the list (engine start,
// while the GL stage is on).
void glshaders_load();
// Reads the list again and keeps the mixing settings.
void glshaders_reload_list();

// Reads the record's line as a key, a comma and a value.
void shader_command(source_call* call);
// Writes the stage's state lines one by one through the record's
// write_line.
void shader_write_state(source_call* call);

// The first loaded entry with that hot key becomes current; `on` stays.
void shader_select_key(char key);
// Reads entry i's file again and compiles it; a failed read marks it not
// loaded (it stays selectable by name).
void shader_reload(int32_t i);
// The current entry's defaults into its parameters and the live ones.
void shader_params_reset();

// The GL stage's calls; tests put recording fakes here.
struct shader_services {
  void (*compile)(int32_t slot, const char* fragment);
  void (*select)(int32_t slot);
};
extern shader_services shader_svc;

// Tests: zero settings and list, the real services.
void shaders_reset();
