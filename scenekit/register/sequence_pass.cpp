// The time-windowed mesh sequence (fx 1): one mesh turning in place until
// second 15, five nested copies drifting until 35, two rising stacks of 22
// copies of one group until 53 and a descending spiral until 82. Every
// window test is strict.
#include <cmath>

#include "core/base/crt.h"
#include "scenekit/register/pass_common.h"

using namespace register_detail;

namespace {

struct sequence {
  register_scene& s;
  const scene_input& dat;
  float slider0, slider1, t, ttimebeat;
  uniforms set;

  // The uniforms every copy sets after binding slot 2.
  void copy_uniforms(float dat_x, float fog, bool first_window) const {
    set.use();
    set.inputs(ttimebeat, slider0, slider1);
    set("ttime", t);
    set("_dat_x", dat_x);
    set("PosY", static_cast<float>(dat.mouse_u));
    if (first_window) set("beat2", register_pulse);
    set("fog", fog);
  }

  // Black with the first "_dat_x", pink with 1, then a white wire frame of
  // the given width (scaled first when wire_scale is not 0).
  void three_draws(const objmesh& m, int32_t group, float dat_x, float fog, bool first_window, float wire_scale,
                   float line_width) const {
    copy_uniforms(dat_x, fog, first_window);
    glColor3f(0.0f, 0.0f, 0.0f);
    objmesh_draw(m, group);
    set("_dat_x", 1.0f);
    glColor3f(1.0f, 0.1f, 0.3f);
    objmesh_draw(m, group);
    glColor3f(1.0f, 1.0f, 1.0f);
    if (wire_scale != 0.0f) glScalef(wire_scale, wire_scale, wire_scale);
    glLineWidth(line_width);
    polygon_mode(GL_LINE);
    glColor3f(1.0f, 1.0f, 1.0f);
    objmesh_draw(m, group);
  }
};

}  // namespace

void register_pass_sequence(register_scene& s, const scene_input& dat, float slider0, float slider1, float,
                            float ttime, float ttimebeat) {
  const float t = ttime;
  pass_begin(s, 0.0f, 0.0f, 0.0f, 35.0);
  gluLookAt(0, 15, 0, 0, 0, 0, 1, 0, 0);
  if (t < 15.0f) glRotatef(10.0f * t, 0.0f, 1.0f, 0.0f);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  const sequence q{s, dat, slider0, slider1, t, ttimebeat, uniforms{s, 2}};
  q.set.use();
  q.set("beat2", register_pulse);
  q.set.inputs(ttimebeat, slider0, slider1);
  const double beat = static_cast<double>(7.0f * t) * 85.0 / 60.0;

  if (t < 15.0f) {
    glScalef(2.0f, 2.0f, 2.0f);
    glScalef(1.1f, 1.1f, 1.1f);
    glRotatef(45.0f, 0.0f, 1.0f, 0.0f);
    q.three_draws(s.meshes[1], -1, 0.0f, 0.0f, true, 1.2f, 2.0f);
    set_body_frames(s, static_cast<float>(beat));
    polygon_mode(GL_FILL);
  }

  if (15.0f < t && t < 35.0f) {
    // Nested: every copy builds on the one before it.
    glPushMatrix();
    glScalef(2.0f, 2.0f, 2.0f);
    for (int i = 0; i < 5; ++i) {
      glScalef(1.1f, 1.1f, 1.1f);
      glTranslatef(static_cast<float>(0.3 * std::sin(0.6 * static_cast<double>(t))), 0.0f,
                   static_cast<float>(0.3 * std::cos(0.78 * static_cast<double>(t))));
      glRotatef(45.0f, 0.0f, 1.0f, 0.0f);
      q.copy_uniforms(0.0f, float(i), false);
      glColor3f(0.0f, 0.0f, 0.0f);
      objmesh_draw(s.meshes[1], -1);
      q.set("_dat_x", 1.0f);
      glColor3f(1.0f, 1.0f, 1.0f);
      if (i == 4) {
        glScalef(2.0f, 2.0f, 2.0f);
        objmesh_draw(s.meshes[2], -1);
      }
      glColor3f(1.0f, 1.0f, 1.0f);
      glLineWidth(2.0f);
      polygon_mode(GL_LINE);
      glColor3f(1.0f, 1.0f, 1.0f);
      objmesh_draw(s.meshes[1], -1);
      set_body_frames(s, static_cast<float>(0.04 * i + beat));
      polygon_mode(GL_FILL);
    }
    glPopMatrix();
  }

  // Two rising stacks, each copy larger and turned 45 degrees further.
  for (const float start : {35.0f, 44.0f}) {
    if (!(start < t && t < start + 9.0f)) continue;
    glPushMatrix();
    glTranslatef(0.0f, static_cast<float>(static_cast<double>(t - start) * 1.3), 0.0f);
    glScalef(2.0f, 2.0f, 2.0f);
    for (int i = 0; i < 22; ++i) {
      glPushMatrix();
      glTranslatef(0.0f, 0.5f, 0.0f);
      glRotatef(static_cast<float>(45 * i + 20 * static_cast<double>(t)), 0.0f, 1.0f, 0.0f);
      const float size = static_cast<float>(0.2 * i + 1.0);
      glScalef(size, size, size);
      glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
      q.three_draws(s.meshes[8], 2, float(i), float(i), false, 0.0f, 4.0f);
      set_body_frames(s, static_cast<float>(0.04 * i + beat));
      polygon_mode(GL_FILL);
      glPopMatrix();
    }
    glPopMatrix();
  }

  if (53.0f < t && t < 82.0f) {
    // A descending spiral turning the other way.
    glPushMatrix();
    glTranslatef(0.0f, (t - 53.0f) + 5.0f, 0.0f);
    for (int i = 0; i < 22; ++i) {
      glPushMatrix();
      glRotatef(static_cast<float>(45 * i - 30 * static_cast<double>(t)), 0.0f, 1.0f, 0.0f);
      glTranslatef(1.0f, float(-2 * i), 0.0f);
      glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
      q.three_draws(s.meshes[8], 0, float(i), float(i), false, 0.0f, 4.0f);
      set_body_frames(s, static_cast<float>(0.04 * i + beat));
      polygon_mode(GL_FILL);
      glPopMatrix();
    }
    glPopMatrix();
  }

  if (15.0f < t && t < 25.0f) {
    // State only: nothing is drawn under these transforms.
    glDisable(GL_DEPTH_TEST);
    glColor3f(1.0f, 0.0f, 0.0f);
    glScalef(1.1f, 1.1f, 1.1f);
    glTranslatef(static_cast<float>(0.6 * std::sin(t)), 0.0f,
                 static_cast<float>(0.3 * std::cos(1.3 * static_cast<double>(t))));
    glRotatef(45.0f, 0.0f, 1.0f, 0.0f);
    glScalef(0.011f, -0.011f, 0.011f);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    set_body_frames(s, static_cast<float>(beat));
    q.set("ttime", 1000.0f + t);
    glEnable(GL_DEPTH_TEST);
  }

  crt_srand(622);
  shader_unuse(s.programs);
}
