#pragma once
// Shared by the tests of the vectvid, geoplay and spectrum sources: the
// picture-source fixture with the three modules, the renderer and the sound
// spectrum reset around each test, files built byte by byte into the
// fixture pack and tiny ".3d" meshes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/3d/render.h"
#include "sources/media/geoplay/geoplay.h"
#include "sources/media/spectrum/spectrum.h"
#include "sources/media/vectvid/vectvid.h"
#include "tests/gfx/3d/mesh_fixture.h"
#include "tests/sources/picture/source_fixture.h"

namespace vector_test {

using bytes = std::vector<uint8_t>;
using mesh_fixture::object3d;

inline bytes cat(std::initializer_list<bytes> parts) {
  bytes b;
  for (const bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
inline bytes repeat(const bytes& part, int n) {
  bytes b;
  for (int k = 0; k < n; ++k) b.insert(b.end(), part.begin(), part.end());
  return b;
}

// A malloc'd copy of exactly b's size (at least one byte), so that a read
// past a file's end is caught; the caller frees it.
inline uint8_t* exact_copy(const bytes& b) {
  auto* p = static_cast<uint8_t*>(std::malloc(std::max<size_t>(b.size(), 1)));
  if (!b.empty()) std::memcpy(p, b.data(), b.size());
  return p;
}

// A small flat-shaded object in file axes (x, depth, height): a cube of
// side 2h about the origin.
inline object3d cube(float h) { return mesh_fixture::cube3d(h); }

class VectorTest : public src_test::SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    fresh();
  }
  void TearDown() override {
    fresh();
    SourceTest::TearDown();
  }
  // Everything anew (the pack emptied too) at a frame size.
  void resize(int32_t w, int32_t h) {
    fresh();
    finish();
    start(w, h);
    fresh();
    items.clear();
  }
  static void fresh() {
    vectvid_reset();
    geoplay_reset();
    spectrum_source_reset();
    r3d_reset();
    spectrum_reset();
    clock_vars_reset();
  }

  void pack_bytes(const std::string& name, const bytes& b) { items.push_back({name, b, PACK_FORM_PACKED}); }
  void pack_mesh(const std::string& name, const object3d& o) { pack_bytes(name, mesh_fixture::write_3d({o})); }

  static void clock_at(int32_t ms) { rec_clock_store(ms); }

  // Lit pixels of deck d and their bounding box.
  struct lit_box {
    int32_t count = 0, x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
  };
  lit_box lit(int d) const {
    lit_box b;
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x)
        if (at(d, x, y) & 0xFFFFFF) {
          ++b.count;
          b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y);
          b.x2 = std::max(b.x2, x), b.y2 = std::max(b.y2, y);
        }
    return b;
  }
  void fill_out(int d, uint32_t v) {
    std::fill(out[d].begin(), out[d].end(), v);
    out_ptr[d] = out[d].data();
  }
};

}  // namespace vector_test
