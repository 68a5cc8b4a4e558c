#include "mixer/finish/transitions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/time/tempo.h"
#include "gfx/3d/render.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "tests/mixer/control/control_fixture.h"

namespace {

int starts;
void counting_start(uint32_t*) { starts++; }

class TransitionTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    xfmotion_reset();
    starts = 0;
    size(64, 48);
  }
  void TearDown() override {
    xfmotion[0].start = nullptr;
    xfmotion_reset();
    r3d_reset();
    ControlTest::TearDown();
  }
  static void SetUpTestSuite() { gfxlib_init(); }
  static void TearDownTestSuite() { gfxlib_reset(); }

  void size(int w, int h) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    const size_t n = size_t(w) * h;
    old.assign(n, 0);
    cur.assign(n, 0);
    dst.assign(n, 0);
  }
  uint32_t& at(std::vector<uint32_t>& f, int x, int y) { return f[size_t(y) * gfx_frame_width + x]; }
  void init() {
    xfmotion_init();
  }
  std::vector<uint32_t> old, cur, dst;
};

// Each command plays in the frame that then runs the transition, as the
// engine's frame plays the records and then the mixer at one record clock.
TEST_F(TransitionTest, RequestRunsCaptureStartFramesAndEnds) {
  xfmotion[0].start = counting_start;
  rec_clock = 100;
  command("fx_scene_fade", "1000,cross,0");
  EXPECT_EQ(xf_request.state, 1);
  std::fill(cur.begin(), cur.end(), 0x00404040u);
  xf_request_capture(old.data(), cur.data());  // the output as the frame begins
  EXPECT_EQ(old, cur);
  uint32_t *d = dst.data(), *o = cur.data();
  std::fill(cur.begin(), cur.end(), 0x00ffffffu);
  xf_request_run(old.data(), &d, &o, 100);
  EXPECT_EQ(xf_request.state, 2);
  EXPECT_EQ(xf_request.start_ms, 100);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(o, dst.data());  // the result is the output now
  EXPECT_EQ(dst, std::vector<uint32_t>(dst.size(), 0x00404040u));  // elapsed 0: the old frame
  d = dst.data();
  o = cur.data();
  xf_request_run(old.data(), &d, &o, 1099);  // the last frame: level 254
  EXPECT_EQ(dst[0], 0x00fdfdfdu);
  d = dst.data();
  o = cur.data();
  xf_request_run(old.data(), &d, &o, 1100);
  EXPECT_EQ(xf_request.state, 0);
  EXPECT_EQ(o, cur.data());
  EXPECT_EQ(starts, 1);
}

TEST_F(TransitionTest, RequestEdges) {
  command("fx_scene_fade", "1000,nosuch,0");
  EXPECT_EQ(xf_request.state, 0);
  command("fx_scene_fade", "1000,stripe_shift,ver");
  EXPECT_EQ(xf_request.row, 3);
  EXPECT_EQ(xf_request.param, 1);
  EXPECT_EQ(xf_stripe_shift_aux("hor"), 0);
  EXPECT_EQ(xf_stripe_shift_aux("0"), 0);

  xfmotion[0].start = counting_start;  // no duration: the start runs, no frame
  rec_clock = 50;
  command("fx_scene_fade", "0,cross,0");
  uint32_t *d = dst.data(), *o = cur.data();
  xf_request_capture(old.data(), cur.data());
  xf_request_run(old.data(), &d, &o, 50);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(xf_request.state, 0);
  EXPECT_EQ(o, cur.data());

  rec_clock = 60;
  command("fx_scene_fade", "1000,cross,0");  // a new request restarts with a fresh capture
  xf_request_run(old.data(), &d, &o, 60);
  std::fill(cur.begin(), cur.end(), 7u);
  rec_clock = 70;
  command("fx_scene_fade", "1000,cross,0");
  xf_request_capture(old.data(), cur.data());
  EXPECT_EQ(old[0], 7u);
  xf_request_run(old.data(), &d, &o, 70);
  EXPECT_EQ(xf_request.start_ms, 70);

  xf_request = {3, 0, 0, 100, 0};  // the launchpad's request: capture pending
  xf_request_capture(old.data(), cur.data());
  EXPECT_EQ(xf_request.state, 1);
  xf_request = {3, 5, 0, 100, 0};  // "motion" does not capture
  xf_request_capture(old.data(), cur.data());
  EXPECT_EQ(xf_request.state, 3);
}

// The record clock jumps while a transition runs: back before its start
// (a loop) it ends as its end would, and no row draws at a time outside its
// length, as the levels would leave their range; forward it runs on or
// ends.
TEST_F(TransitionTest, AClockJumpBeforeTheStartEndsTheTransition) {
  struct row {
    const char* name;
    int32_t start, now;
    uint8_t state;  // after the frame
    bool drawn;
  };
  const row rows[] = {
      {"running", 46080, 46560, 2, true},
      {"back before its start", 46080, 39400, 0, false},
      {"back a millisecond before", 46080, 46079, 0, false},
      {"back onto its start", 46080, 46080, 2, true},
      {"forward past its end", 46080, 47040, 0, false},
      {"back across the 32-bit range", INT32_MAX, INT32_MIN, 0, false},
      {"forward across the 32-bit range", INT32_MIN, INT32_MAX, 0, false},
  };
  xfmotion[1].frame = [](uint32_t*, uint32_t*, uint32_t*, int32_t elapsed, int32_t, int32_t) {
    ASSERT_GE(elapsed, 0);
    ASSERT_LT(elapsed, 960);
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    xf_request = {2, 1, 0, 960, r.start};  // "adds" for 960 ms
    uint32_t *d = dst.data(), *o = cur.data();
    xf_request_run(old.data(), &d, &o, r.now);
    EXPECT_EQ(xf_request.state, r.state);
    EXPECT_EQ(o == dst.data(), r.drawn);
  }
  xfmotion[1].frame = xf_adds;
}

// A transition asked for with a start on the record clock (a record played
// late, after a jump past it) runs from there; without one, from its first
// frame.
TEST_F(TransitionTest, ARequestWithAStartRunsFromIt) {
  static int32_t seen;
  xfmotion[1].frame = [](uint32_t*, uint32_t*, uint32_t*, int32_t elapsed, int32_t, int32_t) { seen = elapsed; };
  struct row {
    int32_t start, now;
    uint8_t state;
    int32_t elapsed;  // -1: nothing drawn
  };
  for (const row& r : {row{46080, 46560, 2, 480}, {46080, 47040, 0, -1}, {-1, 46560, 2, 0}}) {
    seen = -1;
    xf_request = xf_request_state{};
    xf_request_start("adds", 960, "0", r.start);
    uint32_t *d = dst.data(), *o = cur.data();
    xf_request_run(old.data(), &d, &o, r.now);
    EXPECT_EQ(xf_request.state, r.state) << r.start;
    EXPECT_EQ(seen, r.elapsed) << r.start;
  }
  xfmotion[1].frame = xf_adds;
}

TEST_F(TransitionTest, AddsSaturatesAndAddsBlurBlursTheKeptFrame) {
  std::fill(old.begin(), old.end(), 0x00c0c0c0u);
  std::fill(cur.begin(), cur.end(), 0x00c0c0c0u);
  xf_adds(dst.data(), old.data(), cur.data(), 400, 1000, 0);  // level 102
  EXPECT_EQ(dst[5], 0x00ffffffu);
  std::fill(old.begin(), old.end(), 0u);
  std::fill(cur.begin(), cur.end(), 0u);
  at(old, 10, 10) = 0x00f8f8f8u;
  xf_adds_blur(dst.data(), old.data(), cur.data(), 0, 1000, 0);
  EXPECT_EQ(at(old, 10, 10), 0u);  // the mean of its neighbours
  EXPECT_EQ(at(old, 11, 10), 0x001f1f1fu);
  EXPECT_EQ(dst, old);
  xf_adds_blur(dst.data(), old.data(), cur.data(), 0, 1000, 0);
  EXPECT_GT(at(old, 12, 10), 0u);  // one step further out
}

TEST_F(TransitionTest, StripesAreRowsOrColumnsOfSixteen) {
  size(64, 64);
  rec_clock = 123;
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) at(old, x, y) = uint32_t(x * 4) | uint32_t(y * 4) << 8;
  for (int param : {0, 1}) {
    std::vector<uint32_t> o = old;
    xf_stripe_shift_start(o.data());
    EXPECT_EQ(o[0] >> 24, 255u);
    xf_stripe_shift(dst.data(), o.data(), cur.data(), 300, 1000, param);
    EXPECT_NE(dst, o);
    for (int band = 0; band < 4; band++)
      for (int k = 1; k < 16; k++)
        for (int j = 0; j < 64; j++) {
          // Within a band the shift is the same: rows (or columns) differ
          // only by the old frame's own gradient.
          const uint32_t a = param ? at(dst, band * 16, j) : at(dst, j, band * 16);
          const uint32_t b = param ? at(dst, band * 16 + k, j) : at(dst, j, band * 16 + k);
          const uint32_t mask = param ? 0x00ff00u : 0x0000ffu;  // the coordinate along the band
          ASSERT_EQ(a & mask, b & mask) << param << " " << band << " " << k << " " << j;
        }
  }
}

TEST_F(TransitionTest, BlockMoveWithoutDisplacementFadesTheDarkenedFrame) {
  size(400, 300);  // blocks of 10 x 10
  std::fill(old.begin(), old.end(), 0x00ffffffu);
  xf_block_move_start(old.data());
  EXPECT_EQ(old[0], 0xffdfdfdfu);  // 224/256, then opaque
  xf_block_move(dst.data(), old.data(), cur.data(), 0, 1000, 0);
  const uint32_t full = at(dst, 15, 15) & 0xff;
  EXPECT_GE(full, 0xdcu);
  std::fill(dst.begin(), dst.end(), 0u);
  xf_block_move(dst.data(), old.data(), cur.data(), 500, 1000, 0);
  const uint32_t half = at(dst, 15, 15) & 0xff;
  EXPECT_GT(half, 0x60u);
  EXPECT_LT(half, 0x80u);
}

TEST_F(TransitionTest, BlowAtTheStartShowsTheWholeOldFrame) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{640, 480}, std::pair{1920, 1080}}) {
    size(w, h);
    init();
    std::fill(cur.begin(), cur.end(), 0x00ff0000u);
    std::fill(old.begin(), old.end(), 0x0000ff00u);
    xf_blow_start(old.data());
    xf_blow(dst.data(), old.data(), cur.data(), 0, 1000, 0);
    EXPECT_EQ(std::count(dst.begin(), dst.end(), 0x00ff0000u), 0) << w << "x" << h;
    xf_blow(dst.data(), old.data(), cur.data(), 500, 1000, 0);  // blown apart: the new picture shows
    EXPECT_GT(std::count(dst.begin(), dst.end(), 0x00ff0000u), 0) << w << "x" << h;
    xfmotion_reset();
  }
}

TEST_F(TransitionTest, StartsDrawTheirRandomValuesInOrder) {
  struct row {
    void (*start)(uint32_t*);
    void (*frame)(uint32_t*, uint32_t*, uint32_t*, int32_t, int32_t, int32_t);
    int draws;
  } rows[] = {{xf_blow_start, xf_blow, 5 * XF_FACES}, {xf_block_move_start, xf_block_move, XF_BLOCKS}};
  init();
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 64; x++) at(old, x, y) = uint32_t(x * 3 + y * 5) * 0x010101u;
  for (const row& r : rows) {
    std::vector<uint32_t> frames[2];
    for (auto& f : frames) {
      crt_srand(9);
      std::vector<uint32_t> o = old;
      r.start(o.data());
      std::fill(dst.begin(), dst.end(), 0u);
      r.frame(dst.data(), o.data(), cur.data(), 400, 1000, 10);
      f = dst;
    }
    EXPECT_EQ(frames[0], frames[1]);
    const int next = crt_rand();
    crt_srand(9);
    for (int i = 0; i < r.draws; i++) crt_rand();
    EXPECT_EQ(crt_rand(), next) << r.draws;
  }
}

TEST_F(TransitionTest, MotionRecordsThenReplaysInReverse) {
  init();
  ASSERT_EQ(xf_motion_store.capacity, 1);
  tempo_clock.bpm = 90;
  xf_motion_start(nullptr);
  std::fill(cur.begin(), cur.end(), 0x00101010u);
  xf_motion(dst.data(), nullptr, cur.data(), 0, 1000, 0);
  EXPECT_EQ(tempo_clock.bpm, 10);
  EXPECT_EQ(dst[0], 0x00101010u);
  std::fill(cur.begin(), cur.end(), 0x00202020u);
  xf_motion(dst.data(), nullptr, cur.data(), 100, 1000, 0);  // full: dst untouched
  EXPECT_EQ(dst[0], 0x00101010u);
  std::fill(dst.begin(), dst.end(), 0u);
  xf_motion(dst.data(), nullptr, cur.data(), 750, 1000, 0);  // t 250: level 127
  EXPECT_EQ(dst[0], 0x002f2f2fu);  // the recorded frame with the live one added
  log_capture cap;
  xf_motion_start(nullptr);
  std::fill(dst.begin(), dst.end(), 5u);
  xf_motion(dst.data(), nullptr, cur.data(), 0, 1, 0);  // nothing recorded in a half of 0
  EXPECT_TRUE(cap.has("full motion buffer"));
  EXPECT_EQ(dst[0], 5u);
}

TEST_F(TransitionTest, MotionStoreFollowsTheConfiguration) {
  ini_add_line("preset_xfmotion_frames=70");
  init();
  ASSERT_EQ(xf_motion_store.capacity, 70);
  xf_motion_start(nullptr);
  for (int e = 0; e < 500; e += 100) {
    std::fill(cur.begin(), cur.end(), uint32_t(e / 100 + 1));
    xf_motion(dst.data(), nullptr, cur.data(), e, 1000, 0);
  }
  std::fill(cur.begin(), cur.end(), 0u);
  std::vector<uint32_t> shown;
  for (int t : {0, 99, 100, 200, 250}) {  // levels below 128 keep the replayed frame whole
    xf_motion(dst.data(), nullptr, cur.data(), 500 + t, 1000, 0);
    shown.push_back(dst[0]);
  }
  EXPECT_EQ(shown, (std::vector<uint32_t>{5, 5, 4, 3, 3}));
  xfmotion_reset();
  ini_reset();
  ini_add_line("preset_xfmotion_frames=3");
  log_capture cap;
  alloc_fail_next(1);
  init();
  EXPECT_EQ(xf_motion_store.capacity, 0);  // lowered to the frames allocated
  EXPECT_EQ(xf_motion_store.frames[1], nullptr);
}

}  // namespace
