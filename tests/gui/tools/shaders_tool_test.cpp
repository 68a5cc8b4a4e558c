// The shaders tool: its frame from the GL stage's read-back, keys and
// pointer, the name callback and the panel.
#include <cstring>
#include <string>
#include <vector>

#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "tests/gui/tools/control_tools_fixture.h"

namespace {

using namespace tools_test;

// Sends hand-built message records straight to src_shaders and checks the globals it shares with
// the stage: shader_list holds the entries, shader_mix_state the count, current index, live
// parameters and read-back flags. Load publishes the tool's frame as the read-back target; render
// then consumes a finished read-back and asks for the next. A key press selects through
// shader_svc, whose hook is replaced here and ends in this vector. The name callback and the reset
// button work on shader_mix_state directly.
std::vector<int32_t> shader_selected;  // slots the stage was asked to select

class ShadersTool : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    input_state_reset();
    shader_selected.clear();
    // This hook only records the slot, so any change to current or param in a test comes from the
    // tool's own code.
    shader_svc.select = [](int32_t slot) { shader_selected.push_back(slot); };
    // Neither black nor a read-back value, so a render that writes nothing cannot pass for a black
    // frame.
    for (uint32_t& p : frame) p = 0x123456;
  }
  void TearDown() override {
    input_state_reset();
    ToolsTest::TearDown();
  }
  // Slot i gets param[0] = 100 + i, so a copied 101 proves slot 1 was the source. default_param is
  // left alone; a test that needs it sets it.
  static void entry(int32_t i, const char* name, char key) {
    std::strcpy(shader_list[i].name, name);
    shader_list[i].key = key;
    shader_list[i].loaded = 1;
    shader_list[i].param[0] = 100 + i;
  }
  // The tool receives the address of a local pointer to the frame member; read the pixels from
  // that member, not through the returned record.
  source_call render() {
    uint32_t* f = frame;
    source_call rec;
    rec.frame = &f;
    src_shaders(MSG_RENDER, &rec);
    return rec;
  }
  // Type 2 is a key press, 1 a release and 3 a pointer event. The position is 5, 3 in each of
  // them, so a test can tell an ignored pointer from a followed one.
  static void event(int32_t type, char key, uint8_t ctrl, uint8_t left = 0) {
    input_state in{};
    in.type = type;
    in.key = key;
    in.ctrl = ctrl;
    in.left = left;
    in.x = 5;
    in.y = 3;
    source_call rec;
    rec.input = &in;
    src_shaders(MSG_INPUT, &rec);
  }
  uint32_t frame[fakes::W * fakes::H];
};

TEST_F(ShadersTool, LoadWithoutTheStageReportsAndStillAllocates) {
  source_call rec = call(src_shaders, MSG_LOAD);
  EXPECT_EQ(rec.error, 1);
  EXPECT_EQ(fakes::logged(), (std::vector<std::string>{"glgpu not initialized!"}));
  ASSERT_NE(shaders_tool.shader_frame, nullptr);
  // Both names must mean the same memory: the read-back lands in grab_buffer and render copies
  // from shader_frame.
  EXPECT_EQ(shader_mix_state.grab_buffer, shaders_tool.shader_frame);
  EXPECT_EQ(rec.state_size, 1u);
  EXPECT_EQ(rec.default_state, &shaders_tool.templ);

  ini_add_line("glgpu");
  // Drops the first load's message, so the empty log below speaks for the second load alone.
  fakes::events.clear();
  rec = call(src_shaders, MSG_LOAD);
  EXPECT_EQ(rec.error, 0);
  EXPECT_TRUE(fakes::logged().empty());
}

TEST_F(ShadersTool, RenderIsBlackUntilAReadBackThenTheReadBack) {
  ini_add_line("glgpu");
  call(src_shaders, MSG_LOAD);
  render();
  EXPECT_TRUE(fakes::frame_is(frame, 0));
  EXPECT_EQ(shader_mix_state.grab_request, 1);

  // A different value per pixel makes a shifted or partial copy fail. The two flags after it play
  // the stage's part: request taken, read-back finished.
  for (int i = 0; i < fakes::W * fakes::H; ++i) shaders_tool.shader_frame[i] = 0xA0000u + uint32_t(i);
  shader_mix_state.grab_request = 0;
  shader_mix_state.grab_done = 1;
  render();
  for (int i = 0; i < fakes::W * fakes::H; ++i) ASSERT_EQ(frame[i], 0xA0000u + uint32_t(i)) << i;
  EXPECT_EQ(shader_mix_state.grab_done, 0);
  EXPECT_EQ(shader_mix_state.grab_request, 1);
  render();  // no new read-back: black again
  EXPECT_TRUE(fakes::frame_is(frame, 0));
}

TEST_F(ShadersTool, KeysSelectWithoutCtrlAndTheLeftButtonMovesThePointer) {
  entry(0, "a", 'A');
  entry(1, "b", 'B');
  shader_mix_state.count = 2;
  event(2, 'B', 1);
  EXPECT_TRUE(shader_selected.empty());
  event(1, 'B', 0);  // a release
  EXPECT_TRUE(shader_selected.empty());
  event(2, 'B', 0);
  EXPECT_EQ(shader_selected, (std::vector<int32_t>{1}));

  // Without the button, the event's x of 5 must not reach mouse_x.
  event(3, 0, 0);
  EXPECT_EQ(shader_mix_state.mouse_x, 0);
  event(3, 0, 0, 1);
  EXPECT_EQ(shader_mix_state.mouse_x, 5);
  EXPECT_EQ(shader_mix_state.mouse_y, 3);
}

TEST_F(ShadersTool, NamesArePaddedToThirtyTwoAndANewIndexIsSelected) {
  entry(0, "abc", 'A');
  // Forty characters, cut to the first 32; "abc" is filled up with 29 spaces to the same length.
  entry(1, "0123456789012345678901234567890123456789", 'B');
  shader_mix_state.count = 2;
  shader_mix_state.current = 0;
  // A marker no entry holds: selecting slot 0 again would overwrite it with 100.
  shader_mix_state.param[0] = -7;
  EXPECT_EQ(std::string(shader_name_text(0)), "abc" + std::string(29, ' '));
  EXPECT_EQ(shader_mix_state.param[0], -7);  // the current one: nothing selected
  EXPECT_EQ(std::string(shader_name_text(1)), "01234567890123456789012345678901");
  EXPECT_EQ(shader_mix_state.current, 1);
  EXPECT_EQ(shader_mix_state.param[0], 101);
}

TEST_F(ShadersTool, TheResetButtonTakesTheCurrentShadersDefaults) {
  entry(0, "a", 'A');
  // Three values tell the sources apart: 44 is the default, 100 the entry's param and 3 the live
  // one.
  shader_list[0].default_param[0] = 44;
  shader_mix_state.count = 1;
  shader_mix_state.param[0] = 3;
  shader_reset_click();
  EXPECT_EQ(shader_mix_state.param[0], 44);
}

TEST_F(ShadersTool, PanelPairWithTheListsCountAndTheCrossedPad) {
  // Zero checks that the panels are built for an empty list too.
  for (int32_t count : {0, 3}) {
    SCOPED_TRACE(count);
    shader_mix_state.count = count;
    source_call rec = call(src_shaders, MSG_BUILD_GUI);
    ASSERT_NE(rec.panel, nullptr);
    ASSERT_NE(rec.panel2, nullptr);
    for (gui_window* w : {rec.panel, rec.panel2}) {
      EXPECT_STREQ(w->title, "SHADERS");
      EXPECT_EQ(widgets_of(w).size(), 17u);
      auto* names = widget_def<wt_cycle_named_def>(w, wt_cycle_named, 1, 1);
      ASSERT_NE(names, nullptr);
      EXPECT_EQ(names->count, count);
      EXPECT_EQ(names->value, &shaders_tool.shader_index);
      EXPECT_EQ(widget_def<wt_cycle_def>(w, wt_cycle, 8, 3)->value, &shader_mix_state.mix_point);
      EXPECT_EQ(widget_def<wt_int_def>(w, wt_int, 2, 13)->value, &shader_mix_state.mix_level);
      EXPECT_EQ(widget_def<wt_gen_link_def>(w, wt_gen_link, 7, 9)->value, &shader_mix_state.mix_gen);
      EXPECT_EQ(widget_def<wt_bar_def>(w, wt_bar, 43, 5)->value, &shader_mix_state.param[3]);
      EXPECT_EQ(widget_def<wt_button_def>(w, wt_button, 43, 15)->on_click, shader_reset_click);
    }
    // The pad's backdrop: column 32 and row 32 at 0x80, the rest untouched.
    auto* pad = widget_def<wt_xy_def>(rec.panel, wt_xy, 21, 5);
    ASSERT_NE(pad, nullptr);
    picture& p = pad->pic;
    ASSERT_NE(p.pixels, nullptr);
    ASSERT_EQ(p.width, 65);
    // The backdrop draws only the cross, so the rest must be zero beforehand for the comparison
    // below.
    std::memset(p.pixels, 0, size_t(p.width) * size_t(p.height));
    pad->backdrop(pad);
    for (int32_t y = 0; y < p.height; ++y)
      for (int32_t x = 0; x < p.width; ++x)
        ASSERT_EQ(p.pixels[y * p.width + x], x == 32 || y == 32 ? 0x80 : 0) << x << "," << y;
  }
}

}  // namespace
