/*
 * Finds a music backend by its name in a table whose null entry ends the search.
 */
#include "plat/music.h"

#include <cstring>

const music_backend* const music_backends[] = {&music_sdl, &music_fake, nullptr};

const music_backend* music_backend_find(const char* name) {
  for (const music_backend* const* b = music_backends; *b; ++b)
    if (std::strcmp((*b)->name, name) == 0) return *b;
  return nullptr;
}
