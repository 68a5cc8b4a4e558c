// The noise list naming one file on several lines: one picture, shared by
// the lines, whether the load makes it or takes it from the start-up's
// helper.
#include <algorithm>

#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

using NoiseShared = SourceTest;

// The narrow pictures are fitted to 64 x 64, the frame-sized one is kept:
// a file named again (in any case) holds its bytes and its cache entry once
// and shows on each of its lines, while a copy of it under another name
// stays a picture of its own. A name that fails fails on each line.
TEST_F(NoiseShared, AFileNamedOnSeveralLinesIsOnePictureShownOnEach) {
  const char* lines[] = {"a.tga", "b.tga", "a.tga", "A.TGA", "copy.tga", "missing.tga", "a.tga", "missing.tga"};
  const char* files[] = {"a", "b", "a", "a", "copy", nullptr, "a", nullptr};
  const int64_t fitted = int64_t(W) * 64 * 4, framed = int64_t(W) * H * 4;
  for (const bool helper : {false, true}) {
    SCOPED_TRACE(helper ? "with the helper" : "the load alone");
    finish();
    start(W, H);
    std::string list;
    for (const char* l : lines) list += std::string(l) + "\n";
    pack_text("noise\\list.txt", list);
    auto narrow = [](int32_t x, int32_t y) { return place(x, y, 1); };
    pack_tga("noise\\a.tga", W / 2, H / 2 + 8, true, narrow);
    pack_tga("noise\\copy.tga", W / 2, H / 2 + 8, true, narrow);
    pack_tga("noise\\b.tga", W, H, true, [](int32_t x, int32_t y) { return place(x, y, 2); });
    open_pack();
    ini_add_line("source_noise");
    if (helper) {
      bilinear_weights_init();  // as the graphics library has before the sources load
      noise_early_start();
    }
    sources_init();
    attach(1, "noise");

    EXPECT_EQ(imgcache_count(), 3);
    EXPECT_NE(imgcache_find("noise\\copy.tga"), imgcache_find("noise\\a.tga"));
    const std::vector<std::string> log = log_messages();
    EXPECT_EQ(std::count(log.begin(), log.end(), "noise error load noise\\missing.tga"), 2);

    // Line by line, the missing ones left out: its file's name and pixels.
    auto& st = *state<int32_t>(1);  // the selector leads the slot state
    apply(1, "attr_blur,0");        // the picture alone
    apply(1, "attr_static,1");
    int32_t index = 0;
    for (const char* f : files) {
      if (!f) continue;
      SCOPED_TRACE(index);
      const std::string name = std::string("noise\\") + f + ".tga";
      st = index++;
      EXPECT_EQ(write(1)[0], "pic," + name);
      const picture* pic = imgcache_find(name.c_str());
      ASSERT_NE(pic, nullptr);
      std::fill_n(*slot_frame(FRAME_ROLE_WORK, 1), size_t(W) * H, 0u);
      render(1);
      const auto* px = reinterpret_cast<const uint32_t*>(pic->pixels);
      for (int32_t y = 0; y < H; y += 7)
        for (int32_t x = 0; x < W; x += 5) ASSERT_EQ(at(1, x, y), px[y * W + x] & RGB) << x << "," << y;
    }
    // A name picks its first line.
    apply(1, "pic,noise\\a.tga");
    EXPECT_EQ(st, 0);

    // What the source holds, released once by its reset (the cache's
    // thumbnails go first).
    imgcache_reset();
    const int64_t held = gfx_image_bytes.load();
    noise_reset();
    EXPECT_EQ(held - gfx_image_bytes.load(), 2 * fitted + framed);
  }
}

}  // namespace
