// The mtadist source: its picture list, the column fill, the scroll and
// fold, the spectrum and its state lines.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/base/text.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

struct mtadist_state {
  int32_t div1_add, div1_mul, div2_add, div2_mul, time1, time1_mul, time1_amp, time2, time2_amp,
      time2_fft_mul, hor_shift_speed, hor_fft_mul, pic;
};

class Mtadist : public SourceTest {
 protected:
  static mtadist_state& st(int d = 1) { return *state<mtadist_state>(d); }
  void SetUp() override {
    SourceTest::SetUp();
    std::fill(std::begin(sound_spectrum), std::end(sound_spectrum), 0.0f);
  }
  void TearDown() override {
    std::fill(std::begin(sound_spectrum), std::end(sound_spectrum), 0.0f);
    SourceTest::TearDown();
  }
  void ready() {
    load({"mtadist"});
    attach(1, "mtadist");
  }
  // The picture column that output column x shows with a scroll of shift.
  static int32_t folded(int64_t c, int64_t pw) {
    c = std::llabs(c);
    if (c >= pw) c = 2 * pw - 1 - c;
    c %= pw;
    return int32_t(c < 0 ? c + pw : c);
  }
};

TEST_F(Mtadist, ListsFrameSizedPicturesUpTo128) {
  cached_picture narrow("narrow", W - 1, H), low("low", W, H - 1);
  std::vector<std::unique_ptr<cached_picture>> many;
  for (int i = 0; i < 130; ++i)
    many.push_back(std::make_unique<cached_picture>(("p" + std::to_string(i)).c_str(), W + i % 3, H));
  ready();
  st().pic = -4;
  key(1, 'Q');
  EXPECT_EQ(st().pic, 127);
  apply(1, "pic,narrow");  // cached but not listed: unchanged
  EXPECT_EQ(st().pic, 127);
  apply(1, "pic,p5");
  EXPECT_EQ(st().pic, 5);
  apply(1, "pic,p129");  // past the 128th: not listed
  EXPECT_EQ(st().pic, 5);
}

TEST_F(Mtadist, PictureLinesAndTheEmptyList) {
  ready();
  std::fill(out[1].begin(), out[1].end(), 0x42u);
  render(1);
  EXPECT_EQ(at(1, 3, 3), 0u);  // no list: black, not even the decks
  finish();
  start(W, H);
  cached_picture a("a", W, H), b("b", W, H, 1);
  ready();
  const struct {
    const char* line;
    int32_t before, after;
  } rows[] = {{"pic,b", 0, 1}, {"pic,nothing", 1, 0}, {"pic,-4", 0, -4}, {"pic,-5", 1, 1},
              {"pic,2", 1, 1}, {"pic,1", 0, 1}};
  for (const auto& r : rows) {
    st().pic = r.before;
    apply(1, r.line);
    EXPECT_EQ(st().pic, r.after) << r.line;
  }
  const char* lines[] = {"pic,b", "div1_add,1", "div1_mul,2", "div2_add,3", "div2_mul,4", "time1,5",
                         "time1_mul,6", "time1_amp,7", "time2,8", "time2_amp,9", "time2_fft_mul,10",
                         "hor_shift_speed,11", "hor_fft_mul,12"};
  for (const char* l : lines) apply(1, l);
  const std::vector<std::string> w = write(1);
  ASSERT_EQ(w.size(), 13u);
  for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i], lines[i]);
  attach(2, "mtadist");
  EXPECT_EQ(st(2).div1_add, 10);
  EXPECT_EQ(st(2).time1_amp, 360);
  for (const std::string& l : w) apply(2, l);
  EXPECT_EQ(std::memcmp(&st(1), &st(2), sizeof(mtadist_state)), 0);
  apply(2, "time1,0");
  EXPECT_EQ(st(2).time1, 1);
  apply(2, "hor_shift_speed,1000");
  EXPECT_EQ(st(2).hor_shift_speed, 128);
}

// A silent spectrum pushes no column; a frame-high picture with no wave
// shows 32 rows from its middle; the scroll folds at the right edge.
TEST_F(Mtadist, ColumnsScrollFoldAndStretch) {
  cached_picture a("a", W, H);
  ready();
  apply(1, "time1_amp,0");
  apply(1, "time2_amp,0");
  apply(1, "hor_shift_speed,1");
  for (int32_t t : {0, 10, W + 5}) {
    rec_clock = t;
    render(1);
    const int32_t step = (32 << 16) / H;
    for (int32_t x = 0; x < W; ++x)
      for (int32_t y = 0; y < H; ++y)
        ASSERT_EQ(at(1, x, y), a.px[size_t(8 + ((y * step) >> 16)) * W + folded(t % W + x, W)]) << x << "," << y;
  }
  // The largest stretch shows P.height - 1 rows from row 0.
  apply(1, "time1_amp,2048");
  apply(1, "time2_amp,2048");
  for (int32_t t : {1000, 2500}) {
    rec_clock = t;
    render(1);
    for (int32_t x = 0; x < W; ++x) {
      const int32_t top = int32_t((at(1, x, 0) >> 8) & 0xFF), bottom = int32_t((at(1, x, H - 1) >> 8) & 0xFF);
      EXPECT_GE(bottom - top + 1, 32 * (H - 1) / H) << x;
      EXPECT_LE(bottom - top + 1, H - 1) << x;
    }
  }
}

// With the defaults a 1280-column frame indexes the spectrum up to column
// 1279: the reads stay inside its values, the last one serving the rest.
TEST_F(Mtadist, TheSpectrumIsReadWithinItsValues) {
  finish();
  start(1280, 4);
  cached_picture wide("wide", 1280, 4);
  ready();
  apply(1, "hor_shift_speed,1");
  sound_spectrum[spectrum_count - 1] = 1.0f;  // S = 1: d2 = 1
  rec_clock = 0;
  render(1);
  EXPECT_EQ(int32_t(at(1, 100, 0) & 0xFF), 100);
  EXPECT_EQ(int32_t(at(1, 255, 0) & 0xFF), (255 + 5) & 0xFF);
  EXPECT_EQ(int32_t(at(1, 1000, 0) & 0xFF), (1000 + 5) & 0xFF);
}

TEST_F(Mtadist, ExtremeFieldsRenderAndWideFramesFailToLoad) {
  cached_picture a("a", W, H), big("big", 2 * W, 3 * H, 1);
  ready();
  const char* names[] = {"div1_add", "div1_mul", "div2_add", "div2_mul", "time1", "time1_mul",
                         "time1_amp", "time2", "time2_amp", "time2_fft_mul", "hor_shift_speed", "hor_fft_mul"};
  for (float level : {0.0f, 1e6f})
    for (const char* pic : {"pic,a", "pic,big", "pic,-1"})
      for (const char* n : names)
        for (const char* v : {"0", "1", "100000"}) {
          std::fill(std::begin(sound_spectrum), std::end(sound_spectrum), level);
          attach(1, "mtadist");
          apply(1, pic);
          apply(1, std::string(n) + "," + v);
          rec_clock = 7654321;
          render(1);
        }
  const int32_t w = gfx_frame_width;
  gfx_frame_width = 4097;
  mtadist_state s{};
  EXPECT_EQ(call(src_mtadist, MSG_LOAD, &s).error, 1);
  gfx_frame_width = 4096;
  EXPECT_EQ(call(src_mtadist, MSG_LOAD, &s).error, 0);
  gfx_frame_width = w;
}

}  // namespace
