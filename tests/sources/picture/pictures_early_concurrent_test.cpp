// The alfapic and picblur pictures decoded by helpers beside the start-up,
// handed to the sources' loads.
#include "sources/picture/picblur.h"
#include "sources/production/tavrel.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

using PicturesEarly = SourceTest;

// The helpers' pictures are the ones the loads make themselves, with the
// same messages and byte counts: pictures the helpers cannot vouch for
// (missing, broken, an empty line's, named where the load looks elsewhere)
// are loaded as before; a helper never taken is joined and released by the
// reset.
TEST_F(PicturesEarly, DecodedPicturesAreTheLoadsOwn) {
  auto fill_pack = [&] {
    items.clear();
    pack_text("alfapic\\list.txt", "disc.tga\nmissing.tga\ngrey.tga\nbroken.tga\n\ndisc.tga\n");
    pack_tga("alfapic\\disc.tga", W / 2, H / 3, true, [](int32_t x, int32_t y) { return place(x, y, 1); });
    pack_tga("alfapic\\grey.tga", 9, 7, false, [](int32_t x, int32_t y) { return place(x, y, 2); });
    items.push_back({"alfapic\\broken.tga", {0, 0, 2, 0, 0}, PACK_FORM_PACKED});
    pack_text("pictures\\list.txt", "# c\na glow.tga\nbank,1,dusk,noload\nb gone.tga\nc Glow.TGA\n");
    pack_tga("pictures\\glow.tga", W + 3, H - 5, true, [](int32_t x, int32_t y) { return place(x, y, 3); });
    pack_text("pictures\\dusk\\list.txt", "d dusk.tga\ne grey.tga\n");
    pack_tga("pictures\\dusk\\dusk.tga", W * 2, H, true, [](int32_t x, int32_t y) { return place(x, y, 4); });
    pack_tga("pictures\\dusk\\grey.tga", 5, 6, false, [](int32_t x, int32_t y) { return place(x, y, 5); });
    // What a helper started with another folder decodes, and no load takes.
    pack_text("pictures\\elsewhere\\list.txt", "a glow.tga\n");
    pack_tga("pictures\\elsewhere\\glow.tga", 4, 4, true, [](int32_t x, int32_t y) { return place(x, y, 6); });
    open_pack();
    ini_add_line("source_alfapic");
    ini_add_line("source_picblur");
  };
  // The cache and picblur's entries (a header-only one without pixels).
  auto state_now = [&] {
    loaded_state r = loaded_now(log_messages());
    for (int32_t i = 0; i < picblur.count; ++i) {
      const picblur_entry& e = picblur.entries[i];
      r.records.push_back(std::string(e.path) + " " + std::to_string(e.pic.width) + "x" +
                          std::to_string(e.pic.height) + " " + std::to_string(e.pic.type) + " " +
                          std::to_string(e.deferred) + (e.pic.pixels ? " pixels" : ""));
    }
    return r;
  };
  enum class helper { none, taken, other_folder };
  auto load_with = [&](helper h) {
    // The start-up loads the logo screen's module too, which the fixture's
    // resets leave: a load after another test's would free, and uncount,
    // what that test's load left in it.
    tavrel_reset();
    finish();
    start(W, H);
    fill_pack();
    if (h == helper::other_folder) ini_add_line("picblur_dir=elsewhere");
    if (h != helper::none) sources_early_start();
    if (h == helper::other_folder) ini_remove("picblur_dir");
    // Every picture the loads take must come from the helpers: their own
    // reads fail from here on, as they fail for the pictures that are not
    // there or broken.
    if (h == helper::taken) asset_set_picture_readers(nullptr);
    sources_init();
    return state_now();
  };
  const loaded_state serial = load_with(helper::none);
  EXPECT_EQ(serial.pictures.size(), 5u);  // alfapic: disc, grey, disc; picblur: glow twice
  EXPECT_EQ(serial.records.size(), 4u);
  EXPECT_TRUE(logged("error loading alfapic picture alfapic\\missing.tga"));
  EXPECT_TRUE(logged("error loading alfapic picture alfapic\\broken.tga"));
  EXPECT_TRUE(logged("Datapack picture not found: pictures\\gone.tga"));
  EXPECT_EQ(load_with(helper::taken), serial);
  EXPECT_EQ(load_with(helper::other_folder), serial);

  // Started, never taken: the resets join the helpers and free their
  // pictures (the leak check sees any left).
  finish();
  start(W, H);
  fill_pack();
  const int64_t before = gfx_image_bytes.load();
  sources_early_start();
  alfapic_reset();
  picblur_reset();
  EXPECT_EQ(gfx_image_bytes.load(), before);
  // And ended without a load.
  sources_early_start();
  sources_early_end();
  EXPECT_EQ(gfx_image_bytes.load(), before);
  EXPECT_TRUE(log_messages().empty());
}

}  // namespace
