// Box blurs: window averages, mirrored margins, pointer exchanges.
#include "posteffects/kernels/blur.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gfx/frames.h"
#include "gfx/picture.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class BoxBlur : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_w_ = gfx_frame_width;
    saved_h_ = gfx_frame_height;
    saved_swap_ = *slot_frame(FRAME_ROLE_WORK, 2);
  }
  void TearDown() override {
    gfx_frame_width = saved_w_;
    gfx_frame_height = saved_h_;
    *slot_frame(FRAME_ROLE_WORK, 2) = saved_swap_;
  }
  // A w x h frame whose pixel (x, y) has blue x and green y; slot 2's swap
  // buffer beside it.
  void sized(int w, int h) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    frame_.assign(size_t(w) * (h + 1), 0);
    swap_.assign(frame_.size(), 0xEE000000u);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) frame_[y * w + x] = uint32_t(x) | uint32_t(y) << 8;
    *slot_frame(FRAME_ROLE_WORK, 2) = swap_.data();
  }
  uint32_t at(const uint32_t* f, int x, int y) const { return f[y * gfx_frame_width + x] & 0xFFFFFF; }
  std::vector<uint32_t> frame_, swap_;

 private:
  int32_t saved_w_ = 0, saved_h_ = 0;
  uint32_t* saved_swap_ = nullptr;
};

TEST_F(BoxBlur, HorizontalAveragesAndMirrorsTheMargins) {
  sized(10, 2);
  uint32_t* f = frame_.data();
  blur_horizontal(&f, 3, 2);
  EXPECT_EQ(f, swap_.data());
  EXPECT_EQ(*slot_frame(FRAME_ROLE_WORK, 2), frame_.data());
  EXPECT_EQ(at(f, 4, 1), 4u | 1u << 8);  // (3 + 4 + 5) / 3
  EXPECT_EQ(f[4] >> 24, 0xEEu);           // the swap buffer's fourth byte
  EXPECT_EQ(at(f, 0, 0), at(f, 1, 0));    // column 0 takes column 1
  EXPECT_EQ(at(f, 8, 0), at(f, 7, 0));    // W - 2 takes W - 3
  EXPECT_EQ(at(f, 9, 0), at(f, 6, 0));    // W - 1 takes W - 4
  // A window of 1 copies, the last column taking its neighbour.
  sized(10, 2);
  f = frame_.data();
  blur_horizontal(&f, 1, 2);
  EXPECT_EQ(at(f, 5, 1), 5u | 1u << 8);
  EXPECT_EQ(at(f, 9, 1), 8u | 1u << 8);
}

TEST_F(BoxBlur, VerticalMirrorsRows) {
  sized(2, 10);
  uint32_t* f = frame_.data();
  blur_vertical(&f, 3, 2);
  EXPECT_EQ(at(f, 1, 4), 1u | 4u << 8);
  EXPECT_EQ(at(f, 0, 0), at(f, 0, 2));  // row 0 takes row 2
  EXPECT_EQ(at(f, 0, 8), at(f, 0, 7));  // H - 2 takes H - 3
  EXPECT_EQ(at(f, 0, 9), at(f, 0, 6));  // H - 1 takes H - 4
}

TEST_F(BoxBlur, BothPassesLeaveThePointersAndKeepAUniformFrame) {
  sized(12, 9);
  std::fill(frame_.begin(), frame_.end(), 0x00336699u);
  uint32_t* f = frame_.data();
  blur_gausian(&f, 5, 2);
  EXPECT_EQ(f, frame_.data());
  EXPECT_EQ(*slot_frame(FRAME_ROLE_WORK, 2), swap_.data());
  for (int i = 0; i < 12 * 9; ++i) ASSERT_EQ(frame_[i] & 0xFFFFFF, 0x336699u) << i;
}

TEST_F(BoxBlur, WindowWiderThanTheFrameStaysInside) {
  sized(4, 3);
  uint32_t* f = frame_.data();
  blur_horizontal(&f, 200, 2);
  blur_vertical(&f, 200, 2);
  blur_horizontal(&f, 0, 2);
  SUCCEED();  // the sanitizers watch the reads
}

using BoxBlurPaths = PfxKernelTest;

// The vertical pass runs down four columns at a time on the vector path,
// the horizontal one along two rows at a time: on every path, odd widths
// and heights leave columns and rows for the twin, windows from 1 to wider
// than the frame, and the fourth byte comes from the swap frame.
TEST_F(BoxBlurPaths, BothPassesAreTheSameOnEveryPath) {
  for (auto pass : {blur_vertical, blur_horizontal})
    for (auto [w, h] : {std::pair{7, 5}, {13, 40}, {3, 9}, {1, 4}, {16, 3}, {40, 13}, {300, 1}}) {
      size(w, h);
      auto src = random_frame();
      for (size_t i = 0; i < src.size(); i += 2) src[i] |= 0x00FFFFFFu;  // window sums up to 255 n
      for (int n : {1, 2, 3, 8, 33, 255}) {
        expect_paths_agree([&] {
          size(w, h);
          auto f = src;
          uint32_t* p = f.data();
          pass(&p, uint8_t(n), 1);
          return std::vector<uint32_t>(p, p + w * (h + 1));
        });
      }
    }
}

}  // namespace
