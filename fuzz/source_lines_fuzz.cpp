// The state lines of every built source: the first byte picks a registry
// row (the next loaded one when that row did not load), which goes fresh
// into deck 0; each further line of the input is applied to it as a state
// line, then the deck steps and renders. The lines the source writes back
// are applied to a fresh instance in deck 1, which renders too.
#include <string>
#include <vector>

#include "core/decks/slots.h"
#include "fuzz/fuzz.h"

int fuzz_source_lines(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz_engine_begin();
  const std::vector<int32_t>& rows = fuzz_engine_rows();
  int32_t row = rows.front();
  for (int32_t r : rows)
    if (r >= data[0] % SOURCE_ROWS) {
      row = r;
      break;
    }
  const int32_t decks[4] = {row, row, row, row};
  fuzz_engine_decks(decks);
  for (const std::string& line : fuzz_lines(data + 1, size - 1)) fuzz_engine_apply(slot_call, DECK_DOWN, line);
  fuzz_engine_frame(false);
  for (const std::string& line : fuzz_engine_write(slot_call, DECK_DOWN)) fuzz_engine_apply(slot_call, DECK_UP, line);
  fuzz_engine_frame(false);
  fuzz_engine_end();
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_source_lines)
