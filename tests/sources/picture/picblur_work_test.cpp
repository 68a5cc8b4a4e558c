// Picblur's work pictures: a picture narrower than the frame is fitted to
// the frame's width within the rows the picture readers allow a side, and
// one whose fit would pass them neither sizes the work pictures nor takes
// the decks' pictures from the entries that fit.
#include <algorithm>
#include <string>
#include <vector>

#include "gfx/files/tga.h"
#include "sources/picture/picblur.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

// A small frame whose width brings both sides of the row bound within
// pictures of a few kilobytes: 4096 x 20 / 5 is 16,384, 3277 x 20 / 4 is
// 16,385.
constexpr int32_t WORK_FW = 20, WORK_FH = 15;

class PicblurWork : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    restart(WORK_FW, WORK_FH);
  }
  void restart(int32_t w, int32_t h) {
    finish();
    start(w, h);
    items.clear();
  }
  // Loads the list and renders deck 1 on its first entry, a picture of the
  // frame's size.
  std::vector<uint32_t> load_and_render(const std::string& list) {
    pack_tga("pictures\\frame.tga", gfx_frame_width, gfx_frame_height, true,
             [](int32_t x, int32_t y) { return place(x, y, 1) | OPAQUE; });
    pack_text("pictures\\list.txt", list);
    open_pack();
    load({"picblur"});
    attach(1, "picblur");
    render(1);
    return frame_of(1);
  }
  std::vector<uint32_t> frame_of(int d) const {
    return std::vector<uint32_t>(out_ptr[d], out_ptr[d] + size_t(gfx_frame_width) * gfx_frame_height);
  }
  static bool blank(const std::vector<uint32_t>& f) {
    return std::all_of(f.begin(), f.end(), [](uint32_t v) { return v == 0; });
  }
  int log_count(const std::string& m) const {
    const std::vector<std::string> log = log_messages();
    return int(std::count(log.begin(), log.end(), m));
  }
};

TEST_F(PicblurWork, FitsStayWithinTheRowBound) {
  const std::vector<uint32_t> alone = load_and_render("a frame.tga\n");
  struct row {
    const char* what;
    int32_t w, h;
    int32_t work_h;   // the work pictures' rows with the frame-sized picture beside it (32 at least)
    int32_t drawn_h;  // the rows it is drawn from, 0 = drawn as nothing
  } rows[] = {
      {"frame-sized", WORK_FW, WORK_FH, 32, WORK_FH},
      {"narrower", 5, WORK_FH, 60, 60},
      {"at the bound", 5, 4096, TGA_MAX_SIDE, TGA_MAX_SIDE},
      {"one past it", 4, 3277, 32, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    restart(WORK_FW, WORK_FH);
    pack_tga("pictures\\p.tga", r.w, r.h, true, [](int32_t x, int32_t y) { return place(x, y, 2) | OPAQUE; });
    EXPECT_EQ(load_and_render("a frame.tga\nb p.tga\n"), alone);
    ASSERT_EQ(picblur.count, 2);
    EXPECT_EQ(picblur.work_w, 32);
    EXPECT_EQ(picblur.work_h, r.work_h);
    for (const picture& p : picblur.work) {
      EXPECT_NE(p.pixels, nullptr);
      EXPECT_LE(p.height, TGA_MAX_SIDE);
    }
    apply(1, "pic,p.tga");
    render(1);
    EXPECT_EQ(blank(frame_of(1)), r.drawn_h == 0);
    if (r.drawn_h) {
      EXPECT_EQ(picblur.scale_hei[1], r.drawn_h);
    }
    EXPECT_EQ(log_count("picblur: picture 1 pictures\\p.tga too tall to fit the frame"), r.drawn_h ? 0 : 1);
  }
}

// The same bound on the other roads into the table (a deferred bank's
// header, a "load" line, a picture handed over by another module, which
// sizes the whole table again without logging the earlier entries twice),
// and in the render when a larger entry's work pictures have room for the
// fit: at a 16 x 12 frame a 1 x 1025 picture would take 16,400 rows.
TEST_F(PicblurWork, EveryRoadIntoTheTableKeepsTheBound) {
  restart(16, 12);
  auto grey = [](int32_t, int32_t) { return OPAQUE | 0x404040u; };
  pack_tga("pictures\\b\\thin.tga", 1, 1025, true, grey);
  pack_tga("thin.tga", 1, 1025, true, grey);
  pack_text("pictures\\b\\list.txt", "t thin.tga\n");
  load_and_render("a frame.tga\nbank,1,b,noload\n");
  EXPECT_EQ(picblur.work_h, 32);  // the least the work pictures take
  apply(1, "load,t thin.tga name=loaded");
  ASSERT_EQ(picblur.count, 3);
  EXPECT_EQ(picblur.work_h, 32);
  std::vector<uint32_t> thin_px(1025, OPAQUE | 0x404040u), big_px(512 * 513, OPAQUE | 0x404040u);
  picture thin{PIC_32BIT, 1, 1025, reinterpret_cast<uint8_t*>(thin_px.data()), nullptr, nullptr, 0};
  picture big{PIC_32BIT, 512, 513, reinterpret_cast<uint8_t*>(big_px.data()), nullptr, nullptr, 0};
  sources_notify(0, &thin);
  ASSERT_EQ(picblur.count, 4);
  EXPECT_EQ(picblur.work_h, 32);
  sources_notify(0, &big);
  EXPECT_EQ(picblur.work_w, 512);
  EXPECT_EQ(picblur.work_h, 513);  // room for 16 x 16,400
  for (const char* m : {"picblur: picture 1 pictures\\b\\thin.tga too tall to fit the frame",
                        "picblur: picture 2 thin.tga too tall to fit the frame",
                        "picblur: picture 3  too tall to fit the frame"})
    EXPECT_EQ(log_count(m), 1) << m;
  for (int32_t i : {1, 2, 3}) {
    picblur_select(state<picblur_state>(1), i);
    render(1);
    EXPECT_TRUE(blank(frame_of(1))) << i;
  }
  // The handed pictures stay their owner's: the reset releases an entry's pixels.
  picblur_select(state<picblur_state>(1), 0);
  picblur.entries[3].pic = picblur.entries[4].pic = picture{};
}

}  // namespace
