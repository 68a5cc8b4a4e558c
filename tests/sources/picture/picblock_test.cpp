// The picblock source: blocks per period, opacity and fading, the kept
// canvas, round masks, keys, state lines and the rectangle overlay.
#include <algorithm>

#include "posteffects/kernels/tables.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

constexpr uint32_t PHOTO = 0x0D0001;  // deck 1's frame, the photo of selector -2

class Picblock : public SourceTest {
 protected:
  // mask: 0 none, else its side; its bytes are mask_value.
  void boot(int32_t mask = 0, uint32_t mask_value = 0) {
    bilinear_weights_init();  // the block scaler's weights
    pack_text("alfapic\\list.txt", "big.tga\n");
    pack_tga("alfapic\\big.tga", 200, 150, true, [](int32_t x, int32_t y) { return place(x, y, 7) | 0xFF000000u; });
    if (mask) pack_tga("picblock\\round.tga", mask, 320, false, [=](int32_t, int32_t) { return mask_value; });
    open_pack();
    load({"alfapic", "picblock"});
    attach(0, "picblock");
    apply(0, "photo,-2");
    rec_clock = 5;
  }
  uint32_t rgb(int32_t x, int32_t y) const { return at(0, x, y) & 0xFFFFFF; }
  // Drawn opaque: the scaler's weights sum to 255, so the red 0x0D comes out
  // as 0x0C at least.
  bool opaque(int32_t x, int32_t y) const { return (rgb(x, y) >> 16) >= 0x0C; }
};

TEST_F(Picblock, EveryNewClockMakesAnOpaqueBlockAndKeepWithClearStoresBlack) {
  boot();
  render(0);
  EXPECT_TRUE(opaque(0, 0));  // a 64-pixel photo: cut at 0, drawn at the top left, opaque
  apply(0, "clear_bg,1");
  render(0);  // same clock: no block, the stored canvas becomes black
  EXPECT_EQ(rgb(0, 0), 0u);
  apply(0, "clear_bg,0");
  render(0);
  EXPECT_EQ(rgb(0, 0), 0u);
  rec_clock = 6;
  render(0);
  EXPECT_TRUE(opaque(0, 0));
}

// The block buffers are work pictures: a list loaded before picblock that
// reached the picture ceiling keeps what fits, and picblock still draws.
TEST_F(Picblock, BlocksStayWhenAnEarlierListReachedTheCeiling) {
  bilinear_weights_init();
  const int64_t bytes = 200 * 150 * 4;
  pack_text("alfapic\\list.txt", "big.tga\nmore.tga\n");
  for (const char* name : {"alfapic\\big.tga", "alfapic\\more.tga"})
    pack_tga(name, 200, 150, true, [](int32_t x, int32_t y) { return place(x, y, 7) | 0xFF000000u; });
  open_pack();
  picture_pixels_set_ceiling(picture_pixels_held() + bytes + bytes / 2);
  load({"alfapic", "picblock"});
  EXPECT_EQ(imgcache_count(), 1);
  EXPECT_TRUE(logged("ALLOC_MEM ERROR [size:" + std::to_string(bytes) + "]"));
  attach(0, "picblock");
  apply(0, "photo,-2");
  rec_clock = 5;
  render(0);
  EXPECT_TRUE(opaque(0, 0));
}

TEST_F(Picblock, FadingBlocksBlendAgainEveryFrameOfTheirPeriod) {
  boot();
  apply(0, "fade_pic,1");
  render(0);  // a period of 1 ms: opacity 0
  EXPECT_EQ(rgb(0, 0), 0u);
  apply(0, "v9,100");
  rec_clock = 25;  // a quarter into the period: half opacity
  render(0);
  const uint32_t once = rgb(0, 0);
  EXPECT_GT(once, 0u);
  EXPECT_LT(once, PHOTO);
  render(0);
  EXPECT_GT(rgb(0, 0), once);
}

TEST_F(Picblock, RoundBlocksCoverTheFrameThroughTheirMask) {
  const struct {
    int32_t mask;
    uint32_t value;
    uint32_t expect;
  } rows[] = {
      {0, 0, PHOTO},    // no mask: opaque
      {319, 0, PHOTO},  // too small: opaque
      {320, 0, 0u},     // a transparent mask
      {320, 255, PHOTO},
  };
  for (const auto& r : rows) {
    finish();
    start(W, H);
    items.clear();
    boot(r.mask, r.value);
    apply(0, "round,1");
    render(0);  // 320 x 320 with half offsets: covers all of 64 x 48
    EXPECT_EQ(opaque(0, 0), r.expect != 0) << r.mask;
    EXPECT_EQ(opaque(W - 1, H - 1), r.expect != 0) << r.mask;
    if (!r.expect) {
      EXPECT_EQ(rgb(W - 1, H - 1), 0u);
    }
    EXPECT_TRUE(logged("alfa"));
  }
}

TEST_F(Picblock, StateLinesRoundTripAndKeysWrap) {
  boot();
  const std::vector<std::string> lines = {
      "photo,alfapic\\big.tga", "v1,1",       "v2,2",    "v3,3",       "v4,4",     "v5,5",     "v6,6",
      "v7,7",          "v8,8",       "v9,9",    "v10,10",     "v11,11",   "v12,12",   "overlay,1",
      "keep_bg,0",     "clear_bg,1", "shad,1",  "shad_dir,1", "round,1",  "fade_pic,1", "col_r,1",
      "col_g,2",       "col_b,3"};
  for (auto& l : lines) apply(0, l);
  auto w = write(0);
  ASSERT_EQ(w.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(w[i], lines[i]);
  apply(0, "photo,nothing");
  EXPECT_TRUE(logged("Picblock: image nothing not found"));
  apply(0, "v1,200000");
  EXPECT_EQ(write(0)[1], "v1,100000");

  attach(1, "picblock");
  auto* st = state<int32_t>(1);  // photo is the first field
  st[0] = -4;
  key(1, 'Q');
  EXPECT_EQ(st[0], 1 - 1);  // one list entry: -4 wraps to count - 1
  key(1, 'Q');
  EXPECT_EQ(st[0], -1);
}

// A soft block over a white photo, cut whole (v5, v6 past the photo) at
// (0, 0) and drawn two pixels up and left: its alpha is the tent
// (255 x i) / half, mirrored, and an odd width ends with 0. Each column is
// the opaque block's value weighed by that alpha.
TEST_F(Picblock, SoftBlocksWeighColumnsByTheTentRamp) {
  const struct {
    const char* width;
    std::vector<uint8_t> ramp;  // of block columns 2 .. width - 1
  } rows[] = {
      {"v1,9", {127, 191, 191, 127, 63, 0, 0}},
      {"v1,8", {127, 191, 191, 127, 63, 0}},
  };
  for (const auto& r : rows) {
    finish();
    start(W, H);
    items.clear();
    std::fill(prev[1].begin(), prev[1].end(), 0xFFFFFFu);
    boot();
    for (const char* l : {"v2,8", "v3,0", "v4,0", "v5,100000", "v6,100000", "v12,0", "keep_bg,0", "clear_bg,1"})
      apply(0, l);
    apply(0, r.width);
    render(0);
    std::vector<uint32_t> opaque_row(out_ptr[0], out_ptr[0] + W);
    apply(0, "shad,1");
    rec_clock = 6;
    render(0);
    for (size_t c = 0; c < r.ramp.size(); ++c) {
      const uint32_t s = (opaque_row[c] >> 16) & 0xFF;
      ASSERT_GT(s, 200u);
      EXPECT_EQ((at(0, int32_t(c), 0) >> 16) & 0xFF, gfx_mul_table[(r.ramp[c] >> 1) * 256 + s]) << r.width << " " << c;
    }
    EXPECT_EQ(rgb(int32_t(r.ramp.size()), 0), 0u);  // past the block
  }
}

TEST_F(Picblock, QAtTheFirstDeckWithAnEmptyListGivesMinusOne) {
  load({"picblock"});
  attach(0, "picblock");
  state<int32_t>(0)[0] = -4;
  key(0, 'Q');
  EXPECT_EQ(state<int32_t>(0)[0], -1);
}

TEST_F(Picblock, ZeroAndRangeEndsRenderSafely) {
  boot();
  const char* fields[] = {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12"};
  for (const char* photo : {"-2", "0"})
    for (const char* f : fields)
      for (const char* v : {"0", "100000"})
        for (const char* round : {"0", "1"}) {
          attach(0, "picblock");
          apply(0, std::string("photo,") + photo);
          apply(0, std::string("round,") + round);
          apply(0, "shad,1");
          apply(0, std::string(f) + "," + v);
          for (int i = 0; i < 3; ++i) {
            rec_clock += 37;
            render(0);
            apply(0, "shad_dir,1");
          }
        }
}

TEST_F(Picblock, FadingBlockOfAPhotoThatShrankWithinItsPeriodIsSkipped) {
  boot();
  apply(0, "photo,0");  // 200 x 150: cuts wider than the 64-pixel deck frame
  apply(0, "fade_pic,1");
  apply(0, "v9,1000");
  rec_clock = 250;
  render(0);
  const std::vector<uint32_t> before(out_ptr[0], out_ptr[0] + W * H);
  apply(0, "photo,-2");
  rec_clock = 260;
  render(0);
  EXPECT_EQ(std::vector<uint32_t>(out_ptr[0], out_ptr[0] + W * H), before);
}

TEST_F(Picblock, OverlayDrawsOnlyWhenOnAndForAListEntry) {
  boot();
  rec_clock = 0;
  source_call attach_rec;
  src_picblock(MSG_ATTACH, &attach_rec);
  auto* templ = static_cast<int32_t*>(attach_rec.default_state);
  std::vector<uint32_t> f(size_t(W) * (H + 1), 0x123456);
  uint32_t* fp = f.data();
  source_call rec;
  rec.frame = &fp;
  const struct {
    int32_t photo;
    uint8_t overlay;
  } rows[] = {{0, 0}, {-2, 1}, {5, 1}, {0, 1}};
  for (const auto& r : rows) {
    templ[0] = r.photo;
    // overlay follows the fourteen i32 fields, keep_bg, fade_pic, clear_bg and round
    reinterpret_cast<uint8_t*>(templ + 16)[4] = r.overlay;
    std::fill(f.begin(), f.end(), 0x123456u);
    src_picblock(MSG_NONE_12, &rec);
    // rect_amp 0 still draws the outlines, at alpha 0
    const bool drawn = std::count(f.begin(), f.end(), 0x123456u) != std::ptrdiff_t(f.size());
    EXPECT_EQ(drawn, r.overlay && r.photo == 0) << r.photo;
  }
}

}  // namespace
