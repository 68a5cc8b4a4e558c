// Four aviplay decks rendered at once while the engine thread steps them,
// presses keys, applies lines and switches a shared clip's deinterlacing.
#include <filesystem>

#include "tests/sources/media/aviplay/deck_fixture.h"

namespace aviplay_test {
namespace {

class AviDecksAtOnce : public AviDeck {
 public:
  void SetUp() override { begin(1280, 720); }
};

void press(int slot, char k, uint8_t lctrl, uint8_t lalt = 0) {
  input.type = 2;
  input.key = k;
  input.ctrl = input.lctrl = lctrl;
  input.alt = input.lalt = lalt;
  source_call rec;
  slot_call(slot, MSG_INPUT, &rec);
  input_state_reset();
}

TEST_F(AviDecksAtOnce, SharedDeinterlacedAndRecordingDecksRenderTogether) {
  load({"aviplay"});
  clip_file("a.avi", 640, 360, 60);
  clip_file("b.avi", 320, 180, 60);
  clip_file("c.avi", 320, 180, 60);
  for (int d = 0; d < 4; ++d) attach(d, "aviplay");
  apply(0, "load,0 q a.avi");
  apply(0, "load,0 w b.avi deinterlace");
  apply(0, "load,0 e c.avi");
  ASSERT_EQ(avi_clip_count, 3);
  apply(0, "file,a");
  apply(1, "file,a");
  apply(2, "file,b");
  apply(3, "file,c");
  // Deck 3 records its shapes; deck 2 records too and draws shapes every
  // other two frames, on its own thread, into the same output.
  for (int d : {2, 3}) press(d, 'V', 1);
  press(3, 'G', 0, 1);
  ASSERT_EQ(avi_clip_table[0].references, 2);

  const int frames = at_once_frames(600, 20);
  render_at_once(frames, [&](int f) {
    rec_clock_store(f * 40);
    for (int d = 0; d < 4; ++d) step(d, 40);
    if (f % 2 == 0) press(2, 'G', 0, 1);
    if (f % 5 == 1) press(2, 'D', 1);  // the clip's buffers remade while decks hold them
    if (f % 7 == 2) press(1, f % 14 == 2 ? 'E' : 'Q', 0);
    if (f % 6 == 3) apply(0, "rand_seek");
    if (f % 9 == 4) apply(1, "fps_scale,64");
  });
  EXPECT_NE(deck_state(2)->clip, -1);
  const std::vector<std::string> said = log_messages();
  EXPECT_NE(std::count_if(said.begin(), said.end(), [](const std::string& m) { return m.rfind("frame ", 0) == 0; }),
            0);
  for (int d = 0; d < 4; ++d) slot_clear(d);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(avi_clip_table[i].references, 0) << i;
    EXPECT_EQ(avi_clip_table[i].stretch_map, nullptr) << i;
    EXPECT_EQ(avi_clip_table[i].deinterlace_buf, nullptr) << i;
  }
  EXPECT_EQ(vector_save_fd, -1);
  EXPECT_EQ(avi_fake_files.opens, avi_fake_files.closes);
  EXPECT_GT(std::filesystem::file_size("inwaters.vec"), 0u);
}

}  // namespace
}  // namespace aviplay_test
