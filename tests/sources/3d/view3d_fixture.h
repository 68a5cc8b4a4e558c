#pragma once
// Shared by the model-viewer tests: the picture-source fixture with the
// model viewer's module reset around each test, and small meshes written
// into the fixture pack under "3dview\": a triangle, a tetrahedron and a
// 3 x 3 grid of vertices, all within +-2 units about their origin.
#include <cmath>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/3d/render.h"
#include "mixer/mixer.h"
#include "sources/3d/sources.h"
#include "sources/3d/view3d.h"
#include "sources/production/tavrel.h"
#include "tests/gfx/3d/mesh_fixture.h"
#include "tests/sources/picture/source_fixture.h"

namespace view3d_test {

using mesh_fixture::object3d;

// File axes: x, depth, height (loaded as x, z, y).
inline object3d triangle() {
  object3d o;
  o.vertices = {{-1, 0, -1, 0, 0}, {1, 0, -1, 1, 0}, {0, 0, 1, 0.5f, 1}};
  o.faces = {{0, 1, 2}};
  return o;
}

inline object3d tetrahedron(float s = 1.0f) {
  object3d o;
  o.vertices = {{-s, -s, -s, 0, 0}, {s, -s, -s, 1, 0}, {0, s, -s, 0.5f, 1}, {0, 0, s, 0.5f, 0.5f}};
  o.faces = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
  return o;
}

// A 3 x 3 grid of vertices in the x / height plane facing the viewer, eight
// triangles, step apart and raised by lift.
inline object3d grid(float step = 1.0f, float lift = 0.0f) {
  object3d o;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      o.vertices.push_back({(c - 1) * step, 0, (r - 1) * step + lift, c / 2.0f, r / 2.0f});
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      const uint16_t i = uint16_t(r * 3 + c);
      o.faces.push_back({i, uint16_t(i + 1), uint16_t(i + 4)});
      o.faces.push_back({i, uint16_t(i + 4), uint16_t(i + 3)});
    }
  return o;
}

class View3dTest : public src_test::SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    view3d_reset();
    r3d_reset();
    std::memset(mixer.deck_input_request, 0, sizeof mixer.deck_input_request);
    spectrum_reset();
  }
  void TearDown() override {
    view3d_reset();
    tavrel_reset();  // the start-up loads it in every run
    r3d_reset();
    spectrum_reset();
    SourceTest::TearDown();
  }

  void pack_mesh(const std::string& file, const object3d& o) {
    items.push_back({"3dview\\" + file, mesh_fixture::write_3d({o}), PACK_FORM_PACKED});
  }
  void pack_list(const std::string& text) { pack_text("3dview\\list.txt", text); }

  // Loads the source with the packed models and puts it into the decks.
  void ready(std::initializer_list<int> decks = {1}) {
    open_pack();
    load({"qd-3d"});
    for (int d : decks) attach(d, "qd-3d");
  }
  static view3d_state& st(int d = 1) { return *state<view3d_state>(d); }

  // The first model placed 500 units in front of the viewer.
  static void in_view(int d = 1) { apply(d, "pos_z,5000"); }

  static void clock_at(int32_t ms) { rec_clock = ms; }

  int32_t lit(int d) const {
    int32_t n = 0;
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x) n += (at(d, x, y) & 0xFFFFFF) != 0;
    return n;
  }
  std::vector<uint32_t> frame_of(int d) const {
    return std::vector<uint32_t>(out_ptr[d], out_ptr[d] + size_t(gfx_frame_width) * gfx_frame_height);
  }

  // The first object of a model's copy for slot s.
  static mesh_object* first_of(int32_t m, int32_t s = 1) { return view3d_object(view3d.model_copy_first, m, s); }
  static mesh_object* work_of(int32_t m, int32_t s = 1) { return view3d_object(view3d.model_copy_work, m, s); }
};

}  // namespace view3d_test
