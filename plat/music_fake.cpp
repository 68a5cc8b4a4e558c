// A backend that plays nothing and records its calls for the tests.
#include <cstdint>
#include <cstdio>

#include "plat/music.h"

music_fake_state music_fake_log;

void music_fake_reset() { music_fake_log = music_fake_state{}; }

namespace {

// A handle is the load number stored in the pointer, with no memory behind it, so it must not be
// dereferenced.
int32_t handle_number(music_handle* m) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(m)); }

void music_note(const char* what, music_handle* m) {
  music_fake_log.calls.push_back(std::string(what) + " #" + std::to_string(handle_number(m)));
}

// The call is recorded even when it is set to fail.
int32_t fake_device_open() {
  music_fake_log.calls.push_back("device_open");
  return music_fake_log.device_fails ? 1 : 0;
}

void fake_device_close() {
  music_fake_log.calls.push_back("device_close");
  music_fake_log.is_playing = music_fake_log.is_paused = 0;
}

music_handle* fake_load(const char* path) {
  // A failed load is noted without a number and does not count: good, failing, good gives #1,
  // failed, #2.
  if (music_fake_log.fail_path == path) {
    music_fake_log.calls.push_back(std::string("load ") + path + " failed");
    return nullptr;
  }
  // Counting up before use makes the first handle 1, which keeps it apart from the null of a
  // failed load.
  const intptr_t n = ++music_fake_log.loads;
  music_fake_log.calls.push_back(std::string("load ") + path + " #" + std::to_string(n));
  return reinterpret_cast<music_handle*>(n);
}

void music_fake_release(music_handle* m) { music_note("release", m); }

// Playing while paused starts afresh, so the pause is cleared.
void fake_play(music_handle* m) {
  music_note("play", m);
  music_fake_log.is_playing = 1;
  music_fake_log.is_paused = 0;
}

void fake_pause() {
  music_fake_log.calls.push_back("pause");
  // A pause with nothing playing is recorded but changes no state.
  if (music_fake_log.is_playing) music_fake_log.is_paused = 1;
}

void fake_resume() {
  music_fake_log.calls.push_back("resume");
  music_fake_log.is_paused = 0;
}

void fake_halt() {
  music_fake_log.calls.push_back("halt");
  music_fake_log.is_playing = music_fake_log.is_paused = 0;
}

// The flag does not drop by itself, as music reaching its end would make it; fake_halt or
// fake_device_close clears it.
uint8_t fake_playing() { return music_fake_log.is_playing; }
uint8_t fake_paused() { return music_fake_log.is_paused; }

void fake_set_position(double seconds) {
  char text[48];
  // A position of 1.5 is recorded as "position 1.500".
  std::snprintf(text, sizeof text, "position %.3f", seconds);
  music_fake_log.calls.push_back(text);
}

// The fake plays nothing, so it knows no length.
double fake_duration(music_handle*) { return -1.0; }

}  // namespace

const music_backend music_fake = {"fake",             fake_device_open, fake_device_close, fake_load,
                                  music_fake_release, fake_play,        fake_pause,        fake_resume,
                                  fake_halt,          fake_playing,     fake_paused,       fake_set_position,
                                  fake_duration};
