// The graphics library's start as the engine takes it: the dot sprites'
// pixels filled on a helper while the caller goes on, waited for before use,
// and a reset in the middle of the filling.
#include <cstdint>

#include <gtest/gtest.h>

#include "gfx/tables.h"
#include "tests/core/startup/startup_fixture.h"

TEST(gfxlib_begin, SpritesReadyAfterTheWaitAndResetWhileFilling) {
  scratch_folder tmp;  // no data files: built-in colours
  gfxlib_begin();
  gfxlib_wait();
  const picture& big = gfx_dot_sprites[GFX_DOT_COLOURS * GFX_DOT_SIZES - 1];  // the last one filled
  ASSERT_EQ(big.width, 3 * (GFX_DOT_SIZES - 1) + 8);
  const auto* px = reinterpret_cast<const uint32_t*>(big.pixels);
  const int centre = big.width - 1 - big.width / 2;
  EXPECT_EQ(px[centre * big.width + centre], 128u << 24 | gfx_dot_colours_builtin[GFX_DOT_COLOURS - 1]);
  gfxlib_reset();

  gfxlib_begin();
  gfxlib_reset();  // waits for the helper before it frees the sprites
  EXPECT_EQ(gfx_dot_sprites[0].pixels, nullptr);
}
