#pragma once
// Shared by the kelmlogo tests: the picture-source fixture on a small frame
// with the module reset around each test, the source's pictures and logo
// mesh written into the pack, and one deck state driven straight through
// the entry function.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/startup/clock.h"
#include "gfx/tables.h"
#include "sources/3d/kelmlogo/kelmlogo.h"
#include "sources/3d/sources.h"
#include "tests/gfx/3d/mesh_fixture.h"
#include "tests/sources/picture/source_fixture.h"

namespace kelmlogo_test {

// The colour picture's pixel: its own place, so a disc's colour names its centre.
inline uint32_t colour_at(int32_t x, int32_t y) { return src_test::place(x, y, 0x5A); }

// A mesh of nf faces over a strip of vertices, face j on vertices j, j + 1, j + 2.
inline mesh_fixture::bytes strip_3ds(int nf) {
  std::vector<std::array<float, 3>> v;
  std::vector<std::array<uint16_t, 3>> f;
  for (int i = 0; i < nf + 2; ++i) v.push_back({float(i), float(i % 2), 0.0f});
  for (int j = 0; j < nf; ++j) f.push_back({uint16_t(j), uint16_t(j + 1), uint16_t(j + 2)});
  using mesh_fixture::operator+;
  return mesh_fixture::main_3ds(mesh_fixture::object_block("logo", mesh_fixture::vertex_list(v) + mesh_fixture::face_list(f)));
}

// The factorials the easing curves are computed with, as the graphics
// library's start-up leaves them.
inline void factorials() {
  for (int k = 0; k < 33; ++k) gfx_factorial[k] = k ? gfx_factorial[k - 1] * k : 1.0;
}

class KelmlogoTest : public src_test::SourceTest {
 protected:
  void SetUp() override {
    start(160, 120);
    kelmlogo_reset();
    factorials();
  }
  void TearDown() override {
    kelmlogo_reset();
    SourceTest::TearDown();
  }

  // A 32-bit picture of the frame's size (or w x h) in the pack.
  void picture32(const char* name, const src_test::pixel_fn& px, int32_t w = 0, int32_t h = 0) {
    pack_tga(name, w ? w : gfx_frame_width, h ? h : gfx_frame_height, true, px);
  }
  void mask(const src_test::pixel_fn& inside, int32_t w = 0, int32_t h = 0) {
    picture32(KELMLOGO_PIC_MASK, [inside](int32_t x, int32_t y) { return inside(x, y) ? KELMLOGO_INSIDE : 0xFFFFFFFFu; },
              w, h);
  }
  void colour() { picture32(KELMLOGO_PIC_COLOUR, colour_at); }
  void mesh(const mesh_fixture::bytes& b) { items.push_back({KELMLOGO_MESH_LOGO, b, PACK_FORM_PLAIN}); }
  // The pack as it stands, then message 0.
  void load_source() {
    open_pack();
    const source_call rec = call(src_kelmlogo, MSG_LOAD);
    EXPECT_EQ(rec.default_state, &kelmlogo.templ);
    EXPECT_EQ(rec.state_size, sizeof(kelmlogo_state));
  }
  // Mask inside in the frame's middle, the colour picture, a 10-face logo mesh.
  void load_standard() {
    mask([](int32_t x, int32_t y) { return x >= 20 && x < 140 && y >= 10 && y < 110; });
    colour();
    mesh(strip_3ds(10));
    load_source();
  }

  void attach_at(int32_t clock) {
    rec_clock_store(clock);
    call(src_kelmlogo, MSG_ATTACH);
    st = kelmlogo.templ;
  }
  // Deck 0's output at the given clock.
  std::vector<uint32_t> frame_at(int32_t clock) {
    rec_clock_store(clock);
    source_call rec;
    rec.state = &st;
    rec.frame = &out_ptr[0];
    src_kelmlogo(MSG_RENDER, &rec);
    return frame();
  }
  std::vector<uint32_t> frame() const {
    return {out_ptr[0], out_ptr[0] + size_t(gfx_frame_width) * gfx_frame_height};
  }
  static bool all_white(const std::vector<uint32_t>& f) {
    for (uint32_t p : f)
      if (p != 0xFFFFFFFFu) return false;
    return true;
  }
  kelmlogo_state st{};
};

}  // namespace kelmlogo_test
