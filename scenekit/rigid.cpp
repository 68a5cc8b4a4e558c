/*
 * Loads a mesh through an objloader and sends its triangles to GL in immediate mode. The
 * constructor copies the loader's lists, but the material pointers still lead into the loader, so
 * it must live as long as the rigid. rigid_draw sends the whole mesh in one glBegin, while
 * rigid_draw_lit opens one for each face because the lights change between faces.
 */
#include "scenekit/rigid.h"

#include <GL/glew.h>

#include <utility>

namespace {

// Called between glBegin and glEnd by rigid_draw_mesh, so it may use only calls GL allows there,
// as glMaterial and glColor are.
void set_material(const rigid& r, const obj_material& m) {
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &m.shininess);
  if (r.transparent) glColor4f(1.0f, 1.0f, 1.0f, m.alpha);
}

// The loader gives only faces whose numbers name a vertex.
void emit(const rigid& r, const obj_face& f) {
  for (uint32_t v : f.v) {
    // Face numbers start at 1, so vertex 1 is element 0. The same number picks the normal, so
    // normals needs an entry for each vertex used. The normal goes first because glVertex takes
    // the current one.
    glNormal3fv(&r.normals[v - 1].x);
    glVertex3fv(&r.vertices[v - 1].x);
  }
}

void cross_line(const vector3& c, const vector3& a) {
  const vector3 p = vector3_add(c, a), q = vector3_sub(c, a);
  glVertex3fv(&p.x);
  glVertex3fv(&q.x);
}

}  // namespace

rigid::rigid(std::string file) : loader(std::make_unique<objloader>(std::move(file))) {
  vertices = loader->vertices;
  normals = loader->normals;
  materials = loader->materials;
  transparent = loader->transparent;
  centre = loader->centre;
}

rigid::~rigid() = default;

void rigid::draw() { rigid_draw(*this); }
void rigid::compute_bounds() { rigid_compute_bounds(*this); }

void rigid_draw_mesh(const rigid& r) {
  glBegin(GL_TRIANGLES);
  for (const obj_material* m : r.materials) {
    set_material(r, *m);
    for (const obj_face& f : m->faces) emit(r, f);
  }
  glEnd();
}

void rigid_draw(rigid& r) {
  glPushMatrix();
  // Drawn before the model matrix is multiplied in, since this box is in the caller's coordinates.
  if (r.show_bounds) movable_draw_world_box(r);
  glMultMatrixf(r.model.m);
  glEnable(GL_LIGHTING);
  if (r.visible) rigid_draw_mesh(r);
  glDisable(GL_LIGHTING);
  if (r.show_bounds) {
    movable_draw_local_box(r);
    glBegin(GL_LINES);
    glColor3f(0.2f, 0.3f, 1.0f);
    cross_line(r.centre, {0.0f, 0.5f, 0.0f});
    cross_line(r.centre, {0.5f, 0.0f, 0.0f});
    cross_line(r.centre, {0.0f, 0.0f, 0.5f});
    glEnd();
  }
  glPopMatrix();
}

void rigid_draw_lit(rigid& r, std::vector<light*> lights) {
  const float* s = RIGID_LIT_SCALE;
  glPushMatrix();
  glEnable(GL_LIGHTING);
  for (const obj_material* m : r.materials) {
    set_material(r, *m);
    for (const obj_face& f : m->faces) {
      // A fresh copy for each face keeps the scale out of r.model and stops it from building up.
      matrix4 scaled = r.model;
      matrix4_scale(scaled, s[0], s[1], s[2]);
      // GL accepts no light changes between glBegin and glEnd, so the lights are set first. The
      // cost is faces times lights: 100 faces under 3 lights make 300 calls.
      for (light* l : lights) {
        const vector3& v = r.vertices[f.v[0] - 1];
        light_apply_at(*l, matrix4_transform(scaled, v.x, v.y, v.z));
      }
      glPushMatrix();
      glMultMatrixf(r.model.m);
      glScalef(s[0], s[1], s[2]);
      glBegin(GL_TRIANGLES);
      emit(r, f);
      glEnd();
      glPopMatrix();
    }
  }
  glDisable(GL_LIGHTING);
  glPopMatrix();
}

void rigid_compute_bounds(rigid& r) { movable_local_box(r, r.vertices); }
