#pragma once
// Helpers the wave-driven picture sources share: the periodic sine of the
// sources' clock and tables of numeric state-line fields.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/text.h"
#include "gfx/frames.h"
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

// ---- sources with two picture selectors ("pic1", "pic2") --------------------

// Keys Q / W step picture 1, A / S picture 2, Z / X picture 1 and then set
// picture 2 to it, each inside -4 .. count - 1 with wrap.
inline void two_pictures_keys(const source_call* rec, int32_t* pic1, int32_t* pic2, int32_t count) {
  switch (source_key(rec)) {
    case 'Q': *pic1 = selector_step(*pic1, -1, count); break;
    case 'W': *pic1 = selector_step(*pic1, 1, count); break;
    case 'A': *pic2 = selector_step(*pic2, -1, count); break;
    case 'S': *pic2 = selector_step(*pic2, 1, count); break;
    case 'Z': *pic2 = *pic1 = selector_step(*pic1, -1, count); break;
    case 'X': *pic2 = *pic1 = selector_step(*pic1, 1, count); break;
    default: break;
  }
}

inline void two_pictures_write(const source_call* rec, int32_t pic1, int32_t pic2, const picture_list* list) {
  picture_value_write(rec, "pic1", pic1, list);
  picture_value_write(rec, "pic2", pic2, list);
}

// Applies a state line: "pic1" and "pic2" as picture values, the other names
// through the table.
inline void two_pictures_apply(const source_call* rec, void* st, int32_t* pic1, int32_t* pic2,
                               const picture_list* list, const field_line* table, const char* not_found) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "pic1"))
    picture_value_apply(pic1, f.value, list, not_found);
  else if (!std::strcmp(f.name, "pic2"))
    picture_value_apply(pic2, f.value, list, not_found);
  else
    field_lines_apply(&f, st, table);
}

// The deck's kept frame when keep is set and the deck has one, else null.
inline uint32_t* kept_frame(uint8_t keep, uint8_t slot) {
  uint32_t** k = slot_frame(FRAME_ROLE_KEEP, slot);
  return keep && k ? *k : nullptr;
}
