// The shell's SDL backend. SDL is started for video and events on the
// owning thread; without a display the offscreen driver (or the dummy
// driver where SDL lacks it) serves headless runs.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/keymap.h"
#include "plat/shell.h"

namespace {

// One SDL event may give two messages (a focus gain); the second waits
// here for the next poll. A dropped file's path lives until the next poll.
struct sdl_module {
  // Null is a valid target here (every window), so has_pending, not this pointer, tells whether a
  // message waits.
  void* pending_native = nullptr;
  shell_msg pending{};
  bool has_pending = false;
  std::string drop_path;
  uint64_t buttons = 0;  // MK bits of the buttons held
};
// Only sdl_init, sdl_poll and translate touch this state, and it has no lock, so they must stay on
// the owning thread. Other threads reach the window layer through SDL's own event queue instead.
sdl_module sdl;

int sdl_init() {
  // A restarted backend must not deliver a focus message or report buttons left from the run
  // before.
  sdl = sdl_module{};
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
  // The visible argument is a set of SHELL bits, not a plain flag: 17 (1 + 16) makes a shown,
  // centred window. SHELL_VIRTUAL is not looked at here.
  Uint32 flags = (visible & SHELL_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (visible & SHELL_OPENGL) flags |= SDL_WINDOW_OPENGL;
  if (visible & SHELL_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (visible & SHELL_CENTRED) x = y = SDL_WINDOWPOS_CENTERED;
  // A size of -1 (a window that only owns the output) still needs a surface.
  return SDL_CreateWindow(title, x, y, w > 0 ? w : 1, h > 0 ? h : 1, flags);
}

void sdl_destroy(void* native) { SDL_DestroyWindow(static_cast<SDL_Window*>(native)); }

void sdl_set_title(void* native, const char* title) { SDL_SetWindowTitle(static_cast<SDL_Window*>(native), title); }

void sdl_show(void* native, uint8_t visible) {
  if (visible) SDL_ShowWindow(static_cast<SDL_Window*>(native));
  else SDL_HideWindow(static_cast<SDL_Window*>(native));
}

// Packs a point as the WM messages carry it. The unsigned steps keep a negative x from spilling
// into y, and the pass through int32_t sign-extends the result. For x = 10 and y = -2 the low 32
// bits are 0xFFFE000A, so the value is -131062.
int64_t point_lparam(int x, int y) {
  return static_cast<int64_t>(static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF)));
}

// Other buttons give 0, which leaves the held mask unchanged when it is set or cleared.
uint64_t button_bit(uint8_t button) {
  if (button == SDL_BUTTON_LEFT) return MK_LBUTTON;
  if (button == SDL_BUTTON_RIGHT) return MK_RBUTTON;
  if (button == SDL_BUTTON_MIDDLE) return MK_MBUTTON;
  return 0;
}

// The message of a button event: down, up or double click of left, right
// or middle.
uint32_t button_message(const SDL_MouseButtonEvent& b) {
  const bool down = b.state == SDL_PRESSED;
  // Exactly two clicks count, so a third quick press is a plain down again, and a release is never
  // a double click.
  const bool dbl = down && b.clicks == 2;
  switch (b.button) {
    case SDL_BUTTON_LEFT: return dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT: return dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    // The shell has no double-click message for the middle button; its second press is another
    // down.
    case SDL_BUTTON_MIDDLE: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
  }
}

// The message of one SDL event; 0 when the engine has none for it.
int translate(const SDL_Event& e, void** native, shell_msg* out) {
  *out = shell_msg{nullptr, 0, 0, 0};
  switch (e.type) {
    case SDL_QUIT:
      *native = nullptr;
      out->message = WM_SYSCOMMAND;
      out->wparam = SC_CLOSE;
      return 1;
    case SDL_WINDOWEVENT:
      *native = SDL_GetWindowFromID(e.window.windowID);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: *out = {nullptr, WM_SYSCOMMAND, SC_CLOSE, 0}; return 1;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          *out = {nullptr, WM_ACTIVATE, 1, 0};
          // A focus gain becomes WM_ACTIVATE now and WM_SETFOCUS at the next poll, both for the
          // same window. One slot is enough because sdl_poll empties it before it translates
          // another event.
          sdl.pending_native = *native;
          sdl.pending = {nullptr, WM_SETFOCUS, 0, 0};
          sdl.has_pending = true;
          return 1;
        case SDL_WINDOWEVENT_FOCUS_LOST: *out = {nullptr, WM_KILLFOCUS, 0, 0}; return 1;
        case SDL_WINDOWEVENT_RESTORED: *out = {nullptr, WM_SYSCOMMAND, SC_RESTORE, 0}; return 1;
        case SDL_WINDOWEVENT_EXPOSED: *out = {nullptr, WM_ERASEBKGND, 0, 0}; return 1;
        case SDL_WINDOWEVENT_MOVED:
          *out = {nullptr, WM_MOVE, 0, point_lparam(e.window.data1, e.window.data2)};
          return 1;
        default: return 0;
      }
    case SDL_MOUSEMOTION: {
      *native = SDL_GetWindowFromID(e.motion.windowID);
      uint64_t mk = 0;
      if (e.motion.state & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
      if (e.motion.state & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
      if (e.motion.state & SDL_BUTTON_MMASK) mk |= MK_MBUTTON;
      // Motion carries the full button state, so it replaces the mask built from single presses
      // and releases and corrects it if one of those was missed.
      sdl.buttons = mk;
      *out = {nullptr, WM_MOUSEMOVE, mk, point_lparam(e.motion.x, e.motion.y)};
      return 1;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const uint32_t msg = button_message(e.button);
      // Leaves before the held mask is touched, so a side button changes nothing.
      if (!msg) return 0;
      *native = SDL_GetWindowFromID(e.button.windowID);
      // The mask is updated before the message is built: a press includes its own button and a
      // release does not. Pressing right while left is held gives wparam 0x03; releasing left then
      // gives 0x02.
      if (e.button.state == SDL_PRESSED) sdl.buttons |= button_bit(e.button.button);
      else sdl.buttons &= ~button_bit(e.button.button);
      *out = {nullptr, msg, sdl.buttons, point_lparam(e.button.x, e.button.y)};
      return 1;
    }
    case SDL_MOUSEWHEEL: {
      int steps = e.wheel.y;
      // A flipped wheel reports its steps with the opposite sign, so this brings both directions
      // to one convention.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      // A purely horizontal scroll has no vertical steps and gives no message.
      if (steps == 0) return 0;
      *native = SDL_GetWindowFromID(e.wheel.windowID);
      // The 16-bit casts keep the sign bits of a backward turn out of the upper half of wparam.
      // One step back is -120, or 0xFF88, so with left held wparam is 0xFF880001.
      const uint16_t delta = static_cast<uint16_t>(static_cast<int16_t>(steps * 120));
      *out = {nullptr, WM_MOUSEWHEEL, (static_cast<uint64_t>(delta) << 16) | sdl.buttons, 0};
      return 1;
    }
    case SDL_DROPFILE:
      *native = SDL_GetWindowFromID(e.drop.windowID);
      // The path is copied because SDL hands its string over to the receiver of the event, which
      // must free it. The message points into the copy, so the string must not change while a
      // procedure reads it.
      sdl.drop_path = e.drop.file ? e.drop.file : "";
      SDL_free(e.drop.file);
      *out = {nullptr, WM_DROPFILES, reinterpret_cast<uint64_t>(sdl.drop_path.c_str()), 0};
      return 1;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const pc_key* k = pc_key_of(e.key.keysym.scancode);
      // A key without an entry in the key table is dropped.
      if (!k) return 0;
      *native = SDL_GetWindowFromID(e.key.windowID);
      uint32_t flags = k->ext ? uint32_t{KEYF_EXTENDED} : 0u;
      // Either Alt key sets the flag. Releasing an extended key of scan 0x1D without Alt gives
      // flags 0x81 and lparam 0x1D0081.
      if (e.key.keysym.mod & KMOD_ALT) flags |= KEYF_ALTDOWN;
      if (e.type == SDL_KEYUP) flags |= KEYF_UP;
      *out = {nullptr, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, k->vk,
              static_cast<int64_t>((static_cast<uint32_t>(k->scan) << 16) | flags)};
      return 1;
    }
    default:
      return 0;
  }
}

int sdl_poll(void** native, shell_msg* out) {
  // The waiting half of a focus gain goes first, so no other event can come between WM_ACTIVATE
  // and WM_SETFOCUS.
  if (sdl.has_pending) {
    sdl.has_pending = false;
    *native = sdl.pending_native;
    *out = sdl.pending;
    return 1;
  }
  SDL_Event e;
  // Events that translate to nothing are skipped within the same call, so 0 means that SDL's queue
  // is empty, not that one event was ignored.
  while (SDL_PollEvent(&e))
    if (translate(e, native, out)) return 1;
  return 0;
}

void* sdl_focused() { return SDL_GetKeyboardFocus(); }

int sdl_message_box(const char* caption, const char* text, uint8_t yes_no) {
  // The button ids are the results themselves: 0 for OK and Yes, 1 for No. Return picks the first
  // button, and Escape picks No.
  const SDL_MessageBoxButtonData ok[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"}};
  const SDL_MessageBoxButtonData yn[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "Yes"},
                                         {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "No"}};
  SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION, nullptr, caption, text, yes_no ? 2 : 1, yes_no ? yn : ok, nullptr};
  int pressed = -1;
  // SDL leaves a negative id when the box is closed without a button, which is reported like a box
  // that could not be shown.
  if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) return -1;
  return pressed;
}

// The event takes the same path through translate as a user's close, and SDL_PushEvent may be
// called from any thread.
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
  // Asks for the first display; if that fails, the caller's values stay as they were.
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    *w = mode.w;
    *h = mode.h;
  }
}

void sdl_present(void* native, const uint32_t* pixels, int w, int h, int pitch, const int32_t* rects, int n) {
  auto* win = static_cast<SDL_Window*>(native);
  // Asked for at every present because a resize makes the old surface invalid. It belongs to the
  // window and is not freed here.
  SDL_Surface* dst = SDL_GetWindowSurface(win);
  if (!dst) return;
  // Wraps the caller's pixels without copying them, so they must stay valid until this returns.
  // The cast only satisfies SDL's signature, as the blits just read. The format is 32 bits with an
  // unused top byte, matching 0x00RRGGBB, and the blit converts if the window's differs.
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), w, h, 32, pitch,
                                                        SDL_PIXELFORMAT_RGB888);
  if (!src) return;
  if (n <= 0) {
    SDL_BlitSurface(src, nullptr, dst, nullptr);
    SDL_UpdateWindowSurface(win);
  } else {
    static_assert(sizeof(SDL_Rect) == 4 * sizeof(int32_t), "rectangles are four i32");
    for (int i = 0; i < n; ++i) {
      SDL_Rect r{rects[i * 4], rects[i * 4 + 1], rects[i * 4 + 2], rects[i * 4 + 3]};
      // Source and target are the same place: (10, 20, 30, 40) lands at (10, 20) in the window.
      // The blit writes the clipped area back into the target, hence a separate copy.
      SDL_Rect d = r;
      SDL_BlitSurface(src, &r, dst, &d);
    }
    // The surface is shown once, after all the blits. The cast relies on the size check above.
    SDL_UpdateWindowSurfaceRects(win, reinterpret_cast<const SDL_Rect*>(rects), n);
  }
  // Frees only the wrapper; the pixels remain the caller's.
  SDL_FreeSurface(src);
}

// The window's surface is made at its first request after the window was
// made or resized: ask for it now.
void sdl_prime(void* native) { SDL_GetWindowSurface(static_cast<SDL_Window*>(native)); }

void sdl_raise(void* native) { SDL_RaiseWindow(static_cast<SDL_Window*>(native)); }

void sdl_capture(uint8_t on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

}  // namespace

const shell_backend shell_sdl = {"sdl",        sdl_init,       sdl_quit,   sdl_create,  sdl_destroy,
                                 sdl_set_title, sdl_show,      sdl_poll,   sdl_focused, sdl_message_box,
                                 sdl_post_close, sdl_cursor,   sdl_desktop, sdl_present, sdl_raise,
                                 sdl_capture,   sdl_prime};

void plat_thread_end() { SDL_TLSCleanup(); }

namespace {
// Null becomes id 0, which no SDL window has, so the pushed event comes back from translate with a
// null native.
Uint32 window_id(void* native) { return native ? SDL_GetWindowID(static_cast<SDL_Window*>(native)) : 0; }
// Indexed by the `what` of shell_sdl_push_window, so the order must match its codes and its range
// check must match the length.
const Uint8 pushed_window_events[] = {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST,
                                      SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_MOVED};
}  // namespace

void shell_sdl_push_motion(void* native, int x, int y, uint8_t left, uint8_t right, uint8_t middle) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window_id(native);
  e.motion.x = x;
  e.motion.y = y;
  // The buttons given here also become the held mask for later wheel events, since translate takes
  // it from motion.
  e.motion.state = (left ? SDL_BUTTON_LMASK : 0) | (right ? SDL_BUTTON_RMASK : 0) | (middle ? SDL_BUTTON_MMASK : 0);
  SDL_PushEvent(&e);
}

void shell_sdl_push_button(void* native, int button, uint8_t down, uint8_t clicks, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window_id(native);
  e.button.button = static_cast<Uint8>(button);
  // Type and state must agree: the type leads translate to the button case, but the state decides
  // between down and up.
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void shell_sdl_push_wheel(void* native, int steps) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = window_id(native);
  e.wheel.y = steps;
  // Keeps the sign of the steps as given; zero steps produce no message.
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

void shell_sdl_push_key(void* native, int scancode, uint8_t down, uint8_t alt) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = window_id(native);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  // The modifier is what translate reads for Alt, so no separate Alt key event is needed first.
  e.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
  SDL_PushEvent(&e);
}

void shell_sdl_push_window(void* native, int what, int x, int y) {
  if (what < 0 || what > 4) return;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window_id(native);
  e.window.event = pushed_window_events[what];
  // Read only for a move; the other four kinds ignore the position.
  e.window.data1 = x;
  e.window.data2 = y;
  SDL_PushEvent(&e);
}

void shell_sdl_push_drop(void* native, const char* path) {
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  e.drop.windowID = window_id(native);
  // Copied with SDL's allocator because translate releases it with SDL_free; the caller keeps its
  // own string.
  e.drop.file = SDL_strdup(path);
  SDL_PushEvent(&e);
}
