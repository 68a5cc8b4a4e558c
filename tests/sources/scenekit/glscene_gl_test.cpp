// The GL scene source on the GL stage: the scene built from its data, every
// pass drawing a picture, a missing motion, and the stage's GL state kept
// across a tick.
#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "scenekit/body.h"
#include "scenekit/glinit.h"
#include "tests/sources/scenekit/glscene_data.h"
#include "tests/sources/scenekit/glscene_fixture.h"
#include "tests/sources/scenekit/glscene_stage.h"
#include "tests/support/egl_skip.h"

namespace glscene_test {
namespace {

class GlsceneGlTest : public GlsceneTest {
 public:
  void SetUp() override {
    GlsceneTest::SetUp();
    scenekit_gl_reset();
    glscene_stage_no_cache();
    LV_EGL_OR_SKIP();
    ASSERT_TRUE(glscene_stage_open(GW, GH));
    scene_data_write();
  }
  void TearDown() override {
    glscene_reset();  // the scene's GL names go while the context exists
    glscene_stage_close();
    scenekit_gl_reset();
    GlsceneTest::TearDown();
  }

  // Message 0; what the shader compiles printed.
  std::string load() {
    testing::internal::CaptureStdout();
    loaded = call(glscene_handler, MSG_LOAD);
    return testing::internal::GetCapturedStdout();
  }

  // Whether some pixel's colour differs from the colour the pass cleared
  // the picture to: a pass that only clears leaves none.
  static bool drawn_over(const std::vector<uint32_t>& px, uint32_t clear) {
    return std::any_of(px.begin(), px.end(), [clear](uint32_t p) { return ((p ^ clear) & 0xFFFFFFu) != 0; });
  }

  source_call loaded;
};

TEST_F(GlsceneGlTest, LoadBuildsTheSceneFromItsData) {
  const std::string log = load();
  ASSERT_EQ(loaded.error, 0);
  register_scene* s = glscene.scene;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(scene_current, s);
  EXPECT_EQ(framedriver_main.callback, s);
  EXPECT_EQ(s->width, GW);
  EXPECT_EQ(s->height, GH);
  EXPECT_EQ(log.find("error"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  for (int slot = 1; slot <= 9; ++slot) {
    GLint linked = 0;
    ASSERT_NE(s->programs.program_ids[slot], 0u) << slot;
    glGetProgramiv(s->programs.program_ids[slot], GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << slot;
  }
  // Groups per mesh: 0 the body parts, 3-5 none, 8 three layers.
  const size_t groups[12] = {19, 1, 1, 0, 0, 0, 1, 1, 3, 1, 1, 1};
  for (int m = 0; m < 12; ++m)
    EXPECT_EQ(s->meshes[m].groups.empty() ? 0 : s->meshes[m].groups.size() - 1, groups[m]) << "mesh " << m;
  EXPECT_NE(s->body_a, nullptr);
  EXPECT_NE(s->body_b, nullptr);
  for (const std::string& m : log_messages()) EXPECT_EQ(m.find("Glscene"), std::string::npos) << m;

  call(glscene_handler, MSG_FREE);
  EXPECT_EQ(glscene.scene, nullptr);
  EXPECT_EQ(scene_current, nullptr);
  EXPECT_EQ(framedriver_main.callback, nullptr);
}

TEST_F(GlsceneGlTest, EveryPassDrawsAPicture) {
  load();
  ASSERT_EQ(loaded.error, 0);
  attach(0);
  int32_t t = 1000;
  for (int fx : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
    apply(0, "fx," + std::to_string(fx));
    st[0].sl3 = fx == 4 ? 600 : 0;  // the room pass shows the second figure
    for (int f = 0; f < 2; ++f) {
      clock_at(t += 400);
      render_slot(0);
    }
    // fx 0 clears to purple, the others to black.
    const uint32_t clear = fx == 0 ? 0x330033u : 0u;
    EXPECT_TRUE(drawn_over(frame_of(0), clear)) << "fx " << fx;
  }
}

TEST_F(GlsceneGlTest, AMissingMotionIsLoggedAndTheSceneStillRenders) {
  std::filesystem::remove(std::string(GLSCENE_DIR) + glscene_body_files[1]);
  load();
  ASSERT_EQ(loaded.error, 0);
  EXPECT_TRUE(logged("Glscene: dat/demos/pelja/yelt_b.bvh not loaded"));
  EXPECT_NE(glscene.scene->body_a, nullptr);
  EXPECT_EQ(glscene.scene->body_b, nullptr);
  attach(0);
  st[0].fx = 4;
  st[0].sl3 = 1024;  // the figure passes pick body_b
  clock_at(2000);
  render_slot(0);
  EXPECT_TRUE(drawn_over(frame_of(0), 0u));  // the room pass clears to black
}

// The GL state the stage's passes rely on, as glGet reports it.
std::vector<GLint> stage_state() {
  std::vector<GLint> v;
  auto ints = [&](GLenum e, int n) {
    GLint x[16] = {};
    glGetIntegerv(e, x);
    v.insert(v.end(), x, x + n);
  };
  auto floats = [&](GLenum e, int n) {
    GLfloat x[16] = {};
    glGetFloatv(e, x);
    for (int i = 0; i < n; ++i) v.push_back(GLint(x[i] * 4096.0f));
  };
  ints(GL_DRAW_FRAMEBUFFER_BINDING_EXT, 1);
  ints(GL_READ_FRAMEBUFFER_BINDING_EXT, 1);
  ints(GL_DRAW_BUFFER, 1);
  ints(GL_READ_BUFFER, 1);
  ints(GL_VIEWPORT, 4);
  ints(GL_CURRENT_PROGRAM, 1);
  ints(GL_ACTIVE_TEXTURE, 1);
  ints(GL_MATRIX_MODE, 1);
  ints(GL_ARRAY_BUFFER_BINDING, 1);
  ints(GL_ELEMENT_ARRAY_BUFFER_BINDING, 1);
  ints(GL_PIXEL_PACK_BUFFER_BINDING, 1);
  ints(GL_PIXEL_UNPACK_BUFFER_BINDING, 1);
  ints(GL_POLYGON_MODE, 2);
  ints(GL_DEPTH_TEST, 1);
  ints(GL_TEXTURE_2D, 1);
  ints(GL_BLEND, 1);
  floats(GL_LINE_WIDTH, 1);
  floats(GL_PROJECTION_MATRIX, 16);
  floats(GL_MODELVIEW_MATRIX, 16);
  floats(GL_TEXTURE_MATRIX, 16);
  return v;
}

TEST_F(GlsceneGlTest, ATickLeavesTheStagesStateAndOutputAlone) {
  load();
  ASSERT_EQ(loaded.error, 0);
  attach(0);
  st[0].fx = 5;
  auto frame = [&](uint32_t seed) {
    std::vector<uint32_t> f(frame_pixels());
    for (size_t i = 0; i < f.size(); ++i) f[i] = uint32_t(i * 2654435761u + seed);
    return f;
  };
  // The stage returns each frame two passes later.
  std::vector<std::vector<uint32_t>> plain, ticked;
  for (int run = 0; run < 2; ++run) {
    auto& outs = run ? ticked : plain;
    for (uint32_t k = 0; k < 4; ++k) {
      std::vector<uint32_t> f = frame(k);
      glscene_stage_pass(f.data());
      outs.push_back(f);
      if (!run) continue;
      const std::vector<GLint> before = stage_state();
      clock_at(int32_t(1000 + k * 100));
      render_slot(0);
      EXPECT_EQ(stage_state(), before) << "pass " << k;
    }
  }
  ASSERT_EQ(plain.size(), ticked.size());
  // Both runs pass the same frames: from the third pass on the outputs are
  // the frames given two passes before, whatever ran in between.
  for (size_t k = 2; k < 4; ++k) EXPECT_EQ(ticked[k], frame(uint32_t(k - 2))) << k;
  for (size_t k = 2; k < 4; ++k) EXPECT_EQ(plain[k], frame(uint32_t(k - 2))) << k;
}

}  // namespace
}  // namespace glscene_test
