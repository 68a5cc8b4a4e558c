// The slider's lists: the input up to a line "#bank" is its main list
// ("slider\list.txt", a bank a line: key, folder, still and cross times,
// blend, order), the rest the list of pictures of each of its folders "a"
// and "b" ("slider\a\list.txt"), which hold a frame-sized picture "p1.tga"
// and a small "p2.tga" on disk. The source is loaded again from a pack of
// the lists; each deck shows one of the banks that loaded, from its start
// and far into its show, for a few frames; then it loads from the built
// pack as at start-up. Folder "a"'s list is stored plain, "b"'s packed, and
// the main list packed when the input's length is odd.
#include <string>
#include <vector>

#include "core/decks/slots.h"
#include "fuzz/fuzz.h"
#include "gfx/picture.h"
#include "sources/picture/slider.h"
#include "sources/picture/sources.h"

int fuzz_slider_list(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  const auto [main_list, bank_list] = fuzz_split(data, size, "#bank");
  fuzz_tga_files({"dat/slider/a/p1.tga", "dat/slider/b/p1.tga"}, gfx_frame_width, gfx_frame_height);
  fuzz_tga_files({"dat/slider/a/p2.tga", "dat/slider/b/p2.tga"}, 4, 4);
  const int32_t row = fuzz_engine_reload(
      "slider", slider_reset,
      {{"slider\\list.txt", main_list}, {"slider\\a\\list.txt", bank_list}, {"slider\\b\\list.txt", bank_list}},
      size % 2 ? std::vector<std::string>{"slider\\list.txt", "slider\\b\\list.txt"}
               : std::vector<std::string>{"slider\\b\\list.txt"});
  if (row >= 0) {
    const int32_t decks[4] = {row, row, row, row};
    fuzz_engine_decks(decks);
    int32_t deck = 0;
    for (int32_t n = 0; n < SLIDER_BANKS && deck < 4; ++n)
      if (slider.banks[n].valid) {
        fuzz_engine_apply(slot_call, deck, "bank," + std::to_string(n));
        if (deck % 2) fuzz_engine_apply(slot_call, deck, "time,100000");
        ++deck;
      }
    for (int f = 0; f < 4; ++f) fuzz_engine_frame(false);
  }
  fuzz_engine_restore("slider", slider_reset);
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_slider_list)
