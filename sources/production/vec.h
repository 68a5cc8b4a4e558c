#pragma once
// Small vectors of f32 that the sources build point arrays from: a screen
// point (vec2) and a point in space (vec3). Arrays of them are built element
// by element with the constructors, which set every coordinate to 0.

struct vec2 {
  float x, y;
};

struct vec3 {
  float x, y, z;
};

inline void vec2_ctor(vec2* v) { v->x = v->y = 0.0f; }
inline void vec3_ctor(vec3* v) { v->x = v->y = v->z = 0.0f; }
