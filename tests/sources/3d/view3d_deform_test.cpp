// The model viewer's deformations: sequence interpolation, twist, pulse and
// the spectrum distortion, and the degenerate cases that leave a model as
// its source has it.
#include <array>

#include "tests/sources/3d/view3d_fixture.h"

namespace {

using namespace view3d_test;
using mesh_fixture::owned_object;

class View3dDeform : public View3dTest {
 protected:
  // Five vertices x = 1, y = 0..4, z = 1, vertex index i.
  static std::vector<std::array<float, 3>> column() {
    std::vector<std::array<float, 3>> v;
    for (int i = 0; i < 5; ++i) v.push_back({1.0f, float(i), 1.0f});
    return v;
  }
  static bool finite_positions(const mesh_object* o) {
    for (int32_t i = 0; i < o->vertex_count - o->face_count; ++i)
      if (!std::isfinite(o->vertices[i].x) || !std::isfinite(o->vertices[i].y) || !std::isfinite(o->vertices[i].z))
        return false;
    return true;
  }
  static bool same_positions(const mesh_object* a, const mesh_object* b) {
    for (int32_t i = 0; i < a->vertex_count - a->face_count; ++i)
      if (a->vertices[i].x != b->vertices[i].x || a->vertices[i].y != b->vertices[i].y ||
          a->vertices[i].z != b->vertices[i].z)
        return false;
    return true;
  }
};

TEST_F(View3dDeform, SequencesInterpolateLoopOrHoldTheirLastPose) {
  pack_mesh("a.3d", grid(1, 0));
  pack_mesh("b.3d", grid(1, 2));
  pack_mesh("c.3d", grid(1, 4));
  pack_list("a.3d,is,500\nb.3d,if,500\nc.3d,if\na.3d,is,500,once\nb.3d,if,500\nc.3d,if\n");
  ready();
  // Vertex 0 sits at height -1, +1 and +3 in a, b and c.
  const struct {
    int32_t model, now;
    float y;
  } cases[] = {
      {0, 0, -1.0f},  {0, 250, 0.0f}, {0, 750, 2.0f},  {0, 1000, -1.0f},   {0, 1250, 0.0f},
      {3, 0, -1.0f},  {3, 750, 2.0f}, {3, 1000, 1 + 2 * 499 / 500.0f}, {3, 9000, 1 + 2 * 499 / 500.0f},
  };
  for (const auto& c : cases) {
    st().obj[0].model = c.model;
    mesh_object* w = view3d_deform(&st(), 0, 1, 1000000 + c.now);
    ASSERT_EQ(w, work_of(c.model));
    EXPECT_NEAR(w->vertices[0].y, c.y, 1e-4) << c.model << " at " << c.now;
    EXPECT_FLOAT_EQ(w->vertices[0].x, -1.0f);
  }
  // The first frame to show a sequence started its clock for every slot.
  EXPECT_EQ(view3d.sequences[0].start.load(), 1000000);
  EXPECT_EQ(view3d.sequences[1].start.load(), 1000000);
  st().obj[1].model = 0;  // the second model in slot 2 follows the same clock
  ASSERT_EQ(view3d_deform(&st(), 1, 2, 1000250), work_of(0, 2));
  EXPECT_NEAR(work_of(0, 2)->vertices[0].y, 0.0f, 1e-4);
}

TEST_F(View3dDeform, SequencesOfUnequalModelsAndSingleEntriesStayInBounds) {
  pack_mesh("g.3d", grid());
  pack_mesh("t.3d", tetrahedron());
  pack_list("g.3d,is,100\nt.3d,if\ns.3d,is\ng.3d\n");
  pack_mesh("s.3d", tetrahedron(2));
  ready();
  st().obj[0].model = 0;
  view3d_deform(&st(), 0, 1, 0);
  mesh_object* w = view3d_deform(&st(), 0, 1, 50);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(finite_positions(w));
  EXPECT_NEAR(w->vertices[1].x, 0.5f, 1e-5);  // the first four vertices move halfway
  EXPECT_FLOAT_EQ(w->vertices[8].x, 1.0f);    // the rest keep their places
  st().obj[0].model = 1;
  ASSERT_NE(view3d_deform(&st(), 0, 1, 50), nullptr);
  EXPECT_TRUE(finite_positions(work_of(1)));
  // A sequence of one entry leaves the model as it is.
  st().obj[0].model = 2;
  work_of(2)->vertices[0].x = 99.0f;
  w = view3d_deform(&st(), 0, 1, 500);
  EXPECT_TRUE(same_positions(w, first_of(2)));
}

TEST_F(View3dDeform, TwistTurnsByHeightAndPulseScales) {
  owned_object x(column(), {{0, 1, 2}}), w(column(), {{0, 1, 2}});
  view3d_distort d{};
  d.obj_morph_level = 1000;
  d.obj_morph_speed = 4000;
  d.morph_start = 100;
  view3d_twist(&d, &x, &w, 100);  // q = 0: every vertex turned by -pi
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(w.vertices[i].x, -1.0f, 1e-5) << i;
    EXPECT_NEAR(w.vertices[i].z, -1.0f, 1e-5) << i;
    EXPECT_FLOAT_EQ(w.vertices[i].y, float(i));
  }
  view3d_twist(&d, &x, &w, 1100);  // q = 1000: the top a full turn past the bottom
  EXPECT_NEAR(w.vertices[0].x, -1.0f, 1e-5);
  EXPECT_NEAR(w.vertices[2].x, 1.0f, 1e-5);  // the middle turned by 0
  EXPECT_NEAR(w.vertices[4].x, -1.0f, 1e-5);
  EXPECT_NEAR(w.vertices[1].x, -1.0f, 1e-5);  // -pi / 2: (1, 1) -> (-1, 1)
  EXPECT_NEAR(w.vertices[1].z, 1.0f, 1e-5);

  d.obj_morph_speed = 2000;
  view3d_pulse(&d, &x, &w, 600);
  EXPECT_FLOAT_EQ(w.vertices[4].y, 5.0f);
  EXPECT_FLOAT_EQ(w.vertices[4].x, 1.25f);
  view3d_pulse(&d, &x, &w, 1600);
  EXPECT_FLOAT_EQ(w.vertices[4].y, 3.0f);

  // Degenerate periods and flat models: the source positions.
  for (int i = 0; i < 5; ++i) w.vertices[i].x = 7.0f;
  d.obj_morph_speed = 1;
  view3d_pulse(&d, &x, &w, 600);
  EXPECT_TRUE(same_positions(&w, &x));
  owned_object flat({{1, 2, 3}, {2, 2, 3}, {3, 2, 1}}, {{0, 1, 2}}), fw({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
  d.obj_morph_speed = 4000;
  view3d_twist(&d, &flat, &fw, 1100);
  EXPECT_TRUE(same_positions(&fw, &flat));
}

TEST_F(View3dDeform, SpectrumDistortionByStyleTypeAxisAndThreshold) {
  for (int b = 0; b < spectrum_count; ++b) sound_spectrum[b] = float(b);
  owned_object x(column(), {{0, 1, 2}}), w(column(), {{0, 1, 2}});
  view3d_state s;
  view3d_defaults(&s);
  const float k = 64.0f / 255.0f;  // level 64, gain 64 over a range of 255
  const struct {
    int32_t style, type, comp, dir, bins, thr, now, vertex, axis;
    float expect;
  } cases[] = {
      {0, 0, 2, 2, 4, 0, 0, 2, 1, 2 + 2 * 2 * k},
      {1, 2, 2, 2, 4, 0, 0, 3, 1, 3 * 1 * k},          // bin 3 mirrored to 1
      {2, 2, 2, 2, 4, 0, 4, 2, 1, 0},                  // (2 + 2) mod 4
      {3, 2, 2, 2, 4, 0, 4, 3, 1, 3 * 3 * k},          // (1 + 2) mod 4
      {4, 2, 2, 2, 2, 0, 0, 3, 1, 3 * 1 * k},          // vertex index mod 2
      {9, 0, 2, 2, 4, 0, 0, 3, 1, 3},                  // no such style: bin 0
      {0, 1, 2, 0, 4, 0, 0, 1, 1, 1 - 1 * 64 * k},     // negative direction
      {0, 3, 2, 2, 4, 0, 0, 1, 1, 1 * 64 * k},
      {0, 0, 4, 4, 4, 0, 0, 2, 0, 1 + 1 * 2 * k},      // X only
      {0, 0, 4, 4, 4, 0, 0, 2, 1, 2},
      {0, 2, 2, 2, 1024, 0, 0, 4, 1, 4 * 255 * k},     // bin 1024 held at the last value
      {0, 2, 2, 2, 64, 128, 0, 1, 1, 0},               // bin 16 under the threshold
      {0, 2, 2, 2, 64, 0, 0, 1, 1, 16 * k},
  };
  for (const auto& c : cases) {
    view3d_distort d = s.distort[0];
    d.distort_level = 64;
    d.distort_style = c.style, d.distort_type = c.type, d.distort_component = uint8_t(c.comp);
    d.distort_dir = uint8_t(c.dir);
    s.spectrum_bins = c.bins, s.spectrum_threshold = c.thr;
    view3d_spectrum(&s, &d, &x, &w, c.now);
    const float got[3] = {w.vertices[c.vertex].x, w.vertices[c.vertex].y, w.vertices[c.vertex].z};
    EXPECT_NEAR(got[c.axis], c.expect, 1e-4) << "style " << c.style << " type " << c.type << " bins " << c.bins;
  }
  view3d_distort d = s.distort[0];
  d.distort_type = 7;  // writes nothing
  w.vertices[1].y = 99.0f;
  view3d_spectrum(&s, &d, &x, &w, 0);
  EXPECT_FLOAT_EQ(w.vertices[1].y, 99.0f);
}

TEST_F(View3dDeform, SilentSpectrumAndDegenerateMorphsLeaveTheModel) {
  pack_mesh("g.3d", grid());
  pack_list("g.3d\n");
  ready();
  view3d_state& s = st();
  s.distort[0].fft_distort = 1;
  s.distort[0].obj_morph = 1;
  s.distort[0].obj_morph_type = 1;
  s.distort[0].obj_morph_speed = 1;
  for (int k = 0; k < 2; ++k)
    for (int type = 0; type < 4; ++type) {
      s.distort[k].fft_distort = 1;
      s.distort[k].distort_type = type;
      mesh_object* w = view3d_deform(&s, k, 1, 1234);
      ASSERT_EQ(w, work_of(0));
      EXPECT_TRUE(finite_positions(w));
      EXPECT_TRUE(same_positions(w, first_of(0)));
    }
  // Nothing on: the plain copies.
  view3d_defaults(&s);
  EXPECT_EQ(view3d_deform(&s, 0, 1, 0), first_of(0));
  EXPECT_EQ(view3d_deform(&s, 1, 1, 0), view3d_object(view3d.model_copy_second, 0, 1));
  s.obj[1].model = 5;
  EXPECT_EQ(view3d_deform(&s, 1, 1, 0), nullptr);
}

}  // namespace
