#pragma once
// Music playback: one stream of a decoded music file on the sound device.
// Each backend is a table of functions, listed by name in music_backends:
// the program plays through SDL_mixer, tests through the fake, which plays
// nothing and records every call.
//
// SDL_mixer has a single music stream: playing a file stops whatever the
// stream played before, and pause, resume, halt and the position act on the
// stream, not on a file.
#include <cstdint>
#include <string>
#include <vector>

struct music_handle;  // one loaded file, owned by the caller of load

struct music_backend {
  const char* name;
  int32_t (*device_open)();  // 0 when the sound device is ready
  void (*device_close)();
  music_handle* (*load)(const char* path);  // a file path; null when it cannot be played
  void (*release)(music_handle* music);     // halts the stream first when it plays this file
  void (*play)(music_handle* music);        // from the start, once
  void (*pause)();
  void (*resume)();
  void (*halt)();
  uint8_t (*playing)();  // 1 while the stream holds music, paused or not
  uint8_t (*paused)();
  void (*set_position)(double seconds);  // from the start of the file
  double (*duration)(music_handle* music);  // seconds; negative when unknown
};

extern const music_backend music_sdl;
extern const music_backend music_fake;

// The backends by name ("sdl", "fake"), ended by a null entry.
extern const music_backend* const music_backends[];
const music_backend* music_backend_find(const char* name);  // null when unknown

// The fake's record of calls, one text each: "device_open", "device_close",
// "load <path> #<n>" (n counts loads from 1), "release #<n>", "play #<n>",
// "pause", "resume", "halt", "position <seconds, %.3f>".
struct music_fake_state {
  std::vector<std::string> calls;
  std::string fail_path;     // load of this path fails
  uint8_t device_fails = 0;  // device_open fails
  int32_t loads = 0;
  uint8_t is_playing = 0;
  uint8_t is_paused = 0;
};
extern music_fake_state music_fake_log;
void music_fake_reset();
