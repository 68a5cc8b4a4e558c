#include "scenekit/light.h"

#include <gtest/gtest.h>

#include "tests/scenekit/kit_fixture.h"

namespace {

class LightTest : public KitGlTest {
 protected:
  static void expect_colour(GLenum name, GLenum which, float rgb, float a) {
    float c[4];
    glGetLightfv(name, which, c);
    EXPECT_FLOAT_EQ(c[0], rgb);
    EXPECT_FLOAT_EQ(c[1], rgb);
    EXPECT_FLOAT_EQ(c[2], rgb);
    EXPECT_EQ(c[3], a);
  }
};

}  // namespace

TEST_F(LightTest, FalloffInSquaredDistance) {
  const struct {
    float outer, inner, intensity, distance, f;
  } rows[] = {
      {0, 5, 0.3f, 100, 1},         // no falloff at all
      {3, 1, 0.7f, 0, 0.7f},        // at the light
      {3, 1, 1, 2, 0.625f},         // (9 - 4) / (9 - 1)
      {3, 1, 1, 3, 0},              // at the outer radius
      {3, 1, 1, 5, 0},              // beyond
      {2, 3, 0.5f, 2.5f, 0.5f},     // inner beyond outer: a step
      {2, 3, 0.5f, 3, 0},
      {2, 2, 0.5f, 2, 0},           // equal radii: no division
      {-3, -1, 1, 2, 0.625f},       // negative radii as their absolute values
  };
  for (const auto& r : rows) {
    light l(7, GL_LIGHT3, r.outer, r.inner, r.intensity);
    l.model.m[12] = 1.0f;
    l.model.m[14] = 2.0f;
    light_apply_at(l, {1.0f, r.distance, 2.0f});
    expect_colour(GL_LIGHT3, GL_AMBIENT, 0.3f * r.f, 1.0f);
    expect_colour(GL_LIGHT3, GL_DIFFUSE, 0.5f * r.f, 1.0f);
    expect_colour(GL_LIGHT3, GL_SPECULAR, 0.3f * r.f, 1.0f);
    float pos[4];
    glGetLightfv(GL_LIGHT3, GL_POSITION, pos);
    EXPECT_EQ(pos[0], 1.0f);
    EXPECT_EQ(pos[2], 2.0f);
    EXPECT_EQ(pos[3], 1.0f);
    // The fields keep their colours.
    EXPECT_EQ(l.diffuse[0], 0.5f);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LightTest, SwitchesLeftAsDocumented) {
  {
    light l(0, GL_LIGHT5, 0, 0, 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT5));  // the constructor sets it up
    glDisable(GL_LIGHT5);
    glEnable(GL_LIGHTING);
    movable& m = l;
    m.draw();  // light_apply: own colours, lighting off, light on
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT5));
    expect_colour(GL_LIGHT5, GL_DIFFUSE, 0.5f, 1.0f);
    for (bool lit : {false, true}) {
      lit ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
      light_apply_at(l, {});
      EXPECT_EQ(bool(glIsEnabled(GL_LIGHTING)), lit);
    }
  }
  EXPECT_FALSE(glIsEnabled(GL_LIGHT5));  // the destructor turns it off
  // A name outside the eight makes no light call, destruction included.
  {
    light bad(0, GL_LIGHT0 + 8, 0, 0, 1);
    light_apply(bad);
    light_apply_at(bad, {});
  }
  for (GLenum n = GL_LIGHT0; n <= GL_LIGHT7; ++n) EXPECT_FALSE(glIsEnabled(n));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
