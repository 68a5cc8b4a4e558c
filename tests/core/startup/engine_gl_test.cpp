// The engine thread with the real GL stage on a headless EGL context and
// every other neighbour faked: the built-in configuration opens and primes
// the stage, and the output point receives the frame of two passes before.
#include <gtest/gtest.h>

#include "core/config/config.h"
#include "tests/core/startup/engine_fakes.h"
#include "tests/gfx/gl/gl_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// given holds each frame as mixed, shown holds what gfx_frame contains once gl_present() has
// returned. Both grow by one per pass, so equal indexes belong to the same pass.
std::vector<std::vector<uint32_t>> given, shown;

// What the shader list's loader and the mixer's output point do.
void load_pass_shader() {
  // Compiles the shader into slot 0 and switches the mix on at full level.
  glgpu_compile(0, PASS_SHADER);
  shader_mix_state.on = 1;
  shader_mix_state.mix_point = 0;
  shader_mix_state.mix_level = 255;
}

void mix_and_present(int32_t) {
  const size_t n = size_t(gfx_frame_width) * size_t(gfx_frame_height);
  // Makes every pass distinguishable: pixel 0 is 0x01030507 in the first pass and 0x02060A0E in
  // the second, and the index added to it varies the pixels within a frame.
  for (size_t i = 0; i < n; i++) gfx_frame[i] = uint32_t(given.size() + 1) * 0x01030507u + uint32_t(i);
  // Copied before gl_present(), which writes its result back into the same buffer.
  given.emplace_back(gfx_frame, gfx_frame + n);
  gl_present(0, 0, gfx_frame, 0);
  shown.emplace_back(gfx_frame, gfx_frame + n);
  // Ends the engine's loop after the fifth pass; without it engine_thread() would not return to
  // the test.
  if (given.size() == 5) engine_state = ENGINE_QUIT;
}

class engine_gl_test : public engine_test {
 protected:
  void SetUp() override {
    engine_test::SetUp();
    glgpu_reset();
    std::memset(&shader_mix_state, 0, sizeof shader_mix_state);
    given.clear();
    shown.clear();
    // Comes last, so the state is already reset if the test is skipped here; GoogleTest runs
    // TearDown() even then.
    LV_EGL_OR_SKIP();
  }
  void TearDown() override {
    glgpu_reset();
    engine_test::TearDown();
  }
};

TEST_F(engine_gl_test, BuiltInConfigurationRunsTheStageAtTheOutput) {
  log_capture cap;
  config_builtin(config_file_name);
  // Takes precedence over the worker count of the built-in configuration, so decks are rendered
  // without workers.
  ini_add_line("render_cores=0");
  // The real GL functions replace the fakes that SetUp() installed, while the mixer's frame
  // becomes the function above.
  engine_svc.gl_output_init = gl_output_init;
  engine_svc.gl_present = gl_present;
  engine_svc.gl_output_close = gl_output_close;
  engine_svc.gl_readback_frame = gl_readback_frame;
  engine_svc.gl_stage_prime = gl_stage_prime;
  engine_svc.glshaders_load = load_pass_shader;
  engine_svc.mixer_frame = mix_and_present;
  // engine_thread() is called directly on the test's own thread, so the start flag must be up
  // before the call.
  engine_start_flag = 1;
  ASSERT_EQ(engine_thread(), 0);

  EXPECT_TRUE(cap.has("> glshaders < init"));
  EXPECT_FALSE(cap.has("> glshaders < error - disabled"));
  EXPECT_EQ(ini_has("glgpu"), 1);
  EXPECT_EQ(engine_settings.gl_stage, 1);
  ASSERT_EQ(shown.size(), 5u);
  // The delay is two passes: shown[1] still comes from the black priming, and shown[2] is the
  // first to carry a mixed frame, given[0].
  EXPECT_EQ(shown[1], std::vector<uint32_t>(given[1].size(), 0)) << "primed with black";
  for (size_t k = 2; k < shown.size(); k++) EXPECT_EQ(shown[k], given[k - 2]) << "frame " << k;
  EXPECT_EQ(glgpu.open, 0) << "closed at shut-down";
}

TEST_F(engine_gl_test, StageThatCannotOpenIsDropped) {
  log_capture cap;
  ini_add_line("glgpu");
  engine_svc.gl_output_init = gl_output_init;
  // Hides a single entry point, glLinkProgram, and passes every other name on to the window's
  // backend, so opening the stage fails for that one reason.
  glgpu.resolver = [](const char* name) -> void* {
    return std::strcmp(name, "glLinkProgram") == 0 ? nullptr : gl_window.backend->proc_address(name);
  };
  // With the state at quit from the start, the run ends without a frame callback having to stop
  // it.
  engine_state = ENGINE_QUIT;
  engine_start_flag = 1;
  engine_thread();
  EXPECT_TRUE(cap.has("Error initializing GLGPU shaders (1)"));
  EXPECT_TRUE(cap.has("> glshaders < error - disabled"));
  EXPECT_EQ(ini_has("glgpu"), 0);
  EXPECT_EQ(engine_settings.gl_stage, 0);
  // These three services are still the recording fakes here, so an empty list shows that a dropped
  // stage is neither primed, loaded nor closed.
  EXPECT_EQ(fakes::only({"gl_readback_frame", "glshaders_load", "gl_output_close"}).size(), 0u);
}

}  // namespace
