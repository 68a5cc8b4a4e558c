// Face clipping, the depth sort and the face drawers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/base/alloc.h"
#include "gfx/3d/render.h"
#include "tests/gfx/3d/mesh_fixture.h"

namespace {

using namespace mesh_fixture;

// What a face drawer was handed: the face and copies of its corners.
struct drawn {
  int32_t slot;
  const mesh_face* face;
  // Copied by value, because a clipped face has private corners that need not outlive the drawer
  // call.
  mesh_vertex a, b, c;
  float depth;
  const mesh_vertex* normal;
  int32_t index;
};
// Filled in drawing order and not emptied by render(), so tests that render repeatedly must clear
// it or expect the counts to add up.
std::vector<drawn> g_drawn;

void recorder(uint32_t*, int32_t slot, mesh_face* f) { g_drawn.push_back({slot, f, *f->a, *f->b, *f->c, f->depth, f->normal, f->index});
}

class Draw : public mesh_test {
 protected:
  void SetUp() override {
    mesh_test::SetUp();
    g_drawn.clear();
    for (int s = 0; s < R3D_DRAWER_SLOTS; ++s) r3d_set_face_drawer(s, recorder);
  }
  // Cull, transform, project and draw with the identity camera.
  void render(int32_t slot, mesh_object* o, int32_t partial = 0, int32_t amount = 0) {
    // The order matters: culling marks the faces and fills the visible lists, the transform gives
    // those vertices camera coordinates, and the projection turns these into the screen positions
    // that drawing needs.
    const std::vector<float> cam = identity_matrix();
    r3d_cull(slot, o, cam.data());
    r3d_transform_visible(o, cam.data());
    r3d_project_visible(o);
    r3d_draw_object(frame.data(), slot, o, partial, amount);
  }
};

// Flat triangles facing the camera at the given depths.
std::vector<std::array<float, 3>> layers(const std::vector<float>& depths, float h = 10) {
  // Entry k of depths becomes vertices 3k to 3k + 2, which is the numbering layer_faces() relies
  // on. All three corners share one depth, so the face's depth is exactly that value.
  std::vector<std::array<float, 3>> v;
  for (float z : depths) {
    v.push_back({-h, -h, z});
    v.push_back({h, -h, z});
    v.push_back({0, h, z});
  }
  return v;
}
std::vector<std::array<int, 3>> layer_faces(int n) {
  std::vector<std::array<int, 3>> f;
  for (int k = 0; k < n; ++k) f.push_back({3 * k, 3 * k + 1, 3 * k + 2});
  return f;
}

TEST_F(Draw, FacesReachTheDrawerFarToNear) {
  // Slot 0 starts with its near plane at 500, which would cut all three layers away. At depth 10
  // the view reaches only about 0.58 up and down, hence the half size of 0.5.
  r3d_set_near(0, 5);
  owned_object o(layers({10, 30, 20}, 0.5f), layer_faces(3));
  render(0, &o);
  ASSERT_EQ(g_drawn.size(), 3u);
  EXPECT_EQ(g_drawn[0].depth, 30.0f);
  EXPECT_EQ(g_drawn[1].depth, 20.0f);
  EXPECT_EQ(g_drawn[2].depth, 10.0f);
  EXPECT_EQ(g_drawn[0].face, &o.faces[1]);
  EXPECT_EQ(g_drawn[0].slot, 0);
}

TEST_F(Draw, PartialDrawsTheFarthestShare) {
  std::vector<float> depths;
  for (int k = 1; k <= 10; ++k) depths.push_back(float(500 + 100 * k));
  owned_object o(layers(depths), layer_faces(10));
  // With partial 1 the amount is a share in ten-thousandths, cut to whole faces: of 10 faces, 999
  // gives 0, 1000 gives 1 and 5000 gives 5. Amounts outside 0 to 10000 are held to that range.
  // With partial 0 the amount is ignored and all faces are drawn, while partial 2 draws none here.
  struct row {
    int32_t partial, amount;
    size_t want;
  } rows[] = {{1, 5000, 5}, {1, 0, 0}, {2, 5000, 0}, {1, 10000, 10}, {1, 20000, 10},
              {1, INT32_MAX, 10}, {1, -5, 0}, {1, 999, 0}, {1, 1000, 1}, {0, 0, 10}};
  for (const row& r : rows) {
    g_drawn.clear();
    render(0, &o, r.partial, r.amount);
    ASSERT_EQ(g_drawn.size(), r.want) << r.partial << " " << r.amount;
    // The depths were built in rising order, so the k-th face drawn is the one k places from the
    // end.
    for (size_t k = 0; k < g_drawn.size(); ++k) EXPECT_EQ(g_drawn[k].depth, depths[9 - k]);
  }
}

TEST_F(Draw, NearPlaneCutsTriangles) {
  struct row {
    std::vector<std::array<float, 3>> corners;
    size_t triangles;
  } rows[] = {
      {{{0, 0, 400}, {-20, 0, 1000}, {20, 0, 1000}}, 2},
      {{{0, 0, 1000}, {-20, 0, 400}, {20, 0, 400}}, 1},
      {{{0, 0, 400}, {-20, 0, 450}, {20, 0, 400}}, 0},
  };
  for (const row& r : rows) {
    g_drawn.clear();
    owned_object o(r.corners, {{0, 1, 2}});
    render(0, &o);
    ASSERT_EQ(g_drawn.size(), r.triangles);
    for (const drawn& d : g_drawn) {
      EXPECT_NE(d.face, &o.faces[0]);  // a private copy
      EXPECT_EQ(d.normal, o.faces[0].normal);
      EXPECT_EQ(d.index, 0);
      // The cut corners are interpolated, so a small rounding error below the near plane is
      // allowed.
      for (const mesh_vertex* v : {&d.a, &d.b, &d.c}) EXPECT_GE(v->cz, 500.0f - 1e-3f);
    }
  }
  // One corner too near: the quadrilateral left is cut along the diagonal
  // from the crossing on c-a to b, so both halves hold that crossing.
  {
    g_drawn.clear();
    owned_object o(rows[0].corners, {{0, 1, 2}});
    render(0, &o);
    ASSERT_EQ(g_drawn.size(), 2u);
    int shared = 0;
    // Compares all nine corner pairs. Corner b is in both halves as well, but it lies at depth
    // 1000, so the test for 500 leaves only the crossing to be counted.
    for (const mesh_vertex* p : {&g_drawn[0].a, &g_drawn[0].b, &g_drawn[0].c})
      for (const mesh_vertex* q : {&g_drawn[1].a, &g_drawn[1].b, &g_drawn[1].c})
        shared += p->cz == 500.0f && q->cz == 500.0f && p->cx == q->cx && p->cy == q->cy;
    EXPECT_EQ(shared, 1);
  }
  // Two corners too near: one triangle, corner order kept (a, then the cut of
  // a-b on the left, then the cut of c-a on the right).
  {
    g_drawn.clear();
    owned_object o(rows[1].corners, {{0, 1, 2}});
    render(0, &o);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(g_drawn[0].a.cz, 1000.0f);
    // The edge runs from depth 1000 to 400, so it meets 500 after 500 / 600 of its length, at x =
    // -16.67; the other edge mirrors it.
    EXPECT_NEAR(g_drawn[0].b.cx, -20.0f * 500.0f / 600.0f, 1e-3f);
    EXPECT_NEAR(g_drawn[0].c.cx, 20.0f * 500.0f / 600.0f, 1e-3f);
    EXPECT_EQ(g_drawn[0].b.cz, 500.0f);
    EXPECT_EQ(g_drawn[0].b.level, 255);
  }
}

TEST_F(Draw, ClipCornerAtZeroDepthGoesToTheCentre) {
  r3d_set_near(1, 0);
  r3d_set_far(1, 5000);
  owned_object o({{0, 0, 0}, {0, 10, 1000}, {10, 0, 1000}}, {{0, 1, 2}});
  // No cull or transform runs here, so the camera coordinates and the face state are set by hand.
  // State 2 is what culling gives a face that needs clipping.
  o.vertices[1].cy = 10;
  o.vertices[1].cz = 1000;
  o.vertices[2].cx = 10;
  o.vertices[2].cz = 1000;
  o.faces[0].state = 2;
  r3d_clip_node* list = nullptr;
  r3d_build_clip_list(&o, &list);
  r3d_clip_and_project(1, &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->face->a->sx, 320);
  EXPECT_EQ(list->face->a->sy, 240);
  EXPECT_EQ(list->face->b->sy, 199);  // 240 - 40.96
  // The list belongs to the caller, who must free it once the faces in it are no longer read.
  r3d_free_clip_list(&list);
}

TEST_F(Draw, ClipFramesLeaveThePictureMemoryFigure) {
  owned_object o({{0, 0, 400}, {-50, 0, 1000}, {50, 0, 1000}, {0, 30, 300}}, {{0, 1, 2}, {3, 1, 2}});
  render(0, &o);  // the slot's sort table is allocated once, here
  const int64_t before = gfx_image_bytes.load();
  for (int k = 0; k < 3; ++k) render(0, &o);
  EXPECT_EQ(gfx_image_bytes.load(), before);
  // Each face has one corner nearer than 500 and is cut into two triangles, so a frame draws four
  // and the four renders together 16.
  EXPECT_EQ(g_drawn.size() % 4, 0u);
  EXPECT_GT(g_drawn.size(), 4u * 2u);
}

TEST_F(Draw, UnclippedPathKeepsFacesNearTheFrame) {
  owned_object o({{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}}, {{0, 1, 2}, {3, 1, 2}, {0, 1, 3}});
  for (int i = 0; i < 4; ++i) {
    o.vertices[i].sx = 10 * i;
    o.vertices[i].sy = 10;
    o.vertices[i].cz = float(i + 1);
  }
  // Only state 1 marks a face as wholly visible. The third face has state 0 and must stay undrawn
  // wherever vertex 3 goes.
  o.faces[0].state = o.faces[1].state = 1;
  o.faces[2].state = 0;
  struct row {
    // Only vertex 3 moves, so the second face alone comes and goes. The limits are eight frame
    // sizes: x = 5119 is kept and 5120 dropped, while on the negative side -5120 is still kept.
    int32_t sx, sy;
    size_t want;
  } rows[] = {{8 * 640 - 1, 0, 2}, {8 * 640, 0, 1}, {-8 * 640, 0, 2}, {-8 * 640 - 1, 0, 1},
              {0, 8 * 480 - 1, 2}, {0, 8 * 480, 1}};
  for (const row& r : rows) {
    g_drawn.clear();
    o.vertices[3].sx = r.sx;
    o.vertices[3].sy = r.sy;
    r3d_draw_object_unclipped(frame.data(), 2, &o);
    ASSERT_EQ(g_drawn.size(), r.want) << r.sx << " " << r.sy;
    // The first face has the nearer corners, so it is drawn last in every row.
    EXPECT_EQ(g_drawn.back().face, &o.faces[0]);
  }
  // Slots without a drawer draw nothing; slot 4 cannot be given one.
  g_drawn.clear();
  r3d_set_face_drawer(4, recorder);
  r3d_draw_object_unclipped(frame.data(), 4, &o);
  r3d_draw_object_unclipped(frame.data(), 5, &o);
  r3d_draw_object_unclipped(frame.data(), 12, &o);
  owned_object near(layers({1000}), layer_faces(1));
  // The full path must respect the missing drawer as well, not just the unclipped one.
  render(4, &near);
  EXPECT_TRUE(g_drawn.empty());
}

// Deep tables with many faces of one depth, both zeros and, in some, NaN
// depths: faces of equal depth keep their order, and a NaN lands where the
// C library's merge sort puts it.
TEST_F(Draw, DepthSortKeepsEqualDepthsInOrder) {
  const float nan = std::nanf("");
  for (const bool with_nan : {false, true})
    for (const int n : {2, 3, 7, 64, 1000, 3001}) {
      SCOPED_TRACE(testing::Message() << n << " faces" << (with_nan ? " with NaN" : ""));
      std::vector<float> depths;
      // A fixed seed for each n makes the depths repeatable, and unsigned overflow simply wraps.
      // Seven values spread over up to 3001 faces force many ties; 0.0 and -0.0 compare equal and
      // so must keep their order too.
      uint32_t seed = uint32_t(n) * 2654435761u;
      for (int k = 0; k < n; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const float pick[] = {0.0f, -0.0f, 1.0f, 2.5f, 7.0f, -3.0f, with_nan ? nan : 4.0f};
        depths.push_back(pick[(seed >> 16) % 7]);
      }
      owned_object o(layers(depths), layer_faces(n));
      // Depths of zero or below would not survive culling, so the camera depth is filled in
      // directly. Screen position 0 keeps each face within the frame limits.
      for (int i = 0; i < 3 * n; ++i) o.vertices[i].cz = o.vertices[i].z, o.vertices[i].sx = o.vertices[i].sy = 0;
      for (int k = 0; k < n; ++k) o.faces[k].state = 1;
      std::vector<r3d_sort_entry> got(static_cast<size_t>(n)), want;
      // Must come before the expected order is built, since that is sorted by face->depth, which
      // the test does not set itself.
      ASSERT_EQ(r3d_sort_unclipped(2, &o, got.data()), n);
      for (int k = 0; k < n; ++k) want.push_back({&o, &o.faces[k]});
      // NaN breaks the strict ordering that std::stable_sort requires, so the expected order then
      // comes from qsort with the renderer's own comparison.
      if (with_nan)
        std::qsort(want.data(), want.size(), sizeof(r3d_sort_entry), r3d_face_depth_cmp);
      else
        std::stable_sort(want.begin(), want.end(),
                         [](const r3d_sort_entry& a, const r3d_sort_entry& b) { return a.face->depth > b.face->depth; });
      for (int k = 0; k < n; ++k) ASSERT_EQ(got[k].face, want[k].face) << k;
    }
}

TEST_F(Draw, ShrinkFace) {
  mesh_vertex a = corner(0, 0, 1, 0, 0), b = corner(10, 0, 1, 0, 0), c = corner(0, 10, 1, 0, 0);
  mesh_face f{};
  f.a = &a;
  f.b = &b;
  f.c = &c;
  f.index = 7;
  // Factor 0 pulls all corners to the centroid, (0 + 10 + 0) / 3 = 3.33, cut to 3. Each call
  // overwrites the shared r3d_scratch_face, so its result must be read before the next call.
  r3d_shrink_face(&f, 0.0f);
  for (const mesh_vertex* v : {r3d_scratch_face.a, r3d_scratch_face.b, r3d_scratch_face.c}) {
    EXPECT_EQ(v->sx, 3);
    EXPECT_EQ(v->sy, 3);
  }
  EXPECT_EQ(r3d_scratch_face.index, 7);
  r3d_shrink_face(&f, 1.0f);
  EXPECT_EQ(r3d_scratch_face.b->sx, 10);
  EXPECT_EQ(r3d_scratch_face.c->sy, 10);
  EXPECT_EQ(a.sx, 0);  // the face itself is not touched
  r3d_shrink_face(&f, 0.5f);
  // Halfway between the centroid and the corner: 6.67 * 0.5 + 3.33 = 6.67, cut to 6.
  EXPECT_EQ(r3d_scratch_face.b->sx, int32_t((10.0 - 10.0f / 3.0f) * 0.5 + 10.0f / 3.0f));
}

TEST_F(Draw, WalkCurveStaysInItsPoints) {
  // A long path in front of the camera: the collection stops at 512 points.
  std::vector<std::array<float, 3>> v;
  for (int i = 0; i < 600; ++i) v.push_back({float(i % 50) - 25.0f, float(i / 50) - 6.0f, 1000.0f + i});
  owned_object o(v, {});
  // The curve is drawn from camera coordinates and no transform runs here, so they are copied over
  // unchanged.
  for (mesh_vertex* p = o.vertices; p < o.vertices + 600; ++p) {
    p->cx = p->x;
    p->cy = p->y;
    p->cz = p->z;
  }
  std::vector<int32_t> path(600);
  for (int i = 0; i < 600; ++i) path[i] = i;
  r3d_draw_walk_curve(frame.data(), &o, path.data(), 600, 255, 1.0f, 256);
  size_t lit = 0;
  for (uint32_t p : frame) lit += p != 0;
  EXPECT_GT(lit, 0u);
  std::fill(frame.begin(), frame.end(), 0u);
  // 256 lights pixels above, but 257 is out of range and must draw nothing. This call and the two
  // after it share the blank frame check at the end.
  r3d_draw_walk_curve(frame.data(), &o, path.data(), 600, 255, 1.0f, 257);
  // Valid indices end at 599, so only the three points before this one remain, too few to light
  // anything.
  path[3] = 600;  // past the vertices: the walk ends there
  r3d_draw_walk_curve(frame.data(), &o, path.data(), 600, 255, 1.0f, 100);
  r3d_draw_walk_curve(frame.data(), &o, path.data(), 0, 255, 1.0f, 100);
  for (uint32_t p : frame) ASSERT_EQ(p, 0u);
}

}  // namespace
