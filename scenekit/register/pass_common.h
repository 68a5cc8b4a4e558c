#pragma once
// What the register passes share: the opening every pass makes, the uniform
// set on its slot, the figure choice and the figures' frame writes.
#include <GL/glew.h>
#include <GL/glu.h>

#include "scenekit/register/register_scene.h"

namespace register_detail {

constexpr double ASPECT = 1.7777777777777777;  // 16:9 whatever the size

// Face culling off, no program, the target cleared to (r, g, b, 0); then
// the projection (fov degrees), texture unit 0's texture matrix and the
// modelview loaded, the modelview identity and current.
inline void pass_begin(const register_scene& s, float r, float g, float b, double fov) {
  glDisable(GL_CULL_FACE);
  shader_unuse(s.programs);
  glClearColor(r, g, b, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(fov, ASPECT, 0.1, 150.0);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Uniforms of one pass's slot.
struct uniforms {
  const register_scene& s;
  int32_t slot;
  void use() const { shader_use(s.programs, slot); }
  void operator()(const char* name, float value) const { shader_set_float(s.programs, slot, name, value); }
  // "ttimebeat", "Slider0", "Slider1", in that order.
  void inputs(float ttimebeat, float slider0, float slider1) const {
    (*this)("ttimebeat", ttimebeat);
    (*this)("Slider0", slider0);
    (*this)("Slider1", slider1);
  }
};

inline void polygon_mode(GLenum mode) { glPolygonMode(GL_FRONT_AND_BACK, mode); }

// body_a below 0.5, body_b otherwise, not-a-number included.
inline body* chosen_body(const register_scene& s) { return register_pos_y < 0.5f ? s.body_a : s.body_b; }

// A figure's scale (mirrored in y) and quarter turn about y.
inline void figure_transform(float scale) {
  glScalef(scale, -scale, scale);
  glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
}

inline void draw_body(register_scene& s, body* b) {
  if (b) body_draw(*b, &s.meshes[0], 1.0, 1.0, 1.0);
}

inline void set_body_frames(const register_scene& s, float frame) {
  if (s.body_a) s.body_a->frame = frame;
  if (s.body_b) s.body_b->frame = frame;
}

// The figure passes' path of 100 points turned by the pointer; it draws
// nothing.
void unused_path(const scene_input& dat);

}  // namespace register_detail
