// Four decks on the picblur source render at once on four threads, two of
// them sharing one deferred picture that they load on their render workers,
// while selections, browsing and leaves reach them between frames.
#include <filesystem>
#include <fstream>

#include "gfx/files/gif_anim.h"
#include "sources/picture/picblur.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

class PicblurAtOnce : public SourceTest {
 protected:
  void SetUp() override {
    start(1280, 720);
    gifanim_reset();
  }
  void TearDown() override {
    gifanim_reset();
    finish();
  }
};

TEST_F(PicblurAtOnce, FourDecksSharingDeferredPictures) {
  auto px = [](int32_t x, int32_t y) { return place(x, y, x ^ y); };
  pack_tga("pictures\\main.tga", 1500, 900, true, px);
  pack_tga("pictures\\n\\shared.tga", 320, 240, true, px);
  pack_tga("pictures\\n\\other.tga", 640, 200, false, px);
  pack_text("pictures\\n\\list.txt", "s shared.tga\no other.tga\n");
  ASSERT_NE(gifanim_begin(64, 48, 0), nullptr);
  std::vector<uint32_t> frame(64 * 48, 0x00804020u);
  for (int f = 0; f < 3; ++f) ASSERT_NE(gifanim_add_frame(frame.data(), 5), nullptr);
  std::filesystem::create_directories("dat/pictures");
  ASSERT_EQ(gifanim_write("dat/pictures/anim.gif"), 1);
  gifanim_free();
  pack_text("pictures\\list.txt", "m main.tga\ng anim.gif\nbank,1,n,noload\n");
  open_pack();
  load({"picblur"});
  ASSERT_EQ(picblur.count, 4);
  for (int d = 0; d < 4; ++d) attach(d, "picblur");
  apply(0, "scale,100");
  apply(1, "pic,shared.tga");
  apply(2, "pic,shared.tga");
  apply(3, "pic,anim.gif");
  apply(1, "fire");

#if defined(__SANITIZE_THREAD__)
  constexpr int FRAMES = 40;
#else
  constexpr int FRAMES = 600;
#endif
  render_at_once(FRAMES, [&](int f) {
    rec_clock += 16;
    for (int d = 0; d < 4; ++d) step(d, 16);
    if (f % 25 == 10) apply(2, f % 50 == 10 ? "pic,other.tga" : "pic,shared.tga");
    if (f % 60 == 30) {
      slot_clear(1);
      attach(1, "picblur");
      apply(1, "pic,shared.tga");
    }
    if (f % 40 == 20) apply(0, "scale," + std::to_string(f % 256));
  });
  EXPECT_GE(picblur.entries[2].users.load(), 1);
  EXPECT_NE(picblur.entries[2].pic.pixels, nullptr);
}

}  // namespace
