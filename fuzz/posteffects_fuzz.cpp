// Post-effect script lines: the first byte picks a deck, each further line
// of the input runs on that deck's settings block, and the four decks
// render through their chains twice. The lines the deck's block writes back
// (its settings as script lines) run on the next deck from its defaults,
// and the decks render again.
#include <string>

#include "core/decks/slots.h"
#include "fuzz/fuzz.h"

int fuzz_posteffects(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz_engine_begin();
  const int deck = data[0] % DECK_CHAINS;
  fuzz_engine_mixed_decks();
  for (const std::string& line : fuzz_lines(data + 1, size - 1)) fuzz_engine_apply(pfx_deck_call, deck, line);
  fuzz_engine_frame(true);
  fuzz_engine_frame(true);
  const int next = (deck + 1) % DECK_CHAINS;
  for (const std::string& line : fuzz_engine_write(pfx_deck_call, deck)) fuzz_engine_apply(pfx_deck_call, next, line);
  fuzz_engine_frame(true);
  fuzz_engine_end();
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_posteffects)
