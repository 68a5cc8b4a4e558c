#pragma once
// The Flash host: four off-screen players of the platform's Flash backend,
// one per deck slot 0-3, each drawing its current frame into a pixel
// buffer of the output frame's size (0x00RRGGBB, bottom row first).
//
// The render thread of a deck draws its slot while the engine thread moves
// the pointer, zooms and pans it: every call on a slot holds the slot's
// lock. Operations on a slot outside 0-3, or before a successful
// flash_init, do nothing (flash_slot_pixels gives null, counts give 0).
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

constexpr int FLASH_SLOTS = 4;
constexpr size_t FLASH_PATH_MAX = 256;  // a movie path, terminator included
constexpr int32_t FLASH_CWD_MAX = 4096;  // the working folder a movie path starts from

struct flash_slot {
  uint8_t created;             // the backend made the slot's player
  uint32_t* pixels;            // width x height, rows bottom-up; null without a buffer
  int32_t width, height;       // the output frame's size at flash_init
  int32_t bounds[4];           // {0, 0, width, height}
  int32_t current_frame;       // the player's frame at the last draw call
  int32_t drawn_frame;         // the frame last drawn; -1 forces the next draw
  int32_t redraw;              // 1 after pointer input: the next draw draws
};

struct flash_host_state {
  flash_slot slot[FLASH_SLOTS];
  std::vector<uint32_t> buffer[FLASH_SLOTS];
  std::mutex lock[FLASH_SLOTS];
  uint8_t up;  // flash_init succeeded and no shutdown since
};
extern flash_host_state flash_host;

// Sets up all four slots at width x height; true only when the player
// exists, is at least min_version (major << 16 | minor) and all four slots
// report ready. *version_out (when given) gets the installed version, 0
// when there is no player.
bool flash_init(uint32_t min_version, int32_t width, int32_t height, uint32_t* version_out);
// Stops and releases every slot.
void flash_shutdown();
// Loads and starts a movie: 1 when it went to the player, 0 when the path
// does not fit FLASH_PATH_MAX or names a remote address (logged).
int flash_open_movie(int slot, const char* path);
// No movie (the player's "file://"); the next draw draws.
void flash_clear_movie(int slot);
// Draws only when the player's frame moved on or pointer input came since.
void flash_draw(int slot);
uint32_t* flash_slot_pixels(int slot);
void flash_mouse(int slot, int32_t x, int32_t y, uint32_t flags);
void flash_zoom(int slot, int32_t percent);
void flash_pan(int slot, int32_t dx, int32_t dy);
void flash_set_background(int slot, uint32_t colour);
int32_t flash_frame_count(int slot);
// 0 play; 1 stop; 2 one frame back and stop; 3 one frame on and stop;
// anything else nothing.
void flash_frame_control(int slot, int32_t op);

// The path a movie is opened with: a path beginning with '.' goes below
// folder (a '/' between them unless folder ends in '/' or '\'), any other
// path stays as it is. 1 when the result fits cap (terminator included),
// else 0 and out is empty.
int flash_movie_path(const char* folder, const char* path, char* out, size_t cap);
// 1 for an address the host hands a player: a plain path or "file://".
int flash_local_address(const char* url);

// Shuts a host that is up down and clears every record (tests).
void flash_host_reset();
