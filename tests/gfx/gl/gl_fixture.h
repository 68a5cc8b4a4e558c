#pragma once
// Shared by the GL stage tests: a headless EGL context on Mesa, a small
// frame, clean shader-list and input records, the post-effects' blend and
// the engine's pointer bound, and random frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/decks/input_state.h"
#include "gfx/gl/glgpu.h"
#include "gfx/picture.h"
#include "mixer/control/shaders.h"
#include "posteffects/kernels/blend.h"
#include "tests/support/egl_skip.h"

// Samples the frame texture at the fragment's own position: output equals
// input, pixel for pixel.
inline const char* const PASS_SHADER =
    "uniform sampler2D image;uniform vec2 iResolution;"
    "void main(void){gl_FragColor=texture2D(image,gl_FragCoord.xy/iResolution.xy);}";

class GlTest : public ::testing::Test {
 protected:
  static constexpr int32_t W = 37;  // odd, so a row is no power of two
  static constexpr int32_t H = 23;

  void SetUp() override {
    glgpu_reset();
    glgpu_services_bind({pfx_blend, input_tool_pointer});  // as the host binds them
    input_state_reset();
    std::memset(shader_list, 0, sizeof shader_list);
    std::memset(&shader_mix_state, 0, sizeof shader_mix_state);
    std::strcpy(shader_list[0].name, "pass");
    shader_mix_state.on = 1;
    shader_mix_state.mix_level = 255;
    gfx_frame_width = W;
    gfx_frame_height = H;
    LV_EGL_OR_SKIP();
    glgpu.backend = &glctx_egl;
  }
  void TearDown() override {
    glgpu_reset();
    gfx_frame_width = 640;
    gfx_frame_height = 480;
  }

  // Opens the stage with the pass-through shader in slot 0 and primes it
  // with black.
  void open_primed() {
    ASSERT_EQ(gl_output_init(W, H), 1);
    glgpu_compile(0, PASS_SHADER);
    std::vector<uint32_t> black(W * H, 0);
    gl_readback_frame(black.data());
    gl_stage_prime();
  }

  std::vector<uint32_t> random_frame() {
    std::vector<uint32_t> v(W * H);
    for (auto& p : v) p = uint32_t(rng());
    return v;
  }

  // One pass at the output point; the frame as it comes back.
  std::vector<uint32_t> pass(std::vector<uint32_t> frame, int32_t t = 0) {
    gl_present(0, t, frame.data(), 0);
    return frame;
  }

  std::mt19937 rng{2024};
};
