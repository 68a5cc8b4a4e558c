#pragma once
// Shared by the m42 tests: the picture-source fixture with the m42 module
// reset around each test, event files written under "dat/" or into the
// pack, and drawers that record every primitive instead of drawing it.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/crt.h"
#include "core/startup/clock.h"
#include "sources/3d/m42/m42.h"
#include "sources/3d/sources.h"
#include "sources/production/tavrel.h"
#include "tests/sources/picture/source_fixture.h"

namespace m42_test {

// One recorded primitive.
struct drawn {
  char kind;  // 'l' line, 'd' dotted line, 'c' circle, 'b' broken circle
  int32_t x1, y1, x2, y2;  // circles: centre in x1, y1
  int32_t size;            // dotted step, circle radius; broken circles: radius
  int32_t density;
  uint8_t r, g, b;
  bool colour(uint8_t cr, uint8_t cg, uint8_t cb) const { return r == cr && g == cg && b == cb; }
};
inline std::vector<drawn> draws;

inline void rec_line(uint32_t*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* c, uint8_t, uint8_t) {
  draws.push_back({'l', x1, y1, x2, y2, 0, 0, c[0], c[1], c[2]});
}
inline void rec_dotted(uint32_t*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step, const uint8_t* c,
                       uint8_t, uint8_t) {
  draws.push_back({'d', x1, y1, x2, y2, step, 0, c[0], c[1], c[2]});
}
inline void rec_circle(uint32_t*, int32_t cx, int32_t cy, int32_t r, const uint8_t* c, int32_t) {
  draws.push_back({'c', cx, cy, 0, 0, r, 0, c[0], c[1], c[2]});
}
// The graphics library's broken circle draws its eight thresholds first;
// the recorder draws them too, so the sequence stays that of a real frame.
inline void rec_broken(uint32_t*, int32_t cx, int32_t cy, int32_t r, int32_t density, const uint8_t* c, int32_t) {
  for (int k = 0; k < 8; ++k) crt_rand();
  draws.push_back({'b', cx, cy, 0, 0, r, density, c[0], c[1], c[2]});
}

inline size_t count(char kind) {
  size_t n = 0;
  for (const drawn& d : draws) n += d.kind == kind;
  return n;
}

// An event file of the given records.
inline std::vector<uint8_t> event_bytes(const std::vector<m42_event>& events) {
  std::vector<uint8_t> b(events.size() * sizeof(m42_event));
  for (size_t i = 0; i < events.size(); ++i) {
    const int32_t f[6] = {events[i].time,  events[i].channel, events[i].start,
                          events[i].shown, events[i].value_c, events[i].value_d};
    for (int k = 0; k < 6; ++k)
      for (int j = 0; j < 4; ++j) b[i * 24 + k * 4 + j] = uint8_t(uint32_t(f[k]) >> (8 * j));
  }
  return b;
}

class M42Test : public src_test::SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    m42_reset();
    draws.clear();
  }
  void TearDown() override {
    m42_reset();
    tavrel_reset();  // the start-up loads it in every run
    draws.clear();
    SourceTest::TearDown();
  }

  static void event_file(const std::vector<m42_event>& events) { dat_file("demos/m42/inst.dat", event_bytes(events)); }

  // Loads the source and puts it into the decks.
  static void ready(std::initializer_list<int> decks = {0}) {
    load({"m42"});
    for (int d : decks) attach(d, "m42");
  }
  static m42_state& st(int d = 0) { return *state<m42_state>(d); }

  static void record_draws() {
    m42_draw = {rec_line, rec_dotted, rec_circle, rec_broken};
    draws.clear();
  }

  // One frame of deck d: the time step, then the render.
  void frame(int d = 0, uint8_t time_step = 0) {
    step(d, time_step);
    render(d);
  }

  int32_t lit(int d = 0) const {
    int32_t n = 0;
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x) n += (at(d, x, y) & 0xFFFFFF) != 0;
    return n;
  }
  std::vector<uint32_t> frame_of(int d = 0) const {
    return std::vector<uint32_t>(out_ptr[d], out_ptr[d] + size_t(gfx_frame_width) * gfx_frame_height);
  }
};

// The same at 640 x 480, where the figures' sizes are whole numbers.
class M42Full : public M42Test {
 protected:
  void SetUp() override {
    start(640, 480);
    m42_reset();
    draws.clear();
  }
};

}  // namespace m42_test
