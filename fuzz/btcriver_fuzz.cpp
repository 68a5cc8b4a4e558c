// The btcriver source's table ("btcriver\data.csv"), loaded by the source
// and played by the four decks at a few clocks.
#include <climits>
#include <string>

#include "core/startup/clock.h"
#include "fuzz/fuzz.h"

int fuzz_btcriver(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  rec_clock_store(0);
  const int32_t row =
      fuzz_engine_load("btcriver", {{"btcriver\\data.csv", std::string(reinterpret_cast<const char*>(data), size)}});
  if (row < 0) return 0;
  const int32_t decks[4] = {row, row, row, row};
  fuzz_engine_decks(decks);
  for (int32_t clock : {0, 1000, 7000, 600000, INT32_MAX}) {
    rec_clock_store(clock);
    fuzz_engine_frame(false);
  }
  fuzz_engine_unload(row);
  rec_clock_store(0);
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_btcriver)
