/*
 * Checks pfx_blend and pfx_blend_slot by running them on copies of two random frames and building
 * the expected picture from the mixer routines each mode stands for. Most modes are compared
 * through reference(); mode 7 has its own test because it leaves its result in the second frame.
 * The last test repeats slot-dependent modes on slot 2 and expects slot 0's pixels, with slot 0's
 * work frame unchanged.
 */
#include "posteffects/kernels/blend.h"

#include <cstring>

#include "mixer/modes/luma.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class Blend : public PfxKernelTest {
 protected:
  void SetUp() override {
    PfxKernelTest::SetUp();
    mul_table();
    // The size has to be set before the random frames are made. A width of 17 also leaves a pixel
    // over for loops that take 4, 8 or 16 at a time.
    size(17, 6);
    a_ = random_frame();
    b_ = random_frame();
  }
  std::vector<uint32_t> a_, b_;
};

// What each mode does to (d, s) at level l, from the routines it names.
void reference(int mode, uint32_t* d, uint32_t* s, int l) {
  // Mode 7 and the unknown modes have no case, so they leave both frames as they are. Mode 1
  // builds its table before the fade that reads it, and mode 9 takes the level mirrored: 100
  // becomes 155.
  switch (mode) {
    case 0: pix_xfade(d, s, l, -1); break;
    case 1: luma_table_build(0, 0), pix_xfade_lumakey(0, d, s, l, -1); break;
    case 2: lumashade_apply(0, d, s, l); break;
    case 3: pix_mix_multiply(d, s, l); break;
    case 4: pix_mix_add_fold(d, s, l, -1); break;
    case 5: pix_mix_add(d, s, l, -1); break;
    case 6: pix_mix_sub_fold(d, s, l); break;
    case 8: lumacut_copy(d, s, l); break;
    case 9: lumacutinv_copy(d, s, 255 - l); break;
  }
}

TEST_F(Blend, EveryModeWithAndWithoutSwap) {
  for (int mode : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 255})
    for (uint8_t swap : {0, 1}) {
      const int level = 100;
      auto a = a_, b = b_;
      uint32_t *pa = a.data(), *pb = b.data();
      pfx_blend(&pa, &pb, level, uint8_t(mode), swap);
      EXPECT_EQ(pa, a.data());
      EXPECT_EQ(pb, b.data());
      auto ra = a_, rb = b_;
      if (!swap) {
        reference(mode, ra.data(), rb.data(), level);
      } else {
        // With swap the frames trade roles and the level is mirrored, 100 to 155, except in mode
        // 2. The result is then copied back, so both frames end up the same; even the unknown
        // modes 10 and 255 copy b over a.
        reference(mode, rb.data(), ra.data(), mode == 2 ? level : 255 - level);
        std::memcpy(ra.data(), rb.data(), 17 * 6 * 4);
      }
      EXPECT_EQ(a, ra) << "mode " << mode << " swap " << int(swap);
      EXPECT_EQ(b, rb) << "mode " << mode << " swap " << int(swap);
    }
  // Level 0 leaves the destination of cross, lumakey and the cuts alone.
  for (int mode : {0, 1, 8, 9}) {
    auto a = a_, b = b_;
    uint32_t *pa = a.data(), *pb = b.data();
    pfx_blend(&pa, &pb, 0, uint8_t(mode), 0);
    EXPECT_EQ(a, a_) << mode;
  }
}

TEST_F(Blend, OffsetLeavesItsResultInTheSourceAndSlotZero) {
  // Up to 126 the strength is the level itself; from 127 on it is 255 - level, so 127 gives 128
  // and 255 gives 0. At 255 a fade of 254 towards the source follows.
  const struct {
    int level, strength, fade;  // fade 0: none
  } cases[] = {{126, 126, 0}, {127, 128, 0}, {128, 127, 0}, {255, 0, 254}, {0, 0, 0}};
  for (auto c : cases)
    for (uint8_t swap : {0, 1}) {
      auto a = a_, b = b_;
      uint32_t *pa = a.data(), *pb = b.data();
      // Mirrored beforehand, because swap mirrors it again: case 126 is passed as 129 and still
      // expects strength 126.
      const int level = swap ? 255 - c.level : c.level;
      pfx_blend(&pa, &pb, level, 7, swap);
      std::vector<uint32_t> want(a_.size());
      const auto& d = swap ? b_ : a_;
      const auto& s = swap ? a_ : b_;
      pix_displace(want.data(), d.data(), s.data(), c.strength);
      if (c.fade) pix_xfade(want.data(), s.data(), c.fade, -1);
      EXPECT_EQ(a, a_) << c.level << " swap " << int(swap);
      EXPECT_TRUE(std::equal(b.begin(), b.begin() + 17 * 6, want.begin())) << c.level << " swap " << int(swap);
      EXPECT_TRUE(std::equal(b.begin(), b.begin() + 17 * 6, swap_of(0))) << c.level;
    }
}

// A deck's effects blend through that deck's own luma slot and work frame,
// so decks rendering at once share nothing; the result is slot 0's.
TEST_F(Blend, ADeckSlotGivesSlotZerosResultWithoutTouchingSlotZero) {
  for (int mode : {1, 2, 7})
    for (uint8_t swap : {0, 1}) {
      auto a0 = a_, b0 = b_, a2 = a_, b2 = b_;
      uint32_t *p0 = a0.data(), *q0 = b0.data(), *p2 = a2.data(), *q2 = b2.data();
      pfx_blend(&p0, &q0, 90, uint8_t(mode), swap);
      std::vector<uint32_t> slot0(swap_of(0), swap_of(0) + 17 * 6);
      // Cleared so that the mode 7 check on slot 2 can only pass with pixels written by the second
      // call.
      std::fill(swap_of(2), swap_of(2) + 17 * 6, 0u);
      pfx_blend_slot(&p2, &q2, 90, uint8_t(mode), swap, 2);
      EXPECT_EQ(a2, a0) << mode;
      EXPECT_EQ(b2, b0) << mode;
      EXPECT_TRUE(std::equal(slot0.begin(), slot0.end(), swap_of(0))) << mode;
      if (mode == 7) {
        EXPECT_TRUE(std::equal(b2.begin(), b2.begin() + 17 * 6, swap_of(2)));
      }
    }
  // Slots past the post-effect decks change nothing.
  auto a = a_, b = b_;
  uint32_t *pa = a.data(), *pb = b.data();
  pfx_blend_slot(&pa, &pb, 90, 0, 0, 4);
  EXPECT_EQ(a, a_);
}

}  // namespace
