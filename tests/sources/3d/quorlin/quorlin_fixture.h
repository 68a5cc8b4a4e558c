/*
 * The suite set-up builds the point, needle and particle arrays over a checkerboard mask and keeps
 * a copy; each test starts by writing that copy back, because tests and the source change the
 * global arrays in place. A test then sends messages to the source with its own state: lines and
 * time steps first, then a render, all timed by rec_clock.
 */
#pragma once
// Shared by the quorlin tests: the picture-source fixture over layouts
// built once per test binary (they take seconds) and restored before each
// test, and a slot state driven straight through the entry function.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/startup/clock.h"
#include "sources/3d/quorlin/quorlin.h"
#include "sources/3d/sources.h"
#include "tests/sources/picture/source_fixture.h"

namespace quorlin_test {

// The mask: zero in a checkerboard of 64-pixel squares, 255 elsewhere.
inline uint8_t mask_byte(int32_t x, int32_t y) { return ((x / 64 + y / 64) % 2) ? 255 : 0; }

// Frees the picture's old pixels before replacing them, so they must be null or come from malloc.
// A fill_only of 0 selects the checkerboard, so a uniform mask needs a non-zero byte.
inline void mask_set(int32_t w, int32_t h, uint8_t type, uint8_t fill_only = 0) {
  std::free(quorlin_picture.pixels);
  const size_t bytes = size_t(w) * h * (type == PIC_32BIT ? 4 : 1);
  auto* px = static_cast<uint8_t*>(std::malloc(bytes));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = fill_only ? fill_only : mask_byte(x, y);
  quorlin_picture = {type, w, h, px, nullptr, nullptr, 0};
}

// The member initialisers copy the global arrays at construction, so build one only after
// build_layouts() has run.
struct layouts {
  std::vector<quorlin_point> points{quorlin_points, quorlin_points + QUORLIN_POINTS};
  std::vector<quorlin_needle> needles{quorlin_needles, quorlin_needles + QUORLIN_NEEDLES};
  std::vector<quorlin_particle> particles{quorlin_particles, quorlin_particles + QUORLIN_PARTICLES};
  void restore() const {
    std::memcpy(quorlin_points, points.data(), sizeof quorlin_points);
    std::memcpy(quorlin_needles, needles.data(), sizeof quorlin_needles);
    std::memcpy(quorlin_particles, particles.data(), sizeof quorlin_particles);
  }
};

// Needs the mask in place first, as generator C reads it for slot 3. The argument is the slot,
// which is also the number of the scene that uses it.
inline void build_layouts() {
  quorlin_field_init_a(0);
  quorlin_field_init_d(1);
  quorlin_field_init_b(2);
  quorlin_field_init_c(3);
  quorlin_field_init_d(4);
}

class QuorlinTest : public src_test::SourceTest {
 public:
  static void SetUpTestSuite() {
    quorlin_reset();
    mask_set(QUORLIN_MASK_W, QUORLIN_MASK_H, PIC_8BIT);
    build_layouts();
    built = std::make_unique<layouts>();
  }
  static void TearDownTestSuite() {
    built.reset();
    quorlin_reset();
  }
  static inline std::unique_ptr<layouts> built;

 protected:
  void SetUp() override {
    start(320, 240);
    built->restore();
    quorlin_wave_amp = 0.0f;
    // Set before attach(), which takes start_time from this clock.
    rec_clock = 10000;
    attach();
  }
  void attach() {
    source_call rec;
    src_quorlin(MSG_ATTACH, &rec);
    // The attach message prepares the template; the test works on a copy, and any earlier state is
    // destroyed.
    st = std::make_unique<quorlin_state>(quorlin_template);
  }
  void line(const char* l) {
    source_call rec;
    rec.state = st.get();
    rec.line = l;
    src_quorlin(MSG_APPLY_LINE, &rec);
  }
  void step(uint8_t t) {
    source_call rec;
    rec.state = st.get();
    rec.time_step = t;
    src_quorlin(MSG_TIME_STEP, &rec);
  }
  void draw(uint8_t slot = 0) {
    source_call rec;
    rec.state = st.get();
    rec.slot = slot;
    // Every slot draws into the first output buffer, so lit() can read it back.
    rec.frame = &out_ptr[0];
    src_quorlin(MSG_RENDER, &rec);
  }
  // Time step then render at elapsed time e.
  void frame_at(int32_t e, uint8_t t = 20) {
    // After SetUp start_time is 10000, so e = 1000 puts the clock at 11000.
    rec_clock = st->start_time + e;
    step(t);
    draw();
  }
  int32_t lit() const {
    int32_t n = 0;
    // The mask drops the top byte, so only colour counts as lit.
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x) n += (at(0, x, y) & 0xFFFFFF) != 0;
    return n;
  }
  std::unique_ptr<quorlin_state> st;
};

}  // namespace quorlin_test
