/*
 * Keeps a table of loaded music handles and passes play, pause and seek to an exchangeable backend
 * for one current slot at a time. music_open fills a slot and opens the device on first need;
 * music_run makes that slot current, and stop and seek then act on it alone. The device stays open
 * across slot changes until music_release_all.
 */
#include "core/time/music.h"

music_module music_state = {{}, 0, 0, -1, &music_sdl};

namespace {

// Overwrites the slots without releasing their handles, so it must run only while none is open.
void slots_clear() {
  for (music_player& p : music_state.music_players) p = music_player{};
  music_state.current = -1;
  music_state.music_slots_ready = 1;
}

// A slot that a caller may act on: within the table and open.
music_player* open_slot(int32_t slot) {
  if (!music_state.music_slots_ready || slot < 0 || slot >= MUSIC_PLAYERS) return nullptr;
  music_player* p = &music_state.music_players[slot];
  return p->open ? p : nullptr;
}

void slot_release(int32_t slot) {
  music_player& p = music_state.music_players[slot];
  // The current music is halted before its handle is released, so the backend is not left playing
  // it.
  if (music_state.current == slot) {
    music_state.backend->halt();
    music_state.current = -1;
  }
  music_state.backend->release(p.music);
  p = music_player{};
}

}  // namespace

void sound_init() {
  if (!music_state.music_slots_ready) slots_clear();
}

int32_t music_open(int32_t slot, const char* file) {
  sound_init();
  if (slot < 0 || slot >= MUSIC_PLAYERS) return 1;
  // The old music goes before the new file is tried, so a failed load leaves the slot empty.
  if (music_state.music_players[slot].open) slot_release(slot);
  if (!music_state.device_open) {
    if (music_state.backend->device_open() != 0) return 1;
    music_state.device_open = 1;
  }
  music_handle* m = music_state.backend->load(file);
  if (!m) return 1;
  music_state.music_players[slot] = music_player{1, m};
  return 0;
}

void music_run(int32_t slot) {
  music_player* p = open_slot(slot);
  if (!p) return;
  // Only the current slot can resume; any other starts through play and takes over as current.
  if (music_state.current == slot && music_state.backend->paused()) {
    music_state.backend->resume();
    return;
  }
  music_state.backend->play(p->music);
  music_state.current = slot;
}

void music_stop(int32_t slot) {
  if (!open_slot(slot) || music_state.current != slot) return;
  // The slot stays current, which lets a later music_run resume it.
  music_state.backend->pause();
}

void music_seek(int32_t slot, double seconds) {
  if (!open_slot(slot) || music_state.current != slot) return;
  music_state.backend->set_position(seconds);
}

void music_release_all() {
  if (!music_state.music_slots_ready) return;
  for (int32_t slot = 0; slot < MUSIC_PLAYERS; ++slot)
    if (music_state.music_players[slot].open) slot_release(slot);
  if (music_state.device_open) {
    music_state.backend->device_close();
    music_state.device_open = 0;
  }
}

void music_reset(const music_backend* backend) {
  // Handles and device are given back through the old backend before the new one replaces it.
  music_release_all();
  music_state = music_module{{}, 0, 0, -1, backend};
}
