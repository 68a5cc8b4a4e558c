// The crypto source's seed phrase: line k of the input is the configured
// word "crypto_phrase_<k>" (one line more than the phrase has words). Every
// deck takes the source, which builds its puzzle from the phrase, and
// renders it; then the puzzle walks a step, advances its choices, checks
// its bits and is drawn again.
#include <string>
#include <vector>

#include "core/decks/source.h"
#include "fuzz/fuzz.h"
#include "gfx/picture.h"
#include "sources/production/crypto.h"
#include "sources/production/sources.h"

int fuzz_crypto_phrase(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  const int32_t row = fuzz_engine_row("crypto");
  if (source_rows[row].entry != src_crypto) return 0;
  std::vector<std::string> config;
  for (const std::string& word : fuzz_lines(data, size)) {
    if (config.size() > size_t(CRYPTO_GROUPS)) break;
    config.push_back("crypto_phrase_" + std::to_string(config.size() + 1) + "=" + word);
  }
  fuzz_engine_config(config);
  const int32_t decks[4] = {row, row, row, row};
  fuzz_engine_decks(decks);
  fuzz_engine_frame(false);
  crypto_state* st = &crypto.crypto_template;
  crypto_walk_step(st);
  crypto_choice_advance_all(st);
  crypto_bit_dump_check(st);
  std::vector<uint32_t> frame(size_t(gfx_frame_width) * (gfx_frame_height + 1));
  crypto_render(frame.data(), st);
  fuzz_engine_end();
  fuzz_engine_config({});
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_crypto_phrase)
