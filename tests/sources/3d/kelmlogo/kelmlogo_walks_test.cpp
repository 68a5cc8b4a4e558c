// The kelmlogo mesh walks and the routines the entry never calls: tendril,
// ribbon, logo tiles and the nearest-particle search.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/sources/3d/kelmlogo/kelmlogo_fixture.h"

namespace kelmlogo_test {
namespace {

using KelmlogoWalks = KelmlogoTest;

// True when some face holds both vertices. With p equal to q a single face holding that vertex is
// enough, so callers must check separately that a step really moved.
bool share_face(const mesh_object& o, int32_t p, int32_t q) {
  for (int32_t j = 0; j < o.face_count; ++j) {
    const mesh_face& f = o.faces[j];
    const bool hp = f.a->index == p || f.b->index == p || f.c->index == p;
    const bool hq = f.a->index == q || f.b->index == q || f.c->index == q;
    if (hp && hq) return true;
  }
  return false;
}

TEST_F(KelmlogoWalks, OneWalkFromEveryFourthFace) {
  load_standard();
  ASSERT_EQ(kelmlogo.mesh_logo.object_count, 1);
  const mesh_object& o = kelmlogo.mesh_logo.objects[0];
  ASSERT_EQ(o.face_count, 10);
  // Ten faces give starts at faces 0, 4 and 8, so three walks, stored one after another with
  // KELMLOGO_WALK entries each.
  ASSERT_EQ(kelmlogo.walk_count, 3 * KELMLOGO_WALK);
  // A copy, because the reset and second load below replace the module's own list.
  const std::vector<int32_t> walks(kelmlogo.walks, kelmlogo.walks + kelmlogo.walk_count);
  for (int32_t w = 0; w < 3; ++w) {
    const int32_t* walk = &walks[size_t(w) * KELMLOGO_WALK];
    // In the strip face j begins at vertex j, so the walks start at vertices 0, 4 and 8.
    EXPECT_EQ(walk[0], o.faces[4 * w].a->index) << w;
    for (int32_t i = 1; i < KELMLOGO_WALK; ++i) {
      ASSERT_NE(walk[i], walk[i - 1]) << w << " " << i;
      ASSERT_TRUE(share_face(o, walk[i - 1], walk[i])) << w << " " << i;
    }
  }
  // The draws continue the particles' sequence: the same load, the same walks.
  kelmlogo_reset();
  call(src_kelmlogo, MSG_LOAD);
  ASSERT_EQ(kelmlogo.walk_count, 3 * KELMLOGO_WALK);
  EXPECT_EQ(std::vector<int32_t>(kelmlogo.walks, kelmlogo.walks + kelmlogo.walk_count), walks);
}

TEST_F(KelmlogoWalks, SmallAndDegenerateMeshes) {
  using mesh_fixture::operator+;
  // The cases share five vertices and differ only in their faces, so a vertex may belong to no
  // face at all.
  auto mesh_of = [](std::vector<std::array<uint16_t, 3>> faces) {
    std::vector<std::array<float, 3>> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    return mesh_fixture::main_3ds(
        mesh_fixture::object_block("logo", mesh_fixture::vertex_list(v) + mesh_fixture::face_list(faces)));
  };
  struct {
    const char* what;
    std::vector<std::array<uint16_t, 3>> faces;
  } cases[] = {
      {"one face", {{0, 1, 2}}},
      {"three faces", {{0, 1, 2}, {1, 3, 2}, {3, 4, 2}}},
      {"a face on one vertex", {{0, 1, 2}, {2, 2, 2}, {2, 3, 4}}},
      {"starting on one vertex", {{4, 4, 4}, {0, 1, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kelmlogo_reset();
    items.clear();
    mesh(mesh_of(c.faces));
    load_source();
    // Each case has between one and three faces, so only face 0 starts a walk. It must still be
    // full length, however few vertices it can visit.
    ASSERT_EQ(kelmlogo.walk_count, KELMLOGO_WALK);
    const mesh_object& o = kelmlogo.mesh_logo.objects[0];
    for (int32_t i = 1; i < KELMLOGO_WALK; ++i) {
      const int32_t p = kelmlogo.walks[i - 1], q = kelmlogo.walks[i];
      // A walk that reaches a face on one vertex stays on that vertex.
      if (p == q) {
        for (int32_t k = i; k < KELMLOGO_WALK; ++k) ASSERT_EQ(kelmlogo.walks[k], p);
        break;
      }
      ASSERT_TRUE(share_face(o, p, q)) << i;
    }
  }
  // The module still holds the last case here. Its walk starts on the face {4, 4, 4}, and no other
  // face touches vertex 4, so it can never leave.
  EXPECT_EQ(kelmlogo.walks[0], 4);
  EXPECT_EQ(kelmlogo.walks[KELMLOGO_WALK - 1], 4);
}

// Routines over an object built in memory, with camera-space positions
// set as the renderer leaves them.
class KelmlogoRoutines : public KelmlogoTest {
 protected:
  // A zigzag of n vertices at depth 2000 across the frame's middle.
  void make_line(int32_t n) {
    std::vector<std::array<float, 3>> v;
    std::vector<std::array<int, 3>> f;
    for (int32_t i = 0; i < n; ++i) v.push_back({0, 0, 0});
    for (int32_t i = 0; i + 2 < n; ++i) f.push_back({i, i + 1, i + 2});
    // The vertices are built at the origin and only their camera-space fields are filled in below,
    // since the routines are called without a render to set them.
    object = std::make_unique<mesh_fixture::owned_object>(v, f);
    for (int32_t i = 0; i < n; ++i) {
      mesh_vertex& m = object->vertices[i];
      // Whole-number division: for 40 vertices cx runs from -30 to 39 * 60 / 40 - 30 = 28. With
      // more than 60 vertices some neighbours share a cx.
      m.cx = float(i * 60 / n - 30);
      m.cy = float(i % 2 ? 6 : -6);
      m.cz = 2000.0f;
      // Appends without clearing, so call make_line once per test; a second call would leave the
      // old walk in front of the new one.
      walk.push_back(i);
    }
  }
  // The logo, palette and frame-sized logo copy through a load.
  void load_pictures(int32_t logo_w, int32_t logo_h, int32_t palette_w, uint32_t palette, uint32_t logo) {
    // A width of 0 leaves the picture out of the pack. The pictures have to be added before
    // load_source, which opens the pack as it stands.
    if (palette_w) picture32(KELMLOGO_PIC_PALETTE, [palette](int32_t, int32_t) { return palette; }, palette_w, 1);
    if (logo_w) picture32(KELMLOGO_PIC_LOGO, [logo](int32_t, int32_t) { return logo; }, logo_w, logo_h);
    load_source();
  }
  void clear(uint32_t v) { std::fill(out_ptr[0], out_ptr[0] + size_t(gfx_frame_width) * gfx_frame_height, v); }
  void ribbon(int32_t colour) {
    // The time is not an argument: the ribbon goes by kelmlogo.elapsed, so a test sets that field
    // first.
    kelmlogo_draw_ribbon(out_ptr[0], colour, 0, object.get(), walk.data(), int32_t(walk.size()), 2.0f, 0.5f, 6.0f);
  }
  std::unique_ptr<mesh_fixture::owned_object> object;
  std::vector<int32_t> walk;
};

TEST_F(KelmlogoRoutines, RibbonGivesWayToTheLogo) {
  // Every palette pixel has its low byte set: the pieces are red. The logo is green.
  load_pictures(160, 120, 100, 0xFF0000FFu, 0xFF00FF00u);
  make_line(40);
  struct {
    float elapsed;
    bool logo;
  } cases[] = {{0, false}, {1200, false}, {2700, true}, {9000, true}};
  for (const auto& c : cases) {
    kelmlogo.elapsed = c.elapsed;
    clear(0);
    ribbon(3);
    int32_t drawn = 0;
    for (uint32_t p : frame()) {
      // The frame was cleared to 0, so a pixel with no colour counts as untouched; the top byte is
      // ignored.
      if (!(p & 0xFFFFFF)) continue;
      ++drawn;
      const uint32_t red = p >> 16 & 0xFF, green = p >> 8 & 0xFF;
      // The colour that should not show must be exactly zero, so this also rules out a blend at
      // 1200 and at 2700.
      ASSERT_EQ(c.logo ? red : green, 0u) << c.elapsed;
      ASSERT_GT(c.logo ? green : red, 0u) << c.elapsed;
    }
    // Without this a ribbon that drew nothing would pass, as the loop would skip every pixel.
    EXPECT_GT(drawn, 50) << c.elapsed;
  }
  // Half way, both show.
  kelmlogo.elapsed = 1950;
  clear(0);
  ribbon(3);
  bool red = false, green = false;
  for (uint32_t p : frame()) red |= (p >> 16 & 0xFF) != 0, green |= (p >> 8 & 0xFF) != 0;
  EXPECT_TRUE(red && green);
}

TEST_F(KelmlogoRoutines, RibbonReadsOnlyThePicturesItHas) {
  struct {
    const char* what;
    int32_t logo_w, logo_h, palette_w, colour;
  } cases[] = {
      {"no palette, no logo", 0, 0, 0, 4},
      {"palette 40 wide", 160, 120, 40, 10},
      {"negative colour", 160, 120, 100, -3},
      {"logo smaller than the frame", 40, 30, 100, 2},
  };
  make_line(40);
  // The object and walk belong to the fixture, not the module, so they outlive the reset in each
  // round. No pixels are checked: the calls only have to finish with these sizes and colours.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kelmlogo_reset();
    items.clear();
    load_pictures(c.logo_w, c.logo_h, c.palette_w, 0xFF123456u, 0xFF00FF00u);
    // One time from before the change to the logo and one from after it, so each case goes through
    // both the palette and the logo.
    for (float e : {0.0f, 3000.0f}) {
      kelmlogo.elapsed = e;
      clear(0);
      ribbon(c.colour);
    }
  }
}

TEST_F(KelmlogoRoutines, TendrilHalvesItsAlphaAndStopsAtAnOutsideVertex) {
  load_source();
  make_line(40);
  // The clock is held still so that the three frames can differ by their alpha alone.
  rec_clock_store(4321);
  auto tendril = [&](int32_t alpha) {
    clear(0);
    kelmlogo_draw_tendril(out_ptr[0], 7, object.get(), walk.data(), int32_t(walk.size()), alpha);
    return frame();
  };
  // Halving drops the remainder: 255 and 254 both become 127 and give the same frame, while 253
  // becomes 126.
  const std::vector<uint32_t> a255 = tendril(255), a254 = tendril(254), a253 = tendril(253);
  EXPECT_EQ(a255, a254);
  EXPECT_NE(a254, a253);
  int32_t drawn = 0;
  for (uint32_t p : a255) {
    drawn += (p & 0xFFFFFF) != 0;
    ASSERT_EQ(p >> 16 & 0xFF, 0u);  // no red in (0, 64, 192)
  }
  EXPECT_GT(drawn, 20);
  // Vertex 1 is the second of the walk, so the drawing ends before its first piece and the frame
  // stays empty.
  object->vertices[1].outside = 1;
  EXPECT_EQ(tendril(255), std::vector<uint32_t>(a255.size(), 0));
  kelmlogo.elapsed = 0;
  // Drawn over the tendril's frame without clearing, which works because that frame has just been
  // checked to be all zero.
  ribbon(1);
  EXPECT_EQ(frame(), std::vector<uint32_t>(a255.size(), 0));
}

TEST_F(KelmlogoRoutines, LongWalksKeepTheirPointListsInRoom) {
  load_source();
  make_line(100);
  kelmlogo_points l;
  kelmlogo_point_list(&l, object.get(), walk.data(), 100);
  // The list ends at 127 points however long the walk is, while a walk of two vertices gives a
  // single point.
  EXPECT_EQ(l.n, 127);
  kelmlogo_point_list(&l, object.get(), walk.data(), 2);
  EXPECT_EQ(l.n, 1);
  // Both drawing routines are run on the long walk too; they only have to finish.
  kelmlogo_draw_tendril(out_ptr[0], 0, object.get(), walk.data(), 100, 200);
  ribbon(0);
}

TEST_F(KelmlogoRoutines, TilesScatterByLevel) {
  picture32(KELMLOGO_PIC_LOGO, [](int32_t x, int32_t y) { return 0xFF000000u | src_test::place(x, y, 9); });
  load_source();
  auto tiles = [&](int32_t level) {
    // A background that is not black, so that a pixel left alone can be told from one painted
    // black.
    clear(0x00102030u);
    kelmlogo_draw_tiles(out_ptr[0], level);
    return frame();
  };
  EXPECT_EQ(tiles(0), std::vector<uint32_t>(frame().size(), 0x00102030u));
  // 768 already shows the whole logo in place, and a level far above it must look the same.
  for (int32_t level : {768, 5000}) {
    const std::vector<uint32_t> f = tiles(level);
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x)
        ASSERT_EQ(f[size_t(y) * gfx_frame_width + x] & 0xFFFFFF, src_test::place(x, y, 9)) << x << "," << y;
  }
  const std::vector<uint32_t> once = tiles(300);
  // The same level gives the same scatter each time, so the result does not hang on how often the
  // routine was called before.
  EXPECT_EQ(tiles(300), once);
  EXPECT_NE(once, tiles(768));
}

TEST_F(KelmlogoRoutines, NearestParticle) {
  EXPECT_EQ(kelmlogo_nearest_particle(-1, 0, 0, 0, 100), -1);  // none loaded
  std::vector<kelmlogo_particle> parts(5);
  // Distances from (0, 0) are 10, 10, 5, about 70.7 and 5, which gives two ties and one particle
  // far out.
  const float at[5][2] = {{10, 0}, {0, 10}, {3, 4}, {50, 50}, {0, 5}};
  for (int i = 0; i < 5; ++i) parts[size_t(i)].sx = at[i][0], parts[size_t(i)].sy = at[i][1];
  // The module only borrows the test's vector here, through the same pointer that a load would
  // fill.
  kelmlogo.particles = parts.data();
  kelmlogo.disc_count = 5;
  struct {
    int32_t skip, min, max, want;
  } cases[] = {
      {-1, 0, 100, 2},   // 3-4-5 and 0-5 tie at 5: the lower index
      {2, 0, 100, 4},    // skipped
      {-1, 5, 100, 0},   // distances above min only: 10 and 10, the lower index
      {-1, 0, 5, -1},    // below max only
      {-1, 50, 50, -1},  // min equal to max
      {-1, 60, 10, -1},  // min above max
      {-1, 20, 100, 3},
  };
  // Both bounds are strict: with min 5 the two particles at 5 drop out, and with max 5 nothing is
  // left, which gives -1.
  for (const auto& c : cases) EXPECT_EQ(kelmlogo_nearest_particle(c.skip, 0, 0, c.min, c.max), c.want) << c.min;
  // Cleared before TearDown resets the module, so that the reset never meets memory the vector
  // owns.
  kelmlogo.particles = nullptr;
}

}  // namespace
}  // namespace kelmlogo_test
