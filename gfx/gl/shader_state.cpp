/*
 * Copies the four live parameters to and from the list entry that current indexes, so a store has
 * to come before current moves on.
 */
#include "gfx/gl/shader_state.h"

#include <cstring>

shader_entry shader_list[SHADER_ENTRIES];
shader_mix shader_mix_state;

const char* shader_name(int32_t i) { return shader_list[i].name; }

void shader_params_load() {
  std::memcpy(shader_mix_state.param, shader_list[shader_mix_state.current].param, sizeof shader_mix_state.param);
}

void shader_params_store() {
  std::memcpy(shader_list[shader_mix_state.current].param, shader_mix_state.param, sizeof shader_mix_state.param);
}
