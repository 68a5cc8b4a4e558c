/*
 * Checks what surrounds the drawing passes: reading attachments back into memory, choosing a pass
 * from fx, the pulse that grows from frame to frame, and init with and without its files. Tests
 * drive a frame through register_render, then look at the readback bytes, the recorded uniforms or
 * the global state. The pulse, the last pos_y and the current scene are globals that outlive a
 * scene, so the fixture resets them around each test, and the pulse test resets again between its
 * rows.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "tests/scenekit/register/register_fixture.h"

namespace {

// Blue goes in the lowest byte, which matches the bytes pixel() copies out on a little-endian
// machine: bgra(0, 191, 255, 255) is 0xFFFFBF00.
constexpr uint32_t bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

void quad(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

// Starts from -1 so that a query which writes nothing cannot pass for the expected 0.
GLint bound(GLenum what) {
  GLint v = -1;
  glGetIntegerv(what, &v);
  return v;
}

}  // namespace

TEST_F(RegisterTest, ReadBackGivesBgraRowsFromTheBottom) {
  fbo_bind(*scene);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor3f(1.0f, 0.75f, 0.0f);
  // The edges fall on pixel borders: 0.2 of the 2 units of height is 9 of the 90 rows, and 1 of
  // the 2 units of width is 80 of the 160 columns. Green 0.75 * 255 = 191.25 is stored as 191.
  quad(-1.0f, -1.0f, 0.0f, -0.8f);  // the left half of the bottom tenth
  // A filler value no draw here produces, so the later loop shows that reading with which = 0
  // leaves the second buffer untouched.
  std::memset(scene->readback[1].get(), 0xAB, size_t(W) * H * 4);
  fbo_readback(*scene, 0);
  const uint32_t orange = bgra(0, 191, 255, 255);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(pixel(0, x, y), (y < H / 10 && x < W / 2) ? orange : 0u) << x << ", " << y;
  for (size_t i = 0; i < size_t(W) * H * 4; ++i) ASSERT_EQ(scene->readback[1][i], 0xAB) << i;
  EXPECT_EQ(bound(GL_FRAMEBUFFER_BINDING_EXT), 0);
  EXPECT_EQ(bound(GL_CURRENT_PROGRAM), 0);

  // Attachment 1, written by a shader of its own colour, read with which = 1.
  temp_cwd::write("v.glsl", "#version 120\nvoid main(){gl_Position=gl_Vertex;}\n");
  temp_cwd::write("f.glsl",
                  "#version 120\nvoid main(){gl_FragData[0]=vec4(1.0,0.0,0.0,1.0);"
                  "gl_FragData[1]=vec4(0.0,0.0,1.0,0.5);}\n");
  testing::internal::CaptureStdout();
  shader_compile_link(scene->programs, "v.glsl", "f.glsl", 20);
  testing::internal::GetCapturedStdout();
  fbo_bind(*scene);
  shader_use(scene->programs, 20);
  quad(-1, -1, 1, 1);
  fbo_readback(*scene, 1);
  // Only which = 1 was read after this draw, yet buffer 0 has turned from black to red at this
  // pixel: reading attachment 1 refreshes the first buffer as well.
  EXPECT_EQ(pixel(0, 5, 80), bgra(0, 0, 255, 255));
  // Alpha 0.5 is 127.5 of 255 and is stored as 128.
  EXPECT_EQ(pixel(1, 5, 80), bgra(255, 0, 0, 128));
  EXPECT_EQ(pixel(1, W - 1, H - 1), bgra(255, 0, 0, 128));
  EXPECT_EQ(bound(GL_FRAMEBUFFER_BINDING_EXT), 0);
  EXPECT_EQ(bound(GL_CURRENT_PROGRAM), 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The lookup goes through scene_current: null while no scene is set, then the first readback
// buffer itself rather than a copy of it.
TEST_F(RegisterTest, ScenePixelsFollowTheCurrentScene) {
  EXPECT_EQ(scene_pixels(), nullptr);
  scene_current = scene.get();
  EXPECT_EQ(scene_pixels(), scene->readback[0].get());
}

TEST_F(RegisterTest, FxWithoutAPassRepeatsTheLastPictureAndEveryPassReachesItsSlot) {
  // A picture the frame did not draw: fx 8, 10 and -1 read it back as it is.
  fbo_bind(*scene);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  for (int32_t fx : {8, 10, -1}) {
    render(fx, 1.0f);
    EXPECT_EQ(pixel(0, 3, 4), bgra(0, 255, 0, 255)) << fx;
    EXPECT_TRUE(recorded_uniforms.empty()) << fx;
  }
  // Indexed by fx, giving the shader slot its pass must use; -1 marks fx 8, which has no pass.
  // Comparing whole sets below also catches a pass that writes a uniform to a second slot.
  const int32_t slots[10] = {1, 2, 3, 4, 5, 6, 7, 8, -1, 9};
  for (int32_t fx = 0; fx < 10; ++fx) {
    recorded_uniforms.clear();
    // No mesh or body is loaded in this test, so each pass has to set its uniforms even when it
    // has nothing to draw.
    render(fx, 40.0f);
    std::set<int32_t> seen;
    for (const uniform_set& u : recorded_uniforms) seen.insert(u.slot);
    if (slots[fx] < 0)
      EXPECT_TRUE(seen.empty());
    else
      EXPECT_EQ(seen, std::set<int32_t>{slots[fx]}) << fx;
    // No program is left bound and the picture was cleared by the pass.
    EXPECT_EQ(bound(GL_CURRENT_PROGRAM), 0) << fx;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RegisterTest, PulseAddsTheFifthPowerOfThePositiveHalfWave) {
  // One wave lasts 60 / 85 s, so a quarter is about 0.1765 s, and 0.1765 * 534.0703 / 60 is about
  // 1.5708, the peak of the sine. A third of that quarter gives sine 0.5, and 0.5 to the fifth is
  // 0.03125.
  const float quarter = 60.0f / 85.0f / 4.0f;  // sin = 1
  const struct {
    float beat;
    float added;
  } rows[] = {
      {quarter, 1.0f},
      {3.0f * quarter, 0.0f},  // sin = -1
      {0.0f, 0.0f},
      {quarter / 3.0f, 0.03125f},  // sin = 0.5 within float rounding
  };
  for (const auto& r : rows) {
    // The pulse is a running sum, so without this reset each row would also contain the rows
    // before it.
    register_reset();
    // fx 8 has no pass, yet the pulse still advances: it is updated for the frame, not by a pass.
    render(8, 0.0f, 0.0f, r.beat);
    EXPECT_NEAR(register_pulse, r.added, 2e-6) << r.beat;
  }
  register_reset();
  // Three frames at the peak add 1 each, which shows that the sum carries over between frames.
  for (int i = 0; i < 3; ++i) render(8, 0.0f, 0.0f, quarter);
  EXPECT_EQ(register_pulse, 3.0f);
  // Exactly as the formula rounds: sine in double, narrowed; power in
  // double, narrowed; sum in float.
  register_reset();
  const float beat = 0.1f;
  const float s = static_cast<float>(std::sin(double(beat) * 534.0703 / 60));
  render(8, 0.0f, 0.0f, beat);
  EXPECT_EQ(register_pulse, static_cast<float>(std::pow(double(s), 5.0)));
  EXPECT_EQ(register_pos_y, 0.0f);
  // The global follows the pos_y of the latest frame, also when no pass runs.
  render(8, 0.0f, 0.625f, beat);
  EXPECT_EQ(register_pos_y, 0.625f);
}

TEST_F(RegisterTest, InitCompilesSlotNineAndLoadsTheRoomWithItsOwnNormals) {
  temp_cwd::write("dat/demos/pelja/v_register2.cpp", "#version 120\nvoid main(){gl_Position=ftransform();}\n");
  temp_cwd::write("dat/demos/pelja/f_register2.cpp",
                  "#version 120\nuniform float fog;\nvoid main(){gl_FragColor=vec4(fog,0.0,1.0,1.0);}\n");
  // Normals along +x for a triangle facing +z: recomputing would change them.
  temp_cwd::write("dat/demos/pelja/yelt_room_test.obj",
                  "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 1 0 0\no room\nf 1//1 2//1 3//1\n");
  register_scene fresh;
  testing::internal::CaptureStdout();
  register_init(fresh, 32, 18);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("dat//demos//pelja//v_register2.cpp\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dat//demos//pelja//f_register2.cpp\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Obj Load: dat//demos//pelja//yelt_room_test.obj"), std::string::npos) << out;
  EXPECT_EQ(fresh.width, 32);
  EXPECT_EQ(fresh.height, 18);
  // Init fills slot 9 alone; the other slots must keep program 0.
  for (int slot = 0; slot < SHADERPROG_SLOTS; ++slot) {
    if (slot == 9) continue;
    ASSERT_EQ(fresh.programs.program_ids[slot], 0u) << slot;
  }
  GLint linked = 0;
  glGetProgramiv(fresh.programs.program_ids[9], GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);
  ASSERT_EQ(fresh.meshes[11].vertices.size(), 3u);
  // A normal computed from this triangle would be (0, 0, 1), so x = 1 and z = 0 prove that the
  // file's own normal was kept.
  const float* n = fresh.meshes[11].vertices[0].normal;
  EXPECT_EQ(n[0], 1.0f);
  EXPECT_EQ(n[2], 0.0f);
  EXPECT_EQ(fresh.body_a, nullptr);
  EXPECT_EQ(fresh.reserved, 0);
  // fx 9 draws the room through slot 9 in blue.
  register_render(fresh, 9, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  std::set<uint32_t> colours;
  for (int i = 0; i < 32 * 18; ++i) {
    uint32_t p;
    std::memcpy(&p, fresh.readback[0].get() + size_t(i) * 4, 4);
    colours.insert(p);
  }
  // The clear is black and the fragment shader always writes blue 1, with red taken from fog. Pure
  // blue therefore means that part of the room was drawn through slot 9 with fog at 0.
  EXPECT_TRUE(colours.count(bgra(255, 0, 0, 255))) << colours.size();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RegisterTest, InitWithoutItsFilesStillRunsFrames) {
  register_scene fresh;
  testing::internal::CaptureStdout();
  register_init(fresh, 32, 18);
  register_render(fresh, 9, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t cannot = 0;
  // Each search restarts one character after the last hit, so repeated messages are counted one by
  // one.
  for (size_t at = out.find("Cannot open shader source file."); at != std::string::npos;
       at = out.find("Cannot open shader source file.", at + 1))
    ++cannot;
  // One message for the vertex source and one for the fragment source.
  EXPECT_EQ(cannot, 2u) << out;
  EXPECT_NE(out.find("Obj Load: dat//demos//pelja//yelt_room_test.obj"), std::string::npos) << out;
  EXPECT_FALSE(fresh.meshes[11].loaded);
  // The pass still clears, to zero in all four channels, so alpha bytes are 0 as well.
  for (int i = 0; i < 32 * 18 * 4; ++i) ASSERT_EQ(fresh.readback[0][size_t(i)], 0) << i;
  // glGetError hands out one recorded error at a time, so the loop runs until none is left for a
  // later test to find.
  while (glGetError() != GL_NO_ERROR) {
  }
}
