/*
 * Turns rotation and movement steps into a camera's model matrix by one of three schemes, then
 * copies it to world. Free flight and orbit add their turns to the matrix itself, while first
 * person keeps running angles and rebuilds the orientation from them at each call. The position
 * lives in elements 12 to 14 of the matrix.
 */
#include "scenekit/camera.h"

#include <cstdio>
#include <utility>

namespace {

// Steps become whole degrees by truncating division: -7 / 8 is 0.
int32_t q8(int32_t v) { return v / 8; }
// Orbit turns about twice as far per step as the other modes: 20 gives 5 degrees here and 2 with
// q8.
int32_t q4(int32_t v) { return v / 4; }
float rad(int32_t d) { return static_cast<float>(d * 3.141593 / 180.0); }

// Half of the 3.141593 used in rad, so the limit is exactly 90 degrees on that scale.
constexpr double PITCH_LIMIT = 1.5707965;
constexpr double FULL_TURN = 6.283186;

float clamp_angle(float a) {
  if (double(a) > PITCH_LIMIT) return static_cast<float>(PITCH_LIMIT);
  if (double(a) < -PITCH_LIMIT) return static_cast<float>(-PITCH_LIMIT);
  return a;
}

void turn(matrix4& m, int32_t x_deg, int32_t y_deg, int32_t z_deg) {
  if (x_deg) matrix4_rotate_x_deg(m, x_deg);
  if (y_deg) matrix4_rotate_y_deg(m, y_deg);
  if (z_deg) matrix4_rotate_z_deg(m, z_deg);
}

void first_person(camera& c, int32_t rx, int32_t ry, int32_t rz, float mx, float my, float mz) {
  c.angles = vector3_add(c.angles, vector3(rad(q8(-rx)), rad(q8(-ry)), rad(q8(rz))));
  c.angles.x = clamp_angle(c.angles.x);
  while (double(c.angles.y) > FULL_TURN) c.angles.y = static_cast<float>(double(c.angles.y) - FULL_TURN);
  while (c.angles.y < 0.0f) c.angles.y = static_cast<float>(double(c.angles.y) + FULL_TURN);
  c.angles.z = clamp_angle(c.angles.z);
  // The orientation is rebuilt from the angles; the position carries over.
  // The move comes after the yaw and before pitch and roll, so walking
  // stays level whatever the pitch.
  const float t[3] = {c.model.m[12], c.model.m[13], c.model.m[14]};
  matrix4_identity(c.model);
  c.model.m[12] = t[0];
  c.model.m[13] = t[1];
  c.model.m[14] = t[2];
  // The z axis starts mirrored, as in the matrices camera_reset sets up.
  c.model.m[10] = -1.0f;
  matrix4_rotate_y(c.model, c.angles.y);
  matrix4_translate(c.model, mx, my, mz);
  matrix4_rotate_x(c.model, c.angles.x);
  matrix4_rotate_z(c.model, c.angles.z);
}

void orbit(camera& c, int32_t rx, int32_t ry, int32_t rz, float mz) {
  turn(c.model, q4(-rx), q4(-ry), q4(rz));
  c.distance -= mz;
  // Going back to the centre first keeps the previous call's offset from adding up. From distance
  // 10 a z step of 3 then places the camera 7 from the centre.
  c.model.m[12] = c.centre.x;
  c.model.m[13] = c.centre.y;
  c.model.m[14] = c.centre.z;
  matrix4_translate(c.model, 0.0f, 0.0f, -c.distance);
}

}  // namespace

// A camera built without a mode flies freely (mode 0).
camera::camera() { camera_reset(*this); }

camera::camera(std::string n, int32_t m) : mode(m) {
  name = std::move(n);
  std::printf("%d\n", mode);
  camera_reset(*this);
}

void camera_apply(camera& c, int32_t rx, int32_t ry, int32_t rz, float mx, float my, float mz) {
  switch (c.mode) {
    case 0:
      turn(c.model, q8(-rx), q8(-ry), q8(rz));
      matrix4_translate(c.model, mx, my, mz);
      break;
    case 1: first_person(c, rx, ry, rz, mx, my, mz); break;
    case 2: orbit(c, rx, ry, rz, mz); break;
    default: break;
  }
  matrix4_assign(c.world, c.model);
}

void camera_reset(camera& c) {
  c.distance = 10.0f;
  matrix4_identity(c.base_matrix);
  c.base_matrix.m[10] = -1.0f;
  matrix4_rotate_y_deg(c.base_matrix, 180);
  for (matrix4& k : c.key_frames) {
    matrix4_identity(k);
    k.m[10] = -1.0f;
  }
  // The model matrix keeps its orientation here, but the next mode 1 call rebuilds it from these
  // zeroed angles.
  c.angles = vector3();
}
