#pragma once
// Music players: numbered slots that each hold one music file, opened from
// its file path (never from the data pack), run, stopped and positioned.
// Player 0 plays the "music" key's file, player 7 the timeline's music. The
// sound goes through a music backend of plat/ (SDL_mixer in the program),
// which has one stream: the player that ran last is the one heard.
//
// Engine thread only.
#include <cstdint>

#include "plat/music.h"

constexpr int32_t MUSIC_PLAYERS = 68;

struct music_player {
  int32_t open;         // 1 while a file is loaded in this slot
  music_handle* music;  // the loaded file
};

struct music_module {
  music_player music_players[MUSIC_PLAYERS];
  uint8_t music_slots_ready;  // the slots have been cleared once
  uint8_t device_open;        // the sound device is open
  int32_t current;            // the player whose file the stream holds, -1 none
  const music_backend* backend;
};
extern music_module music_state;

// Clears the slots once (later calls do nothing).
void sound_init();
// Loads the file into the slot, releasing what it held; opens the sound
// device on first use. 0 on success, 1 on failure (the slot stays closed).
int32_t music_open(int32_t slot, const char* file);
// Plays an open slot from its start, or resumes it when it is paused.
void music_run(int32_t slot);
// Pauses an open slot: the file stays loaded and keeps its position.
void music_stop(int32_t slot);
// Moves an open slot's music to that many seconds from its start.
void music_seek(int32_t slot, double seconds);
// Halts and releases every open slot and closes the sound device.
void music_release_all();

// Tests: every slot released, the module as at process start on the given
// backend (the program's is music_sdl).
void music_reset(const music_backend* backend = &music_sdl);
