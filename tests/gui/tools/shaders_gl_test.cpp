// The shaders tool on the real GL stage (Mesa's EGL surfaceless platform):
// loaded from the built-in registry into the tool deck, an inverting shader
// at the output point and a still picture going through it; in view mode 8
// the deck animation renders the tool, whose frame takes the read-back.
#include <cstring>
#include <vector>

#include "core/config/ini.h"
#include "mixer/frame.h"
#include "tests/core/decks/decks_fakes.h"
#include "tests/gfx/gl/gl_fixture.h"
#include "tests/gui/tools/control_tools_fixture.h"

namespace {

const char* const INVERT_SHADER =
    "uniform sampler2D image;uniform vec2 iResolution;"
    "void main(void){vec4 c=texture2D(image,gl_FragCoord.xy/iResolution.xy);"
    "gl_FragColor=vec4(vec3(1.0)-c.rgb,c.a);}";

class ShadersGl : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    fakes::reset();
    gfx_frame_width = W;  // the fakes' reset takes its own small frame
    gfx_frame_height = H;
  }
  void TearDown() override {
    tools_test::tools_clean();
    view_mode = 0;
    tool_frame = nullptr;
    fakes::restore();
    GlTest::TearDown();
  }
};

TEST_F(ShadersGl, InViewModeEightTheToolDeckShowsTheInvertedOutput) {
  ini_add_line("glgpu");
  tools_test::load_builtin_tools({"shaders"});
  const int32_t row = tools_test::row_index("shaders");
  ASSERT_GE(row, 0);
  ASSERT_EQ(source_rows[row].state, SOURCE_LOADED);
  slot_put(DECK_TOOL, row);
  ASSERT_EQ(deck_slots[DECK_TOOL].source, row);

  ASSERT_EQ(gl_output_init(W, H), 1);
  glgpu_compile(0, INVERT_SHADER);
  std::vector<uint32_t> black(W * H, 0);
  gl_readback_frame(black.data());

  std::vector<uint32_t> still = random_frame();
  for (uint32_t& p : still) p |= 0xFF000000u;
  std::vector<uint32_t> inverted(still);
  for (uint32_t& p : inverted) p ^= 0x00FFFFFFu;

  std::vector<uint32_t> tool(W * H, 0x55u);
  tool_frame = tool.data();
  view_mode = 8;
  decks_animate(20);
  EXPECT_EQ(tool, std::vector<uint32_t>(W * H, 0)) << "black before the first read-back";
  int frames = 0;
  while (tool != inverted && frames < 6) {
    pass(still);  // the mix's output point
    decks_animate(20);
    ++frames;
  }
  EXPECT_EQ(tool, inverted);
  EXPECT_LE(frames, 4);

  view_mode = 0;  // outside view mode 8 the tool is not rendered
  std::vector<uint32_t> kept = tool;
  pass(still);
  decks_animate(20);
  EXPECT_EQ(tool, kept);
}

}  // namespace
