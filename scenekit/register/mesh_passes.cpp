// The passes that draw meshes only: the wireframe row (fx 5), the two
// lattices (fx 6 and 9), the spinning mesh (fx 7) and the stacked layers
// (fx 3).
#include <cmath>

#include "core/base/crt.h"
#include "scenekit/register/pass_common.h"

using namespace register_detail;

// Four copies of one mesh, 14 apart, drift along +z at one unit a second. They are seen from the
// side until second 20, then from z = 44 looking down the row.
void register_pass_wire_row(register_scene& s, const scene_input& dat, float slider0, float slider1, float,
                            float ttime, float ttimebeat) {
  const float t = ttime;
  pass_begin(s, 0.0f, 0.0f, 0.0f, 45.0);
  if (20.0f > t)
    gluLookAt(15, 0, 4, 0, 0, 0, 0, -1, 0);
  else
    gluLookAt(1.25, 1.5, 44, 1.25, 1.5, 0, 0, -1, 0);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  const uniforms set{s, 6};
  set.use();
  set.inputs(ttimebeat, slider0, slider1);
  set("ttime", t);
  set("_dat_x", static_cast<float>(dat.mouse_u));
  // This shift stays on the matrix for the whole row, and each copy's own offset is added to it.
  // At t = 20 it is 10 in z, which puts the copies at -18, -4, 10 and 24.
  glTranslatef(0.0f, -3.0f, t - 10.0f);
  const objmesh& mesh = s.meshes[7];
  for (int k = 0; k < 4; ++k) {
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, float(-28 + 14 * k));
    set.use();
    set.inputs(ttimebeat, slider0, slider1);
    glColor3f(0.0f, 0.0f, 0.0f);
    polygon_mode(GL_FILL);
    set("fog", 0.0f);
    // The fill is drawn with fog 0, the lines after it with fog -2, -1, 0 and 1 along the row.
    objmesh_draw(mesh, -1);
    polygon_mode(GL_LINE);
    set("fog", float(k - 2));
    glLineWidth(3.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    objmesh_draw(mesh, -1);
    polygon_mode(GL_FILL);
    glPopMatrix();
  }
  shader_unuse(s.programs);
}

namespace {

// One copy of the lattices and the spinning mesh: doubled, its uniforms
// set, filled in orange.
void orange_copy(const uniforms& set, const objmesh& mesh, float slider0, float slider1, float ttimebeat) {
  // The doubling stays on the current matrix, so the caller must push before and pop after;
  // otherwise the next copy would be four times the size.
  glScalef(2.0f, 2.0f, 2.0f);
  set.inputs(ttimebeat, slider0, slider1);
  set("fog", 0.0f);
  glColor3f(1.0f, 0.75f, 0.0f);
  polygon_mode(GL_FILL);
  objmesh_draw(mesh, -1);
}

// A cube of (2r + 1)^3 copies, 4 apart, turning about an oblique axis;
// a positive pos_y sways every copy on its own path.
void lattice(register_scene& s, int32_t slot, const objmesh& mesh, float r, const scene_input& dat, float slider0,
             float slider1, float pos_y, float ttime, float ttimebeat) {
  const float t = ttime, sy = pos_y;
  pass_begin(s, 0.0f, 0.0f, 0.0f, 45.0);
  // The sine peaks at t = 25 pi, about 78.5 seconds, when the eye is 20 units out if pos_y is 0.
  gluLookAt(0, 0, 20.0f * std::sin(t / 50.0f) - 2.0f * sy, 0, 0, 0, 0, -1, 0);
  // Ten degrees a second makes a full turn in 36 seconds. glRotatef normalises the axis, so only
  // its direction counts.
  glRotatef(10.0f * t, 1.23f, 2.0f, 1.77f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  const uniforms set{s, slot};
  set.use();
  set("ttime", t);
  set("_dat_x", static_cast<float>(dat.mouse_u));
  // Whole-number steps are exact in float, so the end value r is reached. The mesh is drawn once
  // per cell: 27 times for r = 1 and 9261 times for r = 10, which makes r costly to raise.
  for (float i = -r; i <= r; i += 1.0f)
    for (float j = -r; j <= r; j += 1.0f)
      for (float k = -r; k <= r; k += 1.0f) {
        glPushMatrix();
        // With pos_y 0.1 each copy swings up to 1 unit about its grid place on each axis, and the
        // grid indices shift the phase. At zero or below the grid stays rigid, though the camera
        // still moves with pos_y.
        if (sy > 0.0f)
          glTranslatef(4.0f * i + 10.0f * sy * std::sin(t + i + j + k),
                       4.0f * j + 10.0f * sy * std::sin(t + i - j + 2.0f * k),
                       4.0f * k + 10.0f * sy * std::cos(t - i - j - k));
        else
          glTranslatef(4.0f * i, 4.0f * j, 4.0f * k);
        orange_copy(set, mesh, slider0, slider1, ttimebeat);
        glPopMatrix();
      }
  shader_unuse(s.programs);
}

}  // namespace

void register_pass_lattice(register_scene& s, const scene_input& dat, float slider0, float slider1, float pos_y,
                           float ttime, float ttimebeat) {
  lattice(s, 9, s.meshes[11], 10.0f, dat, slider0, slider1, pos_y, ttime, ttimebeat);
}

void register_pass_lattice_small(register_scene& s, const scene_input& dat, float slider0, float slider1,
                                 float pos_y, float ttime, float ttimebeat) {
  lattice(s, 7, s.meshes[9], 1.0f, dat, slider0, slider1, pos_y, ttime, ttimebeat);
}

void register_pass_spin(register_scene& s, const scene_input& dat, float slider0, float slider1, float pos_y,
                        float ttime, float ttimebeat) {
  const float t = ttime;
  pass_begin(s, 0.0f, 0.0f, 0.0f, 45.0);
  // Raising pos_y from 0 to 0.25 brings the eye from 20 units to 10.
  gluLookAt(0, 0, 20.0f - 40.0f * pos_y, 0, 0, 0, 0, -1, 0);
  // The axis changes as well as the angle: it is the z axis at t = 0 and tips towards (5.23, 2, 0)
  // as t grows.
  glRotatef(20.0f * t, 5.23f * t, 2.0f * t, 1.77f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  polygon_mode(GL_FILL);
  const uniforms set{s, 8};
  set.use();
  set("ttime", t);
  set("_dat_x", static_cast<float>(dat.mouse_u));
  glPushMatrix();
  orange_copy(set, s.meshes[10], slider0, slider1, ttimebeat);
  glPopMatrix();
  shader_unuse(s.programs);
}

void register_pass_layers(register_scene& s, const scene_input& dat, float slider0, float slider1, float,
                          float ttime, float ttimebeat) {
  const float t = ttime;
  pass_begin(s, 0.0f, 0.0f, 0.0f, 35.0);
  // The view runs straight down the y axis, so the up vector cannot be y as well; z takes its
  // place.
  gluLookAt(0, 50, 0, 0, 0, 0, 0, 0, 1);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  if (t < 1115.0f) {
    const uniforms set{s, 4};
    const objmesh& mesh = s.meshes[8];
    // Mirroring x reverses the winding, which has no effect here because culling is off.
    glScalef(-2.0f, 2.0f, 2.0f);
    for (int n = 0; n < 8; ++n) {
      glPushMatrix();
      glTranslatef(0.0f, float(n), 0.0f);
      // Layers shrink towards the camera, from 4 for n = 0 to 1.375 for n = 7, before the further
      // factor of 1.1.
      const float size = static_cast<float>(4.0 - static_cast<double>(3.0f * float(n)) * 0.125);
      glScalef(size, size, size);
      glScalef(1.1f, 1.1f, 1.1f);
      set.use();
      set.inputs(ttimebeat, slider0, slider1);
      set("ttime", t);
      set("_dat_x", 0.0f);
      set("PosY", static_cast<float>(dat.mouse_u));
      set("fog", float(n));
      // Each layer changes shape half a second after the one below it.
      const double x = static_cast<double>(t) - 0.5 * n;
      // Layer 0 goes from group 2 to group 1 after 2.25 seconds and to group 0 after 6.25; layer 7
      // follows at 5.75 and 9.75. The mesh needs three groups, since objmesh_draw draws nothing
      // for a group it does not have.
      const int32_t group = x <= 2.25 ? 2 : x <= 6.25 ? 1 : 0;
      glColor3f(0.0f, 0.0f, 0.0f);
      objmesh_draw(mesh, group);
      glColor3f(1.0f, 1.0f, 1.0f);
      glLineWidth(1.0f);
      polygon_mode(GL_LINE);
      objmesh_draw(mesh, group);
      // This must name the last layer: anything drawn later could cover the outline. A change to
      // the loop's count has to be made here too.
      if (n == 7) {
        // The top outline shows through everything below it.
        glLineWidth(2.0f);
        set("fog", 8.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
        glDisable(GL_DEPTH_TEST);
        objmesh_draw(mesh, group);
        glEnable(GL_DEPTH_TEST);
      }
      polygon_mode(GL_FILL);
      glPopMatrix();
    }
  }
  crt_srand(622);
  shader_unuse(s.programs);
}
