// Post-effect combo files: the input is each of two files
// "lumenvortex\combos\a.cmb" (stored plain) and "b.cmb" (stored packed) of
// a pack, one after the other (header lines that start with '$', the rest
// post-effect lines run on deck 0's chain), read in place as the engine
// reads every combo file at start-up into a table emptied first; the decks
// render through their chains. Then the new entries go and the table the
// built pack gave comes back.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "fuzz/fuzz.h"
#include "gfx/picture_shares.h"
#include "posteffects/combos/combos.h"
#include "posteffects/posteffects.h"

int fuzz_combo_files(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  constexpr size_t ROWS = std::size(pfx.combo_table);
  static combo_entry loaded[ROWS];
  std::copy(std::begin(pfx.combo_table), std::end(pfx.combo_table), loaded);
  const int32_t count = combos.combo_count;
  std::fill(std::begin(pfx.combo_table), std::end(pfx.combo_table), combo_entry{});
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The walk finds the names in the data folder and opens each from the
  // pack; the names go again with the load, as the other targets' loads
  // must not find them.
  const char* const listed[] = {"dat/lumenvortex/combos/a.cmb", "dat/lumenvortex/combos/b.cmb"};
  for (const char* name : listed) fuzz_write(name, "");
  fuzz_open_pack({{"lumenvortex\\combos\\a.cmb", text}, {"lumenvortex\\combos\\b.cmb", text}},
                 {"lumenvortex\\combos\\b.cmb"});
  combo_load_all();
  for (const char* name : listed) std::filesystem::remove(name);
  fuzz_engine_begin();
  fuzz_engine_mixed_decks();
  fuzz_engine_frame(true);
  fuzz_engine_end();
  std::vector<picture*> icons;  // combos naming one icon file share its picture
  for (combo_entry& c : pfx.combo_table) {
    if (c.label.pixels) free_loaded(&c.label);
    icons.push_back(&c.icon);
    std::free(c.settings);
  }
  picture_release_shared(icons);
  std::copy(std::begin(loaded), std::end(loaded), pfx.combo_table);
  combos.combo_count = count;
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_combo_files)
