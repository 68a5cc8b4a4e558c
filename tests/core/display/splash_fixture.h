#pragma once
// Splash tests: the display fixture in a scratch folder where the two splash
// pictures can be written as TGA files.
#include <string>
#include <vector>

#include "core/display/splash.h"
#include "gfx/files/tga.h"
#include "tests/core/display/display_fixture.h"
#include "tests/gfx/support/scratch.h"

class splash_fixture : public display_fixture {
 protected:
  void SetUp() override {
    display_fixture::SetUp();
    splash_reset();
    display_fake_bounds(0, 0, 0, 1280, 1024);
  }
  void TearDown() override {
    splash_reset();
    display_fixture::TearDown();
  }

  // A TGA of w x h at the depth (32: pixel value = row, so the blue byte
  // tells the row; 8: every byte `grey`).
  static void write_tga(const std::string& name, int w, int h, uint8_t depth, uint8_t grey = 0) {
    std::vector<uint8_t> f(TGA_HEADER_BYTES);
    tga_header_fill(f.data(), depth == 8 ? 3 : 2, w, h, depth);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (depth == 8) {
          f.push_back(grey);
        } else {
          const uint8_t px[4] = {static_cast<uint8_t>(y), 0, 0, 0};
          f.insert(f.end(), px, px + depth / 8);
        }
      }
    scratch_dir::write("dat/lumenvortex/" + name, f);
  }
  static void write_pictures() {
    write_tga("splash.tga", SPLASH_W, SPLASH_H, 32);
    write_tga("splash_mask.tga", SPLASH_W, SPLASH_H, 8, 0);
  }

  scratch_dir dir_{"splash"};
};
