/*
 * Builds and draws the two boxes of a scene object. movable_local_box takes the local box from
 * vertices, movable_update_world_bounds carries its corners through the world matrix, and the draw
 * functions show the stored corners. Nothing refreshes the world box by itself: it has to be
 * updated after the local box or the matrix changes.
 */
#include "scenekit/movable.h"

#include <GL/glew.h>

namespace {

// The slots a class does not override.
void nothing() {}

void set_corners(vector3 corners[8], const vector3& lo, const vector3& hi) {
  corners[0] = {lo.x, lo.y, lo.z};
  corners[1] = {lo.x, lo.y, hi.z};
  corners[2] = {lo.x, hi.y, hi.z};
  corners[3] = {lo.x, hi.y, lo.z};
  corners[4] = {hi.x, lo.y, lo.z};
  corners[5] = {hi.x, lo.y, hi.z};
  corners[6] = {hi.x, hi.y, hi.z};
  corners[7] = {hi.x, hi.y, lo.z};
}

void widen(vector3& lo, vector3& hi, const vector3& v) {
  if (lo.x > v.x) lo.x = v.x;
  if (lo.y > v.y) lo.y = v.y;
  if (lo.z > v.z) lo.z = v.z;
  if (v.x > hi.x) hi.x = v.x;
  if (v.y > hi.y) hi.y = v.y;
  if (v.z > hi.z) hi.z = v.z;
}

// Centre, half size and corners of the box lo..hi.
void set_box(vector3& centre, vector3& extent, vector3 corners[8], const vector3& lo, const vector3& hi) {
  // For example, lo = -1 and hi = 3 on an axis give centre 1 and half size 2.
  centre = vector3_div(vector3_add(lo, hi), 2.0f);
  extent = vector3_sub(hi, centre);
  set_corners(corners, lo, hi);
}

// The lines of a box in the colour highlight picks, lighting off while they
// are drawn and on afterwards.
void draw_box(const vector3 c[8], bool highlight, const float on[3], const float off[3]) {
  glDisable(GL_LIGHTING);
  glColor3fv(highlight ? on : off);
  // Corners i and i + 4 differ only in x, so these are the four edges along x; the two loops below
  // add the other eight.
  for (int i = 0; i < 4; ++i) {
    glBegin(GL_LINES);
    glVertex3fv(&c[i].x);
    glVertex3fv(&c[i + 4].x);
    glEnd();
  }
  for (int face = 0; face < 8; face += 4) {
    glBegin(GL_LINE_LOOP);
    for (int i = face; i < face + 4; ++i) glVertex3fv(&c[i].x);
    glEnd();
  }
  glEnable(GL_LIGHTING);
}

}  // namespace

movable::movable() {
  matrix4_identity(model);
  model.m[10] = -1.0f;
}

movable::~movable() = default;
void movable::draw() { nothing(); }
void movable::animate() { nothing(); }
void movable::compute_bounds() { nothing(); }

void movable_local_box(movable& o, const std::vector<vector3>& vertices) {
  vector3 lo, hi;
  if (!vertices.empty()) lo = hi = vertices[0];
  for (const vector3& v : vertices) widen(lo, hi, v);
  set_box(o.local_centre, o.local_extent, o.local_corners, lo, hi);
}

void movable_update_world_bounds(movable& o) {
  // Saved first, since set_box overwrites world_centre.
  o.prev_world_centre = o.world_centre;
  const vector3& c0 = o.local_corners[0];
  // Starts from a transformed corner, because starting from zero would stretch the box to the
  // world origin.
  vector3 lo = matrix4_transform(o.world, c0.x, c0.y, c0.z);
  vector3 hi = lo;
  // A rotation can make any corner the extreme one, so all eight go through. The result encloses
  // the turned box and can be looser than one taken from the vertices.
  for (const vector3& c : o.local_corners) widen(lo, hi, matrix4_transform(o.world, c.x, c.y, c.z));
  set_box(o.world_centre, o.world_extent, o.world_corners, lo, hi);
}

void movable_draw_world_box(const movable& o) {
  static constexpr float ON[3] = {0.7f, 0.3f, 0.4f}, OFF[3] = {0.4f, 0.3f, 0.7f};
  glPushMatrix();
  draw_box(o.world_corners, o.highlight, ON, OFF);
  glPopMatrix();
}

void movable_draw_local_box(const movable& o) {
  static constexpr float ON[3] = {0.9f, 0.3f, 0.2f}, OFF[3] = {0.2f, 0.4f, 0.2f};
  draw_box(o.local_corners, o.highlight, ON, OFF);
}
