// Picblur's lists loaded with the start-up's helper beside the load and
// without it: the input up to a line "#bank" is the main list
// ("pictures\list.txt"), what follows up to the next such line the list of
// folder "a", the rest that of folder "b", which bank lines open (and may
// name over and over). Each folder holds a small packed picture "p.tga".
// The load with the helper must make the plain load's entries and, unless
// the table fills, read no more lists than it, decode no more pictures than
// it takes whole (none of a "noload" bank's) and leave no decoded picture
// untaken; then picblur loads from the built pack as at start-up.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/decks/source.h"
#include "fuzz/fuzz.h"
#include "sources/picture/picblur.h"
#include "sources/picture/sources.h"

namespace {

// What a load left in picblur's table.
std::vector<std::string> picblur_entries() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < picblur.count; ++i) {
    const picblur_entry& e = picblur.entries[i];
    out.push_back(std::string(e.path) + " " + std::to_string(e.bank) + " " + std::to_string(e.pic.width) + "x" +
                  std::to_string(e.pic.height) + " " + std::to_string(e.pic.type) + " " + std::to_string(e.deferred) +
                  (e.pic.pixels ? " pixels" : ""));
  }
  return out;
}

}  // namespace

int fuzz_picblur_early(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  const auto [list, banks] = fuzz_split(data, size, "#bank");
  const auto [a, b] = fuzz_split(reinterpret_cast<const uint8_t*>(banks.data()), banks.size(), "#bank");
  const std::string tga = fuzz_tga(4, 3);
  const int32_t row = fuzz_engine_reload("picblur", picblur_reset,
                                         {{"pictures\\list.txt", list},
                                          {"pictures\\a\\list.txt", a},
                                          {"pictures\\b\\list.txt", b},
                                          {"pictures\\p.tga", tga},
                                          {"pictures\\a\\p.tga", tga},
                                          {"pictures\\b\\p.tga", tga}});
  if (row >= 0) {
    const std::vector<std::string> plain = picblur_entries();
    const int32_t lists_read = picblur.lists_read;
    picblur_reset();
    picblur_early_start();
    source_call rec;
    src_picblur(MSG_LOAD, &rec);
    // A full table ends the load's reading where the helper, which cannot
    // tell which lines will make entries, reads on.
    const early_pictures& e = picblur.early;
    const bool full = picblur.count >= PICBLUR_MAX;
    int32_t whole = 0;
    for (int32_t i = 0; i < picblur.count; ++i) whole += !picblur.entries[i].deferred;
    if (picblur_entries() != plain || picblur.lists_read != lists_read || picblur.lists_read > PICBLUR_LIST_READS ||
        (!full && (e.lists_read > lists_read || e.decoded > whole || e.untaken != 0)))
      std::abort();
  }
  fuzz_engine_restore("picblur", picblur_reset);
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_picblur_early)
