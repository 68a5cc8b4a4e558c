#pragma once
// A movable that turns integer rotation steps (mouse-style deltas) and float
// movement steps into its model matrix: free flight (mode 0), first person
// with clamped pitch and roll and wrapped yaw (mode 1), or orbit round a
// centre at a zoomable distance (mode 2). Every application ends by copying
// model into world.
#include <cstdint>
#include <string>

#include "scenekit/movable.h"

class camera : public movable {
 public:
  camera();
  // Prints the mode and a line break.
  camera(std::string name, int32_t mode);

  float distance = 0.0f;  // orbit distance; each mode-2 application subtracts its z step
  matrix4 key_frames[20];  // start values for the owner; read by no camera operation
  matrix4 base_matrix;
  vector3 centre;  // orbit centre
  vector3 angles;  // mode 1's pitch, yaw and roll in radians
  int32_t mode = 0;  // any value but 0, 1 and 2 only copies the matrix
};

void camera_apply(camera& c, int32_t rx, int32_t ry, int32_t rz, float mx, float my, float mz);
// The start values; model, world, centre, mode and name stay as they are.
void camera_reset(camera& c);
