#pragma once
// Flash players: one off-screen player per slot 0-3, created at a size,
// told to load, play, stop, zoom and pan, and asked to draw its current
// frame into a bottom-up 0x00RRGGBB buffer. Each backend is a table of
// functions. Linux has no Flash player, so the program's backend is the
// none backend: no player exists (version 0) and no slot can be created.
// Tests use the fake, which records every call in order, advances a
// slot's frame when the test says and draws a pattern of slot, frame and
// row.
//
// The host calls a slot's functions only after the slot was created, and
// never two of one slot at once.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int FLASH_BACKEND_SLOTS = 4;

struct flash_backend {
  const char* name;
  // The installed player's version, major << 16 | minor; 0 when none exists.
  uint32_t (*version)();
  // A player for the slot drawing width x height: 1 when it reports ready,
  // 0 when it was made but is not ready, -1 when none could be made.
  int (*create)(int slot, int32_t width, int32_t height);
  void (*destroy)(int slot);
  int32_t (*total_frames)(int slot);
  int32_t (*current_frame)(int slot);
  void (*scale)(int slot, const char* mode);       // "showAll"
  void (*load_movie)(int slot, const char* url);   // a local path or "file://" address
  void (*set_movie)(int slot, const char* url);    // "file://": no movie
  void (*zoom)(int slot, int32_t percent);         // 0: back to 100 %
  void (*pan)(int slot, int32_t dx, int32_t dy);   // in pixels
  void (*play)(int slot);
  void (*stop)(int slot);
  void (*goto_frame)(int slot, int32_t frame);
  void (*background)(int slot, uint32_t colour);
  // The current frame into width x height pixels, bottom row first.
  void (*draw)(int slot, uint32_t* pixels, int32_t width, int32_t height);
  void (*mouse_move)(int slot, int32_t x, int32_t y, uint32_t flags);
};

extern const flash_backend flash_none;
extern const flash_backend flash_fake;

// The backend in use (flash_none unless a test picks another).
extern const flash_backend* flash_api;

// The fake's players. Calls are recorded as text, one entry a call:
// "version", "create 0 64x48", "destroy 0", "frames 0", "frame 0",
// "scale 0 showAll", "load 0 <url>", "movie 0 <url>", "zoom 0 100",
// "pan 0 -4 -4", "play 0", "stop 0", "goto 0 -1", "background 0 ff00ff",
// "draw 0", "mouse 0 10 20 1". Like a real player the fake takes no lock:
// each slot keeps its own record, so two threads calling one slot at once
// show as a data race under ThreadSanitizer.
struct flash_fake_state {
  // Per slot (and one for "version") the calls with their sequence number.
  std::vector<std::pair<uint64_t, std::string>> log[FLASH_BACKEND_SLOTS + 1];
  uint32_t version = 0x0A0000;  // 10.0
  int32_t total[FLASH_BACKEND_SLOTS] = {100, 100, 100, 100};
  int32_t frame[FLASH_BACKEND_SLOTS] = {};
  uint8_t not_ready[FLASH_BACKEND_SLOTS] = {};  // create reports the slot not ready
  uint8_t fail[FLASH_BACKEND_SLOTS] = {};       // create makes no player
  uint8_t created[FLASH_BACKEND_SLOTS] = {};
  int32_t draws[FLASH_BACKEND_SLOTS] = {};
};
// Read and change it while no other thread calls the fake.
extern flash_fake_state flash_fake_players;
void flash_fake_reset();
// The slot's player moves on by n frames.
void flash_fake_advance(int slot, int32_t n = 1);
// Every call recorded so far, in the order made; and the record emptied.
std::vector<std::string> flash_fake_calls();
void flash_fake_forget();
// The pixel the fake draws in every column of a row (0 at the bottom).
inline uint32_t flash_fake_pixel(int slot, int32_t frame, int32_t row) {
  return uint32_t(slot & 0xF) << 20 | uint32_t(frame & 0xFF) << 12 | uint32_t(row & 0xFFF);
}
