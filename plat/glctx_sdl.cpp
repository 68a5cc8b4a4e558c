// SDL backend of the GL context: a hidden GL window of the shell, the
// context made and kept current on the opening thread.
#include <SDL.h>

#include <cstring>

#include "plat/glctx.h"

namespace {

struct sdl_gl_state {
  SDL_Window* window;
  SDL_GLContext context;
  glctx_window_hooks hooks;
};
sdl_gl_state sdl_gl{};

void* own_window(int width, int height) {
  return SDL_CreateWindow("gl prev", -10000, -10000, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

void own_destroy(void* native) { SDL_DestroyWindow(static_cast<SDL_Window*>(native)); }

void sdl_gl_close() {
  if (sdl_gl.context) {
    SDL_GL_MakeCurrent(sdl_gl.window, nullptr);
    SDL_GL_DeleteContext(sdl_gl.context);
    sdl_gl.context = nullptr;
  }
  if (sdl_gl.window) {
    (sdl_gl.hooks.destroy ? sdl_gl.hooks.destroy : own_destroy)(sdl_gl.window);
    sdl_gl.window = nullptr;
  }
}

int sdl_gl_open(int width, int height) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return -1;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  sdl_gl.window = static_cast<SDL_Window*>((sdl_gl.hooks.create ? sdl_gl.hooks.create : own_window)(width, height));
  if (!sdl_gl.window) return -1;
  sdl_gl.context = SDL_GL_CreateContext(sdl_gl.window);  // current on this thread
  if (!sdl_gl.context) {
    sdl_gl_close();
    return -1;
  }
  return 0;
}

void sdl_gl_swap() {
  if (sdl_gl.window) SDL_GL_SwapWindow(sdl_gl.window);
}

void* sdl_gl_proc_address(const char* name) { return SDL_GL_GetProcAddress(name); }

}  // namespace

const glctx_backend glctx_sdl = {"sdl", sdl_gl_open, sdl_gl_close, sdl_gl_swap, sdl_gl_proc_address};

void glctx_sdl_set_hooks(const glctx_window_hooks* hooks) { sdl_gl.hooks = hooks ? *hooks : glctx_window_hooks{}; }

const glctx_backend* glctx_pick() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return &glctx_egl;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return &glctx_egl;
  return &glctx_sdl;
}
