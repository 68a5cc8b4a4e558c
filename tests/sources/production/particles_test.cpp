// The particles source: the restart from its seed, the particles' flow,
// the render's timeline, its two passes and the reveal, the quad's hit test
// and colour, and what it does with missing or small pictures.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/crt.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/pixel.h"
#include "gui/core/widget.h"
#include "gui/widgets/widgets.h"
#include "sources/production/pastelor.h"
#include "tests/sources/clock_jump.h"
#include "tests/sources/production/particles_fixture.h"

namespace {

using namespace particles_test;

TEST_F(ParticlesTest, EveryAttachSetsUpTheSameAnimationFromTheSeed) {
  pack_pictures();
  ready({0}, 500);
  EXPECT_EQ(st().start_time, 500);
  EXPECT_EQ(particles.templ.start_time, 500);
  const source_call rec = call(src_particles, MSG_FREE);
  EXPECT_EQ(rec.default_state, &particles.templ);
  EXPECT_EQ(rec.state_size, sizeof(particles_state));

  // Record 0 from the first draws after the seed: the left emitter at
  // (-100, H - 200), direction 1.2 x (0.4, -1.2).
  crt_srand(0x3537);
  const int32_t hits = crt_rand() % 7 + 1, k = crt_rand() & 63, jx = crt_rand() & 63, jy = crt_rand() & 63;
  const int32_t r1 = crt_rand(), r2 = crt_rand();
  const float VX = float(1.2 * 0.4f), VY = float(1.2 * -1.2f);
  const particle& p0 = particles.particle_pool[0];
  EXPECT_EQ(p0.hits_left, hits);
  EXPECT_EQ(p0.pos.x, (-200.0f - float(k) * VX) + float(jx) - 32);
  EXPECT_EQ(p0.pos.y, (2.0f * float(H - 200) - float(k) * VY) + float(jy) - 32);
  EXPECT_EQ(p0.kick.x, float(3 * (VX + (r1 & 31) / 256.0)));
  EXPECT_EQ(p0.kick.y, float(3 * (VY + (r2 & 31) / 256.0)));
  EXPECT_EQ(p0.kick.z, 0.0f);
  EXPECT_EQ(p0.stuck, 0);
  EXPECT_EQ(p0.stick_time, 0);

  // Five a millisecond from 750, 1,500 and 2,250.
  const std::pair<int, int32_t> delays[] = {{0, 750},     {4, 750},     {5, 751},     {6599, 2069},
                                            {6600, 1500}, {13199, 2819}, {13200, 2250}, {19799, 3569}};
  for (const auto& [i, d] : delays) EXPECT_EQ(particles.particle_pool[i].delay, d) << i;
  for (int j = 0; j < PARTICLES_DUST; j += 97) {
    const particle& d = particles.dust_pool[j];
    EXPECT_TRUE(d.pos.x >= W / 2 && d.pos.x < W / 2 + W && d.pos.y >= 0 && d.pos.y < 2 * H && d.pos.z >= 0 &&
                d.pos.z < 16)
        << j;
  }

  // The same pools after any attach, and the same frames for the same steps.
  const std::vector<uint8_t> first = pools();
  std::vector<uint32_t> frames[2];
  for (int run = 0; run < 2; ++run) {
    if (run) attach(0, "particles");
    EXPECT_TRUE(pools() == first) << run;
    for (int f = 1; f <= 3; ++f) {
      rec_clock = st().start_time + 4200 * f;
      step(0, 17);
      render(0);
    }
    frames[run] = frame_of();
  }
  EXPECT_TRUE(frames[0] == frames[1]);
}

TEST_F(ParticlesTest, OneStepFollowsTheFlowAndNothingMovesWhenItMustNot) {
  pack_pictures();
  ready({0}, 1000);
  particle& p = particles.particle_pool[0];
  const particle before = p;
  struct still_case {
    const char* what;
    int32_t elapsed;
    uint8_t time_step, stuck;
  };
  for (const still_case& c : {still_case{"time step 0", 5000, 0, 0}, still_case{"before the delay", 749, 17, 0},
                              still_case{"stuck", 5000, 17, 1}, still_case{"elapsed negative", -10, 17, 0}}) {
    p.stuck = c.stuck;
    rec_clock = 1000 + c.elapsed;
    step(0, c.time_step);
    p.stuck = 0;
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << c.what;
  }

  rec_clock = 1000 + 750;
  step(0, 1);
  const float C = float(750) * before.rate / 1000;
  const float dA = float(before.speed_a * std::sin(double(C))), dB = float(before.speed_b * std::cos(double(C)));
  float u = float(0.9997 * (before.flow.x + before.kick.x));
  u = float(u + before.amp_a * std::sin(double(before.angle_a)));
  u = float(u + before.amp_b * std::sin(double(before.angle_b)));
  float v = float((before.flow.y + before.kick.y) + 0.05 / (1 + double(before.phase)));
  v = float(v + before.amp_a * std::cos(double(before.angle_a)));
  v = float(v + before.amp_b * std::cos(double(before.angle_b)));
  const float w = before.flow.z + before.kick.z;
  EXPECT_EQ(p.flow.x, u);
  EXPECT_EQ(p.flow.y, v);
  EXPECT_EQ(p.kick.x, float(before.kick.x * 0.9));
  EXPECT_EQ(p.kick.y, float(before.kick.y * 0.9));
  EXPECT_EQ(p.pos.x, float(before.pos.x + 0.05 * u));
  EXPECT_EQ(p.pos.y, float(before.pos.y + 0.05 * v));
  EXPECT_EQ(p.pos.z, float(before.pos.z + 0.05 * w));
  EXPECT_EQ(p.phase, float(0.004 * before.size));
  EXPECT_EQ(p.angle_a, before.angle_a + dA);
  EXPECT_EQ(p.angle_b, before.angle_b + dB);
}

// particle_draw_quad on a 128 x 96 canvas over a synthetic shape picture.
class QuadTest : public ParticlesTest {
 protected:
  static constexpr int32_t CW = 2 * W, CH = 2 * H;
  std::vector<uint32_t> canvas = std::vector<uint32_t>(size_t(CW) * CH, 0xFFFFFF);
  std::vector<uint32_t> years = std::vector<uint32_t>(size_t(CW) * CH, 0x00112233);
  void SetUp() override {
    ParticlesTest::SetUp();
    particles.pic_years = {PIC_32BIT, CW, CH, reinterpret_cast<uint8_t*>(years.data()), nullptr, nullptr, 0};
  }
  void TearDown() override {
    particles.pic_years = {};
    ParticlesTest::TearDown();
  }
  // An unturned square at (x, y): corners (x, y + R), (x + R, y),
  // (x, y - R), (x - R, y).
  uint8_t quad(float x, float y, float size, uint8_t* stuck_rgb = nullptr, int32_t stick_time = 0,
               const uint8_t* rgb = nullptr) {
    static const uint8_t grey[3] = {9, 9, 9};
    const gfx_size_scope at_canvas(CW, CH);
    return particle_draw_quad(canvas.data(), 0, x, y, size, rgb ? rgb : grey, stick_time, stuck_rgb, 0, 0, 0, 255);
  }
};

TEST_F(QuadTest, HitsNeedEveryCornerAndTheCentreOnTheShape) {
  struct hit_case {
    const char* what;
    float x, y, size;
    int32_t white_x, white_y;  // a white pixel of the shape picture, or -1
    int32_t years_w;           // the shape picture's width (its rows stay CW apart in memory)
    uint8_t hit;
  };
  const hit_case cases[] = {
      {"R 30 inside", 60, 48, 15, -1, -1, CW, 1},
      {"R above 30", 60, 48, 15.01f, -1, -1, CW, 0},
      {"right corner at W2 - 1", CW - 31, 48, 15, -1, -1, CW, 1},
      {"right corner at W2", CW - 30, 48, 15, -1, -1, CW, 0},
      {"lower corner at H2", 60, CH - 30, 15, -1, -1, CW, 0},
      {"left corner off the canvas", 29, 48, 15, -1, -1, CW, 0},
      {"a white corner", 60, 48, 10, 80, 48, CW, 0},
      {"a white centre", 60, 48, 10, 60, 48, CW, 0},
      {"white beside the shape", 60, 48, 10, 61, 48, CW, 1},
      {"a corner past a narrower picture", 60, 48, 10, -1, -1, 70, 0},
  };
  for (const hit_case& c : cases) {
    std::fill(years.begin(), years.end(), 0x00112233u);
    if (c.white_x >= 0) years[size_t(c.white_y) * CW + c.white_x] = 0xFFFFFFFFu;
    particles.pic_years.width = c.years_w;
    if (c.years_w != CW) {
      // A narrower picture: rows of years_w pixels.
      particles.pic_years.height = CH;
    }
    uint8_t rgb[3] = {1, 2, 3};
    EXPECT_EQ(quad(c.x, c.y, c.size, rgb), c.hit) << c.what;
    if (c.hit) {
      EXPECT_EQ(rgb[0], 0x11) << c.what;
      EXPECT_EQ(rgb[1], 0x22) << c.what;
      EXPECT_EQ(rgb[2], 0x33) << c.what;
    }
  }
  particles.pic_years = {};
  EXPECT_EQ(quad(60, 48, 15), 0) << "no shape picture";
}

// Turned quads and stepped pools with the near sines equal those with the
// library's everywhere, byte for byte.
TEST_F(QuadTest, NearSinesDrawAndStepAsTheLibrarysDo) {
  uint32_t seed = 7;
  auto unit = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(double(seed) / 4294967296.0);
  };
  std::vector<uint32_t> drawn[2];
  std::vector<uint8_t> hits[2];
  for (const uint8_t library : {0, 1}) {
    particles.library_sines = library;
    seed = 7;
    std::fill(canvas.begin(), canvas.end(), 0xFFFFFFu);
    const gfx_size_scope at_canvas(CW, CH);
    for (int n = 0; n < 3000; ++n) {
      const uint8_t rgb[3] = {uint8_t(n), uint8_t(n >> 8), 77};
      const float x = unit() * CW, y = unit() * CH, size = 0.5f + unit() * 20;
      const float a1 = (unit() - 0.5f) * 100, a2 = (unit() - 0.5f) * 100, a3 = (unit() - 0.5f) * 100;
      hits[library].push_back(
          particle_draw_quad(canvas.data(), n % 2, x, y, size, rgb, 0, nullptr, a1, a2, a3, uint8_t(n)));
    }
    drawn[library] = canvas;
  }
  EXPECT_EQ(hits[0], hits[1]);
  EXPECT_TRUE(drawn[0] == drawn[1]);

  // The pools after a second of steps from the middle of the show.
  particles.library_sines = 0;
  rec_clock = 0;
  particles_restart();
  particles_state s = particles.templ;
  for (rec_clock = 17; rec_clock <= 2000; rec_clock += 17) particles_step(&s, 17);
  const std::vector<uint8_t> from = pools();
  std::vector<uint8_t> after[2];
  for (const uint8_t library : {0, 1}) {
    particles.library_sines = library;
    std::memcpy(particles.particle_pool, from.data(), sizeof particles.particle_pool);
    for (int32_t ms = 2017; ms <= 2500; ms += 17) {
      rec_clock = ms;
      particles_step(&s, 17);
    }
    after[library] = pools();
  }
  EXPECT_TRUE(after[0] == after[1]);
  EXPECT_FALSE(after[0] == from);
}

TEST_F(QuadTest, AStuckQuadTurnsToItsStuckColourInTwoSeconds) {
  const uint8_t palette[3] = {0, 100, 200};
  struct colour_case {
    int32_t since;
    uint32_t want;
  };
  // 1/256 steps: at 1,000 ms q = 128.
  for (const colour_case c : {colour_case{0, 0x0064C8}, colour_case{8, 0x0064C7}, colour_case{1000, 0x646464},
                              colour_case{2000, 0xC86400}, colour_case{9000, 0xC86400}}) {
    uint8_t stuck[3] = {200, 100, 0};  // a hit overwrites it
    rec_clock = 50000 + c.since;
    quad(60, 48, 10, stuck, 50000, palette);
    EXPECT_EQ(canvas[size_t(48) * CW + 60] & 0xFFFFFF, c.want) << c.since;
  }
}

// A quad stuck at 50 s, the clock set 30 s back before it: it keeps its own
// colour instead of a wrapped blend, and turns again past the sticking.
TEST_F(QuadTest, AStuckQuadHoldsItsColourBeforeTheSticking) {
  const uint8_t palette[3] = {0, 100, 200};
  clock_jump::expect_held_before_start({"stuck colour (red)", 50000, 2000, 0, 200, [&](int32_t now) {
                                          uint8_t stuck[3] = {200, 100, 0};
                                          rec_clock = now;
                                          quad(60, 48, 10, stuck, 50000, palette);
                                          return double(canvas[size_t(48) * CW + 60] >> 16 & 0xFF);
                                        }});
}

// The points the two shapes fill about (0, 0), worked out from their
// geometry with the library's sines.
std::vector<float> quad_points(int32_t shape, float size, float a1, float a2, float a3) {
  std::vector<float> pts;
  const float R = 2 * size, factor = shape == 1 ? 1.25f : 1.0f;
  for (int c = 0; c < 4; ++c) {
    const float offset = shape == 1 ? (c % 2 ? -0.31415927f : 0.31415927f) : 0.0f;
    const double t = c * 1.5707963265 + a1 + offset;
    const vec3 q = particle_rotate({float(R * factor * std::sin(t)), float(R * factor * std::cos(t)), 0}, a1, a2, a3);
    pts.insert(pts.end(), {q.x, q.y});
  }
  return pts;
}

std::vector<float> ribbon_points(int32_t index, float size, float a1, float a2, float a3) {
  std::vector<float> pts;
  const float R = 2 * size, step = float(index % 16) * 0.5f + 4, dt = float(3.141592653 / (index % 4 + 8));
  for (int k = 0; k < 64; ++k) {
    const int n = k < 32 ? k : 63 - k;
    const float t = float(n) * dt + a1;
    const vec3 local = {float(R * std::sin(double(t))), float(R * std::cos(double(t))),
                        step * float(n) + (k < 32 ? 0.0f : 8.0f)};
    const vec3 q = particle_rotate(local, a1, a2, a3);
    pts.insert(pts.end(), {q.x, q.y});
  }
  return pts;
}

// Shapes whose farthest point lies just inside or outside each edge of the
// canvas paint what their points filled directly paint: a shape is passed
// over only when none of its pixels could show. The turns lay a ribbon's
// length along x or y.
TEST_F(QuadTest, ShapesAtTheCanvasEdgesPaintWhatTheirPointsFill) {
  struct turn_case {
    float a1, a2, a3;
  };
  const float q = 1.5707964f;
  const turn_case turns[] = {{0, 0, 0}, {0.4f, 0.9f, 2.0f}, {0, q, 0}, {0, -q, 0}, {q, 0, 0}, {-q, 0, 0}};
  const uint8_t rgb[3] = {10, 20, 30};
  std::vector<uint32_t> want(canvas.size());
  bool painted_near[3] = {};
  const gfx_size_scope at_canvas(CW, CH);
  for (int32_t kind = 0; kind < 3; ++kind)  // square, rectangle, ribbon
    for (const turn_case& t : turns)
      for (int edge = 0; edge < 4; ++edge)  // left, right, top, bottom
        for (const float d : {-3.0f, -1.0f, 0.5f, 1.5f, 3.0f}) {
          const float size = kind == 2 ? 6.5f : 11.0f;
          const int32_t index = 32 * 5 + 15;  // the longest ribbon step
          const std::vector<float> at0 = kind == 2 ? ribbon_points(index, size, t.a1, t.a2, t.a3)
                                                   : quad_points(kind, size, t.a1, t.a2, t.a3);
          // The centre puts the farthest point towards the edge d pixels
          // inside it.
          float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
          for (size_t i = 0; i < at0.size(); ++i) {
            lo[i % 2] = std::min(lo[i % 2], at0[i]);
            hi[i % 2] = std::max(hi[i % 2], at0[i]);
          }
          const int axis = edge / 2;
          const float far_side = edge % 2 ? float(axis ? CH : CW) - d - lo[axis] : d - hi[axis];
          float centre[2] = {CW / 2.0f, CH / 2.0f};
          centre[axis] = far_side;
          std::vector<float> pts = at0;
          for (size_t i = 0; i < pts.size(); ++i) pts[i] = pts[i] + centre[i % 2];
          std::fill(want.begin(), want.end(), 0xFFFFFFu);
          gfx_fill_polygon(want.data(), rgb, pts.data(), int32_t(pts.size() / 2), 200);
          std::fill(canvas.begin(), canvas.end(), 0xFFFFFFu);
          if (kind == 2)
            particle_draw_ribbon(canvas.data(), index, rgb, centre[0], centre[1], size, t.a1, t.a2, t.a3, 200);
          else
            particle_draw_quad(canvas.data(), kind, centre[0], centre[1], size, rgb, 0, nullptr, t.a1, t.a2, t.a3,
                               200);
          const std::string what = "kind " + std::to_string(kind) + " turn " + std::to_string(&t - turns) +
                                   " edge " + std::to_string(edge) + " d " + std::to_string(d);
          EXPECT_TRUE(canvas == want) << what;
          if (d == 1.5f && std::count(want.begin(), want.end(), 0xFFFFFFu) < std::ptrdiff_t(want.size()))
            painted_near[kind] = true;
        }
  for (const bool painted : painted_near) EXPECT_TRUE(painted) << "a shape 1.5 pixels inside paints";
}

TEST_F(ParticlesTest, TheTimelineGatesTheLogoTheDustAndTheFade) {
  pack_pictures();
  ready();
  record_shapes();
  auto count = [](char kind, bool stuck_rgb) {
    size_t n = 0;
    for (const shape& s : shapes) n += s.kind == kind && s.stuck_rgb == stuck_rgb;
    return n;
  };
  render_at(2500);
  EXPECT_EQ(count('q', false), 0u) << "no dust at 2,500 ms";
  shapes.clear();
  render_at(3750);
  EXPECT_EQ(count('q', false), size_t(PARTICLES_DUST / 2));
  shapes.clear();
  render_at(5000);
  EXPECT_EQ(count('q', false), size_t(PARTICLES_DUST));
  shapes.clear();
  render_at(5001);
  EXPECT_EQ(count('q', false), 0u);
  render_at(-5);
  // Every particle in both passes from here on.
  for (particle& p : particles.particle_pool) p.pos.z = 15;
  shapes.clear();
  render_at(13000);
  for (const shape& s : shapes) ASSERT_EQ(s.alpha, 255);
  // After 13 s the second pass fades particle by particle: the k-th drawn
  // starts k / 10 ms late and is gone 6 s later.
  shapes.clear();
  render_at(13000 + 3000);
  EXPECT_EQ(shapes.back().alpha, 255 - 255 * (3000 - 19799 / 10) / 6000);
  shapes.clear();
  render_at(int64_t(INT32_MAX) - 1000);  // hours in a deck: faded, no overflow
  EXPECT_EQ(shapes.back().alpha, 0);
}

TEST_F(ParticlesTest, DepthPicksThePassesAndQuadsStickAfterFourSeconds) {
  pack_pictures();
  ready();
  // Everything far off the canvas and deep, except the particles under test.
  for (particle& p : particles.particle_pool) p.pos = {-5000, -5000, 100};
  struct pass_case {
    int i;
    float z;
    size_t first, second;
  };
  const pass_case cases[] = {{1, 10, 1, 0}, {3, 20, 1, 1}, {5, 21, 0, 1}, {32, 20, 1, 1}};
  for (const pass_case& c : cases) particles.particle_pool[c.i].pos = {float(1000 + c.i), 0, c.z};
  record_shapes();
  render_at(13500);
  for (const pass_case& c : cases) {
    size_t alpha255 = 0, faded = 0;
    for (const shape& s : shapes)
      if (s.x == float(1000 + c.i)) (s.alpha == 255 ? alpha255 : faded) += 1;
    EXPECT_EQ(alpha255, c.first) << c.i;  // the first pass draws opaque; by 13.5 s the second fades all of these
    EXPECT_EQ(faded, c.second) << c.i;
    const char kind = c.i % 32 ? 'q' : 'r';
    for (const shape& s : shapes)
      if (s.x == float(1000 + c.i)) {
        EXPECT_EQ(s.kind, kind) << c.i;
      }
  }

  // Over the shape (the canvas' top-left quarter) after 4 s: one hit a
  // frame, stuck at 0; the ribbon never sticks.
  particles_draw = {particle_draw_quad, particle_draw_ribbon};
  particle& q = particles.particle_pool[1];
  particle& r = particles.particle_pool[32];
  q.pos = {32, 22, 0}, q.hits_left = 3;
  r.pos = {32, 22, 0}, r.hits_left = 1;
  render_at(4000);
  EXPECT_EQ(q.hits_left, 3) << "nothing sticks by 4,000 ms";
  EXPECT_EQ(q.stuck_rgb[0], 0x11) << "the hit still takes the colour";
  for (int left : {2, 1, 0}) {
    render_at(4001 + 2 - left);
    EXPECT_EQ(q.hits_left, left);
    EXPECT_EQ(q.stuck, left == 0);
  }
  EXPECT_EQ(q.stick_time, rec_clock);
  EXPECT_EQ(r.stuck, 0);
  EXPECT_EQ(r.hits_left, 1);
}

TEST_F(ParticlesTest, TheRevealShowsMaskLevelsFromTheTopDown) {
  pack_pictures();
  ready();
  const picture& rv = particles.pic_years_reveal;
  const picture& m = particles.pic_years_mask;
  ASSERT_EQ(m.type, PIC_8BIT);
  auto alpha_at_level = [&](uint8_t level) {
    for (int32_t i = 0; i < rv.width * rv.height; ++i)
      if (m.pixels[i] == level) return reinterpret_cast<const uint32_t*>(rv.pixels)[i] >> 24;
    return 999u;
  };
  const std::vector<uint32_t> loaded(reinterpret_cast<const uint32_t*>(rv.pixels),
                                     reinterpret_cast<const uint32_t*>(rv.pixels) + rv.width * rv.height);
  render_at(13000);
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), reinterpret_cast<const uint32_t*>(rv.pixels)))
      << "no reveal at 13,000 ms";
  render_at(13030);
  EXPECT_EQ(alpha_at_level(255), 17u);
  EXPECT_EQ(alpha_at_level(254), 0u);
  EXPECT_EQ(alpha_at_level(0), 0u);
  render_at(21069);
  EXPECT_EQ(alpha_at_level(1), 238u);
  render_at(21070);
  for (uint8_t level : {1, 2, 100, 255}) EXPECT_EQ(alpha_at_level(level), 255u) << int(level);
  EXPECT_EQ(alpha_at_level(0), 0u);
}

// The reveal picture's alpha bytes are kept from one frame to the next while
// the levels stay (they move every 30 ms): a walk over the clock, forwards
// and back, shows the frames of a reveal made afresh for every frame.
TEST_F(ParticlesTest, TheRevealKeepsItsAlphaOnlyWhileItsLevelsStay) {
  pack_pictures();
  ready();
  for (particle& p : particles.particle_pool) p.pos = {-5000, -5000, 5};  // only the reveal draws
  const int64_t walk[] = {13030, 13031, 13059, 13060, 13030, 16000, 16010, 21069, 21070, 13030};
  std::vector<std::vector<uint32_t>> kept;
  for (int64_t ms : walk) {
    render_at(ms);
    kept.push_back(frame_of());
  }
  for (size_t i = 0; i < std::size(walk); ++i) {
    particles.reveal_made = 0;
    render_at(walk[i]);
    EXPECT_EQ(frame_of(), kept[i]) << walk[i] << " ms";
  }
  EXPECT_NE(kept[0], kept[5]) << "the levels moved";
  EXPECT_NE(kept[7], kept[8]) << "the levels moved";
}

TEST_F(ParticlesTest, MissingPicturesOrCanvasLeaveWhiteOrLessAndStateLinesAreIgnored) {
  for (const std::string& skip : std::vector<std::string> {"", COLORS, YEARS, MASK, LOGO, "canvas"}) {
    SCOPED_TRACE(skip);
    TearDown();
    SetUp();
    items.clear();
    pack_pictures(skip);
    ready();
    if (skip == "canvas") {  // as a failed allocation leaves it
      std::free(particles.particles_canvas);
      particles.particles_canvas = nullptr;
    }
    EXPECT_EQ(deck_slots[0].source, row_of("particles"));
    for (int64_t ms : {3000, 4500, 14000, 22000}) {
      step(0, 17);
      render_at(ms);
    }
    if (skip == COLORS || skip == "canvas") {
      for (int32_t i = 0; i < W * H; ++i) ASSERT_EQ(at(0, i % W, i / W), 0xFFFFFFu) << i;
    }
  }
  const particles_state before = st();
  for (const std::string& line : {std::string("r,5"), std::string("start_time,7"), std::string(300, 'x') + ",1", std::string()}) apply(0, line);
  EXPECT_EQ(std::memcmp(&st(), &before, sizeof before), 0);
}

// Two cloned "PARTICLES" windows, each with the r, g and b bars on the
// template over the standard frame.
TEST_F(ParticlesTest, PanelPairBindsTheColourBars) {
  gui_widgets_register();
  pack_pictures("", 8);
  ready();
  source_call rec = call(src_particles, MSG_BUILD_GUI);
  ASSERT_NE(rec.panel, nullptr);
  ASSERT_NE(rec.panel2, nullptr);
  EXPECT_NE(rec.panel, rec.panel2);
  const struct {
    int32_t type, x;
    const char* label;
    const int32_t* field;
  } want[] = {
      {wt_custom, 0, nullptr, nullptr},
      {wt_bar, 1, " r", &particles.templ.r},
      {wt_bar, 7, " g", &particles.templ.g},
      {wt_bar, 13, " b", &particles.templ.b},
  };
  for (const gui_window* w : {rec.panel, rec.panel2}) {
    EXPECT_STREQ(w->title, "PARTICLES");
    EXPECT_EQ(w->cloned, 1);
    const gui_widget* n = w->widgets;
    for (const auto& c : want) {
      SCOPED_TRACE(c.x);
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->type, c.type);
      EXPECT_EQ(n->x, c.x);
      EXPECT_EQ(n->y, 0);
      if (c.type == wt_bar) {
        const auto* bar = static_cast<const wt_bar_def*>(n->def);
        EXPECT_STREQ(bar->label, c.label);
        EXPECT_EQ(bar->value, c.field);
        EXPECT_EQ(bar->min, 0);
        EXPECT_EQ(bar->max, 255);
        EXPECT_EQ(bar->width, 5);
        EXPECT_EQ(bar->height, 8);
      }
      n = n->next;
    }
    EXPECT_EQ(n, nullptr);
  }
  // The module's reset frees the windows while the widget types still stand.
  particles_reset();
  widget_types_reset();
  gui_widget_assets_reset();
}

// The canvas is halved in bands of rows and each band whitened for the next
// render: at 13 rows the last band is short. The opaque black logo shows
// until 4 s; with every particle away the frame is white after 5 s.
TEST_F(ParticlesTest, EveryRowIsHalvedAndWhitenedForTheNextRender) {
  TearDown();
  start(20, 13);
  particles_reset();
  items.clear();
  pack_pictures();
  ready();
  for (particle& p : particles.particle_pool) p.pos = {-5000, -5000, 5};
  for (const auto& [ms, want] : {std::pair{6000, 0xFFFFFFu}, std::pair{1000, 0u}, std::pair{6000, 0xFFFFFFu}}) {
    render_at(ms);
    for (int32_t y = 0; y < 13; ++y)
      for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(at(0, x, y) & 0xFFFFFF, want) << ms << " at " << x << ", " << y;
  }
}

TEST_F(ParticlesTest, OtherOutputSizesWithSmallPicturesStayInsideTheirBuffers) {
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(w);
    TearDown();
    start(w, h);
    particles_reset();
    items.clear();
    pack_pictures("", 40);
    ready();
    for (particle& p : particles.particle_pool) p.pos.z = float((&p - particles.particle_pool) % 40 - 20);
    for (int64_t ms : {3000, 14000}) {
      step(0, 17);
      render_at(ms);
    }
    EXPECT_EQ(at(0, w - 1, h - 1), 0xFFFFFFu);
  }
}

}  // namespace

namespace {

using namespace particles_test;

uint64_t fnv1a(const void* data, size_t n, uint64_t h = 14695981039346656037ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  return h;
}

// Frames and pools at set clocks of a show, as the step with the library's
// sincos on every turn left them: the faster step must keep them byte for
// byte.
TEST_F(ParticlesTest, TheShowKeepsItsFramesAndPoolsByteForByte) {
  pack_pictures();
  ready({0}, 0);
  const struct {
    int32_t ms;
    uint64_t frame, pools;
  } want[] = {
      {2000, 2992986632920463141ull, 5946046370520836588ull},
      {4500, 13670239700056586851ull, 4490766987675948479ull},
      {9000, 3877795712990455316ull, 15257341736154864615ull},
      {14000, 847109572904248340ull, 277021692593955878ull},
  };
  size_t k = 0;
  for (rec_clock = 250; rec_clock <= 14000 && k < std::size(want); rec_clock += 250) {
    step(0, 17);
    render(0);
    if (rec_clock != want[k].ms) continue;
    const std::vector<uint32_t> f = frame_of();
    const std::vector<uint8_t> b = pools();
    EXPECT_EQ(fnv1a(f.data(), f.size() * 4), want[k].frame) << want[k].ms;
    EXPECT_EQ(fnv1a(b.data(), b.size()), want[k].pools) << want[k].ms;
    ++k;
  }
  EXPECT_EQ(k, std::size(want));
}

// The step's near sin and cos against the library's, across quadrants and
// far turns; none for arguments too large or not numbers.
TEST(ParticlesSincos, NearTheLibrarysWithinTheStepsMargin) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the step takes them only with AVX2";
  std::vector<double> xs;
  uint32_t seed = 1;
  for (const double range : {0.8, 4.0, 100.0, 3000.0, 65000.0})
    for (int n = 0; n < 20000; ++n) {
      seed = seed * 1664525u + 1013904223u;
      xs.push_back(double(float((double(seed) / 4294967296.0 * 2 - 1) * range)));
    }
  for (const double x : {1.5707963267948966, 3.141592653589793, -4.71238898038469, 0.0, -0.0})
    for (const double d : {-1e-9, 0.0, 1e-9}) xs.push_back(x + d);
  double worst = 0;
  for (size_t i = 0; i + 4 <= xs.size(); i += 4) {
    double s[4], c[4];
    ASSERT_TRUE(particles_sincos4(&xs[i], s, c)) << xs[i];
    for (int j = 0; j < 4; ++j)
      worst = std::max({worst, std::fabs(s[j] - std::sin(xs[i + j])), std::fabs(c[j] - std::cos(xs[i + j]))});
  }
  EXPECT_LE(worst, 0x1p-50);
  for (const double x : {65536.0, -1e300, double(NAN), double(INFINITY)}) {
    const double four[4] = {0.5, x, 1.0, 2.0};
    double s[4], c[4];
    EXPECT_FALSE(particles_sincos4(four, s, c)) << x;
  }
}

TEST_F(ParticlesTest, BothSourcesPlayTheWholeShowSideBySide) {
  const char* const layers[PASTELOR_LAYERS] = {"00-obloha", "01-stars", "02-mesiac", "03-hory", "04-dedina", "05-skala"};
  for (int i = 0; i < PASTELOR_LAYERS; ++i)
    items.push_back({std::string("pastelor\\") + layers[i] + ".tga",
                     src_test::tga(i == 5 ? 2300 : 1900, 8, true,
                                   [i](int32_t x, int32_t y) { return uint32_t(x * 7 + y + i) << 8 | 0x80000000u; }),
                     PACK_FORM_PACKED});
  pack_pictures();
  load({"pastelor", "particles"});
  rec_clock = 0;
  attach(0, "particles");  // deck down
  attach(1, "pastelor");   // deck up
  for (const std::string& m : log_messages()) EXPECT_EQ(m.find("skipping due to error"), std::string::npos) << m;
  EXPECT_EQ(deck_slots[0].source, row_of("particles"));
  EXPECT_EQ(deck_slots[1].source, row_of("pastelor"));
  // A frame every 250 ms, each moving the particles 10 steps (cheap under
  // the sanitizers).
  for (rec_clock = 250; rec_clock <= 25000; rec_clock += 250) {
    for (int d : {0, 1}) {
      step(d, 10);
      render(d);
    }
  }
  size_t stuck = 0;
  for (const particle& p : particles.particle_pool) stuck += p.stuck != 0;
  EXPECT_GT(stuck, 0u);
  EXPECT_LT(state<pastelor_state>(1)->layer_x[4], 0.0f);
}

}  // namespace
