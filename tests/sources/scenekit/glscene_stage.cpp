// The graphics library's stage for the GL scene source's tests, in a file
// of its own: a file takes either its GL header or GLEW's, never both.
#include "tests/sources/scenekit/glscene_stage.h"

#include <cstring>
#include <vector>

#include "core/decks/input_state.h"
#include "gfx/gl/glgpu.h"
#include "mixer/control/shaders.h"
#include "tests/gfx/gl/gl_fixture.h"

bool glscene_stage_open(int32_t width, int32_t height) {
  glgpu_reset();
  input_state_reset();
  std::memset(shader_list, 0, sizeof shader_list);
  std::memset(&shader_mix_state, 0, sizeof shader_mix_state);
  std::strcpy(shader_list[0].name, "pass");
  shader_mix_state.on = 1;
  shader_mix_state.mix_level = 255;
  glgpu.backend = &glctx_egl;
  if (gl_output_init(width, height) != 1) return false;
  glgpu_compile(0, PASS_SHADER);
  std::vector<uint32_t> black(size_t(width) * height, 0);
  gl_readback_frame(black.data());
  return true;
}

void glscene_stage_pass(uint32_t* frame) { gl_present(0, 0, frame, 0); }

void glscene_stage_close() {
  glgpu_reset();
  std::memset(shader_list, 0, sizeof shader_list);
  std::memset(&shader_mix_state, 0, sizeof shader_mix_state);
}
