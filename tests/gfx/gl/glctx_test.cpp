// The context backends: which one a run picks, and the stage on SDL's GL
// window made through the shell.
#include <cstdlib>

#include "plat/shell.h"
#include "tests/gfx/gl/gl_fixture.h"

namespace {

class GlContextTest : public GlTest {
 protected:
  void TearDown() override {
    GlTest::TearDown();
    if (shell_is_open()) shell_close();
  }
};

TEST_F(GlContextTest, HeadlessRunsPickEgl) {
  EXPECT_EQ(glctx_pick(), &glctx_egl) << "SDL's video not started";
  for (const char* driver : {"offscreen", "dummy"}) {
    setenv("SDL_VIDEODRIVER", driver, 1);
    if (shell_open(&shell_sdl) != 0) continue;  // a driver this SDL lacks
    EXPECT_EQ(glctx_pick(), &glctx_egl) << driver;
    shell_close();
  }
}

TEST_F(GlContextTest, StageRunsInTheShellsGlWindow) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(shell_open(&shell_sdl), 0);
  if (glctx_sdl.open(W, H) != 0) GTEST_SKIP() << "SDL's offscreen driver makes no GL context here";
  glctx_sdl.close();
  glgpu.backend = &glctx_sdl;
  ASSERT_EQ(gl_output_init(W, H), 1);
  glgpu_compile(0, PASS_SHADER);
  std::vector<uint32_t> black(W * H, 0), f1 = random_frame();
  gl_readback_frame(black.data());
  pass(f1);
  EXPECT_EQ(pass(random_frame()), black);
  EXPECT_EQ(pass(random_frame()), f1);
  gl_output_close();
  EXPECT_EQ(gl_window.context, 0);
}

}  // namespace
