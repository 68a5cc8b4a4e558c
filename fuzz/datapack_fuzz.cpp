// A data pack file: opened, then every entry loaded and opened as the
// engine's loaders do, and read through the handle to its end (in place, or
// inflated when it is stored packed).
#include <cstdlib>

#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "fuzz/fuzz.h"

int fuzz_datapack(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_write("lumenvortex.dat", data, size);
  if (datapack_open("") != 0) return 0;
  for (int32_t e = 0; e < pack_entry_count(); e++) {
    char* text = nullptr;
    if (load_file(pack_entry_name(e), &text, 0) >= 0) std::free(text);
    asset_file f = asset_open(pack_entry_name(e));
    char block[256];
    while (f.fd >= 0 && asset_read(&f, block, sizeof block) > 0) continue;  // to the entry's end
    asset_close(&f);
  }
  datapack_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_datapack)
