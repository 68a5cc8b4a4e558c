#pragma once
// The twister source's module data, shared with its tests.
#include <cstdint>

#include "gfx/picture.h"
#include "sources/picture/frame.h"

constexpr int32_t TWISTER_TEXTURES = 64;
constexpr int32_t TWISTER_TEXTURE_SIZE = 1024;  // every texture is 32-bit, this wide and high
constexpr int32_t TWISTER_MAP_SIZE = 1536;
constexpr int32_t TWISTER_TABLE = 2048;
// Depths stay below this: 255 + trunc(sqrt(2 x 768 x 768)) / 2 = 798.
constexpr int32_t TWISTER_DEPTHS = 1024;
// The tunnel is drawn in this many pixels, in this order, whatever the frame.
constexpr int32_t TWISTER_W = 1280, TWISTER_H = 720;

struct twister_state {
  int32_t pic;
  int32_t level;  // scale of the spectrum sum that turns the texture
  uint8_t fft;
};

struct twister_module {
  picture_list textures;  // own textures first, at most TWISTER_TEXTURES
  // TWISTER_MAP_SIZE squared, addressed about the map's middle: entry
  // (768 + uy) x 1536 + 768 + ux holds the depth at (|ux|, |uy|) from the
  // corner (low 16 bits) and the angle round the middle (high 16 bits), so
  // one load serves both lookups of a pixel.
  uint32_t* maps;
  int32_t centre_x[TWISTER_TABLE], centre_y[TWISTER_TABLE];
  int32_t depth_column[TWISTER_TABLE], depth_twist[TWISTER_TABLE];
  float phase;   // the animation phase of every deck, 0..1023
  int32_t step;  // its whole part
  twister_state templ;
  source_panel panel;
};
extern twister_module twister;
