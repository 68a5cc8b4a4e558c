// The Flash host over the platform's Flash backend.
#include "sources/media/swfplay/flash_host.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/base/asset.h"
#include "core/base/log.h"
#include "plat/flash.h"

// Runs one Flash player per slot through flash_api and keeps each slot's picture, size and redraw
// marks in shared state. flash_init has to succeed first: it creates the players and buffers and
// raises up, which the per-slot calls check through usable before they take the slot's lock.
// Opening, clearing and pointer input leave marks in drawn_frame and redraw, from which flash_draw
// decides whether to paint again or keep the buffer as it is.
flash_host_state flash_host;

namespace {

bool usable(int slot) { return slot >= 0 && slot < FLASH_SLOTS && flash_host.up && flash_host.slot[slot].created; }

// Releases the slot's player and buffer; the caller holds the slot's lock.
void slot_release(int slot) {
  flash_slot& s = flash_host.slot[slot];
  if (s.created) {
    flash_api->stop(slot);
    flash_api->destroy(slot);
  }
  flash_host.buffer[slot].clear();
  flash_host.buffer[slot].shrink_to_fit();
  s = flash_slot{};
}

// The slot's set-up; true when it counts as ready.
bool slot_setup(int slot, int32_t width, int32_t height) {
  flash_slot& s = flash_host.slot[slot];
  s = flash_slot{};
  const int made = flash_api->create(slot, width, height);
  if (made < 0) {
    log_line("> flash < no player for slot %d", slot);
    return false;
  }
  // Set before the size check, so that slot_release destroys the player even when the slot ends up
  // without a buffer.
  s.created = 1;
  if (width <= 0 || height <= 0) return false;  // no buffer
  flash_host.buffer[slot].assign(size_t(width) * size_t(height), 0);
  s.pixels = flash_host.buffer[slot].data();
  s.width = width, s.height = height;
  s.bounds[2] = width, s.bounds[3] = height;
  s.drawn_frame = -1;
  // A player made with result 0 exists but does not count as ready; flash_init then fails and
  // releases it.
  return made == 1;
}

}  // namespace

int flash_movie_path(const char* folder, const char* path, char* out, size_t cap) {
  if (!cap) return 0;
  int n;
  if (path[0] == '.') {
    const size_t len = std::strlen(folder);
    const bool ends = len && (folder[len - 1] == '/' || folder[len - 1] == '\\');
    n = std::snprintf(out, cap, "%s%s%s", folder, ends ? "" : "/", path);
  } else {
    n = std::snprintf(out, cap, "%s", path);
  }
  // snprintf returns the length the whole text needs, so cap or more means the path was cut; a cut
  // path is emptied rather than used.
  if (n < 0 || size_t(n) >= cap) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

int flash_local_address(const char* url) {
  // A scheme is a letter, then letters, digits, '+', '-' or '.', then ':';
  // one letter before the ':' is a drive.
  size_t k = 0;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return 1;
  while (std::isalnum(static_cast<unsigned char>(url[k])) || url[k] == '+' || url[k] == '-' || url[k] == '.') ++k;
  if (url[k] != ':' || k < 2) return 1;
  return k == 4 && !strncasecmp(url, "file", 4);
}

bool flash_init(uint32_t min_version, int32_t width, int32_t height, uint32_t* version_out) {
  flash_host_reset();
  const uint32_t version = flash_api->version();
  if (version_out) *version_out = version;
  if (version == 0) {
    log_line("> flash < no Flash player exists on this system");
    return false;
  }
  if (version < min_version) {
    log_line("> flash < Flash Player v%d.%02d is needed, v%d.%02d is installed", int(min_version >> 16),
             int(min_version & 0xFFFF), int(version >> 16), int(version & 0xFFFF));
    return false;
  }
  int ready = 0;
  for (int slot = 0; slot < FLASH_SLOTS; ++slot) {
    // Let go at the end of each pass: flash_shutdown below takes the same non-recursive locks and
    // must not find one held.
    std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
    if (slot_setup(slot, width, height)) ++ready;
  }
  flash_host.up = 1;
  if (ready == FLASH_SLOTS) return true;
  // Players that came up are not kept for a host that failed.
  flash_shutdown();
  return false;
}

void flash_shutdown() {
  for (int slot = 0; slot < FLASH_SLOTS; ++slot) {
    std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
    slot_release(slot);
  }
  flash_host.up = 0;
}

int flash_open_movie(int slot, const char* path) {
  if (!usable(slot) || !path) return 0;
  char folder[FLASH_CWD_MAX];
  if (!current_dir(folder, FLASH_CWD_MAX)) folder[0] = 0;
  char url[FLASH_PATH_MAX];
  if (!flash_movie_path(folder, path, url, sizeof url)) {
    log_line("> flash < movie path longer than %d characters not opened: %.80s...", int(FLASH_PATH_MAX - 1), path);
    return 0;
  }
  if (!flash_local_address(url)) {
    log_line("> flash < only local movies play, not loaded: %s", url);
    return 0;
  }
  std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
  flash_api->scale(slot, "showAll");
  flash_api->load_movie(slot, url);
  flash_api->zoom(slot, 100);
  flash_api->play(slot);
  // No frame counts as drawn, so the new movie is painted even when it stands on the same frame
  // number as the last one.
  flash_host.slot[slot].drawn_frame = -1;
  flash_host.slot[slot].redraw = 0;
  return 1;
}

void flash_clear_movie(int slot) {
  if (!usable(slot)) return;
  std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
  flash_api->set_movie(slot, "file://");
  flash_host.slot[slot].drawn_frame = -1;
}

void flash_draw(int slot) {
  if (!usable(slot)) return;
  std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
  flash_slot& s = flash_host.slot[slot];
  if (!s.pixels) return;
  s.current_frame = flash_api->current_frame(slot);
  // With frame 5 drawn and still current, and no pointer input since, the buffer keeps its picture
  // and the backend draws nothing.
  if (s.current_frame == s.drawn_frame && !s.redraw) return;
  s.redraw = 0;
  s.drawn_frame = s.current_frame;
  // Four bytes a pixel; without the clearing, the last frame would remain wherever the movie
  // paints nothing.
  std::memset(s.pixels, 0, size_t(s.width) * size_t(s.height) * 4);
  flash_api->draw(slot, s.pixels, s.width, s.height);
}

// The pointer holds until a shutdown, a reset or a new flash_init releases the buffer; a caller
// that keeps it must fetch it again.
uint32_t* flash_slot_pixels(int slot) { return usable(slot) ? flash_host.slot[slot].pixels : nullptr; }

void flash_mouse(int slot, int32_t x, int32_t y, uint32_t flags) {
  if (!usable(slot)) return;
  std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
  flash_host.slot[slot].redraw = 1;
  flash_api->mouse_move(slot, x, y, flags);
}

void flash_zoom(int slot, int32_t percent) {
  if (!usable(slot)) return;
  std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
  // Both calls run under one hold of the lock, so flash_draw cannot paint between the 0 and the
  // new percentage.
  flash_api->zoom(slot, 0);
  flash_api->zoom(slot, percent);
}

void flash_pan(int slot, int32_t dx, int32_t dy) {
  if (!usable(slot)) return;
  std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
  flash_api->pan(slot, dx, dy);
}

void flash_set_background(int slot, uint32_t colour) {
  if (!usable(slot)) return;
  std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
  flash_api->background(slot, colour);
}

int32_t flash_frame_count(int slot) {
  if (!usable(slot)) return 0;
  std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
  return flash_api->total_frames(slot);
}

void flash_frame_control(int slot, int32_t op) {
  if (!usable(slot)) return;
  std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
  const int32_t c = flash_api->current_frame(slot);
  switch (op) {
    case 0: flash_api->play(slot); break;
    case 1: flash_api->stop(slot); break;
    case 2:
    case 3:
      // From frame 10, op 2 goes to 9 and op 3 to 11; the stop follows the jump so that the movie
      // rests there.
      flash_api->goto_frame(slot, op == 2 ? c - 1 : c + 1);
      flash_api->stop(slot);
      break;
    default: break;
  }
}

void flash_host_reset() {
  // Shutdown comes first because it finds the players by their created marks, which the loop below
  // wipes.
  if (flash_host.up) flash_shutdown();
  for (int slot = 0; slot < FLASH_SLOTS; ++slot) {
    std::lock_guard<std::mutex> hold(flash_host.lock[slot]);
    flash_host.slot[slot] = flash_slot{};
    flash_host.buffer[slot].clear();
    flash_host.buffer[slot].shrink_to_fit();
  }
  flash_host.up = 0;
}
