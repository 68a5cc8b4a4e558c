// The vuxel grid file ("izoload.dat": palette, object and cell lines) as a
// data-pack entry through the grid reader, and the four decks showing the
// grid it left for a few frames. An input of odd length is stored packed,
// one of even length plain.
#include <string>
#include <vector>

#include "core/decks/source.h"
#include "fuzz/fuzz.h"
#include "sources/production/sources.h"
#include "sources/production/vuxel.h"

int fuzz_vuxel_grid(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  const int32_t row = fuzz_engine_row("vuxel");
  if (source_rows[row].entry != src_vuxel) return 0;
  fuzz_open_pack({{"izoload.dat", std::string(reinterpret_cast<const char*>(data), size)}},
                 size % 2 ? std::vector<std::string>{"izoload.dat"} : std::vector<std::string>{});
  izo_load();
  const int32_t decks[4] = {row, row, row, row};
  fuzz_engine_decks(decks);
  for (int f = 0; f < 3; ++f) fuzz_engine_frame(false);
  fuzz_engine_end();
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_vuxel_grid)
