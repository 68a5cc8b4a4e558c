#pragma once
// The window shell. One thread, the one that opens the shell, owns every
// window and pumps their events; the engine never includes the platform's
// headers. Other threads post window operations (create, destroy, title,
// show) to a hand-over queue that the owning thread serves every turn:
// create and destroy wait until they are served, a title never blocks.
//
// Events reach a window's procedure as {window, message, wparam, lparam}.
// Closing a window and the system's quit request both arrive as
// WM_SYSCOMMAND with SC_CLOSE. A window may also be virtual: it has a
// procedure but nothing on screen (the owner of the display windows).
#include <cstdint>

struct shell_msg {
  void* window;
  uint32_t message;
  uint64_t wparam;
  int64_t lparam;
};

enum : uint32_t {
  WM_MOVE = 0x0003,        // lparam: (y << 16) | (x & 0xFFFF)
  WM_ACTIVATE = 0x0006,    // wparam 1: the window became active
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,   // wparam 0, lparam 0
  WM_ERASEBKGND = 0x0014,  // the window's contents were lost
  WM_KEYDOWN = 0x0100,     // keys: see below
  WM_KEYUP = 0x0101,
  WM_SYSCOMMAND = 0x0112,
  WM_MOUSEMOVE = 0x0200,   // pointer: lparam (y << 16) | (x & 0xFFFF), wparam the MK bits
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MOUSEWHEEL = 0x020A,  // wparam: steps x 120 in the signed high word, MK bits low
  WM_DROPFILES = 0x0233,   // wparam: the dropped file's path (char*), valid during the call
};
enum : uint64_t { SC_CLOSE = 0xF060, SC_RESTORE = 0xF120 };
enum : uint64_t { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_MBUTTON = 0x10 };

// A key press or release arrives as WM_KEYDOWN or WM_KEYUP with wparam the
// virtual-key code and lparam (scan << 16) | flags, the flags as the
// keyboard hook knows them: bit 0 extended key, bit 5 Alt held, bit 7
// released (plat/keymap.h gives the codes).
enum : uint32_t { KEYF_EXTENDED = 0x01, KEYF_ALTDOWN = 0x20, KEYF_UP = 0x80 };

using shell_proc = void (*)(const shell_msg& m);

enum : uint8_t {
  SHELL_HIDDEN = 0,
  SHELL_VISIBLE = 1,
  SHELL_VIRTUAL = 2,  // a procedure without a window on screen
  SHELL_OPENGL = 4,   // the window carries an OpenGL surface (the GL stage's context)
  SHELL_TOPMOST = 8,  // kept above other windows
  SHELL_CENTRED = 16, // centred on the desktop; x and y are ignored
};

// A platform backend: the program uses shell_sdl, tests shell_fake.
struct shell_backend {
  const char* name;
  int (*init)();  // 0 on success
  void (*quit)();
  void* (*create)(const char* title, int x, int y, int w, int h, uint8_t visible);  // null on failure
  void (*destroy)(void* native);
  void (*set_title)(void* native, const char* title);
  void (*show)(void* native, uint8_t visible);
  // One pending event: the native window it is for (null: every window)
  // and the message. 0 when none is pending.
  int (*poll)(void** native, shell_msg* out);
  void* (*focused)();  // the native window with the input focus, or null
  // 0 OK or Yes, 1 No; -1 when no box can be shown.
  int (*message_box)(const char* caption, const char* text, uint8_t yes_no);
  // From any thread: the system's close request for the native window (null:
  // the quit request), as if the user had asked for it.
  void (*post_close)(void* native);
  void (*cursor)(uint8_t visible);  // the pointer over our windows
  void (*desktop)(int* w, int* h);  // size of the desktop, 0 x 0 unknown
  // Copies w x h pixels (0x00RRGGBB, pitch in bytes) to the window's top
  // left: the rectangles (x, y, w, h each) when n > 0, else all of them.
  void (*present)(void* native, const uint32_t* pixels, int w, int h, int pitch, const int32_t* rects, int n);
  void (*raise)(void* native);      // to the front, with the input focus
  void (*capture)(uint8_t on);      // the pointer stays with our windows
  // Makes the window's surface ready for present (its first one otherwise
  // pays for it); shows nothing.
  void (*prime)(void* native);
};
extern const shell_backend shell_sdl;
extern const shell_backend shell_fake;

// Opens the shell on the calling thread, which becomes its owner. 0 on
// success; -1 when the backend cannot start.
int shell_open(const shell_backend* backend);
// Destroys what is left and closes the backend (owning thread).
void shell_close();
int shell_is_open();

// Window operations, from any thread. Off the owning thread create and
// destroy wait until the owner serves them; before a shell is open they act
// on nothing and create hands back a virtual window.
void* shell_window_create(const char* title, int x, int y, int w, int h, uint8_t visible, shell_proc proc);
void shell_window_destroy(void* window);
void shell_window_title(void* window, const char* title);  // never blocks
void shell_window_show(void* window, uint8_t visible);
// Shows or hides the pointer over our windows; never blocks.
void shell_cursor(uint8_t visible);
// Owning thread: the desktop's size (0 x 0 before the shell is open).
void shell_desktop_size(int* w, int* h);
// Readies the window's surface for its first present (see
// shell_backend::prime); off the owning thread it waits until done.
void shell_window_prime(void* window);
// Copies the pixels to the window (see shell_backend::present). Off the
// owning thread it waits until the owner has copied them.
void shell_window_present(void* window, const uint32_t* pixels, int w, int h, int pitch, const int32_t* rects,
                          int n);
// Brings the window to the front (never blocks).
void shell_window_raise(void* window);
// Captures the pointer to our windows, or releases it (never blocks).
void shell_capture(uint8_t on);

// Owning thread: key messages go to this procedure (the keyboard hook)
// instead of the windows' procedures; null hands them to the windows.
void shell_key_hook(shell_proc hook);

// Runs fn(arg) on the owning thread and waits until it has run (at once on
// the owning thread). Without an open shell nothing runs: 0, else 1.
int shell_call(void (*fn)(void*), void* arg);
// Events of a backend window that the shell did not make (a display's)
// reach the procedure of `window`; a null window ends the routing.
void shell_route(void* native, void* window);

// Owning thread: runs the posted window operations.
void shell_serve();
// Owning thread: hands pending events to their windows' procedures, at
// most `limit` of them (the queue of the procedures may be full). Returns
// how many were handed on.
int shell_pump(int limit);
// Owning thread: waits up to ms milliseconds; a posted operation ends the
// wait early.
void shell_wait(uint32_t ms);

// The window of ours that has the input focus, or null.
void* shell_focused();
// The backend's own handle of a window (null for a virtual one).
void* shell_native_of(void* window);

// From any thread: a close request for the window (null: the system's quit
// request), delivered by a later pump.
void shell_post_close(void* window);

// The calling thread's last act: releases what the platform layer keeps for
// it (a thread the platform did not start would otherwise leak it).
void plat_thread_end();

// SDL backend (tests): events pushed into SDL's queue as the window layer
// sends them. Buttons: 1 left, 2 middle, 3 right; scancode as pc_key_of.
void shell_sdl_push_motion(void* native, int x, int y, uint8_t left, uint8_t right, uint8_t middle);
void shell_sdl_push_button(void* native, int button, uint8_t down, uint8_t clicks, int x, int y);
void shell_sdl_push_wheel(void* native, int steps);
void shell_sdl_push_key(void* native, int scancode, uint8_t down, uint8_t alt);
// 0 gained, 1 lost, 2 restored, 3 exposed, 4 moved to (x, y)
void shell_sdl_push_window(void* native, int what, int x, int y);
void shell_sdl_push_drop(void* native, const char* path);

// A message box; its result as the backend's. When no box can be shown the
// caller takes the default answer.
int shell_message_box(const char* caption, const char* text, uint8_t yes_no);

// Fake backend (tests): events handed to the next pump (for a native
// window, or null for every window), the focus, and a log of the backend
// calls ("create <title>", "destroy <title>", "title <text>",
// "show <0|1>", "cursor <0|1>", "present <w>x<h>" for a whole copy,
// "present <x>,<y>,<w>,<h>" for each rectangle, "raise <title>",
// "capture <0|1>", and "flags <n> <w>x<h>" after a create that places the
// window: centred or on top)
// kept until shell_fake_reset.
void shell_fake_push(void* native, uint32_t message, uint64_t wparam, int64_t lparam);
void shell_fake_focus(void* native);
int shell_fake_calls(char* out, int cap);  // the log, one call a line
void shell_fake_reset();
// The native window the fake backend made for a title (the last one), or null.
void* shell_fake_native(const char* title);
// The next window of that title fails to be created (null: none fails).
void shell_fake_fail_create(const char* title);
