#include "scenekit/glinit.h"

#include <GL/glew.h>

scenekit_gl_state scenekit_gl;

namespace {

// Every entry point the kit calls through GLEW that the checks below would
// not already catch missing.
bool entry_points_loaded() {
  return glCreateShader && glUseProgram && glGetUniformLocation && glGenFramebuffersEXT && glBlitFramebufferEXT &&
         glRenderbufferStorageMultisampleEXT && glActiveTextureARB;
}

}  // namespace

bool scenekit_gl_init() {
  scenekit_gl.ready = false;
  scenekit_gl.draw_instanced = false;
  const GLenum got = glewInit();
  if (scenekit_gl.after_glew) scenekit_gl.after_glew();
  // Debian's GLEW is built for GLX: on an EGL context it loads the GL entry
  // points and then reports that it found no GLX display.
  if (got != GLEW_OK && !(got == GLEW_ERROR_NO_GLX_DISPLAY && entry_points_loaded())) return false;
  if (!entry_points_loaded()) return false;
  if (!GLEW_VERSION_2_0 || !GLEW_EXT_framebuffer_object || !GLEW_EXT_framebuffer_blit ||
      !GLEW_EXT_framebuffer_multisample || !GLEW_ARB_multitexture)
    return false;
  scenekit_gl.draw_instanced = GLEW_EXT_draw_instanced;
  scenekit_gl.ready = true;
  return true;
}

void scenekit_gl_reset() { scenekit_gl = scenekit_gl_state{}; }
