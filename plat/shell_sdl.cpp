// The shell's SDL backend. SDL is started for video and events on the
// owning thread; without a display the offscreen driver (or the dummy
// driver where SDL lacks it) serves headless runs.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "plat/shell.h"

namespace {

int sdl_init() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return 0;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::strcmp(driver, "offscreen") == 0) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return 0;
  }
  return -1;
}

void sdl_quit() { SDL_Quit(); }

void* sdl_create(const char* title, int x, int y, int w, int h, uint8_t visible) {
  Uint32 flags = (visible & SHELL_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (visible & SHELL_OPENGL) flags |= SDL_WINDOW_OPENGL;
  // A size of -1 (a window that only owns the output) still needs a surface.
  return SDL_CreateWindow(title, x, y, w > 0 ? w : 1, h > 0 ? h : 1, flags);
}

void sdl_destroy(void* native) { SDL_DestroyWindow(static_cast<SDL_Window*>(native)); }

void sdl_set_title(void* native, const char* title) { SDL_SetWindowTitle(static_cast<SDL_Window*>(native), title); }

void sdl_show(void* native, uint8_t visible) {
  if (visible) SDL_ShowWindow(static_cast<SDL_Window*>(native));
  else SDL_HideWindow(static_cast<SDL_Window*>(native));
}

int sdl_poll(void** native, shell_msg* out) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      *native = nullptr;
      *out = shell_msg{nullptr, WM_SYSCOMMAND, SC_CLOSE, 0};
      return 1;
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
      *native = SDL_GetWindowFromID(e.window.windowID);
      *out = shell_msg{nullptr, WM_SYSCOMMAND, SC_CLOSE, 0};
      return 1;
    }
    // Other events become messages as their handlers are written.
  }
  return 0;
}

void* sdl_focused() { return SDL_GetKeyboardFocus(); }

int sdl_message_box(const char* caption, const char* text, uint8_t yes_no) {
  const SDL_MessageBoxButtonData ok[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"}};
  const SDL_MessageBoxButtonData yn[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "Yes"},
                                         {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "No"}};
  SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION, nullptr, caption, text, yes_no ? 2 : 1, yes_no ? yn : ok, nullptr};
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) return -1;
  return pressed;
}

void sdl_post_close(void* native) {
  SDL_Event e{};
  if (native) {
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(native));
  } else {
    e.type = SDL_QUIT;
  }
  SDL_PushEvent(&e);
}

void sdl_cursor(uint8_t visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void sdl_desktop(int* w, int* h) {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    *w = mode.w;
    *h = mode.h;
  }
}

}  // namespace

const shell_backend shell_sdl = {"sdl",       sdl_init,       sdl_quit,   sdl_create,  sdl_destroy,
                                 sdl_set_title, sdl_show,     sdl_poll,   sdl_focused, sdl_message_box,
                                 sdl_post_close, sdl_cursor,  sdl_desktop};

void plat_thread_end() { SDL_TLSCleanup(); }
