/*
 * Checks that the kit's GL start-up yields a software-rendered compatibility context that can
 * draw, and that it fails when a needed entry point is null.
 */
#include "scenekit/glinit.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/scenekit/kit_fixture.h"

using GlInit = KitGlTest;

TEST_F(GlInit, CompatibilityContextWithTheKitsExtensions) {
  EXPECT_TRUE(scenekit_gl.ready);
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer;
  EXPECT_NE(version.find("Compatibility Profile"), std::string::npos) << version;
  EXPECT_TRUE(scenekit_gl.draw_instanced);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The far corner shows that the clear covered the whole buffer; with red in the low byte, opaque
  // green reads as 0xFF00FF00.
  EXPECT_EQ(pixel(W - 1, H - 1), 0xFF00FF00u);
}

namespace {
// GLEW keeps entry points in writable pointers, so a null one looks like a missing function.
void drop_blit() { glBlitFramebufferEXT = nullptr; }
}  // namespace

TEST_F(GlInit, MissingEntryPointFailsTheStartUp) {
  // GLX-built GLEW on an EGL context: it loads the entry points, then
  // reports that no GLX display exists.
  EXPECT_EQ(glewInit(), GLenum(GLEW_ERROR_NO_GLX_DISPLAY));
  scenekit_gl.after_glew = drop_blit;
  EXPECT_FALSE(scenekit_gl_init());
  EXPECT_FALSE(scenekit_gl.ready);
  // With the hook left set, the next start-up would lose the pointer again after GLEW reloads it.
  scenekit_gl.after_glew = nullptr;
  EXPECT_TRUE(scenekit_gl_init());
}
