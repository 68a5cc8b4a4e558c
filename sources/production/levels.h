#pragma once
// The three colour levels (red, green, blue: consecutive i32 of a state)
// that production sources keep as parameters: their state lines, the key
// rows that set them in five steps and the deck's encoders.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/decks/input_state.h"
#include "sources/picture/fields.h"

struct level_lines {
  field_line lines[4];  // "red_level", "green_level", "blue_level": written in this order
  field_line names[7];  // those, then "red", "green", "blue": applied, clamped to 0..255
};

// The tables of levels at byte offset at of a state.
constexpr level_lines level_lines_at(size_t at) {
  const size_t g = at + sizeof(int32_t), b = at + 2 * sizeof(int32_t);
  return {{{"red_level", at, 0, 0, 255}, {"green_level", g, 0, 0, 255}, {"blue_level", b, 0, 0, 255}, {nullptr, 0, 0, 0, 0}},
          {{"red_level", at, 0, 0, 255},
           {"green_level", g, 0, 0, 255},
           {"blue_level", b, 0, 0, 255},
           {"red", at, 0, 0, 255},
           {"green", g, 0, 0, 255},
           {"blue", b, 0, 0, 255},
           {nullptr, 0, 0, 0, 0}}};
}

// Input on the template's levels (red, green, blue in a row): the key rows
// Q..T, A..G and Z..B (without Ctrl) set one level each to 0, 64, 128, 192
// or 255 from left to right; encoders 0..2 of the deck's bank add their
// step x 8, or x 16 while left Ctrl is held, unclamped but kept in the i32
// range.
inline void levels_input(const source_call* rec, int32_t* levels) {
  static constexpr char rows[3][6] = {"QWERT", "ASDFG", "ZXCVB"};
  static constexpr int32_t steps[5] = {0, 64, 128, 192, 255};
  if (const char key = source_key(rec)) {
    for (int k = 0; k < 3; ++k)
      if (const char* at = std::strchr(rows[k], key)) levels[k] = steps[at - rows[k]];
  }
  const input_state* in = rec->input;
  if (!in || in->type != 4) return;
  const int64_t step = in->lctrl ? 16 : 8;
  for (int k = 0; k < 3; ++k) {
    int32_t delta = 0;
    if (!source_encoder(rec, k, &delta)) continue;
    const int64_t v = int64_t(levels[k]) + delta * step;
    levels[k] = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
  }
}
