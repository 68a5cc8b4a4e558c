/*
 * Checks loading shader text, building programs into numbered slots, binding them and setting
 * float uniforms, plus the ARB fragment program path. Results are observed from outside: captured
 * stdout for paths and logs, the GL state for what is bound, and a drawn pixel for what reached
 * the shader. A slot has to be filled before use binds anything, and an empty one binds program 0.
 */
#include "scenekit/shaderprog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/scenekit/kit_fixture.h"
#include "tests/scenekit/temp_cwd.h"

namespace {

// Passes positions through unchanged, so the matrices play no part and draw_quad covers the whole
// target.
const char* const VERTEX_TEXT = "#version 120\nvoid main(){gl_Position=gl_Vertex;}\n";
// Writes the uniform into red, so a read-back shows what the slot was given.
const char* const LEVEL_TEXT = "#version 120\nuniform float level;\nvoid main(){gl_FragColor=vec4(level,0.0,0.0,1.0);}";

void draw_quad() {
  glBegin(GL_QUADS);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
}

GLint current_program() {
  GLint p = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &p);
  return p;
}

}  // namespace

TEST(ShaderSource, ReadWholeAndTerminated) {
  temp_cwd cwd("shader_src");
  const std::string texts[] = {"void main(){}", "a\r\nb\r\n", ""};
  for (const std::string& t : texts) {
    temp_cwd::write("dat/s.txt", t);
    // The file was written with a forward slash and is asked for with a backslash, so the reader
    // has to convert the separator.
    const auto buf = shader_read_source("dat\\s.txt");
    ASSERT_NE(buf, nullptr);
    // One byte more than the text, so the terminator is compared too. The \r\n pairs must survive
    // unchanged, and the empty file must give a buffer holding just the terminator, not null.
    EXPECT_EQ(0, std::memcmp(buf.get(), t.c_str(), t.size() + 1)) << t;
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(shader_read_source("dat/none.txt"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot open shader source file.\n");
}

// A new fixture object is built for each test, so each starts with an empty slot table and its own
// folder.
class ShaderprogGl : public KitGlTest {
 protected:
  temp_cwd cwd{"shaderprog"};
  shaderprog p;
};

TEST_F(ShaderprogGl, CompilePrintsPathsAndLogsAndTheUniformReachesTheShader) {
  temp_cwd::write("v.glsl", VERTEX_TEXT);
  temp_cwd::write("f.glsl", LEVEL_TEXT);
  testing::internal::CaptureStdout();
  shader_compile_link(p, "v.glsl", "f.glsl", 5);
  const std::string out = testing::internal::GetCapturedStdout();
  // Position 0 means the vertex path is the first thing printed, ahead of any log.
  EXPECT_EQ(out.find("v.glsl\n"), 0u) << out;
  EXPECT_NE(out.find("f.glsl\n"), std::string::npos) << out;
  EXPECT_EQ(p.slot_used[5], 1);
  ASSERT_NE(p.program_ids[5], 0u);

  shader_use(p, 5);
  EXPECT_EQ(current_program(), GLint(p.program_ids[5]));
  shader_set_float(p, 5, "level", 0.6f);
  shader_set_float(p, 5, "missing", 1.0f);  // no such uniform: nothing changes
  draw_quad();
  // 0.6 * 255 = 153 = 0x99. Red sits in the lowest byte here, with alpha in the highest.
  EXPECT_EQ(pixel(3, 4), 0xFF000099u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  shader_unuse(p);
  EXPECT_EQ(current_program(), 0);
}

TEST_F(ShaderprogGl, CompileErrorsShowInTheLogAndTheSlotIsStillFilled) {
  temp_cwd::write("v.glsl", VERTEX_TEXT);
  temp_cwd::write("bad.glsl", "#version 120\nvoid main(){ gl_FragColor = ; }\n");
  testing::internal::CaptureStdout();
  shader_compile_link(p, "v.glsl", "bad.glsl", 0);
  const std::string bad = testing::internal::GetCapturedStdout();
  EXPECT_NE(bad.find("error"), std::string::npos) << bad;
  EXPECT_NE(p.program_ids[0], 0u);
  // slot_used records that a slot was filled, not that its program linked.
  EXPECT_EQ(p.slot_used[0], 1);

  // A missing file is compiled as an empty text: its log shows the failure.
  testing::internal::CaptureStdout();
  shader_compile_link(p, "none.glsl", "f.glsl", 1);
  const std::string missing = testing::internal::GetCapturedStdout();
  // The source is read before its path is printed, so the open failure comes first. f.glsl is not
  // written in this test either, but only the start of the output is compared.
  EXPECT_EQ(missing.find("Cannot open shader source file.\nnone.glsl\n"), 0u) << missing;
  EXPECT_NE(p.vertex_ids[1], 0u);
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST_F(ShaderprogGl, EmptySlotBindsProgramZeroWithoutError) {
  temp_cwd::write("v.glsl", VERTEX_TEXT);
  temp_cwd::write("f.glsl", LEVEL_TEXT);
  testing::internal::CaptureStdout();
  shader_compile_link(p, "v.glsl", "f.glsl", 1);
  testing::internal::GetCapturedStdout();
  // Binds a real program first, so the 0 checked below proves that using the empty slot replaced
  // it.
  shader_use(p, 1);
  const shaderprog fresh;
  shader_use(fresh, 9);
  EXPECT_EQ(current_program(), 0);
  // Setting a uniform on an empty slot must be a quiet no-op, with no GL error raised.
  shader_set_float(fresh, 9, "level", 1.0f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderprogGl, ArbModeBindsTheFragmentProgram) {
  GLuint arb = 0;
  glGenProgramsARB(1, &arb);
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, arb);
  const char text[] = "!!ARBfp1.0\nMOV result.color, {0.0, 1.0, 0.0, 1.0};\nEND\n";
  // The length leaves out the terminating zero, which is not part of the program text.
  glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(sizeof text - 1), text);
  // Unbound again so that the green pixel can only come from shader_use binding the program
  // itself.
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
  p.use_arb = 1;
  // In ARB mode the slot's fragment id is what gets bound; program_ids[3] stays empty here.
  p.fragment_ids[3] = arb;
  shader_use(p, 3);
  EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
  // No vertex shader is active, so the quad goes through the fixed matrices, which must leave the
  // -1 to 1 square over the pixel read.
  draw_quad();
  EXPECT_EQ(pixel(0, 0), 0xFF00FF00u);
  shader_unuse(p);
  EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glDeleteProgramsARB(1, &arb);
}
