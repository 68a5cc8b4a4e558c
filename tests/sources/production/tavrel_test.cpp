// The maker-logo source: loading, the time step, the fire, the wobble, the
// text layer, the upscale and the render's buffers.
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/raster/kernels.h"
#include "mixer/modes/luma.h"
#include "tests/sources/production/tavrel_fixture.h"

namespace logo_test {
namespace {

size_t lit(const uint32_t* f) {
  size_t n = 0;
  for (int32_t i = 0; i < gfx_frame_width * gfx_frame_height; ++i) n += (f[i] & 0xFFFFFFu) != 0;
  return n;
}

TEST_F(LogoTest, LoadsItsFilesAndReportsItsTemplateAfterEveryMessage) {
  ASSERT_NE(tavrel.logo_tex_base, nullptr);
  EXPECT_EQ(tavrel.logo_tex.height, LOGO_TEX_WINDOW);
  EXPECT_EQ(tavrel.logo_tex_rows, 255);
  EXPECT_EQ(tavrel.logo_mesh.object_count, 1);
  EXPECT_NE(tavrel.logo_font.pixels, nullptr);
  EXPECT_NE(tavrel.logo_badge.pixels, nullptr);
  ASSERT_NE(tavrel.logo_fire, nullptr);
  for (uint8_t msg : {1, 2, 3, 5, 6, 7, 9, 11, 13, 14, 16}) {
    const source_call rec = call(msg);
    EXPECT_EQ(rec.default_state, &tavrel.templ) << int(msg);
    EXPECT_EQ(rec.state_size, sizeof(logo_state)) << int(msg);
  }
}

TEST_F(LogoTest, TextureOfTheWrongShapeLeavesTheTexturedPassOut) {
  struct row {
    int32_t w, h;
    bool wide;
    bool taken;
  } rows[] = {{256, 255, true, true}, {256, 400, true, true}, {256, 254, true, false},
              {255, 300, true, false}, {512, 300, true, false}, {256, 255, false, false}};
  for (const row& r : rows) {
    std::vector<pack_item> items = logo_files(TEX);
    items.push_back({TEX, src_test::tga(r.w, r.h, r.wide, [](int32_t, int32_t) { return 0x00808080u; }),
                     PACK_FORM_PACKED});
    reload(items);
    EXPECT_EQ(tavrel.logo_tex_base != nullptr, r.taken) << r.w << "x" << r.h;
    call(MSG_ATTACH);
    frame(127);  // the window at rows 127..254
  }
}

TEST_F(LogoTest, EachMissingFileSkipsOnlyItsPass) {
  for (const std::string& leave : {TEX, MESH, FONT, BADGE, std::string("none")}) {
    start(64, 48, leave);
    EXPECT_NE(tavrel.logo_fire, nullptr);  // message 0 went on
    call(MSG_ATTACH);
    for (int f = 0; f < 3; ++f) frame();
  }
  // A mesh without an object.
  std::vector<pack_item> items = logo_files(MESH);
  items.push_back({MESH, mesh_fixture::write_3d({}), PACK_FORM_PACKED});
  reload(items);
  call(MSG_ATTACH);
  frame();
  EXPECT_EQ(tavrel.logo_mesh.object_count, 0);
}

TEST_F(LogoTest, TimeStepKeepsTheLowByteAndItsFactors) {
  call(MSG_ATTACH);
  const logo_state& s = tavrel.templ;
  EXPECT_EQ(s.logo_camera[14], -200.0f);
  call(MSG_TIME_STEP, uint8_t(300));  // as the mixer frame passes a 300 ms frame
  EXPECT_EQ(s.tex_row, 44);
  EXPECT_EQ(s.rot_z, float(0.005 * 44));
  EXPECT_EQ(s.rot_x, float(0.0115 * 44));
  EXPECT_EQ(s.glow_phase, float(-0.0075 * 44));
  EXPECT_EQ(s.pulse_phase, float(0.0245436926015625 * 44));
  call(MSG_TIME_STEP, 10);
  EXPECT_EQ(s.rot_z, float(double(float(0.005 * 44)) + 0.005 * 10));
  tavrel.templ.tex_row = 127;
  call(MSG_TIME_STEP, 1);
  EXPECT_EQ(s.tex_row, 0);

  call(MSG_ATTACH);
  std::vector<int32_t> steps;
  for (int k = 0; k < 32; ++k) {
    steps.push_back(logo_dot_step(s));
    call(MSG_TIME_STEP, 0);
  }
  std::vector<int32_t> want;
  for (int32_t k = 2; k <= 17; ++k) want.push_back(k);
  for (int32_t k = 17; k >= 2; --k) want.push_back(k);
  EXPECT_EQ(steps, want);
  EXPECT_EQ(s.dot_phase, 0);
}

// Every byte of the fixture from the values before the step.
std::vector<uint32_t> fire_expected(const std::vector<uint32_t>& p, int32_t w, int32_t h) {
  std::vector<uint32_t> out = p;
  auto b = [&](int32_t x, int32_t y, int k) { return (p[size_t(y) * w + x] >> (8 * k)) & 255u; };
  for (int32_t y = 1; y <= h - 2; ++y)
    for (int32_t x = 1; x <= w - 2; ++x) {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k)
        v |= ((b(x - 1, y, k) + b(x + 1, y, k) + 2 * b(x, y + 1, k) + 2 * b(x - 1, y + 1, k) +
               2 * b(x + 1, y + 1, k)) >> 3) << (8 * k);
      out[size_t(y - 1) * w + x] = v;
    }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (y == 0 || y == h - 1 || x == 0 || x == w - 1) out[size_t(y) * w + x] = 0;
  return out;
}

TEST_F(LogoTest, FireStepMatchesItsFormulaOnEveryPath) {
  struct size {
    int32_t w, h;
  };
  for (const size sz : {size{6, 5}, size{37, 9}, size{70, 4}, size{3, 3}, size{1, 1}}) {
    std::vector<uint32_t> p(size_t(sz.w) * sz.h);
    crt_srand(7);
    for (uint32_t& v : p) v = uint32_t(crt_rand()) << 17 ^ uint32_t(crt_rand()) << 2 ^ uint32_t(crt_rand());
    const std::vector<uint32_t> want = fire_expected(p, sz.w, sz.h);
    for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2}) {
      pix_path_set(path);
      std::vector<uint32_t> got = p;
      logo_fire_step(got.data(), sz.w, sz.h);
      EXPECT_EQ(got, want) << sz.w << "x" << sz.h << " path " << int(path);
    }
    if (sz.h >= 3 && sz.w >= 3) {  // the inner pixels of row h - 2 keep their values
      std::vector<uint32_t> got = p;
      logo_fire_step(got.data(), sz.w, sz.h);
      for (int32_t x = 1; x < sz.w - 1; ++x)
        EXPECT_EQ(got[size_t(sz.h - 2) * sz.w + x], sz.h == 3 ? want[size_t(1) * sz.w + x] : p[size_t(sz.h - 2) * sz.w + x]);
    }
  }
}

// The fire's passes in one walk give the bytes of the whole-frame passes
// one after the other, also where the dots and the output are one buffer,
// on frames with an odd pixel count and on frames too small for a step.
TEST_F(LogoTest, FireFeedGivesTheBytesOfItsPassesInTurn) {
  struct size {
    int32_t w, h;
  };
  for (const size sz : {size{37, 9}, size{70, 4}, size{64, 3}, size{5, 2}, size{3, 1}, size{1, 1}})
    for (const bool alias : {false, true})
      for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2}) {
        engine_at(sz.w, sz.h);
        pix_path_set(path);
        const size_t n = size_t(sz.w) * sz.h;
        std::vector<uint32_t> fire(n), dots(n), streaks(n), out(n);
        crt_srand(11);
        for (auto* v : {&fire, &dots, &streaks, &out})
          for (uint32_t& p : *v) p = uint32_t(crt_rand()) << 17 ^ uint32_t(crt_rand()) << 2 ^ uint32_t(crt_rand());
        std::vector<uint32_t> want_fire = fire, want_out;
        pix_mix_add(want_fire.data(), dots.data(), 130, -1);
        logo_fire_step(want_fire.data(), sz.w, sz.h);
        want_out = want_fire;
        pix_mix_add(want_out.data(), streaks.data(), 128, -1);
        pix_mix_add(want_out.data(), streaks.data(), 128, -1);
        if (alias) out = dots;
        logo_fire_feed(fire.data(), alias ? out.data() : dots.data(), streaks.data(), out.data(), sz.w, sz.h);
        EXPECT_EQ(fire, want_fire) << sz.w << "x" << sz.h << " path " << int(path) << " alias " << alias;
        EXPECT_EQ(out, want_out) << sz.w << "x" << sz.h << " path " << int(path) << " alias " << alias;
      }
}

// The two composite mixes in one walk give the bytes of the two mixes in
// turn on every path, with two different layers, in place or not, for
// counts around the vector width (saturated bytes included).
TEST_F(LogoTest, MixTwiceGivesTheBytesOfTwoMixesInTurn) {
  for (const int32_t n : {1, 7, 8, 9, 16, 31, 100})
    for (const bool in_place : {false, true})
      for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2}) {
        engine_at(n, 1);
        pix_path_set(path);
        // The whole-frame mix works in pixel pairs: its reference gets one
        // pixel more on odd counts.
        const size_t m = size_t(n + (n & 1));
        std::vector<uint32_t> x(m), s1(m), s2(m);
        crt_srand(uint32_t(n));
        for (auto* v : {&x, &s1, &s2})
          for (uint32_t& p : *v) p = uint32_t(crt_rand()) << 17 ^ uint32_t(crt_rand()) << 2 ^ uint32_t(crt_rand());
        std::vector<uint32_t> want = x;
        pix_mix_add(want.data(), s1.data(), 128, int32_t(m));
        pix_mix_add(want.data(), s2.data(), 128, int32_t(m));
        want.resize(size_t(n));
        std::vector<uint32_t> got = in_place ? x : std::vector<uint32_t>(m, 0xDEADBEEFu);
        logo_mix_twice(got.data(), in_place ? got.data() : x.data(), s1.data(), s2.data(), n);
        got.resize(size_t(n));
        EXPECT_EQ(got, want) << n << " pixels, path " << int(path) << (in_place ? " in place" : "");
      }
}

// The walk's one mix gives the bytes of its two mixes in turn on every
// path: the streaks twice, then the glow (or the streaks' fourth bytes
// alone) and the logo (or black), for counts around the vector widths.
TEST_F(LogoTest, MixFourGivesTheBytesOfTheStreaksThenTheGlowAndTheLogo) {
  for (const int32_t n : {1, 3, 4, 7, 8, 9, 17, 100})
    for (const bool glow : {false, true})
      for (const bool logo : {false, true}) {
        engine_at(n, 1);
        const size_t m = size_t(n);
        std::vector<uint32_t> fire(m), s(m), g(m), l(m);
        crt_srand(uint32_t(n));
        for (auto* v : {&fire, &s, &g, &l})
          for (uint32_t& p : *v) p = uint32_t(crt_rand()) << 17 ^ uint32_t(crt_rand()) << 2 ^ uint32_t(crt_rand());
        std::vector<uint32_t> gv = g, lv = l, want(m);
        for (int32_t i = 0; i < n; ++i) {
          if (!glow) gv[size_t(i)] = s[size_t(i)] & 0xFF000000u;
          if (!logo) lv[size_t(i)] = 0;
        }
        pix_path_set(PIX_PATH_SCALAR);
        logo_mix_twice(want.data(), fire.data(), s.data(), s.data(), n);
        logo_mix_twice(want.data(), want.data(), gv.data(), lv.data(), n);
        for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2}) {
          pix_path_set(path);
          std::vector<uint32_t> got(size_t(n), 0xDEADBEEFu);
          logo_mix_four(got.data(), fire.data(), s.data(), glow ? g.data() : nullptr, logo ? l.data() : nullptr, n);
          EXPECT_EQ(got, want) << n << " pixels, path " << int(path) << (glow ? ", glow" : "") << (logo ? ", logo" : "");
        }
      }
}

TEST_F(LogoTest, FireAndCompositeMixesTakeTheirWeights) {
  // The fire mix: D + ((fire x 125) >> 7); the composite: S + ((C x 127) >> 7); saturated.
  uint32_t fire[2] = {0x00FF8040u, 0x00102030u}, dots[2] = {0x00101010u, 0x00F0F0F0u};
  pix_mix_add(fire, dots, 130, 2);
  EXPECT_EQ(fire[0], 0x00FF0000u | (0x10 + (0x80 * 125 >> 7)) << 8 | (0x10 + (0x40 * 125 >> 7)));
  EXPECT_EQ(fire[1], 0x00FFFFFFu);
  uint32_t c[2] = {0x00808080u, 0x00000000u}, s[2] = {0x00010203u, 0x00FFFFFFu};
  pix_mix_add(c, s, 128, 2);
  const uint32_t k = 0x80 * 127 >> 7;
  EXPECT_EQ(c[0], (1 + k) << 16 | (2 + k) << 8 | (3 + k));
  EXPECT_EQ(c[1], 0x00FFFFFFu);
}

TEST_F(LogoTest, WobbleFollowsTheProbeColumn) {
  // Amplitudes 512 and 256 over a black probe: the shift settles at 11 and 5.
  for (int32_t w : {640, 320}) {
    engine_at(w, 8);
    std::vector<uint32_t> src(size_t(w) * 8), dst(src.size()), probe(src.size(), 0);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < w; ++x) src[size_t(y) * w + x] = uint32_t(x & 255) | uint32_t(x >> 8) << 8;
    struct row {
      int32_t amp;
      std::vector<int32_t> shifts;
    } rows[] = {{512, {6, 9, 10, 11, 11, 11, 11, 11}}, {256, {3, 4, 5, 5, 5, 5, 5, 5}}};
    for (const row& r : rows) {
      logo_wobble(dst.data(), src.data(), probe.data(), r.amp, w, 8);
      for (int32_t y = 0; y < 8; ++y) {
        const uint32_t left = dst[size_t(y) * w];
        EXPECT_EQ(int32_t((left & 255) | (left >> 8 & 255) << 8), r.shifts[size_t(y)]) << w << " row " << y;
      }
    }
    // A white probe pixel in the column the wobble reads: acc (24 - 47) / 2
    // = -11, shift floor(-5.5) = -6, the row moves right over black.
    probe[size_t(std::min(320, w - 1))] = 0x00FFFFFF;
    logo_wobble(dst.data(), src.data(), probe.data(), 512, w, 8);
    EXPECT_EQ(dst[5] & 0xFFFFFFu, 0u);
    EXPECT_EQ(dst[6] & 0xFFFFu, 0u);
    EXPECT_EQ(dst[7] & 0xFFFFu, 1u);
    // A part of the frame: the same pixels there, the rest untouched.
    std::vector<uint32_t> part(src.size(), 0xA5A5A5A5u);
    logo_wobble(part.data(), src.data(), probe.data(), 512, w / 4 + 3, 5);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const size_t i = size_t(y) * w + x;
        const bool inside = y < 5 && x < w / 4 + 3;
        ASSERT_EQ(part[i], inside ? (dst[i] & 0x00FFFFFFu) | 0xA5000000u : 0xA5A5A5A5u) << x << "," << y;
      }
  }
}

TEST_F(LogoTest, UnknownStyleLeavesItsRowEmptyAndTheRowsBelowInPlace) {
  std::vector<uint32_t> a(size_t(64) * 48), b(a.size()), c(a.size());
  free_loaded(&tavrel.logo_badge);  // the text alone
  tavrel.logo_badge = picture{};
  const char* const shown[] = {"_AB", "?CD", "=EF", nullptr};
  const char* const blank[] = {"_AB", "_", "=EF", nullptr};
  const char* const plain[] = {"_AB", "_CD", "=EF", nullptr};
  logo_text_layer(a.data(), shown);
  logo_text_layer(b.data(), blank);
  logo_text_layer(c.data(), plain);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a[size_t(10 + 30) * 64 + 14], 0x00C0B480u);  // row 2 at y = 40 in its style
  EXPECT_EQ(a[size_t(10) * 64 + 14], 0x00FFFFFFu);
}

TEST_F(LogoTest, OnlyTheTopLeftOfTheTextLayerReachesTheScreen) {
  engine_at(640, 480);
  std::vector<uint32_t> v(size_t(640) * 481, 0), u(v.size(), 0x00123456u);
  for (size_t i = size_t(640) * 360; i < size_t(640) * 480; ++i) v[i] = 0x00FFFFFFu;
  logo_upscale(u.data(), v.data());
  EXPECT_EQ(lit(u.data()), 0u);
  for (size_t i = size_t(640) * 340; i < size_t(640) * 360; ++i) v[i] = 0x00FFFFFFu;  // inside the region
  logo_upscale(u.data(), v.data());
  EXPECT_NE(u[size_t(470) * 640 + 320] & 0xFFFFFFu, 0u);
}

// The fused last step against the upscale into the logo followed by the
// outline and cut, on every path, whole and in two bands: pictures with
// black rows and columns (which it skips), colours on both sides of the key
// and fourth bytes of their own; frame sizes odd, of one row or column, and
// wider and taller than the shown region. The logo keeps the upscaled
// pixels that the next frame reads again (each row's last, the last row).
TEST_F(LogoTest, LastStepGivesTheBytesOfTheUpscaleThenTheOutlineAndCut) {
  struct size {
    int32_t w, h;
  };
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (const size sz : {size{203, 117}, size{641, 361}, size{33, 3}, size{1, 7}, size{37, 1}})
    for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2})
      for (bool split : {false, true}) {
        engine_at(sz.w, sz.h);
        pix_path_set(path);
        const int32_t w = sz.w, h = sz.h;
        const size_t n = size_t(w) * size_t(h);
        std::vector<uint32_t> view(n), logo(n), dst(n);
        for (size_t i = 0; i < n; ++i) {
          const int32_t x = int32_t(i % size_t(w)), y = int32_t(i / size_t(w));
          const uint32_t r = next(), fourth = next() & 0xFF000000u;
          const bool black = y % 5 == 2 || y % 7 == 3 || (x > w / 3 && x < w / 2) || (y % 4 == 0 && x % 29 > 3);
          const uint32_t colour = r % 3 == 0 ? (r >> 8) & 0x00FFFFFFu : (r >> 8) & 0x00070707u;
          view[i] = (black ? 0 : colour) | fourth;
          logo[i] = next();
          dst[i] = next();
        }
        std::vector<uint32_t> want_logo = logo, want = dst;
        logo_upscale(want_logo.data(), view.data());
        luma_outline_cut_rows(want.data(), want_logo.data(), 250, 0, 0, h);
        ASSERT_TRUE(logo_cut_ready());
        const int32_t mid = split ? h / 2 : h;
        EXPECT_TRUE(logo_upscale_cut_rows(dst.data(), logo.data(), view.data(), 0, mid, 0));
        EXPECT_TRUE(logo_upscale_cut_rows(dst.data(), logo.data(), view.data(), mid, h, 1));
        const std::string at = std::to_string(w) + "x" + std::to_string(h) + " path " + std::to_string(path) +
                               (split ? " split" : " whole");
        EXPECT_EQ(dst, want) << at;
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = y == h - 1 ? 0 : w - 1; x < w; ++x)
            ASSERT_EQ(logo[size_t(y) * w + x], want_logo[size_t(y) * w + x]) << at << " at " << x << "," << y;
      }
}

TEST_F(LogoTest, RenderRotatesItsThreeBuffers) {
  call(MSG_ATTACH);
  uint32_t* const F = gfx_frame2;
  uint32_t* const A = *slot_frame(FRAME_ROLE_WORK, 0);
  uint32_t* const B = *slot_frame(FRAME_ROLE_AUX, 0);
  frame();
  EXPECT_EQ(gfx_frame2, B);
  EXPECT_EQ(*slot_frame(FRAME_ROLE_WORK, 0), F);
  EXPECT_EQ(*slot_frame(FRAME_ROLE_AUX, 0), A);
  EXPECT_GT(lit(gfx_frame2), 0u);
}

TEST_F(LogoTest, RendersAtEveryFrameSize) {
  struct size {
    int32_t w, h;
  };
  for (const size sz : {size{640, 480}, size{640, 360}, size{320, 240}}) {
    start(sz.w, sz.h);
    call(MSG_ATTACH);
    for (int f = 0; f < 3; ++f) frame(33);
    EXPECT_GT(lit(gfx_frame2), 0u) << sz.w << "x" << sz.h;
    EXPECT_GT(lit(tavrel.logo_fire), 0u) << sz.w << "x" << sz.h;
  }
}

// The frames the render gave before its passes were fused and widened,
// one FNV-1a hash over six frames and the fire at each size; every path
// gives the same bytes. A frame size with an odd pixel count leaves the
// last pixel out of the whole-frame mixes. The coverage bytes are kept from
// frame to frame: the same bytes when they hold the marks of many earlier
// frames and the marks run out halfway.
TEST_F(LogoTest, FramesKeepTheirPixelsOnEveryPath) {
  struct row {
    int32_t w, h;
    uint64_t hash;
  } rows[] = {{160, 120, 10730643950176955883ull},
              {203, 117, 9244962727290902638ull},
              {641, 361, 8970730094189129500ull}};
  for (const row& r : rows)
    for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2})
      for (const bool worn : {false, true}) {
        start(r.w, r.h);
        pix_path_set(path);
        call(MSG_ATTACH);
        if (worn) {
          size_t bytes = 0;
          uint8_t* covered = tavrel_covered_reserve(&bytes);
          ASSERT_NE(covered, nullptr);
          for (size_t i = 0; i < bytes; ++i) covered[i] = uint8_t(i * 2654435761u % 253);
          tavrel.logo_covered_mark = 252;
        }
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](const uint32_t* p, size_t n) {
          for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
        };
        const size_t n = size_t(r.w) * size_t(r.h);
        for (int f = 0; f < 6; ++f) {
          frame(uint8_t(17 + 9 * f));
          mix(gfx_frame2, n);
        }
        mix(tavrel.logo_fire, n);
        EXPECT_EQ(h, r.hash) << r.w << "x" << r.h << " path " << int(path) << (worn ? ", worn bytes" : "");
      }
}


// Many frames in a row, as the show plays them: the fire rises and spreads
// and the logo turns, so the columns the fire lights change from frame to
// frame. One hash over the frames and the fire, against the bytes of the
// render before its walk kept the fire's lit columns.
TEST_F(LogoTest, LongRunsKeepTheirPixels) {
  struct row {
    int32_t w, h;
    uint64_t hash;
  } rows[] = {{160, 120, 17378075141479225639ull}, {203, 117, 1397708430813658055ull}};
  for (const row& r : rows)
    for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_AVX2}) {
      start(r.w, r.h);
      pix_path_set(path);
      call(MSG_ATTACH);
      uint64_t h = 1469598103934665603ull;
      auto mix = [&h](const uint32_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
      };
      const size_t n = size_t(r.w) * size_t(r.h);
      for (int f = 0; f < 60; ++f) {
        frame(uint8_t(5 + (f * 7) % 40));
        mix(gfx_frame2, n);
      }
      mix(tavrel.logo_fire, n);
      EXPECT_EQ(h, r.hash) << r.w << "x" << r.h << " path " << int(path);
    }
}

}  // namespace
}  // namespace logo_test
