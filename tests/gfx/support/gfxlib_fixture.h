/*
 * Puts the graphics library and the services under it into a known state around each test, and
 * reads single sprite pixels for the checks.
 */
#pragma once
// Start-up table tests begin and end without tables, pack or GUI display.
#include <gtest/gtest.h>

#include "core/base/runstate.h"
#include "gfx/tables.h"
#include "tests/gfx/support/scratch.h"

class gfxlib_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    core_services_reset();
    gfxlib_reset();
    gui_active = 0;
  }
  void TearDown() override {
    gfxlib_reset();
    gui_active = 0;
    core_services_reset();
  }
  // Returns the whole word: alpha in the top byte, colour in the lower three.
  static uint32_t sprite_px(int colour, int size, int r, int c) {
    const picture& p = gfx_dot_sprites[colour * GFX_DOT_SIZES + size];
    return reinterpret_cast<const uint32_t*>(p.pixels)[r * p.width + c];
  }
};
