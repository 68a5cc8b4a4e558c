// Music through SDL_mixer on SDL's audio subsystem.
#include <SDL.h>
#include <SDL_mixer.h>

#include "plat/fs.h"
#include "plat/music.h"

namespace {

Mix_Music* as_mix(music_handle* m) { return reinterpret_cast<Mix_Music*>(m); }

int32_t sdl_device_open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 1;
  // The decoders load on demand; a format whose library is missing fails at
  // its file's load, not here.
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 2048) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 1;
  }
  return 0;
}

void sdl_device_close() {
  Mix_HaltMusic();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // SDL keeps its error texts per thread and frees them only on request; the
  // engine thread that played the music ends soon after.
  SDL_TLSCleanup();
}

music_handle* sdl_load(const char* path) {
  return reinterpret_cast<music_handle*>(Mix_LoadMUS(fs_path(path).c_str()));
}

// Mix_FreeMusic halts the stream when it plays this music.
void music_sdl_release(music_handle* m) { Mix_FreeMusic(as_mix(m)); }
void sdl_play(music_handle* m) { Mix_PlayMusic(as_mix(m), 0); }
void sdl_pause() { Mix_PauseMusic(); }
void sdl_resume() { Mix_ResumeMusic(); }
void sdl_halt() { Mix_HaltMusic(); }
uint8_t sdl_playing() { return Mix_PlayingMusic() ? 1 : 0; }
uint8_t sdl_paused() { return Mix_PausedMusic() ? 1 : 0; }
void sdl_set_position(double seconds) { Mix_SetMusicPosition(seconds); }
double sdl_duration(music_handle* m) { return Mix_MusicDuration(as_mix(m)); }

}  // namespace

const music_backend music_sdl = {"sdl",             sdl_device_open, sdl_device_close, sdl_load,
                                 music_sdl_release, sdl_play,        sdl_pause,        sdl_resume,
                                 sdl_halt,          sdl_playing,     sdl_paused,       sdl_set_position,
                                 sdl_duration};
