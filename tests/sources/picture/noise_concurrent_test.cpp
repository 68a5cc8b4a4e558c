// The noise pictures decoded by a helper beside the start-up, handed to the
// noise source's load.
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

using NoiseEarly = SourceTest;

// The pictures a helper decoded early, beside the start-up, are the ones the
// load makes itself, with the same messages and byte counts; a helper whose
// frame size no longer holds is not used, and one never taken is joined and
// released by the reset.
TEST_F(NoiseEarly, DecodedPicturesAreTheLoadsOwn) {
  auto fill_pack = [&] {
    items.clear();
    pack_text("noise\\list.txt",
              "# c\nbig.tga\nnarrow.tga\ngrey.tga\nnarrowgrey.tga\nmissing.tga\nwide.tga\nthin.tga\n");
    pack_tga("noise\\big.tga", W + 6, H + 2, true, [](int32_t x, int32_t y) { return place(x, y, 1); });
    pack_tga("noise\\narrow.tga", W / 2 + 3, H / 2 + 5, true, [](int32_t x, int32_t y) { return place(x, y, 2); });
    pack_tga("noise\\grey.tga", W, H, false, [](int32_t x, int32_t y) { return place(x, y, 3); });
    pack_tga("noise\\narrowgrey.tga", W / 2, H, false, [](int32_t x, int32_t y) { return place(x, y); });
    pack_tga("noise\\wide.tga", W / 4, H / 4 + 1, true, [](int32_t x, int32_t y) { return place(x, y, 4); });
    // Fitted to 64 x 19,200: past the rows a picture reader hands over.
    pack_tga("noise\\thin.tga", 1, 300, true, [](int32_t x, int32_t y) { return place(x, y, 5); });
    open_pack();
    ini_add_line("source_noise");
  };
  enum class helper { none, taken, other_size };
  auto load_with = [&](helper h) {
    finish();
    start(W, H);
    fill_pack();
    bilinear_weights_init();  // as the graphics library has before the sources load
    if (h != helper::none) {
      if (h == helper::other_size) gfx_frame_width = W + 2;
      noise_early_start();
      gfx_frame_width = W;
    }
    sources_init();
    return loaded_now(log_messages());
  };
  const loaded_state serial = load_with(helper::none);
  EXPECT_EQ(serial.pictures.size(), 4u);
  EXPECT_TRUE(logged("can't load noise\\narrowgrey.tga to noise source"));
  EXPECT_TRUE(logged("can't load noise\\thin.tga to noise source"));
  EXPECT_EQ(load_with(helper::taken), serial);
  EXPECT_EQ(load_with(helper::other_size), serial);

  // Started, never taken: the reset joins it and frees its pictures.
  finish();
  start(W, H);
  fill_pack();
  const int64_t before = gfx_image_bytes.load();
  noise_early_start();
  noise_reset();
  EXPECT_EQ(gfx_image_bytes.load(), before);
}

}  // namespace
