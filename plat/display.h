#pragma once
// Full-screen displays and the splash window. A device is a borderless
// window with its renderer: full screen on one of the system's displays,
// where the renderer scales a mode-sized picture to the screen, or a placed
// window of its own size (the splash). Its surfaces are a streaming texture
// (front) and a CPU buffer of the mode's size (back) that the engine thread
// locks and fills; a flip hands the back buffer to the shell's owning
// thread, which uploads and shows it, and waits until it has.
//
// The program uses display_sdl, tests display_fake.
#include <cstdint>

enum : uint32_t {
  DISPLAY_GRAB = 1,    // the window takes the keyboard grab
  DISPLAY_PLACED = 2,  // a placed, always-on-top window (x, y, w, h), not full screen
};

struct display_backend {
  const char* name;
  int (*count)();                              // displays, -1 when they cannot be listed
  int (*bounds)(int index, int32_t rect[4]);   // left, top, right, bottom; 0 OK
  // A device on display `index` with the mode w x h (placed: at x, y);
  // null when it cannot be made. `owner` is the shell window whose
  // procedure receives the device window's events.
  void* (*create)(int index, int x, int y, int w, int h, uint32_t flags, void* owner);
  void (*release)(void* device);
  // 0 OK: front and back of w x h pixels (XRGB8888).
  int (*surfaces)(void* device, int w, int h, void** front, void** back);
  void (*surfaces_release)(void* device, void* front, void* back);
  int (*lost)(void* device);  // non-zero once a reset or a failed upload lost the surfaces
  int (*lock)(void* back, uint8_t** memory, int32_t* pitch);  // 0 OK
  void (*unlock)(void* back);
  int (*flip)(void* device, void* front, void* back);  // 0 when shown
};
extern const display_backend display_sdl;
extern const display_backend display_fake;

// Fake backend (tests). A log of the calls, one a line ("count",
// "create <index> <w>x<h>" with " at <x>,<y>" when placed, "release", "surfaces <w>x<h>",
// "surfaces_release", "lock", "unlock", "flip"), kept until the reset.
void display_fake_reset();                 // 2 displays, nothing refused
void display_fake_count(int n);            // displays listed; -1 listing fails
void display_fake_bounds(int index, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Calls of create (surfaces) with a number in the mask's bits are refused:
// bit 0 the first call after the reset, bit 1 the second, ...
void display_fake_refuse(uint32_t create_mask, uint32_t surfaces_mask);
void display_fake_lose(int lost);          // every device reports lost surfaces
int display_fake_calls(char* out, int cap);
int display_fake_locks();
int display_fake_flips();
// The last flipped back buffer (its pixels, pitch in bytes), or null.
const uint8_t* display_fake_last(int* w, int* h, int* pitch);
