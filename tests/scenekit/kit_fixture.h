#pragma once
// Shared by the scene kit's GL tests: the graphics library's stage opened
// small on EGL surfaceless, the kit's GL start-up, and a framebuffer of the
// test's own bound for drawing (surfaceless contexts have no default
// framebuffer: drawing or feedback on framebuffer 0 fails).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "scenekit/glinit.h"
#include "tests/support/egl_skip.h"

// In kit_stage.cpp, the one file that sees the stage's header.
bool kit_stage_open(int width, int height);  // the stage on the EGL backend
void kit_stage_reset();                      // closed, every field back to its start

class KitGlTest : public ::testing::Test {
 protected:
  static constexpr int W = 16;
  static constexpr int H = 12;

  void SetUp() override {
    kit_stage_reset();
    scenekit_gl_reset();
    LV_EGL_OR_SKIP();
    ASSERT_TRUE(kit_stage_open(W, H));
    ASSERT_TRUE(scenekit_gl_init());
    // Two RGBA8 colour attachments and a 24-bit depth buffer.
    glGenFramebuffersEXT(1, &fbo_);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
    glGenRenderbuffersEXT(3, rb_);
    const GLenum formats[3] = {GL_RGBA8, GL_RGBA8, GL_DEPTH_COMPONENT24};
    const GLenum points[3] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_DEPTH_ATTACHMENT_EXT};
    for (int i = 0; i < 3; ++i) {
      glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb_[i]);
      glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, formats[i], W, H);
      glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, points[i], GL_RENDERBUFFER_EXT, rb_[i]);
    }
    ASSERT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    glViewport(0, 0, W, H);
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  void TearDown() override {
    if (fbo_) {
      glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
      glDeleteFramebuffersEXT(1, &fbo_);
      glDeleteRenderbuffersEXT(3, rb_);
    }
    kit_stage_reset();
    scenekit_gl_reset();
  }

  // One pixel of colour attachment 0 as R, G, B, A bytes from the low end.
  uint32_t pixel(int x, int y) {
    uint32_t p = 0;
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
  }

  GLuint fbo_ = 0;
  GLuint rb_[3] = {};
};
