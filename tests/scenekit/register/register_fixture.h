#pragma once
// The register scene on the kit's GL stage: a scene of 160 x 90 with its
// framebuffer object, every uniform set recorded, and small meshes and
// figures written into a fresh working folder.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/crt.h"
#include "scenekit/register/register_scene.h"
#include "tests/scenekit/kit_fixture.h"
#include "tests/scenekit/temp_cwd.h"

struct uniform_set {
  int32_t slot;
  std::string name;
  float value;
};

inline std::vector<uniform_set> recorded_uniforms;

inline void record_uniform(int32_t slot, const char* name, float value) {
  recorded_uniforms.push_back({slot, name, value});
}

// A square of two triangles round the origin in the x-y plane, one group.
inline const char* const SQUARE = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\no square\nf 1 2 3\nf 1 3 4\n";

// A root and one child; two frames of rest pose.
inline const char* const FIGURE =
    "HIERARCHY ROOT hip { OFFSET 0 0 0 CHANNELS 3 Zrotation Xrotation Yrotation "
    "JOINT chest { OFFSET 0 10 0 CHANNELS 3 Zrotation Xrotation Yrotation End Site { OFFSET 0 10 0 } } } "
    "MOTION Frames: 2 Frame Time: 0.0333333 0 0 0 0 0 0\n0 0 0 0 0 0\n";

class RegisterTest : public ::testing::Test {
 protected:
  static constexpr int W = 160;
  static constexpr int H = 90;

  void SetUp() override {
    kit_stage_reset();
    scenekit_gl_reset();
    register_reset();
    framedriver_reset();
    LV_EGL_OR_SKIP();
    ASSERT_TRUE(kit_stage_open(16, 12));
    ASSERT_TRUE(scenekit_gl_init());
    scene = std::make_unique<register_scene>();
    scene->width = W;
    scene->height = H;
    fbo_create(*scene);
    recorded_uniforms.clear();
    shader_set_float_hook = record_uniform;
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  void TearDown() override {
    shader_set_float_hook = nullptr;
    recorded_uniforms.clear();
    scene.reset();
    kit_stage_reset();
    scenekit_gl_reset();
    register_reset();
    framedriver_reset();
  }

  void load_mesh(objmesh& m, const std::string& obj) {
    temp_cwd::write("m.obj", obj);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(objmesh_load(m, "m.obj", false));
    testing::internal::GetCapturedStdout();
  }

  // The two-triangle square in meshes 1, 2 and 6-11; 19 groups of one
  // triangle in mesh 0; in mesh 8 groups 0, 1 and 2 of 1, 2 and 4
  // triangles, so a count tells the groups apart.
  void load_meshes() {
    for (int i : {1, 2, 6, 7, 9, 10, 11}) load_mesh(scene->meshes[i], SQUARE);
    std::string parts = "v 0 0 0\nv 0.1 0 0\nv 0 0.1 0\n";
    for (int g = 0; g < 19; ++g) parts += "o p" + std::to_string(g) + "\nf 1 2 3\n";
    load_mesh(scene->meshes[0], parts);
    std::string groups = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\no g0\nf 1 2 3\no g1\nf 1 2 3\nf 1 3 4\no g2\n";
    groups += "f 1 2 3\nf 1 3 4\nf 1 2 4\nf 2 3 4\n";
    load_mesh(scene->meshes[8], groups);
  }

  // body_a draws bone lines (mode 0), body_b the part mesh (mode 1).
  void make_bodies() {
    temp_cwd::write("f.bvh", FIGURE);
    testing::internal::CaptureStdout();
    figure_a = std::make_unique<body>("f.bvh");
    figure_b = std::make_unique<body>("f.bvh");
    testing::internal::GetCapturedStdout();
    figure_a->draw_mode = 0;
    figure_b->draw_mode = 1;
    scene->body_a = figure_a.get();
    scene->body_b = figure_b.get();
  }

  void render(int32_t fx, float t, float pos_y = 0.0f, float beat = 0.0f) {
    register_render(*scene, fx, t, beat, 0.25f, 0.75f, pos_y);
  }

  std::vector<uint8_t> picture() const {
    return std::vector<uint8_t>(scene->readback[0].get(), scene->readback[0].get() + W * H * 4);
  }

  // B, G, R, A of readback[which] at (x, y), row 0 at the bottom.
  uint32_t pixel(int which, int x, int y) const {
    uint32_t p;
    std::memcpy(&p, scene->readback[which].get() + (size_t(y) * W + x) * 4, 4);
    return p;
  }

  // Primitives generated while one frame renders.
  GLuint primitives(int32_t fx, float t, float pos_y = 0.0f) {
    GLuint query = 0, count = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    render(fx, t, pos_y);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
  }

  std::vector<uniform_set> named(const char* name) const {
    std::vector<uniform_set> out;
    for (const uniform_set& u : recorded_uniforms)
      if (u.name == name) out.push_back(u);
    return out;
  }

  temp_cwd cwd{"register"};
  std::unique_ptr<register_scene> scene;
  std::unique_ptr<body> figure_a, figure_b;
};
