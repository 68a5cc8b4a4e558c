#pragma once
// A small frame, a multiplication table and pictures for the drawing tests.
// The table is filled with scrambled bytes so that a swapped row and column,
// a wrong row or a missing wrap to 8 bits shows in the results.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/picture.h"
#include "gfx/tables.h"
#include "gfx/raster/line.h"
#include "tests/gfx/raster/bytes.h"

// Deterministic byte source for fixtures.
struct fixture_rng {
  uint32_t s;
  explicit fixture_rng(uint32_t seed) : s(seed) {}
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  uint8_t byte() { return uint8_t(next()); }
};

// 384 rows; rows 256..383 mirror rows 127..0 as at library start-up.
inline std::vector<uint8_t> make_mul_table(uint32_t seed) {
  std::vector<uint8_t> t(384 * 256);
  fixture_rng rng(seed);
  for (int i = 0; i < 256 * 256; ++i) t[i] = rng.byte();
  for (int i = 0; i < 128; ++i)
    for (int c = 0; c < 256; ++c) t[(256 + i) * 256 + c] = t[(127 - i) * 256 + c];
  return t;
}

// A picture with its own pixel storage.
struct owned_picture {
  std::vector<uint8_t> bytes;
  picture pic{};
  owned_picture(int32_t w, int32_t h, int bytes_per_pixel) : bytes(size_t(w) * h * bytes_per_pixel) {
    pic.type = bytes_per_pixel == 4 ? PIC_32BIT : PIC_8BIT;
    pic.width = w;
    pic.height = h;
    pic.pixels = bytes.data();
  }
  uint32_t px32(int32_t x, int32_t y) const {
    const uint8_t* p = &bytes[(size_t(y) * pic.width + x) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  void set32(int32_t x, int32_t y, uint32_t v) {
    uint8_t* p = &bytes[(size_t(y) * pic.width + x) * 4];
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
  }
  void randomise(uint32_t seed) {
    fixture_rng rng(seed);
    for (auto& b : bytes) b = rng.byte();
  }
};

class DrawTest : public ::testing::Test {
 protected:
  std::vector<uint32_t> frame;
  std::vector<uint8_t> table = make_mul_table(7);

  void SetUp() override {
    gfx_mul_table = table.data();
    gfx_mul_table_changed();  // may sit where the last test's table was
    gfx_clip_left = 0;
    gfx_clip_top = 0;
    use_frame(64, 48);
  }
  void TearDown() override {
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    gfx_frame = nullptr;
    gfx_mul_table = nullptr;
    gfx_clip_left = 0;
    gfx_clip_top = 0;
  }

  // Resizes the frame (cleared to fill) and makes it the default frame.
  void use_frame(int32_t w, int32_t h, uint32_t fill = 0) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    frame.assign(size_t(w) * h, fill);
    gfx_frame = frame.data();
    gfx_row_table_init();
  }
  int32_t W() const { return gfx_frame_width; }
  int32_t H() const { return gfx_frame_height; }
  uint32_t* buf() { return frame.data(); }
  uint32_t& at(int32_t x, int32_t y) { return frame[size_t(y) * gfx_frame_width + x]; }
  uint8_t M(int r, int c) const { return table[size_t(r) * 256 + c]; }
  void randomise_frame(uint32_t seed) {
    fixture_rng rng(seed);
    for (auto& p : frame) p = rng.next() * 2654435761u;
  }
  // Pixels that differ from a copy taken before drawing.
  int changed_since(const std::vector<uint32_t>& before) const {
    int n = 0;
    for (size_t i = 0; i < frame.size(); ++i) n += frame[i] != before[i];
    return n;
  }
};

// The drawing tests' plain colours.
inline const uint8_t kWhite[3] = {255, 255, 255};
inline const uint8_t kColour[3] = {0x12, 0x34, 0x56};
