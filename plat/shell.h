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

enum : uint32_t { WM_SYSCOMMAND = 0x0112 };
enum : uint64_t { SC_CLOSE = 0xF060 };

using shell_proc = void (*)(const shell_msg& m);

enum : uint8_t {
  SHELL_HIDDEN = 0,
  SHELL_VISIBLE = 1,
  SHELL_VIRTUAL = 2,  // a procedure without a window on screen
  SHELL_OPENGL = 4,   // the window carries an OpenGL surface (the GL stage's context)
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

// A message box; its result as the backend's. When no box can be shown the
// caller takes the default answer.
int shell_message_box(const char* caption, const char* text, uint8_t yes_no);

// Fake backend (tests): events handed to the next pump (for a native
// window, or null for every window), the focus, and a log of the backend
// calls ("create <title>", "destroy <title>", "title <text>",
// "show <0|1>", "cursor <0|1>") kept until shell_fake_reset.
void shell_fake_push(void* native, uint32_t message, uint64_t wparam, int64_t lparam);
void shell_fake_focus(void* native);
int shell_fake_calls(char* out, int cap);  // the log, one call a line
void shell_fake_reset();
