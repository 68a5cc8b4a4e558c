// musicgen OUT.mp3: writes the show's music.
#include <cstdio>
#include <string>

#include "tools/musicgen/musicgen.h"

// Exits with 2 for a wrong argument count, 1 when encoding or writing fails and 0 on success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: musicgen OUT.mp3\n");
    return 2;
  }
  std::string error;
  if (!musicgen_write(argv[1], &error)) {
    std::fprintf(stderr, "musicgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
