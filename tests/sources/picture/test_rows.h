#pragma once
// A registry for the tests of the sources compiled in without a row of
// their own (twister, mapping), with shifter's row beside them.
#include <cstring>

#include "core/decks/source.h"
#include "sources/picture/sources.h"

namespace src_test {

inline source_row test_rows[4];

// Puts the table in place of the built-in one, every row off; the fixture's
// clean() puts the built-in table back.
inline void use_test_rows() {
  const source_row rows[4] = {
      {src_shifter, "shifter", "shifter", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
      {src_twister, "twister", "twister", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
      {src_mapping, "mapping", "mapping", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
      {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
  };
  std::memcpy(test_rows, rows, sizeof rows);
  source_rows = test_rows;
}

}  // namespace src_test
