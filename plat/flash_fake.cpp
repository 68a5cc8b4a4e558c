// The tests' Flash players: every call recorded in order, frames advanced
// by the test, and a drawing that tells slot, frame and row apart.
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "plat/flash.h"

// Plain data without a lock. Tests set the totals, failures and readiness here directly, and the
// functions below read them at each call.
flash_fake_state flash_fake_players;

namespace {

// Orders the calls of all slots; relaxed, so it orders without
// synchronising the callers.
std::atomic<uint64_t> call_seq{0};

// Guards the per-slot arrays; the functions record a call first, so one with a bad slot still
// shows in the log.
bool valid(int slot) { return slot >= 0 && slot < FLASH_BACKEND_SLOTS; }

// The attribute has the compiler check the arguments from the third on against the format in the
// second.
void record(int slot, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void record(int slot, const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  // Slots outside 0-3, and the -1 that version passes, go to the extra last log. Text beyond 511
  // characters is cut by the buffer above.
  flash_fake_players.log[valid(slot) ? slot : FLASH_BACKEND_SLOTS].emplace_back(
      call_seq.fetch_add(1, std::memory_order_relaxed), line);
}

uint32_t version() {
  record(-1, "version");
  return flash_fake_players.version;
}
// A slot set to fail returns -1 and keeps its old created mark and frame. One set to not ready
// counts as created and starts at frame 0, but returns 0 instead of 1.
int create(int slot, int32_t width, int32_t height) {
  record(slot, "create %d %dx%d", slot, width, height);
  flash_fake_state& f = flash_fake_players;
  if (!valid(slot) || f.fail[slot]) return -1;
  f.created[slot] = 1;
  f.frame[slot] = 0;
  return f.not_ready[slot] ? 0 : 1;
}
void destroy(int slot) {
  record(slot, "destroy %d", slot);
  if (valid(slot)) flash_fake_players.created[slot] = 0;
}
int32_t total_frames(int slot) {
  record(slot, "frames %d", slot);
  return valid(slot) ? flash_fake_players.total[slot] : 0;
}
int32_t current_frame(int slot) {
  record(slot, "frame %d", slot);
  return valid(slot) ? flash_fake_players.frame[slot] : 0;
}
void scale(int slot, const char* mode) { record(slot, "scale %d %s", slot, mode); }
void load_movie(int slot, const char* url) { record(slot, "load %d %s", slot, url); }
void set_movie(int slot, const char* url) { record(slot, "movie %d %s", slot, url); }
void zoom(int slot, int32_t percent) { record(slot, "zoom %d %d", slot, percent); }
void pan(int slot, int32_t dx, int32_t dy) { record(slot, "pan %d %d %d", slot, dx, dy); }
void play(int slot) { record(slot, "play %d", slot); }
void stop(int slot) { record(slot, "stop %d", slot); }
// Only recorded: the frame that current_frame and draw report does not move with it.
void goto_frame(int slot, int32_t frame) { record(slot, "goto %d %d", slot, frame); }
// The colour is written without leading zeros: 0x00ff00 is recorded as "ff00".
void background(int slot, uint32_t colour) { record(slot, "background %d %x", slot, colour); }
// Fills each row with one value. Slot 1 at frame 2 gives row 3 the pixel 0x102003: the slot from
// bit 20, the frame from bit 12, the row below.
void draw(int slot, uint32_t* pixels, int32_t width, int32_t height) {
  record(slot, "draw %d", slot);
  if (!valid(slot)) return;
  const int32_t frame = flash_fake_players.frame[slot];
  ++flash_fake_players.draws[slot];
  for (int32_t row = 0; row < height; ++row)
    std::fill_n(pixels + size_t(row) * size_t(width), width, flash_fake_pixel(slot, frame, row));
}
void mouse_move(int slot, int32_t x, int32_t y, uint32_t flags) {
  record(slot, "mouse %d %d %d %u", slot, x, y, flags);
}

}  // namespace

const flash_backend flash_fake = {"fake", version, create,     destroy,    total_frames, current_frame,
                                  scale,  load_movie, set_movie, zoom,       pan,          play,
                                  stop,   goto_frame, background, draw,      mouse_move};

// The sequence counter runs on, which does no harm because only the order of the numbers matters.
void flash_fake_reset() { flash_fake_players = flash_fake_state{}; }

// Adds n without wrapping or stopping at the slot's total; a negative n moves back.
void flash_fake_advance(int slot, int32_t n) {
  if (valid(slot)) flash_fake_players.frame[slot] += n;
}

// Merges the logs of all slots and sorts them by sequence number. The numbers are unique, so the
// text never decides the order. The logs themselves keep their entries.
std::vector<std::string> flash_fake_calls() {
  std::vector<std::pair<uint64_t, std::string>> all;
  for (const auto& log : flash_fake_players.log) all.insert(all.end(), log.begin(), log.end());
  std::sort(all.begin(), all.end());
  std::vector<std::string> calls;
  for (auto& c : all) calls.push_back(std::move(c.second));
  return calls;
}

// Empties the logs only; frames, draw counts and created marks stay, unlike after
// flash_fake_reset.
void flash_fake_forget() {
  for (auto& log : flash_fake_players.log) log.clear();
}
