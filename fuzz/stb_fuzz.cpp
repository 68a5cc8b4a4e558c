// Pictures of the stb decoder (the content decides the format): a file
// under a PNG name through the loader, and a file image in memory as pack
// entries are decoded.
#include <cstdlib>

#include "fuzz/fuzz.h"
#include "gfx/files/stb.h"

int fuzz_stb(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_load_picture("p.png", data, size);
  picture pic{};
  pic_decode_stb(data, int32_t(size), &pic);
  std::free(pic.pixels);
  return 0;
}

LV_FUZZ_ENTRY(fuzz_stb)
