// Stand-in for the GL shader list: its records and the parameter
// bookkeeping the GL stage calls. The list module replaces this file.
#include <cstring>

#include "mixer/control/shaders.h"

shader_entry shader_list[SHADER_ENTRIES];
shader_mix shader_mix_state;

void shader_command(source_call*) {}
void shader_write_state(source_call*) {}

const char* shader_name(int32_t i) { return shader_list[i].name; }

void shader_params_load() {
  std::memcpy(shader_mix_state.param, shader_list[shader_mix_state.current].param, sizeof shader_mix_state.param);
}

void shader_params_store() {
  std::memcpy(shader_list[shader_mix_state.current].param, shader_mix_state.param, sizeof shader_mix_state.param);
}
