// JPEG pictures through the loader: from the data folder, then as an entry
// of the pack with entries after it, which the reader must neither count
// among the picture's bytes nor read.
#include <string>

#include "core/base/datapack.h"
#include "fuzz/fuzz.h"

int fuzz_jpeg(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_load_picture("p.jpg", data, size);
  // Stored plain, as JPEG entries are: 600,000 bytes would let a header
  // measured against the rest of the pack name 16384 x 16384.
  static const std::string after(600000, '\xD9');
  fuzz_open_pack({{"p.jpg", std::string(reinterpret_cast<const char*>(data), size)}, {"after.jpg", after}});
  fuzz_load_picture("p.jpg", data, size);
  datapack_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_jpeg)
