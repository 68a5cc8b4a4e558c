/*
 * Plays a skeleton's motion and draws it through a recursive walk over the joints. The frame
 * position picks two neighbouring motion matrices and a weight; the walk blends the two poses of a
 * joint, pushes the result on matrix_stack and so hands it to the joints below as their parent
 * matrix. The OpenGL stack is pushed and popped round the drawn pieces, so poses pass from joint
 * to joint only through matrix_stack. The draw mode decides between bone lines and mesh groups
 * placed by a table looked up by joint name.
 */
#include "scenekit/body.h"

#include <GL/glew.h>

#include <cmath>
#include <utility>

namespace {

struct shift {
  float x, y, z;
};

// A layout row: translations in order, a uniform scale (0: none) and the
// mesh group.
struct part_row {
  // A null name ends a table.
  const char* name;
  int count;
  // Only the first count entries apply, and they add up: layout B's head moves by (0.0105, -0.563,
  // -0.04) in total.
  shift moves[2];
  float scale;
  int32_t group;
};

// Mode 1 scales these moves by 44.16 and flips y, so the neck's -0.08 becomes about +3.53 along
// the joint's own y axis.
const part_row LAYOUT_A[] = {
    {"head", 1, {{0, -0.18f, 0}}, 0, 18},  // head_shift puts (0, -0.1, 0) first
    {"neck", 1, {{0, -0.08f, 0}}, 0, 17},
    {"chest", 1, {{0, -0.23f, 0.049f}}, 1.09f, 16},
    {"abdomen", 1, {{0, 0.035f, -0.03f}}, 1.04f, 6},
    {"rThigh", 0, {}, 0, 4},
    {"rCollar", 1, {{-0.07f, -0.053f, 0}}, 0, 14},
    {"lCollar", 1, {{0.07f, -0.053f, 0}}, 0, 15},
    {"lShldr", 1, {{0.119f, -0.06f, 0}}, 1.1f, 12},
    {"rShldr", 1, {{-0.1f, -0.06f, 0}}, 1.1f, 13},
    {"rForeArm", 1, {{-0.1f, -0.06f, -0.02f}}, 1.1f, 10},
    {"lForeArm", 1, {{0.154f, -0.06f, -0.02f}}, 1.1f, 11},
    {"lHand", 1, {{0.14f, -0.07f, 0}}, 1.1f, 9},
    {"rHand", 1, {{-0.14f, -0.07f, 0}}, 1.1f, 8},
    {"lThigh", 1, {{0, 0, 0.046f}}, 0, 5},
    {"rShin", 1, {{-0.032f, 0.031f, -0.058f}}, 0, 3},
    {"lShin", 1, {{0.032f, 0.021f, 0.033f}}, 0, 3},
    {"lFoot", 1, {{0.042f, 0.05f, 0.14f}}, 0, 1},
    {"rFoot", 1, {{-0.042f, 0.05f, 0.02f}}, 0, 0},
    {nullptr, 0, {}, 0, 0},
};

const part_row LAYOUT_B[] = {
    {"head", 2, {{0, 0.05f, 0}, {0.0105f, -0.613f, -0.04f}}, 0, 0},
    {"neck", 2, {{0, 0.05f, 0}, {0.0175f, -0.499f, -0.02f}}, 0, 1},
    {"chest", 1, {{0, -0.221f, 0}}, 0, 2},
    {"hip", 1, {{0, -0.091f, -0.04f}}, 0, 11},
    {"abdomen", 2, {{0, -0.107f, -0.08f}, {0, 0.046f, 0.02f}}, 0.9f, 12},
    {"lCollar", 1, {{-0.0765f, -0.45f, -0.02f}}, 1.05f, 4},
    {"lShldr", 2, {{-0.149f, -0.357f, -0.04f}, {0.045f, 0.015f, 0}}, 0, 6},
    {"lForeArm", 2, {{-0.401f, -0.364f, -0.06f}, {0.045f, 0.015f, 0}}, 0, 8},
    {"lHand", 2, {{-0.69f, -0.37f, -0.06f}, {0.045f, 0.015f, 0}}, 0, 10},
    {"rCollar", 2, {{0.05f, 0.014f, 0}, {-0.01125f, -0.45f, -0.02f}}, 1.05f, 3},
    {"rShldr", 1, {{0.117f, -0.314f, -0.02f}}, 0, 5},
    {"rForeArm", 1, {{0.385f, -0.314f, -0.06f}}, 0, 7},
    {"rHand", 1, {{0.647f, -0.32f, -0.06f}}, 0, 9},
    {"lThigh", 2, {{-0.02275f, -0.07f, -0.04f}, {0, 0, 0.06f}}, 0, 14},
    {"lShin", 0, {}, 0, 16},
    {"lFoot", 0, {}, 0, 18},
    {"rThigh", 2, {{0.07f, -0.116667f, -0.02f}, {0, 0, 0.04f}}, 0, 13},
    {"rShin", 0, {}, 0, 15},
    {"rFoot", 1, {{-0.0245f, -0.0536667f, 5.55112e-17f}}, 0, 17},
    {nullptr, 0, {}, 0, 0},
};

// Layout B's arm spread s: x = sign * s + base, before the joint matrix.
struct spread_row {
  const char* name;
  double sign, base;
};
// With s = 5, lShldr moves by 5 - 1 = 4 and rShldr by -5 + 1 = -4. Joints without a row, such as
// lHand, get no spread.
const spread_row ARM_SPREAD[] = {
    {"lCollar", 1, -1}, {"lShldr", 1, -1}, {"lForeArm", 1, -1}, {"rCollar", -1, 3},
    {"rShldr", -1, 1},  {"rForeArm", -1, 1}, {nullptr, 0, 0},
};

const float MODE1_AMBIENT[4] = {0.9f, 0.6f, 0.3f, 1.0f};
const float MODE1_DIFFUSE[4] = {0.8f, 0.7f, 0.5f, 1.0f};
const float MODE1_SPECULAR[4] = {0.3f, 0.3f, 0.3f, 1.0f};

// A name without a row draws nothing. The transforms stay on the current OpenGL matrix, so the
// caller pushes and pops round the call.
void draw_part(const body& b, const part_row* rows, const std::string& name, bool head_shift) {
  for (const part_row* r = rows; r->name; ++r) {
    if (name != r->name) continue;
    if (head_shift) glTranslatef(0.0f, -0.1f, 0.0f);
    for (int k = 0; k < r->count; ++k) glTranslatef(r->moves[k].x, r->moves[k].y, r->moves[k].z);
    // Issued last, the scale acts first on the mesh, so it does not stretch the moves above.
    if (r->scale != 0.0f) glScalef(r->scale, r->scale, r->scale);
    if (b.parts) objmesh_draw(*b.parts, r->group);
    return;
  }
}

// P followed by the joint's rest matrix and the translation and rotation of
// its motion matrix n (n = 0: the rest pose alone).
matrix4 posed(const matrix4& p, const joint& j, int32_t n) {
  matrix4 m = matrix4_mul(p, j.matrices[0]);
  if (n == 0) return m;
  const matrix4& f = j.matrices[size_t(n)];
  matrix4_translate(m, f.m[12], f.m[13], f.m[14]);
  matrix4_mul_rotation(m, f);
  return m;
}

}  // namespace

body::body(std::string bvh_file) : skel(std::make_unique<skeleton>(bvh_file)) {
  matrix4 id;
  matrix4_identity(id);
  // The root takes the top of this stack as its parent matrix, so a draw must not find it empty.
  matrix_stack.push_back(id);
}

void body::animate() { body_advance_frame(*this); }

void body_advance_frame(body& b) {
  b.frame += 1.0f;
  // With 5 matrices, 4.0 steps to 5.0 and wraps to 1.0; 4.25 also lands on 1.0, its fraction
  // dropped.
  if (b.frame >= float(b.skel->root->matrices.size())) b.frame = 1.0f;
}

body_frames body_select_frames(float frame, int32_t f) {
  if (!std::isfinite(frame)) frame = 1.0f;
  // Without motion frames fmod would divide by zero and give a NaN, which has no defined int32_t
  // value.
  if (f <= 0) return {0, 0, 0.0f};
  // With f = 4, position 3.25 gives a = 4, b = 1 and t = 0.25, a blend across the loop's seam;
  // -0.5 gives a = 4, b = 1 and t = 0.5.
  auto pick = [f](double v) {
    double r = std::fmod(std::floor(v), double(f));
    if (r < 0) r += f;
    return int32_t(r) + 1;
  };
  return {pick(frame), pick(frame + 1.0f), frame - std::floor(frame)};
}

void body_draw(body& b, const objmesh* parts, double d1, double d2, double arm_spread) {
  b.parts = parts;
  glPushMatrix();
  if (b.show_bounds) movable_draw_world_box(b);
  body_draw_joint(b, *b.skel->root, d1, d2, arm_spread);
  glPopMatrix();
}

void body_draw_joint(body& b, const joint& j, double d1, double d2, double arm_spread) {
  // Matrix 0 is the rest matrix, so 5 matrices make f = 4. The root's count serves the whole
  // skeleton: the joints below need as many matrices as the root.
  const int32_t f = int32_t(b.skel->root->matrices.size()) - 1;
  const body_frames s = body_select_frames(b.frame, f);
  const matrix4& p = b.matrix_stack.back();
  const matrix4 ma = posed(p, j, s.a);
  const matrix4 mb = posed(p, j, s.b);
  // The blend is linear, element by element: t = 0 gives ma, and a growing t moves towards mb.
  b.matrix_stack.push_back(matrix4_add(ma, matrix4_mul_scalar(matrix4_sub(mb, ma), s.t)));
  // The recursion below pushes and pops while this reference is in use. A deque leaves its other
  // elements in place then; a vector could move them.
  const matrix4& m = b.matrix_stack.back();
  for (const joint* c : j.children) {
    switch (b.draw_mode) {
      case 0:
        if (c->children.empty())
          glColor3f(0.9f, 0.5f, 0.0f);
        else
          glColor3f(1.0f, 0.1f, 0.1f);
        glPushMatrix();
        glMultMatrixf(m.m);
        glBegin(GL_LINES);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3fv(c->offset);
        glEnd();
        glPopMatrix();
        break;
      case 1:
        glPushMatrix();
        glMultMatrixf(m.m);
        glEnable(GL_LIGHTING);
        glMaterialfv(GL_FRONT, GL_AMBIENT, MODE1_AMBIENT);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, MODE1_DIFFUSE);
        glMaterialfv(GL_FRONT, GL_SPECULAR, MODE1_SPECULAR);
        glScalef(44.16f, 44.16f, 44.16f);
        // This overwrites the figure's own name, which holds a joint's name after a mode 1 draw.
        b.name = j.name;
        glScalef(1.0f, -1.0f, 1.0f);
        glPushMatrix();
        draw_part(b, LAYOUT_A, b.name, b.head_shift == 1 && b.name == "head");
        glPopMatrix();
        glDisable(GL_LIGHTING);
        glPopMatrix();
        break;
      case 2:
        glPushMatrix();
        // Coming before the joint matrix, the spread runs along the figure's x axis whatever the
        // joint's rotation, and the factor 46 does not scale it.
        for (const spread_row* r = ARM_SPREAD; r->name; ++r)
          if (j.name == r->name) glTranslatef(static_cast<float>(r->sign * arm_spread + r->base), 0.0f, 0.0f);
        glMultMatrixf(m.m);
        glScalef(46.0f, 46.0f, 46.0f);
        draw_part(b, LAYOUT_B, j.name, false);
        glDisable(GL_LIGHTING);
        glPopMatrix();
        break;
      default: break;
    }
    // A child without children is not visited; its offset only ends a bone line in mode 0.
    if (!c->children.empty()) body_draw_joint(b, *c, d1, d2, arm_spread);
  }
  // Uncovers the parent's matrix for the next sibling, and the identity once the root is done.
  b.matrix_stack.pop_back();
}
