#pragma once
// The luma key table: seven slots of ramps that the luma-keyed blends read
// (slots 0..3 the post-effects of each deck, 4..6 the faders). Each of the
// three arrays is stored for all seven slots one after the other. A slot
// is built for a key level before a blend reads it.
#include <cstdint>

enum : int32_t { LUMA_KEY_SLOTS = 7, LUMA_KEY_ENTRIES = 768 };

struct luma_key_tables {
  // 768 entries of three equal words: a blend-table row times 256.
  uint32_t key_rows[LUMA_KEY_SLOTS][LUMA_KEY_ENTRIES * 3];
  // The same values, one word per entry.
  uint32_t key_rows1[LUMA_KEY_SLOTS][LUMA_KEY_ENTRIES];
  // 768 entries of three equal words f x 0x00010001, f a cross-fade factor 0..255.
  uint32_t key_factors[LUMA_KEY_SLOTS][LUMA_KEY_ENTRIES * 3];
};

extern luma_key_tables luma_key_table;
