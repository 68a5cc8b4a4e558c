#pragma once
// A movable that drives one fixed-function GL light, GL_LIGHT0 to
// GL_LIGHT7, from the translation of its model matrix and three colours.
// Every GL call needs the current context; a name outside the eight makes
// no light call at all.
#include <cstdint>

#include "scenekit/movable.h"

class light : public movable {
 public:
  // Radii are kept squared, so a negative radius acts as its absolute value;
  // an outer radius of 0 switches the falloff off. A valid name is enabled
  // and set at once.
  light(uint32_t tag, int32_t gl_light, float outer, float inner, float intensity);
  ~light() override;
  void draw() override;  // light_apply

  uint32_t tag;  // the owner's; never read here
  float outer2;
  float inner2;
  float intensity;  // colour factor at and inside the inner radius
  float ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  float diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  float specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  int32_t gl_light;
  uint8_t verbose = 0;
};

// Sets the light with its own colours; GL_LIGHTING is off afterwards and the
// light itself on.
void light_apply(light& l);
// Sets the light for an object at p: r, g and b of the three colours scaled
// by a linear falloff in squared distance from the inner to the outer
// radius, alpha unscaled. GL_LIGHTING is left as it was.
void light_apply_at(light& l, vector3 p);
// The falloff factor at squared distance d2.
float light_falloff(const light& l, float d2);
