#pragma once
// Shared by the particles tests: the picture-source fixture with the module
// reset around each test, the five pictures packed at the canvas size of
// the frame, and drawers that record each shape the render asks for.
#include <cstring>
#include <string>
#include <vector>

#include "core/startup/clock.h"
#include "sources/production/particles.h"
#include "sources/production/sources.h"
#include "sources/production/tavrel.h"
#include "tests/gfx/support/pictures.h"
#include "tests/sources/picture/source_fixture.h"

namespace particles_test {

inline const char* const COLORS = "kelmlogo\\colors-pestre.tga";
inline const char* const YEARS = "kelmlogo\\30years_2x.png";
inline const char* const MASK = "kelmlogo\\30years_mask_2x.png";
inline const char* const LOGO = "kelmlogo\\kelmlogo_trans_2x.png";

// One shape the render asked for.
struct shape {
  char kind;  // 'q' quad, 'r' ribbon
  float x, y, size;
  uint8_t alpha;
  bool stuck_rgb;  // the quad was given a stuck colour
};
inline std::vector<shape> shapes;

inline uint8_t rec_quad(uint32_t*, int32_t, float x, float y, float size, const uint8_t*, int32_t, uint8_t* stuck,
                        float, float, float, uint8_t alpha) {
  shapes.push_back({'q', x, y, size, alpha, stuck != nullptr});
  return 0;
}
inline void rec_ribbon(uint32_t*, int32_t, const uint8_t*, float x, float y, float size, float, float, float,
                       uint8_t alpha) {
  shapes.push_back({'r', x, y, size, alpha, false});
}

class ParticlesTest : public src_test::SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    particles_reset();
    shapes.clear();
  }
  void TearDown() override {
    particles_reset();
    tavrel_reset();  // the start-up loads it in every run
    shapes.clear();
    SourceTest::TearDown();
  }

  // The five pictures at the canvas size (years: a non-white shape of
  // 0x00112233 in the top-left quarter, on white; the mask's byte is the
  // pixel index % 256), except skip; side shrinks them to side x side.
  void pack_pictures(const std::string& skip = "", int32_t side = 0) {
    const int32_t w = side ? side : 2 * gfx_frame_width, h = side ? side : 2 * gfx_frame_height;
    if (skip != COLORS)
      pack_tga(COLORS, 4, 1, true, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(0x3F << (8 * (x % 3))); });
    fixture::bytes years, mask, logo;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool shape = x < w / 2 && y < h / 2;
        for (uint8_t b : {uint8_t(shape ? 0x11 : 0xFF), uint8_t(shape ? 0x22 : 0xFF), uint8_t(shape ? 0x33 : 0xFF),
                          uint8_t(shape ? 0x00 : 0xFF)})
          years.push_back(b);
        mask.push_back(uint8_t(x + y * w));
        for (uint8_t b : {uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(255)}) logo.push_back(b);
      }
    if (skip != YEARS) items.push_back({YEARS, fixture::png(w, h, 4, years), PACK_FORM_PACKED});
    if (skip != MASK) items.push_back({MASK, fixture::png(w, h, 1, mask), PACK_FORM_PACKED});
    if (skip != LOGO) items.push_back({LOGO, fixture::png(w, h, 4, logo), PACK_FORM_PACKED});
    open_pack();
  }
  // Loads the source and attaches it to the decks at record clock ms.
  void ready(std::initializer_list<int> decks = {0}, int32_t ms = 1000) {
    load({"particles"});
    rec_clock = ms;
    for (int d : decks) attach(d, "particles");
  }
  static particles_state& st(int d = 0) { return *state<particles_state>(d); }
  static void record_shapes() {
    particles_draw = {rec_quad, rec_ribbon};
    shapes.clear();
  }
  // Renders deck d at elapsed ms after its attach.
  void render_at(int64_t elapsed, int d = 0) {
    rec_clock = int32_t(st(d).start_time + elapsed);
    render(d);
  }
  std::vector<uint32_t> frame_of(int d = 0) const {
    return std::vector<uint32_t>(out_ptr[d], out_ptr[d] + size_t(gfx_frame_width) * (gfx_frame_height + 1));
  }
  static std::vector<uint8_t> pools() {
    std::vector<uint8_t> b(sizeof particles.particle_pool + sizeof particles.dust_pool);
    std::memcpy(b.data(), particles.particle_pool, sizeof particles.particle_pool);
    std::memcpy(b.data() + sizeof particles.particle_pool, particles.dust_pool, sizeof particles.dust_pool);
    return b;
  }
};

}  // namespace particles_test
