/*
 * Reads integers and floats from raw file bytes at any alignment; le_f32 moves the bits with
 * memcpy, which keeps to the aliasing rules.
 */
#pragma once
// Little-endian fields of the mesh files.
#include <cstdint>
#include <cstring>

#include "core/base/pack_format.h"

inline uint16_t le_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le_u32(const uint8_t* p) { return pack_get_u32(p); }
inline int32_t le_i32(const uint8_t* p) { return int32_t(pack_get_u32(p)); }
inline float le_f32(const uint8_t* p) {
  const uint32_t bits = pack_get_u32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
