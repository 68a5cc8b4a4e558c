#pragma once
// Shared by the gridconnect tests: the picture-source fixture with the
// source's module and the renderer's slots reset around each test, flat
// grids written into the pack as "gridconnect\grid.3d", and a line drawer
// that records the lines instead of drawing them.
#include <cstring>
#include <string>
#include <vector>

#include "core/startup/clock.h"
#include "gfx/3d/render.h"
#include "sources/3d/gridconnect/gridconnect.h"
#include "sources/3d/sources.h"
#include "sources/production/tavrel.h"
#include "tests/gfx/3d/mesh_fixture.h"
#include "tests/sources/picture/source_fixture.h"

namespace gridconnect_test {

struct line_drawn {
  int32_t x1, y1, x2, y2;
  uint8_t r, g, b, alpha, skip_first;
};
inline std::vector<line_drawn> lines;
inline void record_line(uint32_t*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* c, uint8_t alpha,
                        uint8_t skip_first) {
  lines.push_back({x1, y1, x2, y2, c[0], c[1], c[2], alpha, skip_first});
}

// A flat grid of nx x nz vertices in the mesh's x-z plane spanning
// -span..span on both axes, two triangles a cell. The file keeps its height
// third: the grid's file y is the loaded z.
inline mesh_fixture::object3d flat_grid(int nx, int nz, float span = 100.0f) {
  mesh_fixture::object3d o;
  for (int k = 0; k < nz; ++k)
    for (int i = 0; i < nx; ++i) {
      const float x = -span + 2 * span * float(i) / float(nx - 1);
      const float z = -span + 2 * span * float(k) / float(nz - 1);
      o.vertices.push_back({x, z, 0.0f, 0.0f, 0.0f});
    }
  for (int k = 0; k + 1 < nz; ++k)
    for (int i = 0; i + 1 < nx; ++i) {
      const uint16_t a = uint16_t(k * nx + i);
      o.faces.push_back({a, uint16_t(a + 1), uint16_t(a + nx + 1)});
      o.faces.push_back({a, uint16_t(a + nx + 1), uint16_t(a + nx)});
    }
  return o;
}

class GridconnectTest : public src_test::SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    reset_all();
  }
  void TearDown() override {
    reset_all();
    tavrel_reset();  // the start-up loads it in every run
    SourceTest::TearDown();
  }
  static void reset_all() {
    gridconnect_reset();
    r3d_reset();
    lines.clear();
  }

  void pack_grid(int nx, int nz) {
    items.push_back({"gridconnect\\grid.3d", mesh_fixture::write_3d({flat_grid(nx, nz)}), PACK_FORM_PACKED});
  }
  // The pack (with or without a grid), the source loaded and in the decks.
  void ready(std::initializer_list<int> decks = {0}) {
    open_pack();
    load({"gridconnect"});
    for (int d : decks) attach(d, "gridconnect");
  }
  // The fixture's folder and pack again, on a frame of w x h.
  void start_again_at(int32_t w, int32_t h) {
    finish();
    start(w, h);
    reset_all();
  }
  static gridconnect_state& st(int d = 0) { return *state<gridconnect_state>(d); }
  static void record() {
    gridconnect.line = record_line;
    lines.clear();
  }
  std::vector<uint32_t> frame_of(int d = 0) const {
    return std::vector<uint32_t>(out_ptr[d], out_ptr[d] + size_t(gfx_frame_width) * gfx_frame_height);
  }
};

}  // namespace gridconnect_test
