// Motion-blur modes, the blur step and the blur selection.
#include <random>

#include "tests/core/script/interp_fixture.h"
#include "tests/mixer/finish/finish_fixture.h"

namespace finish_test {
namespace {

using MotionBlur = FinishTest;

// The table has MBLUR_MODE_ROWS named rows and then an end row with a null fn. Lookup compares
// case, and a miss gives -1 from mblur_index or a null row from mblur_find. "masked" has no row,
// so the tests below call its function directly.
TEST_F(MotionBlur, TableRowsAndLookup) {
  const char* names[] = {"motion", "lumasatur", "luma", "horizontal", "vertical", "gausian"};
  const char keys[] = "ZXCVBN";
  for (int i = 0; i < MBLUR_MODE_ROWS; ++i) {
    EXPECT_STREQ(mblur_modes[i].name, names[i]);
    EXPECT_EQ(mblur_modes[i].key, uint32_t(keys[i]));
    EXPECT_EQ(mblur_index(names[i]), i);
  }
  EXPECT_EQ(mblur_modes[MBLUR_MODE_ROWS].fn, nullptr);
  EXPECT_EQ(mblur_index("Motion"), -1);
  EXPECT_EQ(mblur_find("masked"), nullptr);
}

// Nine "blur" commands through the interpreter wrap the history: the ninth
// writes entry 0 again.
TEST_F(MotionBlur, BlurCommandsFillTheHistoryRing) {
  const char* names[] = {"motion", "luma", "lumasatur", "vertical", "gausian",
                         "horizontal", "luma", "motion", "gausian"};
  for (const char* n : names) run("blur", n);
  EXPECT_STREQ(mixer.blur_mode, "gausian");
  // Entry 0 held "motion" after the first command, so "gausian" here shows the wrap, and the next
  // write position is then 1.
  EXPECT_STREQ(mixer.blur_history[0], "gausian");
  EXPECT_STREQ(mixer.blur_history[1], "luma");
  EXPECT_STREQ(mixer.blur_history[7], "motion");
  EXPECT_EQ(mixer.blur_history_index, 1);
  // The sequence plays one entry a frame, whatever the level.
  mixer.blur_seq_play = 1;
  EXPECT_STREQ(mblur_mode_name(), "gausian");
  EXPECT_STREQ(mblur_mode_name(), "luma");
  // Each call reads the entry at the whole part of the position and then steps on by one: 7.5
  // reads entry 7, and 8.5 wraps to 0.5 with the fraction kept.
  mixer.blur_seq_pos = 7.5f;
  EXPECT_STREQ(mblur_mode_name(), "motion");
  EXPECT_FLOAT_EQ(mixer.blur_seq_pos, 0.5f);
}

// A step seeds the history only when mblur_running is 0 and a known mode starts at a level above
// 0. "motion" leaves its result in the history buffer and swaps that with gfx_frame;
// mixer_blur_exchange swaps them back, and does nothing while no blur is running.
TEST_F(MotionBlur, LevelZeroStopsAndTheNextStartSeedsFromTheFrame) {
  std::fill(hist_.begin(), hist_.end(), 0x11111111u);
  std::fill(main_.begin(), main_.end(), 0x80808080u);
  mixer.blur = 0;
  mixer_blur_step("motion");
  mixer_blur_exchange();
  EXPECT_EQ(mblur.mblur_running, 0);
  EXPECT_EQ(gfx_frame, main_.data());
  EXPECT_EQ(hist_[0], 0x11111111u);  // unseeded
  mixer.blur = 64;
  mixer_blur_step("motion");  // seeds, then blends the frame into itself
  EXPECT_EQ(mblur.mblur_running, 1);
  EXPECT_EQ(gfx_frame, hist_.data());
  // Without the seed, the 0x11 bytes left in the history would darken this blend.
  EXPECT_EQ(hist_[5], 0x80808080u);
  mixer_blur_exchange();
  EXPECT_EQ(gfx_frame, main_.data());
  EXPECT_EQ(mixer_bufs.mblur_buffer, hist_.data());
}

TEST_F(MotionBlur, MotionFactorFreezesAtTheTop) {
  const struct {
    int level;
    // In whole numbers, level 1 needs f = 253 (255 x 253 / 256 = 252.01) and level 64 needs f =
    // 127 (126.5).
    uint32_t want;  // history 0, frame 0xFF: floor(255 x f / 256)
  } cases[] = {{127, 0}, {1, 252}, {64, 126}};
  for (const auto& c : cases) {
    std::fill(hist_.begin(), hist_.end(), 0u);
    std::fill(main_.begin(), main_.end(), 0xFFFFFFFFu);
    // Marked as running so that the step does not seed; a seeded history would be white and hide
    // the factor.
    mblur.mblur_running = 1;
    mixer.blur = c.level;
    mixer_blur_step("motion");
    // Puts main_ back in gfx_frame; otherwise the next case would blend with the two buffers in
    // swapped roles.
    mixer_blur_exchange();
    EXPECT_EQ(hist_[3], c.want * 0x01010101u) << c.level;
  }
}

TEST_F(MotionBlur, GeneratorClampsTheLevel) {
  mixer.blur_gen = 1;
  mixer.blur = 10;
  mixer.global_gen.out_x = -40;
  mblur.mblur_running = 1;
  mixer_blur_step("motion");
  EXPECT_EQ(mblur.mblur_running, 0);
  EXPECT_EQ(mblur.ran, 0);
  mixer.global_gen.out_x = 500;
  std::fill(hist_.begin(), hist_.end(), 0u);
  std::fill(main_.begin(), main_.end(), 0xFFFFFFFFu);
  // The step at the clamped level 0 cleared this. Left at 0, the next step would copy the white
  // frame into the history, and the check for 0 would fail.
  mblur.mblur_running = 1;
  mixer_blur_step("motion");
  mixer_blur_exchange();
  EXPECT_EQ(hist_[0], 0u);  // level 127 freezes
}

// With no function to call, the step leaves the pointers alone but still sets mblur_running, so
// the first exchange is a lone swap that brings the history into gfx_frame. The second one
// restores the order.
TEST_F(MotionBlur, UnknownNameRunsNoModeButCountsAsRunning) {
  std::fill(hist_.begin(), hist_.end(), 0x22u);
  mixer.blur = 50;
  mixer_blur_step("mtion");
  EXPECT_EQ(mblur.mblur_running, 1);
  EXPECT_EQ(gfx_frame, main_.data());
  EXPECT_EQ(hist_[0], 0x22u);  // not seeded
  mixer_blur_exchange();
  EXPECT_EQ(gfx_frame, hist_.data());
  mixer_blur_exchange();
  std::fill(main_.begin(), main_.end(), 0xFFFFFFu);
  mixer_blur_step("luma");  // a valid name later starts without seeding
  EXPECT_NE(hist_[0], main_[0]);
}

TEST_F(MotionBlur, LumaModesWeighByTheHistorysBrightness) {
  mblur.mblur_running = 1;
  mixer.blur = 127;
  // lumasatur: a black history keeps row 0 and takes the frame; a white one
  // adds up to saturation.
  hist_[0] = px(0, 0, 0, 9);
  hist_[1] = px(255, 255, 255, 9);
  // The fourth byte differs from the history's 9, so the results show that the history's own
  // fourth byte is kept.
  main_[0] = main_[1] = px(100, 50, 20, 1);
  mixer_blur_step("lumasatur");
  mixer_blur_exchange();
  EXPECT_EQ(hist_[0], px(100, 50, 20, 9));
  EXPECT_EQ(hist_[1], px(255, 255, 255, 9));
  // luma: k = (s / 3) x 127 / 255 of the history.
  hist_[0] = px(255, 255, 255, 3);
  main_[0] = px(0, 0, 0, 1);
  mixer_blur_step("luma");
  mixer_blur_exchange();
  EXPECT_EQ(hist_[0], px(255, 255, 255, 3));  // k 127 keeps the white history
  hist_[0] = px(96, 96, 96, 3);  // k = 96 x 127 / 255 = 47
  main_[0] = px(0, 0, 0, 1);
  mixer_blur_step("luma");
  mixer_blur_exchange();
  EXPECT_EQ(hist_[0], px(35, 35, 35, 3));  // 96 x 47 / 127
}

// The vector paths and their scalar twins give the same history.
TEST_F(MotionBlur, BothPathsAgree) {
  // 37 is not a multiple of the four pixels in an SSE2 register, so the leftover pixels are
  // compared too.
  sized(37, 3);
  std::mt19937 rng(3);
  std::vector<uint32_t> h0(hist_.size()), f0(main_.size());
  for (auto& v : h0) v = rng();
  for (auto& v : f0) v = rng();
  picture mask{};
  ASSERT_TRUE(gfx_picture_alloc8(&mask, 37, 3));
  for (int i = 0; i < 37 * 3; ++i) mask.pixels[i] = uint8_t(rng());
  mixer_bufs.mblur_mask = mask;
  for (const char* mode : {"luma", "lumasatur", "masked"})
    for (const int level : {1, 60, 127}) {
      std::vector<uint32_t> out[2];
      for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_SCALAR}) {
        pix_path_set(path);
        hist_ = h0;
        main_ = f0;
        // The modes are called without mixer_blur_exchange, so the pointers they swapped must be
        // set again before each run.
        gfx_frame = main_.data();
        mixer_bufs.mblur_buffer = hist_.data();
        if (!std::strcmp(mode, "masked"))
          mblur_motion_masked(level);
        else
          mblur_find(mode)->fn(level);
        // The path constants serve as indices here, so they must be 0 and 1.
        out[path] = hist_;
      }
      EXPECT_EQ(out[0], out[1]) << mode << " " << level;
      // Two paths that both did nothing would also agree; this rules that out.
      EXPECT_NE(out[0], h0) << mode;
    }
}

// A missing or wrongly sized mask makes the call return with the history untouched. The level
// passed in is used directly, without mixer_blur_step and its seeding.
TEST_F(MotionBlur, MaskedModeNeedsAFrameSizedGreyMask) {
  std::fill(hist_.begin(), hist_.end(), 0u);
  std::fill(main_.begin(), main_.end(), 0xFFFFFFu);
  mblur_motion_masked(100);  // no mask
  EXPECT_EQ(gfx_frame, main_.data());
  EXPECT_EQ(hist_[0], 0u);
  picture mask{};
  ASSERT_TRUE(gfx_picture_alloc8(&mask, 8, 3));  // a row short
  mixer_bufs.mblur_mask = mask;
  mblur_motion_masked(100);
  EXPECT_EQ(hist_[0], 0u);
  // Must come before the slot is cleared, as clearing first would leave nothing to free.
  free_loaded(&mixer_bufs.mblur_mask);
  mixer_bufs.mblur_mask = picture{};
  ASSERT_TRUE(gfx_picture_alloc8(&mixer_bufs.mblur_mask, 8, 4));
  std::memset(mixer_bufs.mblur_mask.pixels, 255, 32);
  // k = 255 x 127 / 256 = 126, which leaves the frame a weight of 127 - 126 = 1.
  mblur_motion_masked(127);  // k = 126: mostly the history
  EXPECT_EQ(hist_[0], px(2, 2, 2));  // 255 x 1 / 127
  EXPECT_EQ(gfx_frame, hist_.data());
}

// A box mode writes into the slot 0 buffer and swaps that with gfx_frame, so the slot then holds
// the unblurred frame. The history is not swapped by the mode, so the exchange afterwards is the
// first swap and leaves hist_ in gfx_frame.
TEST_F(MotionBlur, BoxModesBlurTheFrameThroughSlotZero) {
  for (size_t i = 0; i < main_.size(); ++i) main_[i] = (i % 8) * 30;  // blue ramp along rows
  mblur.mblur_running = 1;
  mixer.blur = 3;
  mixer_blur_step("horizontal");
  EXPECT_EQ(gfx_frame, tmp_.data());
  EXPECT_EQ(*slot_frame(FRAME_ROLE_WORK, 0), main_.data());
  // On an even ramp a centred mean equals the middle pixel, so this checks that the box is
  // centred: a trailing one would give (0 + 30 + 60) / 3 = 30.
  EXPECT_EQ(gfx_frame[2] & 255, 60u);  // (30 + 60 + 90) / 3
  mixer_blur_exchange();
  EXPECT_EQ(gfx_frame, hist_.data());
}

}  // namespace
}  // namespace finish_test
