// Two renders selecting a shader slot in one frame, on two threads, with no
// GL context: the selection and its parameter copy take turns.
#include <gtest/gtest.h>

#include <thread>

#include "gfx/gl/glgpu.h"
#include "mixer/control/shaders.h"

namespace {

TEST(GlgpuSelectAtOnce, TwoThreadsSelect) {
  auto run = [](int32_t slot) {
    for (int k = 0; k < 2000; ++k) glgpu_select(slot);
  };
  std::thread a(run, 1), b(run, 2);
  a.join();
  b.join();
  EXPECT_TRUE(shader_mix_state.current == 1 || shader_mix_state.current == 2);
  glgpu_reset();
}

}  // namespace
