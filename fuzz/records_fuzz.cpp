// A records text read as a replay file, then played through the records
// player at a few clocks: time stamps, macros and brace expansion.
#include <cstdint>
#include <string>

#include "core/script/player.h"
#include "core/script/records.h"
#include "fuzz/fuzz.h"

int fuzz_records(const uint8_t* data, size_t size) {
  fuzz_begin();
  records_reset();
  player_reset();
  const std::string text(reinterpret_cast<const char*>(data), size);
  records_load_text(text.c_str());
  for (int32_t clock : {0, 1000, 600000, INT32_MAX}) records_play(clock, nullptr, nullptr);
  records_reset();
  player_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_records)
