// Shifter with every step on, twister and two mapping decks of 32 triangles
// render at once on four threads, with keys, state lines, time steps and
// panel edits between frames.
#include <memory>
#include <vector>

#include "core/base/text.h"
#include "mixer/mixer.h"
#include "sources/picture/mapping.h"
#include "sources/picture/twister.h"
#include "tests/sources/picture/source_fixture.h"
#include "tests/sources/picture/test_rows.h"

namespace {

using namespace src_test;

// Runs at 1280 x 720 instead of the fixture's usual size, and puts back the fader that the frame
// callback keeps moving.
class FeedbackAtOnce : public SourceTest {
 protected:
  void SetUp() override { start(1280, 720); }
  void TearDown() override {
    mixer.cross_fade_live = 0;
    SourceTest::TearDown();
  }
};

TEST_F(FeedbackAtOnce, ShifterTwisterAndTwoMappingDecks) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  // The maps are 8-bit and of the frame's size, since the shifter turns off a step whose map does
  // not fit.
  pack_tga("shifter\\twirl_x.tga", w, h, false, [](int32_t x, int32_t y) { return uint32_t(x * 7 + y * 3); });
  pack_tga("shifter\\twirl_y.tga", w, h, false, [](int32_t x, int32_t y) { return uint32_t(x ^ y); });
  pack_tga("shifter\\shift.tga", w, h, false, [](int32_t x, int32_t) { return uint32_t(x); });
  open_pack();
  std::vector<uint32_t> texels(size_t(TWISTER_TEXTURE_SIZE) * TWISTER_TEXTURE_SIZE);
  // The odd multiplier gives neighbouring texels very different values.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(i * 2654435761u);
  picture tex{PIC_32BIT, TWISTER_TEXTURE_SIZE, TWISTER_TEXTURE_SIZE, reinterpret_cast<uint8_t*>(texels.data()),
              nullptr, nullptr, 0};
  ASSERT_EQ(imgcache_add(&tex, "tex", "other"), 1);
  cached_picture small("small", 64, 48, 3);

  use_test_rows();
  load({"shifter", "twister", "mapping"});
  const char* decks[4] = {"shifter", "twister", "mapping", "mapping"};
  for (int d = 0; d < 4; ++d) attach(d, decks[d]);
  // With hold on, deck 0 fades only while the fader is up, so both paths get their turn.
  for (const char* l : {"twirl", "shift", "fire", "clear_count,7", "fade_speed,120", "shift_x,3", "shift_y,-2",
                        "step_x,0.5", "hold"})
    apply(0, l);
  apply(1, "fft,1");
  for (int d = 2; d < 4; ++d) {
    mapping_state* st = state<mapping_state>(d);
    st->count = MAPPING_TRIANGLES;
    for (int t = 0; t < MAPPING_TRIANGLES; ++t) {
      mapping_triangle& tri = st->triangles[t];
      tri.pic = t % 2;
      // Equal depth at the three corners, 8 further for each triangle, and a different start for
      // each deck.
      tri.vertex1.z = tri.vertex2.z = tri.vertex3.z = (d == 2 ? 96.0f : 160.0f) + float(t) * 8.0f;
    }
  }
  // Triangles use picture indices 0 and 1, so both must exist before rendering.
  ASSERT_EQ(mapping.picture_count, 2);

  constexpr int FRAMES = at_once_frames(600, 20);
  render_at_once(FRAMES, [&](int f) {
    // The fader flips every ten frames. Shared globals are changed here, between frames, because
    // the decks render at the same time.
    mixer.cross_fade_live = f / 10 % 2;
    std::fill(std::begin(sound_spectrum), std::end(sound_spectrum), float(f % 7) * 0.01f);
    for (int d = 0; d < 4; ++d) step(d, 16);
    state<mapping_state>(2 + f % 2)->edit.vertex1.x = float(f % 100) - 50.0f;
    // Runs from 1 to MAPPING_TRIANGLES. Frame 31 gives deck 3 number 32, and frame 32 gives deck 2
    // number 1 again.
    state<mapping_state>(2 + f % 2)->active = 1 + f % MAPPING_TRIANGLES;
    if (f % 25 == 0) {
      key(0, 'R');
      key(1, 'W');
      key(0, 'I');
    }
  });
  // The spectrum is global and TearDown here does not clear it.
  std::fill(std::begin(sound_spectrum), std::end(sound_spectrum), 0.0f);
  EXPECT_EQ(state<mapping_state>(3)->count, MAPPING_TRIANGLES);
}

}  // namespace
