/*
 * Checks camera_apply and camera_reset by comparing whole matrices with expected ones built from
 * the same matrix4 helpers, starting at an identity whose element 10 is -1. The mode picks the
 * path: 0 and 1 turn one degree per 8 units of input, 2 orbits a centre at a distance with one
 * degree per 4, and the other values tried only copy model into world. State builds up in the
 * camera, so a later call in a test starts from what the earlier ones left.
 */
#include "scenekit/camera.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

matrix4 mirrored() {
  matrix4 m;
  matrix4_identity(m);
  m.m[10] = -1.0f;
  return m;
}

// Bitwise, so 0.0 and -0.0 differ: an expected matrix must come out of its operations exactly as
// the camera's does.
bool same(const matrix4& a, const matrix4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

camera with_mode(int32_t mode) {
  camera c;
  c.mode = mode;
  return c;
}

}  // namespace

TEST(Camera, SmallStepsTurnNothingAndNineTurnsOneDegree) {
  for (int32_t mode : {0, 1}) {
    camera c = with_mode(mode);
    camera_apply(c, -7, 7, -7, 0, 0, 0);
    EXPECT_TRUE(same(c.model, mirrored())) << mode;
    EXPECT_TRUE(same(c.world, c.model));
  }
  camera c = with_mode(0);
  camera_apply(c, 9, 0, 0, 0, 0, 0);  // q8(-9) = -1
  matrix4 want = mirrored();
  matrix4_rotate_x_deg(want, -1);
  EXPECT_TRUE(same(c.model, want));
  // Mode 2 turns on quarters: 3 nothing, 4 one degree (q4(-4) = -1).
  camera o = with_mode(2);
  camera_apply(o, 0, 3, 0, 0, 0, 0);
  matrix4 still = mirrored();
  matrix4_translate(still, 0, 0, -10);
  EXPECT_TRUE(same(o.model, still));
  camera_apply(o, 0, 4, 0, 0, 0, 0);
  matrix4 turned = still;
  // The orbit turns about the centre, so the old offset of -10 is cleared before the rotation and
  // applied again after it.
  turned.m[12] = turned.m[13] = turned.m[14] = 0;
  matrix4_rotate_y_deg(turned, -1);
  matrix4_translate(turned, 0, 0, -10);
  EXPECT_TRUE(same(o.model, turned));
}

TEST(Camera, FirstPersonClampsWrapsAndRebuilds) {
  camera c = with_mode(1);
  camera_apply(c, -800, 8, 800, 0, 0, 0);  // 100 degrees of pitch and roll, -1 of yaw
  EXPECT_EQ(c.angles.x, 1.5707964897155762f);
  EXPECT_EQ(c.angles.z, 1.5707964897155762f);
  // One degree below zero wraps by a full turn: about -0.01745 + 6.28319 = 6.26573.
  const float one = static_cast<float>(-1 * 3.141593 / 180.0);
  EXPECT_EQ(c.angles.y, static_cast<float>(double(one) + 6.283186));
  EXPECT_LT(double(c.angles.y), 6.283186);
  // Each call turns by -100 degrees. From the +90 limit the first reaches about -10; the second
  // runs past -90 and is clamped.
  camera_apply(c, 800, 0, -800, 0, 0, 0);
  camera_apply(c, 800, 0, -800, 0, 0, 0);
  EXPECT_EQ(c.angles.x, -1.5707964897155762f);
  EXPECT_EQ(c.angles.z, -1.5707964897155762f);

  // All steps zero still rebuild the orientation; the position stays.
  camera r = with_mode(1);
  // m[1] is stray orientation that the rebuild must wipe, m[12] is position that it must keep.
  r.model.m[1] = 0.5f;
  r.model.m[12] = 3.0f;
  camera_apply(r, 0, 0, 0, 0, 0, 0);
  matrix4 want = mirrored();
  want.m[12] = 3.0f;
  EXPECT_TRUE(same(r.model, want));
  EXPECT_TRUE(same(r.world, want));

  // Walking follows the yaw only: pitched up, a move along z stays level.
  camera w = with_mode(1);
  w.angles.x = 1.0f;
  camera_apply(w, 0, 0, 0, 0, 0, 2);
  EXPECT_EQ(w.model.m[13], 0.0f);
  EXPECT_EQ(w.model.m[14], -2.0f);
}

TEST(Camera, OrbitZoomsPastTheCentre) {
  camera c = with_mode(2);
  c.centre = {1, 2, 3};
  // The zoom is subtracted and may cross zero: 10 - 12 = -2.
  camera_apply(c, 0, 0, 0, 50, 50, 12);  // mx and my ignored
  EXPECT_EQ(c.distance, -2.0f);
  // Element 10 is -1: the camera stands at centre + 2 along -z.
  EXPECT_EQ(c.model.m[12], 1.0f);
  EXPECT_EQ(c.model.m[13], 2.0f);
  EXPECT_EQ(c.model.m[14], 1.0f);
}

TEST(Camera, OtherModesOnlyCopy) {
  for (int32_t mode : {3, -1}) {
    camera c = with_mode(mode);
    c.model.m[7] = 4.0f;
    const matrix4 before = c.model;
    camera_apply(c, 80, 80, 80, 1, 1, 1);
    EXPECT_TRUE(same(c.model, before));
    EXPECT_TRUE(same(c.world, before));
    EXPECT_EQ(c.distance, 10.0f);
  }
}

TEST(Camera, ResetRestoresStartValuesOnly) {
  testing::internal::CaptureStdout();
  camera c("eye", 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "2\n");
  EXPECT_EQ(c.name, "eye");
  c.centre = {1, 1, 1};
  // Moves distance to 10 - 3 = 7 and turns the model, so the reset has one value to restore and
  // one to leave alone.
  camera_apply(c, 40, 0, 0, 0, 0, 3);
  const matrix4 model = c.model;
  c.angles = {1, 2, 3};
  c.key_frames[19].m[0] = 9.0f;
  matrix4_zero(c.base_matrix);
  camera_reset(c);
  EXPECT_EQ(c.distance, 10.0f);
  for (const matrix4& k : c.key_frames) EXPECT_TRUE(same(k, mirrored()));
  matrix4 base = mirrored();
  matrix4_rotate_y_deg(base, 180);
  EXPECT_TRUE(same(c.base_matrix, base));
  EXPECT_EQ(c.angles.x + c.angles.y + c.angles.z, 0.0f);
  EXPECT_TRUE(same(c.model, model));
  EXPECT_EQ(c.centre.x, 1.0f);
  EXPECT_EQ(c.mode, 2);
  // Built without a mode, a camera flies freely.
  EXPECT_EQ(camera().mode, 0);
}
