#pragma once
// Helpers the wave-driven picture sources share: the periodic sine of the
// sources' clock and tables of numeric state-line fields.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/text.h"
#include "sources/picture/frame.h"

// sin(2 pi r / period), r the C remainder of t by period converted to single
// precision; a period of 0 has no wave.
inline double periodic_sin(int64_t t, int32_t period) {
  if (period == 0) return 0.0;
  const float r = float(t % period);
  return std::sin(r * 6.283185306 / period);
}

// A numeric field of a slot state with its state-line name and the range a
// state line is clamped into; a table ends with a row whose name is null.
struct field_line {
  const char* name;
  size_t offset;
  uint8_t is_byte;  // u8 field, else i32
  int32_t min, max;
};

inline int32_t field_get(const void* st, const field_line* l) {
  const uint8_t* p = static_cast<const uint8_t*>(st) + l->offset;
  if (l->is_byte) return *p;
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Writes "name,%d" for each row in order.
inline void field_lines_write(const source_call* rec, const void* st, const field_line* table) {
  for (const field_line* l = table; l->name; ++l) state_write(rec, "%s,%d", l->name, field_get(st, l));
}

// Applies the line to the row of that name, clamped into its range; 1 when a
// row took it.
inline int field_lines_apply(const state_fields* f, void* st, const field_line* table) {
  for (const field_line* l = table; l->name; ++l) {
    if (std::strcmp(l->name, f->name)) continue;
    const int32_t v = atoi_clamp(f->value, l->min, l->max);
    uint8_t* p = static_cast<uint8_t*>(st) + l->offset;
    if (l->is_byte)
      *p = uint8_t(v);
    else
      std::memcpy(p, &v, sizeof v);
    return 1;
  }
  return 0;
}
