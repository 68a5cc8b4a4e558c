// The display backend on SDL: borderless desktop-full-screen windows whose
// renderer scales a streaming XRGB8888 texture of the mode's size to the
// screen (no mode switch: Wayland refuses one and an X11 mode change
// disturbs the other windows). Every SDL call runs on the shell's owning
// thread through shell_call; the engine thread only fills the CPU back
// buffer.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "plat/display.h"
#include "plat/shell.h"

namespace {

struct sdl_device {
  SDL_Window* window;
  SDL_Renderer* renderer;
  std::atomic<int> lost{0};
};

struct sdl_surface {
  SDL_Texture* texture;
  int w, h;
  std::vector<uint32_t> pixels;
};

struct sdl_display_module {
  std::mutex mu;  // guards the device list (the event watch reads it)
  std::vector<sdl_device*> devices;
};
sdl_display_module sd;

// A lost renderer loses every texture: the next present of each device fails.
int SDLCALL reset_watch(void*, SDL_Event* e) {
  if (e->type == SDL_RENDER_DEVICE_RESET || e->type == SDL_RENDER_TARGETS_RESET) {
    std::lock_guard<std::mutex> l(sd.mu);
    for (sdl_device* d : sd.devices) d->lost.store(1);
  }
  return 1;
}

struct count_call {
  int result;
};
void count_on_owner(void* arg) { static_cast<count_call*>(arg)->result = SDL_GetNumVideoDisplays(); }

int sdl_count() {
  count_call c{-1};
  if (!shell_call(count_on_owner, &c)) return -1;
  return c.result < 0 ? -1 : c.result;
}

struct bounds_call {
  int index;
  int32_t* rect;
  int result;
};
void bounds_on_owner(void* arg) {
  auto* c = static_cast<bounds_call*>(arg);
  SDL_Rect r;
  c->result = SDL_GetDisplayBounds(c->index, &r);
  if (c->result == 0) {
    c->rect[0] = r.x;
    c->rect[1] = r.y;
    c->rect[2] = r.x + r.w;
    c->rect[3] = r.y + r.h;
  }
}

int sdl_bounds(int index, int32_t rect[4]) {
  bounds_call c{index, rect, -1};
  if (!shell_call(bounds_on_owner, &c)) return -1;
  return c.result;
}

struct create_call {
  int index, x, y, w, h;
  uint32_t flags;
  void* owner;
  sdl_device* result;
};

void create_on_owner(void* arg) {
  auto* c = static_cast<create_call*>(arg);
  if (c->index < 0 || c->index >= SDL_GetNumVideoDisplays()) return;
  const bool placed = c->flags & DISPLAY_PLACED;
  Uint32 wf = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN;
  wf |= placed ? SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR : SDL_WINDOW_FULLSCREEN_DESKTOP;
  // A full-screen window also covers its display by place and size, for a
  // server without a window manager to honour the full-screen state.
  SDL_Rect r{c->x, c->y, c->w, c->h};
  if (!placed && SDL_GetDisplayBounds(c->index, &r) != 0) return;
  // Headless drivers have no GPU: their windows get the software renderer
  // and a plain framebuffer instead of a GL library's offscreen context.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool headless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (headless) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* win = SDL_CreateWindow("LumenVortex", r.x, r.y, r.w, r.h, wf);
  if (!win) return;
  SDL_Renderer* ren = headless ? nullptr : SDL_CreateRenderer(win, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!ren) {
    SDL_DestroyWindow(win);
    return;
  }
  // The mode's pixels fill the screen keeping their aspect; the pointer is
  // reported in mode pixels.
  if (!placed) SDL_RenderSetLogicalSize(ren, c->w, c->h);
  if (c->flags & DISPLAY_GRAB) SDL_SetWindowKeyboardGrab(win, SDL_TRUE);
  auto* d = new sdl_device{win, ren};
  {
    std::lock_guard<std::mutex> l(sd.mu);
    sd.devices.push_back(d);
  }
  // Once per SDL start (SDL's quit drops the watches); outside sd.mu, which
  // the watch takes under SDL's own lock.
  SDL_DelEventWatch(reset_watch, nullptr);
  SDL_AddEventWatch(reset_watch, nullptr);
  if (c->owner) shell_route(win, c->owner);
  c->result = d;
}

void* display_sdl_create(int index, int x, int y, int w, int h, uint32_t flags, void* owner) {
  if (w <= 0 || h <= 0) return nullptr;
  create_call c{index, x, y, w, h, flags, owner, nullptr};
  shell_call(create_on_owner, &c);
  return c.result;
}

void release_on_owner(void* arg) {
  auto* d = static_cast<sdl_device*>(arg);
  shell_route(d->window, nullptr);
  SDL_DestroyRenderer(d->renderer);
  SDL_DestroyWindow(d->window);
}

void display_sdl_release(void* device) {
  auto* d = static_cast<sdl_device*>(device);
  if (!d) return;
  {
    std::lock_guard<std::mutex> l(sd.mu);
    std::erase(sd.devices, d);
  }
  // Once the shell is closed SDL has gone with it, and with it the window.
  shell_call(release_on_owner, d);
  delete d;
}

struct surfaces_call {
  sdl_device* device;
  int w, h;
  SDL_Texture* result;
};
void surfaces_on_owner(void* arg) {
  auto* c = static_cast<surfaces_call*>(arg);
  c->result = SDL_CreateTexture(c->device->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, c->w, c->h);
}

int sdl_surfaces(void* device, int w, int h, void** front, void** back) {
  auto* d = static_cast<sdl_device*>(device);
  if (!d || w <= 0 || h <= 0) return -1;
  surfaces_call c{d, w, h, nullptr};
  shell_call(surfaces_on_owner, &c);
  if (!c.result) return -1;
  auto* s = new sdl_surface{c.result, w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
  d->lost.store(0);
  *front = s;
  *back = s;
  return 0;
}

void texture_release_on_owner(void* arg) { SDL_DestroyTexture(static_cast<SDL_Texture*>(arg)); }

void sdl_surfaces_release(void*, void* front, void*) {
  auto* s = static_cast<sdl_surface*>(front);
  if (!s) return;
  shell_call(texture_release_on_owner, s->texture);
  delete s;
}

int sdl_lost(void* device) { return static_cast<sdl_device*>(device)->lost.load(); }

int sdl_lock(void* back, uint8_t** memory, int32_t* pitch) {
  auto* s = static_cast<sdl_surface*>(back);
  *memory = reinterpret_cast<uint8_t*>(s->pixels.data());
  *pitch = s->w * 4;
  return 0;
}

void sdl_unlock(void*) {}

struct flip_call {
  sdl_device* device;
  sdl_surface* surface;
  int result;
};
void flip_on_owner(void* arg) {
  auto* c = static_cast<flip_call*>(arg);
  SDL_Renderer* ren = c->device->renderer;
  sdl_surface* s = c->surface;
  if (SDL_UpdateTexture(s->texture, nullptr, s->pixels.data(), s->w * 4) != 0 || SDL_RenderClear(ren) != 0 ||
      SDL_RenderCopy(ren, s->texture, nullptr, nullptr) != 0) {
    c->device->lost.store(1);
    return;
  }
  SDL_RenderPresent(ren);
  c->result = 0;
}

// Waits until the owning thread has shown the buffer, as a waiting flip does.
int sdl_flip(void* device, void* front, void*) {
  flip_call c{static_cast<sdl_device*>(device), static_cast<sdl_surface*>(front), -1};
  if (!shell_call(flip_on_owner, &c)) return -1;
  return c.result;
}

}  // namespace

const display_backend display_sdl = {"sdl",                sdl_count,           sdl_bounds,
                                     display_sdl_create,   display_sdl_release, sdl_surfaces,
                                     sdl_surfaces_release, sdl_lost,            sdl_lock,
                                     sdl_unlock,           sdl_flip};
