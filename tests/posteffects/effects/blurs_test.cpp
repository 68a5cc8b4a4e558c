// Blurs, relief and contours: kernels by size and type, border fills, the
// emboss map cache and the contour step.
#include "posteffects/kernels/blur.h"
#include "posteffects/kernels/countour.h"
#include "posteffects/kernels/emboss.h"
#include "posteffects/kernels/ring_blur.h"
#include "posteffects/kernels/vertical3d.h"
#include "tests/posteffects/effects/effect_fixture.h"

namespace {

// Drives effects through the fixture's run(), which calls process only when the effect's is-on
// check answers. The type and contour tests put the same pattern on decks 0 and 1, run the effect
// on deck 0, call the expected kernel directly on deck 1 and compare the frames. The border and
// emboss tests check properties of the result instead: mirrored edges, and a marker byte that
// survives or is overwritten.
class Blurs : public EffectTest {
 protected:
  // A frame with structure in every channel.
  void pattern(uint32_t* f) {
    for (int y = 0; y < gfx_frame_height; ++y)
      for (int x = 0; x < gfx_frame_width; ++x)
        at(f, x, y) = uint32_t((x * 37 + y * 11) & 255) << 16 | uint32_t((x * y) & 255) << 8 | uint32_t((x ^ y) * 5 & 255);
  }
};

TEST_F(Blurs, SizesMirrorTheirBorderAndSevenChangesNothing) {
  // Border width by size, indexed with size - 1: size 3 gives 2, size 6 gives 4.
  const int border[] = {1, 1, 2, 2, 3, 4};
  for (int size = 1; size <= 6; ++size) {
    pattern(frame());
    const auto before = copy(frame());
    s().blur = 1;
    s().blur_size = size;
    run("blur");
    const int n = border[size - 1];
    EXPECT_NE(copy(frame()), before) << size;
    // Row i mirrors row 2n - 1 - i, column j column 2n - 1 - j.
    for (int i = 0; i < n; ++i) {
      // With n = 2, row 0 must equal row 3 and row 1 row 2, corners included.
      for (int x = 0; x < gfx_frame_width; ++x) ASSERT_EQ(at(frame(), x, i), at(frame(), x, 2 * n - 1 - i)) << size;
      for (int y = 0; y < gfx_frame_height; ++y) ASSERT_EQ(at(frame(), i, y), at(frame(), 2 * n - 1 - i, y)) << size;
    }
  }
  pattern(frame());
  // The pointer is kept as well as the pixels, because an effect gets the frame's address and
  // could swap in another buffer.
  const uint32_t* was = frame();
  const auto before = copy(frame());
  s().blur_size = 7;
  run("blur");
  EXPECT_EQ(frame(), was);
  EXPECT_EQ(copy(frame()), before);
}

TEST_F(Blurs, TypesPickTheirKernel) {
  using kernel = void (*)(uint32_t** f, uint8_t deck, uint8_t size);
  // Member pointers let one loop set the switch, type and size of different effects.
  struct row {
    const char* effect;
    uint8_t posteffect_settings::*sw;
    uint8_t posteffect_settings::*type;
    int32_t posteffect_settings::*size;
    uint8_t t;
    kernel k;  // null: the frame stays
  };
  // The lambdas adapt kernels that take size before deck or need an extra argument;
  // vertical3d_alfa_luma already fits the signature.
  const row rows[] = {
      {"gausian", &posteffect_settings::gausian, &posteffect_settings::gausian_type, &posteffect_settings::gausian_size,
       0, [](uint32_t** f, uint8_t d, uint8_t n) { blur_horizontal(f, n, d); }},
      {"gausian", &posteffect_settings::gausian, &posteffect_settings::gausian_type, &posteffect_settings::gausian_size,
       2, [](uint32_t** f, uint8_t d, uint8_t n) { blur_gausian(f, n, d); }},
      {"gausian", &posteffect_settings::gausian, &posteffect_settings::gausian_type, &posteffect_settings::gausian_size,
       3, nullptr},
      {"luma_blur", &posteffect_settings::luma_blur, &posteffect_settings::luma_blur_type,
       &posteffect_settings::luma_blur_size, 1, [](uint32_t** f, uint8_t d, uint8_t n) { luma_blur_apply(f, d, 1, n); }},
      {"luma_blur", &posteffect_settings::luma_blur, &posteffect_settings::luma_blur_type,
       &posteffect_settings::luma_blur_size, 2, [](uint32_t** f, uint8_t d, uint8_t n) { luma_blur_rgb(f, d, 0, n); }},
      {"vertical3d", &posteffect_settings::vertical3d, &posteffect_settings::vertical3d_type,
       &posteffect_settings::vertical3d_size, 4, vertical3d_alfa_luma},
      {"vertical3d", &posteffect_settings::vertical3d, &posteffect_settings::vertical3d_type,
       &posteffect_settings::vertical3d_size, 5, nullptr},
  };
  mul_table();
  for (const row& r : rows) {
    pattern(frame(0));
    pattern(frame(1));
    s(0).*r.sw = 1;
    s(0).*r.type = r.t;
    s(0).*r.size = 9;
    run(r.effect);
    // For a null kernel deck 1 keeps the bare pattern, so the comparison proves that deck 0 was
    // left alone.
    if (r.k) r.k(&frame(1), 1, 9);
    EXPECT_EQ(copy(frame(0)), copy(frame(1))) << r.effect << " " << int(r.t);
    s(0).*r.sw = 0;
  }
}

TEST_F(Blurs, EmbossRebuildsItsMapOnlyWhenTheLightMoves) {
  std::vector<uint8_t> map(EMBOSS_MAP_SIDE * EMBOSS_MAP_SIDE);
  // The vector owns this storage, so the module's pointer must be cleared before the test body
  // ends and TearDown resets the module.
  pfx.emboss_light_map[0] = map.data();
  const size_t cell = 200 * EMBOSS_MAP_SIDE + 200;
  s().emboss = 1;
  pattern(frame());
  run("emboss");
  // A planted marker: if it outlives the next run, the map was reused.
  map[cell] = 0x5A;  // inside the light square, which a rebuild writes
  run("emboss");
  EXPECT_EQ(map[cell], 0x5A);
  // Now differs from the cached y, so the next run must rebuild and overwrite the marker.
  s().emboss_y = 7;
  run("emboss");
  EXPECT_NE(map[cell], 0x5A);
  EXPECT_EQ(s().emboss_cache_y, 7);
  map[cell] = 0x5A;
  run("emboss");
  EXPECT_EQ(map[cell], 0x5A);
  pfx.emboss_light_map[0] = nullptr;
}

TEST_F(Blurs, ContourTypeAndStep) {
  pattern(frame(0));
  pattern(frame(1));
  s().countour = 1;
  s().countour_type = 4;
  s().countour_step = 40;
  run("countour");
  countour_rgb(&frame(1), 1, 40, 1);
  EXPECT_EQ(copy(frame(0)), copy(frame(1)));

  // The switch is still 1, yet step 0 turns the effect off; a nonzero step_gen alone turns it back
  // on.
  s().countour_step = 0;
  EXPECT_EQ(pfx_countour_is_on(&s()), 0);
  s().countour_step_gen = 2;
  EXPECT_NE(pfx_countour_is_on(&s()), 0);
}

}  // namespace
