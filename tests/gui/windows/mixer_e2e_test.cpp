// The mixer windows driving the mixer frame: what the panels set reaches the
// next frame, and the records they leave rebuild the same state.
#include <string>
#include <tuple>
#include <vector>

#include "core/script/interp.h"
#include "core/script/player.h"
#include "gui/windows/mixer_windows.h"
#include "mixer/finish/mblur.h"
#include "tests/gui/windows/mixer_fixture.h"
#include "tests/mixer/frame_fixture.h"

namespace {

// The frame fixture's engine set-up, reachable from a GUI test.
struct engine : frame_test::FrameTest {
  using FrameTest::clean;
  using FrameTest::frame;
  using FrameTest::start;
};

class MixerWindowsFrame : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    saved_table_ = gfx_mul_table;
    gfx_mul_table_build(table_.data());
    gfx_mul_table = table_.data();
    bilinear_weights_init();
    engine::start(8, 4);
    mblur = mblur_state{};
    start(1280, 800);
    gui_widgets_register();
  }
  void TearDown() override {
    mixer_windows_reset();
    engine::clean();
    gfx_mul_table = saved_table_;
    gfx_frame = nullptr;
    gfx_frame2 = nullptr;
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    GuiTest::TearDown();
  }
  // One engine frame: the generators, the levels into the live fields, the mix.
  static void tick() {
    mixer_gens_step();
    mixer_fades_swap();
    engine::frame();
  }
  // A fresh engine; the blur keeps no history from the run before.
  static void restart() {
    engine::start(8, 4);
    mblur = mblur_state{};
    mixer.cross_fade2 = mixer.cross_fade3 = 0;
  }
  static std::vector<uint32_t> output() {
    return std::vector<uint32_t>(gfx_frame2, gfx_frame2 + frame_test::pixels());
  }

 private:
  uint8_t* saved_table_ = nullptr;
  std::vector<uint8_t> table_ = std::vector<uint8_t>(GFX_MUL_ROWS * 256);
};

TEST_F(MixerWindowsFrame, PanelInputReachesTheFrameAndReplays) {
  mixer.cross_fade2 = mixer.cross_fade3 = 0;
  mixer.blur = 0;
  mixer_windows_create();
  infoline_window_create();
  render();
  mixer_params_sync();
  records_reset();
  rec_clock = 1000;

  const int top = 62 * 8;
  pointer_event(6 * 8 + 1, (62 + 11) * 8 + 3, true, true);  // "add"
  pointer_event(6 * 8 + 1, (62 + 11) * 8 + 3, false, false);
  pointer_event(20, top + 8 + 10, true, true);  // down on the CF1 bar, then drag
  pointer_event(20, top + 8 + 30, true, false);
  pointer_event(20, top + 8 + 30, false, false);
  pointer_event((40 + 1) * 8 + 2, (62 + 13) * 8 + 5, false, false, 1);  // the blur bar
  ASSERT_STREQ(mixer.fader_mode, "add");
  const int32_t level = mixer.cross_fade, blur = mixer.blur;
  EXPECT_EQ(level, 255 * (64 - 30 - 1) / 63);
  EXPECT_GT(blur, 0);
  rec_mixer_changes();
  tick();
  EXPECT_EQ(mixer.cross_fade_live, level);
  EXPECT_EQ(mblur.mblur_running, 1);
  const std::vector<uint32_t> out = output();

  // The records give the same state in a fresh engine.
  std::vector<std::tuple<int32_t, std::string, std::string>> recs;
  for (event_record* r = &rec_first; r != rec_head; r = r->next) recs.emplace_back(r->time, r->cmd, r->args);
  ASSERT_EQ(recs.size(), 3u);
  restart();
  for (const auto& [time, cmd, args] : recs) record_add(time, cmd.c_str(), args.c_str(), 0);
  records_play(1000, nullptr, exec_record);
  EXPECT_STREQ(mixer.fader_mode, "add");
  EXPECT_EQ(mixer.cross_fade, level);
  EXPECT_EQ(mixer.blur, blur);
  std::vector<uint8_t> sb((uint8_t*)&mixer, (uint8_t*)&mixer + sizeof mixer);
  tick();
  EXPECT_EQ(output(), out);

  // And the same frame differs from fader 1 in "cross".
  restart();
  mixer.cross_fade = level;
  mixer.blur = blur;
  tick();
  EXPECT_NE(output(), out);
}

}  // namespace
