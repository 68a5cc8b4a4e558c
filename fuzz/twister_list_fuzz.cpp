// The twister's list ("twister\list.txt"), a picture a line, loaded by the
// source from a pack of the list, with a 1024 x 1024 texture "t.tga", a
// small picture "s.tga" the source refuses and a small depth picture on
// disk beside it (written once: the texture is 4 MB); each deck shows one
// of the textures that loaded for two frames.
#include <string>

#include "core/decks/slots.h"
#include "fuzz/fuzz.h"
#include "sources/picture/sources.h"
#include "sources/picture/twister.h"

int fuzz_twister_list(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  twister_reset();
  static const bool pictures = [] {
    fuzz_write("dat/twister/t.tga", fuzz_tga(TWISTER_TEXTURE_SIZE, TWISTER_TEXTURE_SIZE));
    fuzz_write("dat/twister/s.tga", fuzz_tga(8, 8));
    fuzz_write("dat/twister/d.tga", fuzz_tga(8, 8));
    return true;
  }();
  (void)pictures;
  const int32_t row =
      fuzz_engine_load("twister", {{"twister\\list.txt", std::string(reinterpret_cast<const char*>(data), size)}});
  if (row >= 0) {
    const int32_t decks[4] = {row, row, row, row};
    fuzz_engine_decks(decks);
    for (int32_t d = 0; d < 4; ++d) fuzz_engine_apply(slot_call, d, "pic," + std::to_string(d * 21));
    for (int f = 0; f < 2; ++f) fuzz_engine_frame(false);
    fuzz_engine_unload(row);
  }
  twister_reset();
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_twister_list)
