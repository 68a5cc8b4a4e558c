#pragma once
// Feedback-mode capture for the kit's immediate-mode drawing tests.
#include <GL/glew.h>

#include <array>
#include <functional>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Mesa's software driver makes a block for feedback mode on first use and
// never frees it with the context: the leak check must not count it.
struct driver_allocations_unchecked {
#if defined(__SANITIZE_ADDRESS__)
  driver_allocations_unchecked() { __lsan_disable(); }
  ~driver_allocations_unchecked() { __lsan_enable(); }
#endif
};

// One primitive of a GL_3D_COLOR capture: its token (GL_POINT_TOKEN,
// GL_LINE_TOKEN, GL_LINE_RESET_TOKEN, GL_POLYGON_TOKEN) and its vertices,
// each x, y, z in object units (see kit_feedback_view) and r, g, b, a.
struct kit_primitive {
  GLint token;
  std::vector<std::array<float, 7>> v;
};

// Object coordinates within +-10 on every axis land in the feedback times
// 100 (an orthographic box of 10 and a viewport of 2000 round the origin),
// with the identity as model-view.
inline void kit_feedback_view() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-10, 10, -10, 10, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(-1000, -1000, 2000, 2000);
}

inline std::vector<kit_primitive> kit_feedback(const std::function<void()>& draw) {
  std::vector<float> buf(1 << 16);
  GLint used;
  {
    driver_allocations_unchecked unchecked;
    glFeedbackBuffer(GLsizei(buf.size()), GL_3D_COLOR, buf.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    used = glRenderMode(GL_RENDER);
  }
  std::vector<kit_primitive> out;
  for (GLint i = 0; i < used;) {
    kit_primitive p{GLint(buf[size_t(i++)]), {}};
    int n = p.token == GL_POLYGON_TOKEN ? int(buf[size_t(i++)]) : p.token == GL_POINT_TOKEN ? 1 : 2;
    for (; n > 0; --n, i += 7) {
      const float* f = &buf[size_t(i)];
      p.v.push_back({f[0] / 100, f[1] / 100, 10 * (1 - 2 * f[2]), f[3], f[4], f[5], f[6]});
    }
    out.push_back(p);
  }
  return out;
}
