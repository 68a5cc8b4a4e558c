// JPEG pictures through the loader.
#include "fuzz/fuzz.h"

int fuzz_jpeg(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_load_picture("p.jpg", data, size);
  return 0;
}

LV_FUZZ_ENTRY(fuzz_jpeg)
