/*
 * Feeds one fixed-function light from an object's matrix and colours. Construction, light_apply
 * and light_apply_at all end in set_up, which enables the light and sends position and colours;
 * light_apply_at first scales the colours by light_falloff. GL transforms the position when it is
 * set, so the view must be loaded before these calls.
 */
#include "scenekit/light.h"

#include <GL/glew.h>

namespace {

// Tested on the signed value, so a negative name is refused before the cast to GLenum.
bool valid(int32_t name) { return name >= GL_LIGHT0 && name <= GL_LIGHT7; }

// Positional (w = 1): GL places it through the model-view current now.
void set_up(const light& l, const float* a, const float* d, const float* s) {
  if (!valid(l.gl_light)) return;
  const GLenum n = GLenum(l.gl_light);
  const float pos[4] = {l.model.m[12], l.model.m[13], l.model.m[14], 1.0f};
  glEnable(n);
  glLightfv(n, GL_POSITION, pos);
  glLightfv(n, GL_AMBIENT, a);
  glLightfv(n, GL_DIFFUSE, d);
  glLightfv(n, GL_SPECULAR, s);
}

void scaled(const float* c, float f, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = c[i] * f;
  out[3] = c[3];
}

}  // namespace

light::light(uint32_t tag_, int32_t gl_light_, float outer, float inner, float intensity_)
    : tag(tag_), outer2(outer * outer), inner2(inner * inner), intensity(intensity_), gl_light(gl_light_) {
  set_up(*this, ambient, diffuse, specular);
}

// A name outside the eight would leave a GL error flag for the next caller.
light::~light() {
  if (valid(gl_light)) glDisable(GLenum(gl_light));
}

void light::draw() { light_apply(*this); }

void light_apply(light& l) {
  glPushMatrix();
  glEnable(GL_LIGHTING);
  set_up(l, l.ambient, l.diffuse, l.specular);
  glDisable(GL_LIGHTING);
  glPopMatrix();
}

float light_falloff(const light& l, float d2) {
  // With the falloff off, intensity is ignored too.
  if (l.outer2 == 0.0f) return 1.0f;
  if (d2 < l.inner2) return l.intensity;
  // Reached only with inner2 <= d2 < outer2, so the divisor is positive. Radii 4 and 2, intensity
  // 1 and d2 = 10 give (16 - 10) / 12 = 0.5.
  if (d2 < l.outer2) return (l.outer2 - d2) * l.intensity / (l.outer2 - l.inner2);
  return 0.0f;
}

void light_apply_at(light& l, vector3 p) {
  glPushMatrix();
  const vector3 q(l.model.m[12], l.model.m[13], l.model.m[14]);
  const float f = light_falloff(l, vector3_length2(vector3_sub(q, p)));
  float a[4], d[4], s[4];
  scaled(l.ambient, f, a);
  scaled(l.diffuse, f, d);
  scaled(l.specular, f, s);
  set_up(l, a, d, s);
  glPopMatrix();
}
