/*
 * Checks two families of kernels against hand-worked values, a plain reference form and each
 * other. The difference kernels compare cur with prev, write the result into cur and leave the
 * unprocessed cur in prev, so consecutive calls form a chain. The grey one needs the table from
 * diff_table_init, which TearDown drops again so that no test inherits it. The luma-pixel kernels
 * replace a pixel by the corner of a cell sized by brightness, and hand their result back in
 * another buffer through the pointer they are given.
 */
#include "posteffects/kernels/difference.h"

#include "core/base/alloc.h"
#include "posteffects/kernels/tables.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"
#include "tests/posteffects/kernels/pixel_reference.h"

namespace {

class Difference : public PfxKernelTest {
 protected:
  void SetUp() override {
    PfxKernelTest::SetUp();
    mul_table();
  }
  void TearDown() override {
    diff_table_reset();
    PfxKernelTest::TearDown();
  }
};

TEST_F(Difference, TableSaturatesAtZero) {
  diff_table_init();
  ASSERT_NE(pfx_diff_table, nullptr);
  // The first index counts in steps of 256 and the second is subtracted from it: 200 * 256 + 50
  // holds 200 - 50 = 150, while 0 - 255 is held at 0.
  EXPECT_EQ(pfx_diff_table[0 * 256 + 255], 0);
  EXPECT_EQ(pfx_diff_table[255 * 256 + 0], 255);
  EXPECT_EQ(pfx_diff_table[200 * 256 + 50], 150);
  for (int a = 0; a < 256; ++a) EXPECT_EQ(pfx_diff_table[a * 256 + a], 0);
}

// With d = cur - prev held at 0, type 0 gives d, type 1 gives cur + d held at 255, and type 2
// gives cur - d. For 50 then 200, d is 150, so the results are 150, 255 and 50. The fourth byte is
// treated like the others.
TEST_F(Difference, RgbTypesPerByte) {
  const struct {
    int type;
    uint32_t prev, cur, out;
  } cases[] = {
      {0, rgb(16, 32, 48), rgb(32, 48, 16), rgb(16, 16, 0)},
      {1, rgb(50, 0, 9, 50), rgb(200, 7, 9, 200), rgb(255, 14, 9, 255)},
      {2, rgb(50, 0, 9), rgb(200, 7, 3), rgb(50, 0, 3)},
      {0, rgb(1, 2, 3, 4), rgb(1, 2, 3, 4), 0},
      {1, rgb(1, 2, 3, 4), rgb(1, 2, 3, 4), rgb(1, 2, 3, 4)},
      {2, rgb(1, 2, 3, 4), rgb(1, 2, 3, 4), rgb(1, 2, 3, 4)},
  };
  size(7, 3);
  for (auto c : cases)
    expect_paths_agree([&] {
      auto prev = frame_of(c.prev), cur = frame_of(c.cur);
      difference_rgb(prev.data(), c.type, cur.data());
      for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(cur[i], c.out) << "type " << c.type;
        // prev takes the frame as it came in, not the difference, or the next call would compare
        // against a processed picture.
        EXPECT_EQ(prev[i], c.cur);
      }
      EXPECT_EQ(prev[21], c.prev);  // the spare row is not touched
      return cur;
    });
}

TEST_F(Difference, RgbPathsAgreeOnRandomFramesAndSecondEqualFrameIsBlack) {
  size(19, 5);
  const auto a = random_frame(), b = random_frame();
  for (int type = 0; type < 3; ++type)
    expect_paths_agree([&] {
      auto prev = a, cur = b;
      difference_rgb(prev.data(), type, cur.data());
      return cur;
    });
  auto prev = a, cur = b;
  difference_rgb(prev.data(), 0, cur.data());
  // The first call left b in prev, so feeding b again must give zero in every byte.
  cur = b;
  difference_rgb(prev.data(), 0, cur.data());
  for (int i = 0; i < 19 * 5; ++i) EXPECT_EQ(cur[i], 0u);
  auto before = cur;
  difference_rgb(prev.data(), 3, cur.data());
  EXPECT_EQ(cur, before);
}

// Only the third value of rgb() counts: 100 - 40 = 60 is spread over three bytes, and the fourth
// byte, 7, is dropped. In the last case 100 - 200 is held at 0.
TEST_F(Difference, GrayComparesBlueAndWritesGrey) {
  diff_table_init();
  const struct {
    int type;
    uint32_t prev, cur, out;
  } cases[] = {
      {0, rgb(9, 9, 40), rgb(1, 2, 100, 7), 60 * 0x010101u},
      {1, rgb(9, 9, 40), rgb(1, 2, 100, 7), uint32_t(gfx_coltab_byte(158, 100)) * 0x010101u},
      {2, rgb(9, 9, 40), rgb(1, 2, 100, 7), uint32_t(gfx_coltab_byte(97, 100)) * 0x010101u},
      {0, rgb(9, 9, 200), rgb(1, 2, 100), 0},
  };
  for (auto c : cases) {
    auto prev = frame_of(c.prev), cur = frame_of(c.cur);
    difference_gray(prev.data(), c.type, cur.data());
    EXPECT_EQ(cur[5], c.out) << c.type;
    EXPECT_EQ(prev[5], c.cur);
  }
}

// No diff_table_init here. Without the table even the copy of cur into prev is skipped.
TEST_F(Difference, GrayWithoutTableLeavesTheFrame) {
  auto prev = random_frame(), cur = random_frame();
  const auto p0 = prev, c0 = cur;
  difference_gray(prev.data(), 0, cur.data());
  EXPECT_EQ(cur, c0);
  EXPECT_EQ(prev, p0);
}

TEST_F(Difference, FailedTableAllocationLeavesItMissing) {
  alloc_fail_next(1);
  diff_table_init();
  // The forced failure is lifted before the check, because this fixture's TearDown does not do it.
  alloc_reset();
  EXPECT_EQ(pfx_diff_table, nullptr);
}

class LumaPixel : public PfxKernelTest {
 protected:
  // The kernel points p at the work buffer and leaves f's memory in slot 3. The result is copied
  // out and the slot gets its own buffer back before f is destroyed, or the slot would dangle.
  std::vector<uint32_t> run(void (*k)(uint32_t**, int, int32_t, int32_t), std::vector<uint32_t> f, int mode,
                            int size) {
    uint32_t* p = f.data();
    k(&p, 3, mode, size);
    EXPECT_NE(p, f.data());
    std::vector<uint32_t> out(p, p + f.size());
    *slot_frame(FRAME_ROLE_WORK, 3) = p;
    return out;
  }
};

TEST_F(LumaPixel, SizeZeroCopiesTheFrame) {
  const auto f = random_frame();
  auto out = run(luma_pixel_luma, f, 0, 0);
  EXPECT_TRUE(std::equal(f.begin(), f.begin() + 16 * 12, out.begin()));
}

TEST_F(LumaPixel, WhiteTakesTheWholeCellAtSize255) {
  size(300, 260);
  auto f = random_frame();
  at(f.data(), 290, 258) = 0xFFFFFF;
  at(f.data(), 289, 258) = 0;  // black: n = 1 in mode 1
  auto out = run(luma_pixel_luma, f, 1, 255);
  // White gives a cell of 255 pixels: 290 / 255 * 255 = 255 and 258 / 255 * 255 = 255.
  EXPECT_EQ(at(out.data(), 290, 258), at(f.data(), 255, 255));
  EXPECT_EQ(at(out.data(), 289, 258), 0u);
}

TEST_F(LumaPixel, RgbChannelsPickTheirOwnCells) {
  auto f = random_frame();
  at(f.data(), 5, 6) = 0x7700FF00;  // green 255 stays, blue and red 0 take the cell corner
  auto out = run(luma_pixel_rgb, f, 0, 3);
  const uint32_t corner = at(f.data(), 4, 4);
  // The corner (4, 4) means a cell of four: 5 / 4 * 4 = 4 and 6 / 4 * 4 = 4. The top byte is the
  // work buffer's old fill, not the source's 0x77.
  EXPECT_EQ(at(out.data(), 5, 6), (0xDEADBEEF & 0xFF000000u) | (corner & 0xFF00FF) | 0xFF00);
}

TEST_F(LumaPixel, MatchesThePlainFormOnOddFramesAndSizes) {
  // 1500-pixel rows take cells too large for the per-row tables.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{17, 9}, std::pair{67, 35}, std::pair{300, 7},
                      std::pair{1500, 3}})
    for (int32_t sz : {-3, 0, 1, 7, 32, 255, 2000, 100000})
      for (int rgb = 0; rgb < 2; ++rgb)
        for (int32_t mode = 0; mode < 2; ++mode) {
          size(w, h);
          const auto src = random_frame();
          // Starts from the work buffer's fill, so bytes that the kernel leaves unwritten are
          // compared too.
          auto want = std::vector<uint32_t>(src.size(), 0xDEADBEEF);
          pixel_reference::luma_pixel(src.data(), want.data(), w, h, rgb, mode, sz);
          EXPECT_EQ(run(rgb ? luma_pixel_rgb : luma_pixel_luma, src, mode, sz), want)
              << w << "x" << h << " size " << sz << " rgb " << rgb << " mode " << mode;
        }
}

}  // namespace
