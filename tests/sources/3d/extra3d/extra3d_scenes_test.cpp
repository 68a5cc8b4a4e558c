// The extra3d scenes: the composition of the seven-head scenes over deck
// down, the figures' start and spread, the stamps they keep and clear, the
// lit head's spread and the title sweep's window.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/frames.h"
#include "gfx/raster/kernels.h"
#include "mixer/modes/fader.h"
#include "tests/sources/3d/extra3d/extra3d_fixture.h"
#include "tests/sources/clock_jump.h"

namespace extra3d_test {
namespace {

using Extra3dScenes = Extra3dTest;

constexpr uint32_t PATTERN = 0x123456u;

// Scene 1 keeps the deck's picture under its first frame and from then on
// shows deck down's previous frame displaced; scene 4 displaces from the
// first frame. Deck down itself reads its own previous frame.
TEST_F(Extra3dScenes, SevenHeadsComposeOverDeckDown) {
  all_meshes(sphere_3ds(40, 26, 3.0f));
  load_source();
  const uint32_t down = prev[0][0];
  for (uint8_t slot : {uint8_t(1), uint8_t(0)}) {
    for (int type : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "slot " << int(slot) << " type " << type);
      attach_at(1000);
      line("type," + std::to_string(type));
      mixer.deck_input_request[slot][0] = 0;
      for (int f = 0; f < 3; ++f) {
        std::fill(out[slot].begin(), out[slot].end(), PATTERN);
        const std::vector<uint32_t> got = frame_at(1000 + 40 * f, slot);
        // The curves of work frame B added over the picture below.
        const uint32_t* b = *slot_frame(FRAME_ROLE_AUX, slot);
        std::vector<uint32_t> want(got.size(), type == 1 && f == 0 ? PATTERN : down);
        pix_mix_add_fold(want.data(), b, 128, -1);
        EXPECT_EQ(got, want) << f;
        EXPECT_GT(std::count_if(b, b + got.size(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }), 0) << f;
      }
      EXPECT_EQ(mixer.deck_input_request[slot][0], 1);
      EXPECT_EQ(st.frame_count, type == 1 ? 3 : 0);
    }
  }
}

// Figures that have not reached the start line keep their faces: their
// stamps are cleared on every frame, while a started figure's faces that
// flew away stay gone, also when its window wraps, until "type,2".
TEST_F(Extra3dScenes, FiguresClearTheirStampsUntilTheyStart) {
  all_meshes(sphere_3ds(10, 11));
  load_source();
  attach_at(0);
  line("type,2");
  st.depth[0] = 0.0f;  // z = -75: started
  for (int32_t k = 0; k < 4; ++k) std::fill_n(extra3d.face_stamps[k], 200, 5);
  frame_at(100000);
  EXPECT_EQ(extra3d.face_stamps[0][150], 5);
  for (int32_t k = 1; k < 4; ++k) EXPECT_EQ(extra3d.face_stamps[k][150], 0) << k;
  st.face_pos[0] = 199.0f;
  tick(10);
  ASSERT_LT(st.face_pos[0], 10.0f);
  frame_at(100100);
  EXPECT_EQ(std::count(extra3d.face_stamps[0], extra3d.face_stamps[0] + 200, 5), 200);
  line("type,2");
  EXPECT_EQ(std::count(extra3d.face_stamps[0], extra3d.face_stamps[0] + 200, 0), 200);
}

// The spread of figure 1 (drawn last) by its distance past the start.
TEST_F(Extra3dScenes, FigureSpreadJumpsPastDistance550) {
  all_meshes(tetrahedron_3ds());
  load_source();
  attach_at(0);
  line("type,2");
  const struct {
    float z, spread;
  } cases[] = {{-10.0f, 1.0f}, {0.0f, 1.0f}, {250.0f, 2.0f}, {549.9f, 2.4832f}, {550.1f, -2.9916f}};
  for (const auto& c : cases) {
    st.depth[0] = c.z + 75.0f;
    frame_at(1000, 2);
    EXPECT_NEAR(extra3d.draw.spread[2], c.spread, 1e-3) << c.z;
  }
}

// Scene 5's spread falls from 0 at the attach, one unit each 20 ms; a clock
// set back before the attach holds it at 0.
TEST_F(Extra3dScenes, LitHeadSpreadFallsFromTheAttach) {
  all_meshes(sphere_3ds(10, 11));
  load_source();
  attach_at(3000);
  line("type,5");
  const struct {
    int32_t clock;
    float spread;
  } cases[] = {{3000, 0.0f}, {4000, -50.0f}, {2000, 0.0f}};
  for (const auto& c : cases) {
    frame_at(c.clock, 1);
    EXPECT_EQ(extra3d.draw.spread[1], c.spread) << c.clock;
    EXPECT_EQ(extra3d.draw.sweep_x, -100.0f);
  }
  EXPECT_GT(lit(frame(1)), 0);
}

// Values timed from the attach at 40 s, the clock set 30 s back before it:
// scene 0's sweep depth and scene 5's spread hold their start.
TEST_F(Extra3dScenes, TimedValuesHoldTheirStartBeforeTheAttach) {
  all_meshes(tetrahedron_3ds());
  load_source();
  attach_at(40000);
  const struct {
    const char* type;
    double lo, hi;
    float* value;
  } rows[] = {{"type,0", 0, 10, &extra3d.draw.sweep_depth}, {"type,5", -100, 0, &extra3d.draw.spread[1]}};
  for (const auto& r : rows) {
    line(r.type);
    clock_jump::expect_held_before_start({r.type, 40000, 2000, r.lo, r.hi, [this, &r](int32_t now) {
                                            frame_at(now, 1);
                                            return double(*r.value);
                                          }});
  }
}

// The title sweep's window starts one face later every 16 ms and repeats
// after 255 steps.
TEST_F(Extra3dScenes, TitleWindowStepsEvery16Ms) {
  all_meshes(sphere_3ds(10, 11));
  load_source();
  attach_at(0);
  line("type,7");
  const struct {
    int32_t clock, from;
  } cases[] = {{0, 0}, {15, 0}, {16, 1}, {16 * 254, 254}, {16 * 255, 0}, {16 * 256 + 15, 1}};
  for (const auto& c : cases) {
    frame_at(c.clock);
    EXPECT_EQ(extra3d.draw.window_from, c.from) << c.clock;
    EXPECT_EQ(extra3d.draw.sweep_x, float(c.clock) / 100.0f - 75.0f);
  }
}

// A "type,4" line on one deck clears the stamps under another deck's
// scene 2, whose faces are then reached anew.
TEST_F(Extra3dScenes, AnotherDecksTypeLineRestartsThePeeling) {
  all_meshes(sphere_3ds(10, 11));
  load_source();
  attach_at(0);
  line("type,2");
  st.depth[0] = 150.0f;  // figure 1 at z = 75
  const extra3d_state figures = st;
  frame_at(1000, 1);
  auto reached = [] { return 200 - std::count(extra3d.face_stamps[0], extra3d.face_stamps[0] + 200, 0); };
  ASSERT_GT(reached(), 0);
  EXPECT_EQ(*std::max_element(extra3d.face_stamps[0], extra3d.face_stamps[0] + 200), 1000);
  line("type,4");
  EXPECT_EQ(reached(), 0);
  st = figures;
  frame_at(2000, 1);
  EXPECT_GT(reached(), 0);
  EXPECT_EQ(*std::max_element(extra3d.face_stamps[0], extra3d.face_stamps[0] + 200), 2000);
}

// Every scene's frame over a 2,000-face sphere eight seconds in, with the
// slot's two work frames and deck down's picture in noise, as a hash of
// their pixels: the drawing routines' faster forms keep each byte.
TEST_F(Extra3dScenes, EverySceneKeepsItsPixels) {
  all_meshes(sphere_3ds(40, 26, 3.0f));
  load_source();
  uint32_t noise = 1;
  for (uint32_t& p : prev[0]) p = noise = noise * 1664525u + 1013904223u;
  const uint64_t want[8] = {15847274735102609750u, 12534920746270658899u, 1106045533382619796u,
                            8494367021883154031u,  12534920746270658899u, 8171155339563174640u,
                            14844167619426007330u, 10984827727166606035u};
  for (int type = 0; type < 8; ++type) {
    attach_at(1000);
    line("type," + std::to_string(type));
    for (int i = 0; i < 4; ++i) st.depth[i] = 150.0f + 100.0f * float(i);
    frame_at(8500);
    uint64_t h = 1469598103934665603u;
    auto add = [&h](const uint32_t* f) {
      for (size_t i = 0; i < size_t(gfx_frame_width) * gfx_frame_height; ++i) h = (h ^ f[i]) * 1099511628211u;
    };
    add(frame_at(9000).data());
    add(*slot_frame(FRAME_ROLE_WORK, 0));
    add(*slot_frame(FRAME_ROLE_AUX, 0));
    EXPECT_EQ(h, want[type]) << "scene " << type;
  }
}

// The lit head over several frames, each turn of its phases, as a hash of
// every frame: its tendrils run over, along and off the frame's borders at
// this size, and both kernel paths keep each byte, the AVX2 one with and
// without the AVX-512 forms (where the processor lacks them, twice without).
TEST_F(Extra3dScenes, LitHeadKeepsItsPixelsFrameByFrameOnEveryPath) {
  all_meshes(sphere_3ds(40, 26, 3.0f));
  load_source();
  const uint64_t want = 3286427193267653513u;
  const struct {
    uint8_t path;
    bool avx512;
  } paths[] = {{PIX_PATH_SSE2, false}, {PIX_PATH_AVX2, false}, {PIX_PATH_AVX2, true}};
  for (const auto [path, avx512] : paths) {
    pix_path_set(path);
    pix_wide_set(avx512);
    uint64_t h = 1469598103934665603u;
    for (int phase = 0; phase < 4; ++phase) {
      attach_at(1000);
      line("type,5");
      line("phase," + std::to_string(phase));
      for (const int32_t clock : {1000, 1700, 4300, 9000, 15250}) {
        tick(uint8_t(clock % 200));
        for (const uint32_t p : frame_at(clock)) h = (h ^ p) * 1099511628211u;
      }
    }
    EXPECT_EQ(h, want) << "path " << int(path) << " avx512 " << avx512;
  }
  pix_kernels_reset();
}

}  // namespace
}  // namespace extra3d_test
