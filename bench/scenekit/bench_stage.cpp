/*
 * Opens and closes the GL output for benchmarks, through EGL.
 */
#include "gfx/gl/glgpu.h"

bool bench_stage_open(int width, int height) {
  glgpu_reset();
  glgpu.backend = &glctx_egl;
  return gl_output_init(width, height) == 1;
}

void bench_stage_close() { glgpu_reset(); }
