#pragma once
// The picture record: the pixels and size of a loaded or drawn picture. The
// allocator and the asset loader fill and release it; the graphics library
// draws on it (gfx/picture.h).
#include <cstdint>

struct picture {
  uint8_t type;             // 1 = 8-bit, 2 = 32-bit 0x00RRGGBB; 0 = no pixels yet
  int32_t width;
  int32_t height;
  uint8_t* pixels;          // rows top-down, exactly width pixels each
  uint8_t* palette_planes;  // 3 x 256 bytes: blue, green, red planes (colour-mapped TGA)
  uint8_t* palette_rgb;     // 256 x {r, g, b} (colour-mapped TGA)
  uint8_t alpha_mode;       // 2 = the file carried alpha
};

enum : uint8_t { PIC_NONE = 0, PIC_8BIT = 1, PIC_32BIT = 2 };
