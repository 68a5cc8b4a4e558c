#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/scenekit/register/register_fixture.h"

namespace {

class RegisterPasses : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    load_meshes();
  }
};

}  // namespace

TEST_F(RegisterPasses, CopiesDrawn) {
  // Without bodies every primitive is a mesh triangle: the squares have 2,
  // the groups of mesh 8 have 1, 2 and 4.
  const struct {
    int32_t fx;
    float t;
    GLuint triangles;
  } rows[] = {
      {6, 1.0f, 27 * 2},
      {9, 1.0f, 9261 * 2},
      {5, 1.0f, 8 * 2},
      {7, 1.0f, 2},
      {3, 0.0f, 17 * 4},   // every layer on group 2
      {3, 2.25f, 17 * 4},  // layer 0 at x = 2.25 still on group 2
      {3, 2.26f, 2 * 2 + 15 * 4},
      {3, 6.25f, 17 * 2},  // layer 0 at x = 6.25 still on group 1
      {3, 6.26f, 2 * 1 + 15 * 2},
      {3, 1114.9f, 17 * 1},
      {3, 1115.0f, 0},
      {1, 10.0f, 3 * 2},
      {1, 14.9f, 3 * 2},
      {1, 15.0f, 0},
      {1, 20.0f, 5 * 2 * 2 + 2},  // five nested copies twice, mesh 2 once
      {1, 35.0f, 0},
      {1, 35.1f, 22 * 3 * 4},
      {1, 44.0f, 0},
      {1, 44.1f, 22 * 3 * 4},
      {1, 53.0f, 0},
      {1, 60.0f, 22 * 3 * 1},
      {1, 82.0f, 0},
      {4, 15.9f, 2 * 2},
      {4, 16.0f, 2 * 2},
      {4, 16.1f, 4 * 2},
  };
  for (const auto& r : rows) EXPECT_EQ(primitives(r.fx, r.t), r.triangles) << "fx " << r.fx << " t " << r.t;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RegisterPasses, TimeSwitchesChangeThePicture) {
  const struct {
    int32_t fx;
    float before, after;
  } rows[] = {
      {5, 19.99f, 20.0f},
      {4, 15.9f, 16.0f},
      {4, 16.0f, 16.1f},
      {1, 14.9f, 15.0f},
  };
  for (const auto& r : rows) {
    render(r.fx, r.before);
    const auto a = picture();
    render(r.fx, r.after);
    EXPECT_NE(a, picture()) << "fx " << r.fx << " at " << r.before << " and " << r.after;
  }
  // At 16 the room pass has no look-at: the eye sits in the room's plane.
  render(4, 16.0f);
  const auto cleared = std::vector<uint8_t>(size_t(W) * H * 4, 0);
  EXPECT_EQ(picture(), cleared);
}

TEST_F(RegisterPasses, FiguresFrameWritten) {
  make_bodies();
  const auto beat = [](float t) { return static_cast<float>(static_cast<double>(7.0f * t) * 85.0 / 60.0); };
  const struct {
    int32_t fx;
    float t;
    float frame;
  } rows[] = {
      {4, 3.0f, beat(3.0f)},
      {4, 16.0f, beat(16.0f)},  // about 158.67, with nothing drawn
      {4, 30.0f, beat(30.0f)},
      {2, 0.0f, static_cast<float>(100.0 + 20.2)},
      {2, 7.5f, static_cast<float>(static_cast<double>(6.0f * 7.5f + 100.0f) + 20.2)},
      {0, 12.0f, 6.4f},
      {1, 10.0f, beat(10.0f)},  // 99.1666...
      {1, 20.0f, beat(20.0f)},  // the state-only window's 198.333..., not the last copy's
      {1, 30.0f, static_cast<float>(0.16 + static_cast<double>(7.0f * 30.0f) * 85.0 / 60.0)},
      {1, 60.0f, static_cast<float>(0.84 + static_cast<double>(7.0f * 60.0f) * 85.0 / 60.0)},
  };
  for (const auto& r : rows) {
    figure_a->frame = figure_b->frame = -1.0f;
    figure_a->parts = figure_b->parts = nullptr;
    render(r.fx, r.t);
    EXPECT_EQ(figure_a->frame, r.frame) << "fx " << r.fx << " t " << r.t;
    EXPECT_EQ(figure_b->frame, r.frame) << "fx " << r.fx << " t " << r.t;
    // The dancer shows only after second 16; the sequence draws no figure.
    const bool drawn = r.fx != 1 && (r.fx != 4 || r.t > 16.0f);
    EXPECT_EQ(figure_a->parts != nullptr, drawn) << "fx " << r.fx << " t " << r.t;
  }
  EXPECT_NEAR(beat(16.0f), 158.667f, 1e-3);
  EXPECT_NEAR(beat(10.0f), 99.1667f, 1e-3);
  EXPECT_NEAR(beat(20.0f), 198.333f, 1e-3);
}

TEST_F(RegisterPasses, PosYChoosesTheFigure) {
  make_bodies();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int32_t fx : {0, 2, 4}) {
    for (float pos_y : {0.49f, 0.5f, nan}) {
      figure_a->parts = figure_b->parts = nullptr;
      render(fx, 20.0f, pos_y);
      const bool b = !(pos_y < 0.5f);
      EXPECT_EQ(figure_a->parts, b ? nullptr : &scene->meshes[0]) << fx << " " << pos_y;
      EXPECT_EQ(figure_b->parts, b ? &scene->meshes[0] : nullptr) << fx << " " << pos_y;
    }
  }
  // The dancer after the room and its raised copy: two bone lines a draw
  // for body_a, one part triangle a draw for body_b.
  EXPECT_EQ(primitives(4, 20.0f, 0.0f), 8u + 2 * 2);
  EXPECT_EQ(primitives(4, 20.0f, 0.5f), 8u + 2 * 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RegisterPasses, UniformsOnTheirSlots) {
  framedriver_main.mouse_u = 3.5;
  const auto values = [&](const char* name) {
    std::vector<float> v;
    for (const uniform_set& u : named(name)) v.push_back(u.value);
    return v;
  };
  const auto last = [&](const char* name) { return named(name).back().value; };

  render(5, 1.0f);
  EXPECT_EQ(values("fog"), (std::vector<float>{0, -2, 0, -1, 0, 0, 0, 1}));
  EXPECT_EQ(values("_dat_x"), std::vector<float>{3.5f});

  recorded_uniforms.clear();
  render(3, 1.0f);
  EXPECT_EQ(values("fog"), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(values("PosY"), std::vector<float>(8, 3.5f));

  // The room's raised copy runs 0.3 s behind; every draw sees the pulse.
  register_pulse = 2.5f;
  recorded_uniforms.clear();
  render(4, 20.0f);
  EXPECT_EQ(values("ttime"), (std::vector<float>{20.0f, static_cast<float>(20.0 - 0.3)}));
  EXPECT_EQ(values("beat2"), (std::vector<float>{2.5f, 2.5f}));
  EXPECT_EQ(values("PosY"), (std::vector<float>{3.5f, 3.5f}));
  EXPECT_EQ(values("_dat_x"), (std::vector<float>{0.0f, 0.0f, 1.0f}));

  recorded_uniforms.clear();
  render(1, 20.0f);
  EXPECT_EQ(last("ttime"), 1020.0f);
  EXPECT_EQ(values("beat2"), std::vector<float>{2.5f});  // only before the copies outside window 1
  recorded_uniforms.clear();
  render(1, 10.0f);
  EXPECT_EQ(values("beat2"), (std::vector<float>{2.5f, 2.5f}));

  recorded_uniforms.clear();
  render(0, 8.0f);
  EXPECT_EQ(last("ttime"), static_cast<float>(8.0 + 0.4));
  EXPECT_EQ(last("_fft"), 1.0f);
  EXPECT_EQ(values("_dat_x").front(), 3.5f);
  EXPECT_EQ(last("PosY"), 3.5f);

  recorded_uniforms.clear();
  render(2, 8.0f);
  EXPECT_EQ(values("Active"), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(values("ttime").back(), static_cast<float>(8.0 - 0.05 * 2));
  EXPECT_EQ(values("Slider0").front(), 0.25f);
  EXPECT_EQ(values("Slider1").front(), 0.75f);
}

TEST_F(RegisterPasses, TwoPassesReseedTheGenerator) {
  for (int32_t fx : {3, 1}) {
    crt_srand(5);
    render(fx, 10.0f);
    EXPECT_EQ(crt_rand(), 2069) << fx;
  }
}

TEST_F(RegisterPasses, DegenerateViewsRenderWithoutError) {
  render(7, 1.0f, 0.5f);
  render(9, 0.0f, 0.0f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RegisterTest, MissingBodiesAndMeshesDrawNothingButStillClear) {
  // No mesh loaded and no bodies; then only body_b while pos_y chooses
  // body_a.
  for (int bodies = 0; bodies < 2; ++bodies) {
    if (bodies == 1) {
      make_bodies();
      scene->body_a = nullptr;
    }
    for (int32_t fx : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
      for (float t : {10.0f, 20.0f, 40.0f}) {
        fbo_bind(*scene);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Only the band of fx 0 and the stripes of fx 2 are not meshes.
        EXPECT_EQ(primitives(fx, t, 0.25f), fx == 0 ? 1u : fx == 2 ? 10u : 0u) << fx << " " << t;
        // fx 0 clears to purple, the others to black.
        EXPECT_EQ(pixel(0, 80, 45), fx == 0 ? 0x00330033u : 0u) << fx << " " << t;
      }
    }
  }
  EXPECT_EQ(figure_b->frame, static_cast<float>(static_cast<double>(7.0f * 40.0f) * 85.0 / 60.0));
}

TEST_F(RegisterPasses, EachPassLeavesItsState) {
  // The passes that touch blending set the opposite of what they find
  // here; the others leave it as found.
  const struct {
    int32_t fx;
    float t;
    float line_width;
    bool blend_before, blend_after;
    float colour[3];
  } rows[] = {
      {0, 1.0f, 2.0f, true, false, {0.0f, 0.0f, 0.0f}},  // the fixed row is black
      {1, 10.0f, 2.0f, true, true, {1.0f, 1.0f, 1.0f}},
      {1, 20.0f, 2.0f, false, false, {1.0f, 0.0f, 0.0f}},  // the state-only window's red
      {1, 40.0f, 4.0f, false, false, {1.0f, 1.0f, 1.0f}},
      {2, 1.0f, 2.0f, true, false, {0.5f, 1.0f, 1.0f}},  // the cyan outline
      {3, 1.0f, 2.0f, true, true, {1.0f, 1.0f, 1.0f}},   // the top outline
      {3, 1115.0f, 7.0f, false, false, {0.0f, 0.0f, 0.0f}},  // no layer: nothing set
      {4, 1.0f, 5.0f, false, false, {1.0f, 1.0f, 1.0f}},
      {5, 1.0f, 3.0f, true, true, {1.0f, 1.0f, 1.0f}},
      {6, 1.0f, 7.0f, false, true, {1.0f, 0.75f, 0.0f}},
      {7, 1.0f, 7.0f, false, true, {1.0f, 0.75f, 0.0f}},
  };
  for (const auto& r : rows) {
    glLineWidth(7.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
    if (r.blend_before)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    render(r.fx, r.t);
    GLfloat width = 0, colour[4] = {};
    GLint mode[2] = {};
    glGetFloatv(GL_LINE_WIDTH, &width);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(width, r.line_width) << r.fx << " " << r.t;
    EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), r.blend_after) << r.fx << " " << r.t;
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << r.fx << " " << r.t;
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << r.fx << " " << r.t;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(colour[c], r.colour[c]) << r.fx << " " << r.t << " " << c;
    // The layers pass sets no polygon mode when it draws no layer.
    EXPECT_EQ(mode[0], r.t < 1115.0f ? GL_FILL : GL_LINE) << r.fx << " " << r.t;
  }
}

TEST_F(RegisterPasses, KnownViews) {
  // fx 0 at t = 0: the band below eye level, the purple clear above it.
  render(0, 0.0f);
  EXPECT_EQ(pixel(0, 80, 20), 0xFF660033u);
  EXPECT_EQ(pixel(0, 80, 70), 0x00330033u);
  // fx 7 at t = 0 and pos_y 0: the unturned square, doubled, in the middle.
  render(7, 0.0f);
  EXPECT_EQ(pixel(0, 80, 45), 0xFFFFBF00u);
  EXPECT_EQ(pixel(0, 5, 5), 0u);
  // pos_y 1 puts the eye behind it at the same distance: the same picture
  // mirrored, here the same for a centred square.
  render(7, 0.0f, 1.0f);
  EXPECT_EQ(pixel(0, 80, 45), 0xFFFFBF00u);
}

TEST_F(RegisterPasses, ChevronHasAViewAtTheTwoPhaseEnds) {
  // 20 opens the view from ahead, 35 the view from the side; the pass
  // leaves the look-at on the modelview.
  const struct {
    float t;
    double eye[3], centre[3];
  } rows[] = {
      {19.5f, {15 * std::cos(0.2 * 19.5) - 19.5, -1, 15 * std::sin(0.2 * 19.5)}, {-19.5, -1, 0}},
      {20.0f, {-32, 0, 0}, {-20, -1.7, 0}},
      {30.0f, {-46, 0, 0}, {-30, -1.7, 0}},
      {35.0f, {-35, 0, 19.8}, {-35, -1.7, 0}},
      {40.0f, {-40, 0, 19.8}, {-40, -1.7, 0}},
  };
  for (const auto& r : rows) {
    render(2, r.t);
    GLfloat got[16], want[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, got);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(r.eye[0], r.eye[1], r.eye[2], r.centre[0], r.centre[1], r.centre[2], 0, 1, 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, want);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << r.t << " " << i;
  }
}
