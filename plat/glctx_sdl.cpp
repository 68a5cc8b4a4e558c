// SDL backend of the GL context: a hidden GL window, the context made and
// kept current on the opening thread. The window belongs to the thread that
// owns the windows, so it is made and destroyed through the shell.
#include <SDL.h>

#include <cstring>

#include "plat/glctx.h"
#include "plat/shell.h"

namespace {

struct sdl_gl_state {
  void* shell_window;  // the shell's handle, when the shell made the window
  SDL_Window* window;
  SDL_GLContext context;
};
sdl_gl_state sdl_gl{};

void sdl_gl_close() {
  if (sdl_gl.context) {
    SDL_GL_MakeCurrent(sdl_gl.window, nullptr);
    SDL_GL_DeleteContext(sdl_gl.context);
  }
  if (sdl_gl.shell_window) shell_window_destroy(sdl_gl.shell_window);
  else if (sdl_gl.window) SDL_DestroyWindow(sdl_gl.window);
  sdl_gl = sdl_gl_state{};
}

int sdl_gl_open(int width, int height) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return -1;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (shell_is_open()) {
    sdl_gl.shell_window =
        shell_window_create("gl prev", -10000, -10000, width, height, SHELL_HIDDEN | SHELL_OPENGL, nullptr);
    sdl_gl.window = static_cast<SDL_Window*>(shell_native_of(sdl_gl.shell_window));
  } else {
    sdl_gl.window =
        SDL_CreateWindow("gl prev", -10000, -10000, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  }
  if (sdl_gl.window) sdl_gl.context = SDL_GL_CreateContext(sdl_gl.window);  // current on this thread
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

const glctx_backend* glctx_pick() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return &glctx_egl;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return &glctx_egl;
  return &glctx_sdl;
}
