/*
 * Checks the offset effect, which moves each pixel toward a source position read from a pair of
 * 8-bit maps. The fixture loads synthetic maps with a full-strength table and recomputes the
 * expected source independently, either from one map value or from a 17-sample average. The tests
 * draw a ramp whose pixels name their own coordinates, run the effect and compare what landed
 * where. The deck's cache fields tell whether a table for a lower strength was built, and for
 * which map.
 */
#include <algorithm>
#include <random>

#include "tests/posteffects/effects/effect_fixture.h"

namespace {

class Offset : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    s().offset = 1;
    s().offset_antialias = 0;
  }
  // Map n with X and Y bytes from fx and fy, and its full-strength table:
  // 17 samples inside, the plain values two pixels from an edge.
  template <class FX, class FY>
  void add_map(int n, FX fx, FY fy) {
    pfx_offset_map& m = pfx.pfx_offset_maps[n];
    const int w = gfx_frame_width, h = gfx_frame_height;
    ASSERT_TRUE(gfx_picture_alloc8(&m.x_map, w, h));
    ASSERT_TRUE(gfx_picture_alloc8(&m.y_map, w, h));
    // Both maps are filled completely before the table is built, because full_source reads
    // neighbours up to two pixels away.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        m.x_map.pixels[y * w + x] = uint8_t(fx(x, y));
        m.y_map.pixels[y * w + x] = uint8_t(fy(x, y));
      }
    m.remap = static_cast<int32_t*>(std::calloc(size_t(w) * h, 4));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto [sx, sy] = full_source(m, x, y);
        // Entries are byte offsets into a frame of 4-byte pixels, hence the factor 4.
        m.remap[y * w + x] = (sy * w + sx) * 4;
      }
    pfx.pfx_offset_map_count = std::max(pfx.pfx_offset_map_count, n + 1);
  }
  static std::pair<int, int> full_source(const pfx_offset_map& m, int x, int y) {
    const int w = gfx_frame_width, h = gfx_frame_height;
    if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) return plain_source(m, x, y);
    static const int taps[17][2] = {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0},   {-1, -1}, {0, -1}, {1, -1}, {-1, 1},
                                    {0, 1},  {1, 1},  {-2, -2}, {0, -2}, {2, -2}, {-2, 2},  {0, 2},  {2, 2}};
    int sxs = 0, sys = 0;
    for (const auto& t : taps) {
      sxs += m.x_map.pixels[(y + t[1]) * w + x + t[0]];
      sys += m.y_map.pixels[(y + t[1]) * w + x + t[0]];
    }
    // 4335 is 17 x 255, so seventeen samples of 255 land exactly on the last column or row.
    return {sxs * (w - 1) / 4335, sys * (h - 1) / 4335};
  }
  static std::pair<int, int> plain_source(const pfx_offset_map& m, int x, int y) {
    const int w = gfx_frame_width, h = gfx_frame_height;
    return {m.x_map.pixels[y * w + x] * (w - 1) / 255, m.y_map.pixels[y * w + x] * (h - 1) / 255};
  }
  // The pixel (x, y) shows at strength l.
  static uint32_t moved(std::pair<int, int> src, int x, int y, int l) {
    // Division truncates toward zero, so a shift in either direction rounds back toward the
    // pixel's own place. From 63 to 0 at strength 254 the shift is -62, which leaves 1.
    return xy(x + (src.first - x) * l / 255, y + (src.second - y) * l / 255);
  }
};

TEST_F(Offset, NothingLoadedChangesNothing) {
  for (int32_t l : {255, 128}) {
    s().offset_level = l;
    ramp(frame());
    const auto before = copy(frame());
    run("offset");
    EXPECT_EQ(copy(frame()), before) << l;
  }
}

TEST_F(Offset, FullStrengthUsesTheMapTableOnly) {
  add_map(0, [](int, int) { return 0; }, [](int, int) { return 0; });
  ramp(frame());
  run("offset");
  for (uint32_t p : copy(frame())) ASSERT_EQ(p, xy(0, 0));
  EXPECT_EQ(s().offset_cache_level, -1);
  // 254 builds the deck's table.
  s().offset_level = 254;
  ramp(frame());
  run("offset");
  EXPECT_EQ(s().offset_cache_level, 254);
  EXPECT_EQ(s().offset_cache_map, 0);
  EXPECT_EQ(at(frame(), 63, 47), xy(63 - 63 * 254 / 255, 47 - 47 * 254 / 255));
}

TEST_F(Offset, AMapChangeAloneRebuilds) {
  add_map(0, [](int, int) { return 255; }, [](int, int) { return 0; });
  add_map(1, [](int, int) { return 0; }, [](int, int) { return 255; });
  s().offset_level = 128;
  // The strength stays at 128, so the map number alone must trigger the rebuild; returning to 0
  // shows that the table of map 1 is not reused. At (0, 0) map 0 points to (63, 0), giving x = 63
  // * 128 / 255 = 31.
  for (int n : {0, 1, 0}) {
    s().offset_map = n;
    ramp(frame());
    run("offset");
    const pfx_offset_map& m = pfx.pfx_offset_maps[n];
    for (auto [x, y] : {std::pair{0, 0}, {10, 20}, {63, 47}})
      EXPECT_EQ(at(frame(), x, y), moved(plain_source(m, x, y), x, y, 128)) << n << " " << x << "," << y;
  }
}

TEST_F(Offset, AntialiasKeepsPlainValuesAtTheEdges) {
  std::mt19937 rng(3);
  // The first half feeds the x map and the second half the y map, so the two axes are unrelated.
  std::vector<uint8_t> noise(frame_pixels() * 2);
  for (uint8_t& b : noise) b = uint8_t(rng());
  const int w = gfx_frame_width;
  add_map(0, [&](int x, int y) { return noise[size_t(y * w + x)]; },
          [&](int x, int y) { return noise[frame_pixels() + size_t(y * w + x)]; });
  const pfx_offset_map& m = pfx.pfx_offset_maps[0];
  for (uint8_t aa : {1, 0}) {
    s().offset_antialias = aa;
    s().offset_level = 200 + aa;  // a new strength rebuilds
    ramp(frame());
    run("offset");
    int bad = 0;
    for (int y = 0; y < gfx_frame_height; ++y)
      for (int x = 0; x < w; ++x) {
        const auto src = aa ? full_source(m, x, y) : plain_source(m, x, y);
        bad += at(frame(), x, y) != moved(src, x, y, 200 + aa);
      }
    EXPECT_EQ(bad, 0) << int(aa);
  }
  // The two outer rows and columns take the plain values either way.
  EXPECT_EQ(full_source(m, 1, 20), plain_source(m, 1, 20));
  // Column 2 is the first averaged one, and noise makes its average differ from the single value.
  EXPECT_NE(full_source(m, 2, 20), plain_source(m, 2, 20));
}

TEST_F(Offset, DrivenLevelStaysInRange) {
  add_map(0, [](int, int) { return 255; }, [](int, int) { return 255; });
  s().offset_level = 900;  // no generator: used as stored, held to 255
  ramp(frame());
  run("offset");
  // Without the limit, 63 * 900 / 255 = 222 would point far outside a 64-pixel row.
  EXPECT_EQ(at(frame(), 0, 0), xy(63, 47));
}

}  // namespace
