// TGA pictures through the loader, and a file image in memory as pack
// entries are decoded.
#include "core/base/alloc.h"
#include "fuzz/fuzz.h"
#include "gfx/files/tga.h"

int fuzz_tga(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_load_picture("p.tga", data, size);
  picture pic{};
  tga_decode(data, int64_t(size), &pic, true);
  picture_read_undo(&pic);
  return 0;
}

LV_FUZZ_ENTRY(fuzz_tga)
