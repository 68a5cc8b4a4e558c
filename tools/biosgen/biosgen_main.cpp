// Writes the PC emulator's BIOS image to the file named on the command
// line (the "bios" file the "ms-dos" source loads).
#include <cstdio>

#include "tools/biosgen/biosgen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: biosgen OUTPUT\n");
    return 2;
  }
  const std::vector<uint8_t> image = biosgen_image();
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
