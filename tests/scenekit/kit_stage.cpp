/*
 * Selects the EGL backend before GL output starts, for tests.
 */
#include "gfx/gl/glgpu.h"
#include "tests/scenekit/kit_fixture.h"

bool kit_stage_open(int width, int height) {
  glgpu.backend = &glctx_egl;
  return gl_output_init(width, height) == 1;
}

void kit_stage_reset() { glgpu_reset(); }
