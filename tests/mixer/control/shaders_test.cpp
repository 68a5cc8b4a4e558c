/*
 * Checks the shader list and the "shader" command, from reading the list out of a pack to
 * selecting, setting, saving and reloading its entries. Most tests put recording fakes in place of
 * the GL compile and select calls, so they need no GL context and can compare the calls made.
 * Loading fills shader_list and compiles each file found; commands then change shader_mix_state,
 * which holds the live settings and the current shader's parameters. These are globals, so the
 * fixture resets them around each test, and the fakes must be in place before a list is loaded.
 * The last test swaps in the real GL functions and presents a frame.
 */
#include "mixer/control/shaders.h"

#include <string>
#include <vector>

#include "core/decks/source.h"
#include "gfx/gl/glgpu.h"
#include "tests/gfx/gl/gl_fixture.h"
#include "tests/mixer/control/control_fixture.h"

namespace {

std::vector<std::string> calls;  // "compile 0 <text>", "select 1"

void fake_compile(int32_t slot, const char* text) { calls.push_back("compile " + std::to_string(slot) + " " + text); }
// Besides recording the call, this has to move `current` and load the parameters, because the code
// under test leaves both to the select service and the tests read the results from
// shader_mix_state.
void fake_select(int32_t slot) {
  calls.push_back("select " + std::to_string(slot));
  shader_mix_state.current = slot;
  shader_params_load();
}

std::vector<std::string> written;
void write_line(const char* line) { written.push_back(line); }

class ShaderListTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    shaders_reset();
    calls.clear();
    written.clear();
    // Set after shaders_reset and before any load, since loading a list calls compile through
    // these pointers.
    shader_svc = {fake_compile, fake_select};
  }
  void TearDown() override {
    shaders_reset();
    ControlTest::TearDown();
  }
  // The list and the shader files it names ("a.glsl" holds "A", ...).
  void load(const char* list, const std::vector<const char*>& files = {"a.glsl", "b.glsl", "c.glsl"}) {
    std::vector<std::pair<std::string, std::string>> entries{{"lumenvortex\\shaders\\list.txt", list}};
    // Each file holds a single capital letter made from its name, 'a' (97) - 32 = 'A' (65), so a
    // recorded compile call shows which file was read.
    for (const char* f : files) entries.push_back({std::string("lumenvortex\\shaders\\") + f, std::string(1, char(f[0] - 32))});
    open_pack(entries);
    glshaders_load();
  }
  static void set(const char* line) {
    // Only the line is filled in, which is all these settings need; writing the state needs
    // write_line as well.
    source_call c;
    c.line = line;
    shader_command(&c);
  }
};

TEST_F(ShaderListTest, LoadReadsRowsUpToCommentAndSkipsMissingFiles) {
  log_capture cap;
  // A row is a key, a file name and up to four default parameters. The '#' row ends the list, so
  // c.glsl is never read although the pack holds it.
  load("a a.glsl 10 -900 3\nx missing.glsl 1\nb b.glsl\n# stop\nc c.glsl\n");
  EXPECT_TRUE(cap.has("> glshaders < load"));
  EXPECT_TRUE(cap.has("error loading shader: lumenvortex\\shaders\\missing.glsl"));
  ASSERT_EQ(shader_mix_state.count, 2);
  // The missing file uses up no slot: b.glsl is the third row but compiles into slot 1, directly
  // after a.glsl.
  EXPECT_EQ(calls, (std::vector<std::string>{"compile 0 A", "compile 1 B"}));
  const shader_entry& a = shader_list[0];
  EXPECT_EQ(a.loaded, 1);
  // The list gives the key as 'a'; it is stored as a capital, the form shader_select_key is called
  // with.
  EXPECT_EQ(a.key, 'A');
  EXPECT_STREQ(a.name, "a.glsl");
  EXPECT_STREQ(a.path, "lumenvortex\\shaders\\a.glsl");
  // Defaults are held to a lower limit of -512, so -900 becomes -512, and the fourth value, absent
  // from the row, is 0.
  EXPECT_EQ(std::vector<int>(a.default_param, a.default_param + 4), (std::vector<int>{10, -512, 3, 0}));
  EXPECT_STREQ(shader_list[1].name, "b.glsl");  // the later row moved up
  EXPECT_EQ(shader_list[1].param[0], 0);        // parameters start at 0 for every row
  EXPECT_EQ(shader_list[2].loaded, 0);
  // The first shader's defaults are live straight after the load, even though the stage is still
  // off.
  EXPECT_EQ(shader_mix_state.param[0], 10);
  EXPECT_EQ(shader_mix_state.on, 0);
  EXPECT_EQ(shader_mix_state.mix_level, 255);
  EXPECT_EQ(shader_mix_state.mouse_x, 320);
  EXPECT_EQ(shader_mix_state.mouse_y, 120);
}

TEST_F(ShaderListTest, NoListLeavesTheStageEmptyAndOff) {
  open_pack({{"other.txt", "x"}});
  glshaders_load();
  EXPECT_EQ(shader_mix_state.count, 0);
  set("name,a.glsl");
  shader_select_key('A');
  EXPECT_EQ(shader_mix_state.on, 0);
  // With no entries neither the name nor the key may reach the select service, so no call of
  // either kind is recorded.
  EXPECT_TRUE(calls.empty());
}

TEST_F(ShaderListTest, NameSelectsTheFirstOfThatNameAndTurnsTheStageOn) {
  load("a a.glsl 1\nb b.glsl 2\nc a.glsl 3\n");
  set("name,a.glsl");
  EXPECT_EQ(shader_mix_state.current, 0);
  EXPECT_EQ(shader_mix_state.on, 1);
  // Both fields are set by hand to values a successful selection of a.glsl would change, so an
  // unknown name or an unknown setting that had an effect would show.
  shader_mix_state.on = 0;
  shader_mix_state.current = 1;
  set("name,nosuch");
  set("nosuch,1");
  EXPECT_EQ(shader_mix_state.current, 1);
  EXPECT_EQ(shader_mix_state.on, 0);
  shader_select_key('C');  // by key: the third row, and `on` stays
  EXPECT_EQ(shader_mix_state.current, 2);
  EXPECT_EQ(shader_mix_state.on, 0);
}

TEST_F(ShaderListTest, CommandsClampAndParseTheirValues) {
  load("a a.glsl\n");
  // Each row fills in one of the two member pointers, according to the field's width, and leaves
  // the other null.
  struct row {
    const char* line;
    int32_t shader_mix::*i32;
    uint8_t shader_mix::*u8;
    int want;
  } rows[] = {
      {"mix_gen,0", nullptr, &shader_mix::mix_gen, 1},
      {"mix_gen,off", nullptr, &shader_mix::mix_gen, 0},
      {"mix_gen,34", nullptr, &shader_mix::mix_gen, 34},
      {"mix_gen,9", nullptr, &shader_mix::mix_gen, 6},
      {"mix_point,mix2", nullptr, &shader_mix::mix_point, 2},
      {"mix_point,6", nullptr, &shader_mix::mix_point, 6},
      {"mix_fader,lumacutinv", nullptr, &shader_mix::mix_fader, 9},
      {"mix_fader,4", nullptr, &shader_mix::mix_fader, 4},
      {"mix_fader,nosuch", nullptr, &shader_mix::mix_fader, 4},
      {"mix_dir,down", nullptr, &shader_mix::mix_dir, 1},
      {"mix_dir,sideways", nullptr, &shader_mix::mix_dir, 1},
      {"mix_dir,up", nullptr, &shader_mix::mix_dir, 0},
      {"mix_level,300", &shader_mix::mix_level, nullptr, 255},
      {"mix_level,-1", &shader_mix::mix_level, nullptr, 0},
      {"mouse_x,5000", &shader_mix::mouse_x, nullptr, 639},
      {"mouse_y,-5", &shader_mix::mouse_y, nullptr, 0},
  };
  // The rows share one state and their order matters: "mix_fader,nosuch" expects the 4 set by the
  // row before it, and "mix_dir,sideways" the 1 set by "down".
  for (const row& r : rows) {
    set(r.line);
    // The two branches differ in type, so the result is promoted to int and a failing uint8_t
    // field prints as a number, not as a character.
    EXPECT_EQ(r.i32 ? shader_mix_state.*r.i32 : shader_mix_state.*r.u8, r.want) << r.line;
  }
  EXPECT_EQ(input.x, 639);  // the pointer moved with the shader's
  EXPECT_EQ(input.y, 0);
  set("param2,-900");
  set("param4,77");
  // Parameter names count from 1 and the array from 0, so "param2" lands in param[1], held to
  // -512.
  EXPECT_EQ(shader_mix_state.param[1], -512);
  EXPECT_EQ(shader_mix_state.param[3], 77);
}

TEST_F(ShaderListTest, WriteStateListsTheSettingsInOrder) {
  load("a a.glsl\nb b.glsl\n");
  for (const char* l : {"name,b.glsl", "mix_point,src3", "mix_level,99", "mix_fader,dif", "mix_dir,down",
                        "mouse_x,7", "mouse_y,8", "param1,1", "param2,-2", "param3,3", "param4,4"})
    set(l);
  source_call c;
  c.write_line = write_line;
  // The state goes out one line at a time through the call's write_line, in a form the same
  // command reads back.
  shader_write_state(&c);
  const std::vector<std::string> want{"name,b.glsl", "mix_point,src3", "mix_level,99", "mix_fader,dif",
                                      "mix_dir,down", "mouse_x,7", "mouse_y,8", "param1,1", "param2,-2",
                                      "param3,3", "param4,4"};
  EXPECT_EQ(written, want);  // mix_gen 0: no line
  written.clear();
  set("mix_gen,56");
  shader_write_state(&c);
  // Stops the test before the index below could run past the end. The mix_gen line comes sixth,
  // between mix_dir and mouse_x.
  ASSERT_GE(written.size(), 6u);
  EXPECT_EQ(written[5], "mix_gen,56");
}

TEST_F(ShaderListTest, EachShaderKeepsItsOwnParameters) {
  load("a a.glsl 5\nb b.glsl 6\n");
  set("name,a.glsl");
  set("param1,100");
  // Without this step the 100 would exist only in shader_mix_state, and selecting b.glsl
  // overwrites that with b's parameters.
  shader_params_store();  // the GL stage stores them as it applies the shader
  set("name,b.glsl");
  EXPECT_EQ(shader_mix_state.param[0], 6);
  set("name,a.glsl");
  EXPECT_EQ(shader_mix_state.param[0], 100);
  // The reset returns both copies to the list's default of 5, the live one and the one stored in
  // the entry.
  shader_params_reset();
  EXPECT_EQ(shader_mix_state.param[0], 5);
  EXPECT_EQ(shader_list[0].param[0], 5);
}

TEST_F(ShaderListTest, FailedReloadKeepsTheEntrySelectableByName) {
  load("a a.glsl\nb b.glsl\n");
  shader_reload(1);
  EXPECT_EQ(calls.back(), "compile 1 B");
  // The new path names a file the pack does not hold, so the next reload fails at reading, before
  // any compile.
  std::snprintf(shader_list[1].path, sizeof shader_list[1].path, "lumenvortex\\shaders\\gone.glsl");
  log_capture cap;
  shader_reload(1);
  EXPECT_TRUE(cap.has("error reloading shader: lumenvortex\\shaders\\gone.glsl"));
  EXPECT_EQ(shader_list[1].loaded, 0);
  // Selection starts from the other shader, so that a move to entry 1 can be seen.
  shader_mix_state.current = 0;
  set("name,b.glsl");
  EXPECT_EQ(shader_mix_state.current, 1);
  shader_mix_state.current = 0;
  shader_select_key('B');  // by key only loaded entries count
  EXPECT_EQ(shader_mix_state.current, 0);
}

// The real GL stage: a one-row list compiles through it and the script's
// "shader" command turns the stage on.
TEST_F(ShaderListTest, OneRowListCompilesOnTheGlStage) {
  LV_EGL_OR_SKIP();
  // The real functions replace the fakes that SetUp installed. This and the GL output must both be
  // ready before glshaders_load, which compiles as it reads the list.
  shader_svc = {glgpu_compile, glgpu_select};
  glgpu_reset();
  glgpu.backend = &glctx_egl;
  gfx_frame_width = 16;
  gfx_frame_height = 8;
  ASSERT_EQ(gl_output_init(16, 8), 1);
  open_pack({{"lumenvortex\\shaders\\list.txt", "p pass.glsl 40\n"}, {"lumenvortex\\shaders\\pass.glsl", PASS_SHADER}});
  log_capture cap;
  glshaders_load();
  EXPECT_EQ(shader_mix_state.count, 1);
  EXPECT_NE(glgpu.program[0], 0u);
  for (const std::string& m : cap.messages()) EXPECT_EQ(m.find("error"), std::string::npos) << m;
  command("shader", "name,pass.glsl");
  EXPECT_EQ(shader_mix_state.on, 1);
  EXPECT_EQ(shader_mix_state.param[0], 40);
  // The frame has one pixel for each of the 16 x 8 set up above, the size gl_present reads.
  std::vector<uint32_t> frame(16 * 8, 0x123456);
  gl_present(0, 0, frame.data(), 0);  // runs without error on the stage
  glgpu_reset();
}

}  // namespace
