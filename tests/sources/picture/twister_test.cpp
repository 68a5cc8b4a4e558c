// The twister source: its tables and maps, the module's phase, the texture
// list, the spectrum's turn and the tunnel drawn into frames of any size.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/text.h"
#include "sources/picture/twister.h"
#include "tests/sources/picture/source_fixture.h"
#include "tests/sources/picture/test_rows.h"

namespace {

using namespace src_test;

constexpr int32_t TS = TWISTER_TEXTURE_SIZE;

// 1024 x 1024 32-bit pictures of another owner sharing one pixel block in
// which every texel holds row << 10 | column (or one value).
struct textures {
  std::vector<uint32_t> px;
  std::vector<std::unique_ptr<picture>> pics;
  explicit textures(int n, int32_t w = TS, int32_t h = TS, int uniform = -1) : px(size_t(w) * h) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = uniform >= 0 ? uint32_t(uniform) : uint32_t(y << 10 | x);
    for (int i = 0; i < n; ++i) {
      pics.push_back(std::make_unique<picture>(
          picture{PIC_32BIT, w, h, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 0}));
      EXPECT_EQ(imgcache_add(pics.back().get(), ("t" + std::to_string(w) + "_" + std::to_string(i)).c_str(), "other"), 1);
    }
  }
};

class Twister : public SourceTest {
 protected:
  static twister_state& st(int d = 1) { return *state<twister_state>(d); }
  void SetUp() override {
    SourceTest::SetUp();
    spectrum_reset();
  }
  void TearDown() override {
    spectrum_reset();
    SourceTest::TearDown();
  }
  void ready() {
    use_test_rows();
    load({"twister"});
    attach(1, "twister");
  }
  void resize(int32_t w, int32_t h) {
    finish();
    start(w, h);
  }
  // The texel row and column the first pixel shows, at step 0.
  static int32_t first_row() { return angle1024(768, 768, 128, 280) % 1024; }
};

TEST_F(Twister, TablesAndMaps) {
  pack_tga("twister\\d.tga", 8, 8, false, [](int32_t, int32_t) { return 255u; });  // far short of 1536 x 1536
  open_pack();
  ready();
  EXPECT_EQ(twister.centre_x[0], 640);
  EXPECT_EQ(twister.centre_y[0], 488);
  for (int32_t i = 0; i < 1024; ++i) {
    ASSERT_EQ(twister.centre_x[i + 1024], twister.centre_x[i]) << i;
    ASSERT_EQ(twister.centre_y[i + 1024], twister.centre_y[i]) << i;
  }
  EXPECT_EQ(twister.depth_column[402], 704);
  EXPECT_EQ(twister.depth_twist[0], 0);
  // The short depth picture gives its 64 bytes, then 0; the depth at an
  // offset from the middle is the same at both signs.
  auto depth = [](int32_t ux, int32_t uy) { return int32_t(twister.maps[(768 + uy) * 1536 + 768 + ux] & 0xFFFF); };
  EXPECT_EQ(depth(0, 0), 255);
  EXPECT_EQ(depth(63, 0), 255 + 31);
  EXPECT_EQ(depth(-63, 0), 255 + 31);
  EXPECT_EQ(depth(64, 0), 32);
  EXPECT_EQ(depth(0, 1), 0);
  EXPECT_EQ(depth(-640, -488), 402);
  EXPECT_EQ(depth(767, 767), 1084 / 2);
  EXPECT_EQ(twister.maps[280 * 1536 + 128] >> 16, uint32_t(first_row()));
}

TEST_F(Twister, PhaseIsTheModules) {
  ready();
  attach(2, "twister");
  step(1, 20);
  step(2, 20);
  EXPECT_FLOAT_EQ(twister.phase, 8.0f);
  twister.phase = 1022.0f;
  step(2, 20);
  EXPECT_FLOAT_EQ(twister.phase, 3.0f);
  EXPECT_EQ(twister.step, 3);
}

TEST_F(Twister, KeysAndLines) {
  textures eight(8);
  ready();
  key(1, 'Q');
  EXPECT_EQ(st().pic, 7);
  key(1, 'W');
  EXPECT_EQ(st().pic, 0);
  apply(1, "pic,7");
  EXPECT_EQ(st().pic, 7);
  EXPECT_EQ(write(1), std::vector<std::string>{"pic,t1024_7"});
  apply(1, "pic,t1024_2");
  EXPECT_EQ(st().pic, 2);
  apply(1, "pic,8");  // past the list
  EXPECT_EQ(st().pic, 2);
  EXPECT_EQ(st().fft, 0);
  apply(1, "fft,0");
  EXPECT_EQ(st().fft, 1);
  key(1, 'F');
  EXPECT_EQ(st().fft, 0);
  EXPECT_EQ(st().level, 255);
}

TEST_F(Twister, ThreeTexturesQFromTheFirstGivesTheLast) {
  textures three(3);
  ready();
  key(1, 'Q');
  EXPECT_EQ(st().pic, 2);
}

// Message 13 takes only 32-bit 1024 x 1024 pictures, and 64 at most.
TEST_F(Twister, CollectsFittingTexturesUpTo64) {
  textures narrow(1, TS - 1, TS), fitting(70);
  std::vector<uint8_t> grey(size_t(TS) * TS);
  picture eight_bit{PIC_8BIT, TS, TS, grey.data(), nullptr, nullptr, 0};
  ASSERT_EQ(imgcache_add(&eight_bit, "grey", "other"), 1);
  ready();
  EXPECT_EQ(twister.textures.count, 64);
  EXPECT_EQ(twister.textures.entries[0], fitting.pics[0].get());
  EXPECT_EQ(twister.textures.entries[63], fitting.pics[63].get());
}

TEST_F(Twister, OwnTexturesOfAnotherKindAreRefused) {
  pack_text("twister\\list.txt", "small.tga\nmissing.tga\nbig.tga\n");
  pack_tga("twister\\small.tga", 8, 8, true, [](int32_t, int32_t) { return 1u; });
  pack_tga("twister\\big.tga", TS, TS, true, [](int32_t x, int32_t) { return uint32_t(x); });
  open_pack();
  ready();
  EXPECT_TRUE(logged("error loading twister picture twister\\small.tga"));
  EXPECT_TRUE(logged("error loading twister picture twister\\missing.tga"));
  ASSERT_EQ(twister.textures.count, 1);
  EXPECT_EQ(twister.textures.own, 1);
  EXPECT_STREQ(imgcache_name_of(twister.textures.entries[0]), "twister\\big.tga");
}

TEST_F(Twister, AnEmptyListClearsTheFrame) {
  ready();
  std::fill(out[1].begin(), out[1].end(), 0x42u);
  render(1);
  EXPECT_EQ(at(1, 10, 10), 0u);
  EXPECT_EQ(write(1), std::vector<std::string>{"pic,unknown"});
  key(1, 'W');
  EXPECT_EQ(st().pic, 0);
}

// With no depth picture every depth byte is 0: the first pixel is at depth
// 402 and shows column 704 turned by the spectrum.
TEST_F(Twister, FirstPixelAndTheSpectrumsTurn) {
  textures one(1);
  ready();
  const struct {
    uint8_t fft;
    float per_bin;  // spread over the 256 bins
    int32_t column;
  } rows[] = {{0, 0.0f, 704}, {0, 1.5f / 256, 704}, {1, 0.0f, 704}, {1, 1.5f / 256, (704 + 126) & 1023},
              {1, -1.5f / 256, (704 + 256 - 126) & 1023}};
  for (const auto& r : rows) {
    std::fill(std::begin(sound_spectrum), std::end(sound_spectrum), r.per_bin);
    st().fft = r.fft;
    render(1);
    EXPECT_EQ(at(1, 0, 0), uint32_t(first_row() << 10 | r.column)) << int(r.fft) << " " << r.per_bin;
  }
}

// The tunnel is drawn in its own pixel order whatever the frame: a small
// frame gets its part, a larger one the tunnel and black around it.
TEST_F(Twister, FramesOfOtherSizes) {
  resize(1280, 720);
  textures same(1);
  ready();
  render(1);
  const std::vector<uint32_t> full(out_ptr[1], out_ptr[1] + 1280 * 720);
  resize(W, H);
  textures small(1);
  ready();
  render(1);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) ASSERT_EQ(at(1, x, y), full[size_t(y) * 1280 + x]) << x << "," << y;
  resize(1290, 724);
  textures wide(1);
  ready();
  std::fill(out[1].begin(), out[1].end(), 0x42u);
  render(1);
  for (int32_t y : {0, 359, 719})
    for (int32_t x : {0, 640, 1279}) ASSERT_EQ(at(1, x, y), full[size_t(y) * 1280 + x]) << x << "," << y;
  EXPECT_EQ(at(1, 1280, 0), 0u);
  EXPECT_EQ(at(1, 1289, 719), 0u);
  EXPECT_EQ(at(1, 5, 720), 0u);
  EXPECT_EQ(at(1, 1289, 723), 0u);
}

// A depth picture smooth in one part and noise in another.
uint32_t twister_depth_byte(int32_t x, int32_t y) {
  return y < 300 ? uint32_t((x / 9 + y / 5) & 63) : (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 24;
}

// The tunnel pixel by pixel as its order defines it, one chain through the
// whole 1280 x 720 picture: the depth from the depth picture's byte and the
// distance from the map's corner, the texture row from the angle map.
std::vector<uint32_t> twister_reference(const uint32_t* T, int32_t turn) {
  std::vector<uint32_t> F(size_t(TWISTER_W) * TWISTER_H);
  int32_t k = 0;
  for (int32_t y = 0; y < TWISTER_H; ++y)
    for (int32_t x = 0; x < TWISTER_W; ++x) {
      const int32_t j = k + twister.step;
      const int32_t ux = x - twister.centre_x[j], uy = y - twister.centre_y[j];
      const int32_t ax = std::abs(ux), ay = std::abs(uy);
      const int32_t z = int32_t(twister_depth_byte(ax, ay)) + int32_t(std::sqrt(double(float(ax * ax + ay * ay)))) / 2;
      const uint32_t row = twister.maps[(uy + 768) * 1536 + ux + 768] >> 16;
      F[size_t(y) * TWISTER_W + x] = T[row * TS + ((turn + twister.depth_column[z]) & 1023)];
      k = twister.depth_twist[z];
    }
  return F;
}

// The rows are drawn several at a time from guessed centres and mended: the
// frames must be those of the single chain, on a depth picture that is
// smooth in one part and noise in another (where guessed chains take long
// to meet the true one), at several phases and turns, in the full picture
// and in a frame narrower and shorter than it whose height is no multiple
// of the rows drawn at once.
TEST_F(Twister, FramesMatchTheSingleChain) {
  const struct {
    int32_t step;
    uint8_t fft;
  } cases[] = {{0, 0}, {333, 1}, {1023, 1}};
  const int32_t turn = 76;  // trunc(255 x 0.3), the spectrum below summed
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{641, 477}}) {
    resize(w, h);
    items.clear();
    pack_tga("twister\\d.tga", 1536, 1536, false, twister_depth_byte);
    open_pack();
    textures one(1);
    ready();
    std::fill(std::begin(sound_spectrum), std::end(sound_spectrum), 0.3f / 256);
    for (const auto& c : cases) {
      twister.step = c.step;
      st().fft = c.fft;
      render(1);
      const std::vector<uint32_t> ref = twister_reference(one.px.data(), c.fft ? turn : 0);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          ASSERT_EQ(at(1, x, y), ref[size_t(y) * TWISTER_W + x]) << w << " " << c.step << " " << x << "," << y;
    }
  }
}

TEST_F(Twister, AUniformTextureFillsTheFrame) {
  textures flat(1, TS, TS, 0x123456);
  ready();
  step(1, 60);
  render(1);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) ASSERT_EQ(at(1, x, y), 0x123456u) << x << "," << y;
}

}  // namespace
