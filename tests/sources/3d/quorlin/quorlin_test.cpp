// The quorlin source: state lines and scene set-ups, the five layouts, the
// scene motion and the renderer.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/base/crt.h"
#include "core/base/text.h"
#include "gfx/3d/matrix.h"
#include "gfx/raster/circle.h"
#include "mixer/mixer.h"
#include "tests/sources/3d/panel_check.h"
#include "tests/sources/3d/quorlin/quorlin_fixture.h"
#include "tests/sources/clock_jump.h"

namespace {

using namespace quorlin_test;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The next disc spot of the random stream: three draws, as the disc layout
// and the needle spots take them.
struct spot {
  float x, y;
};
spot next_disc_spot() {
  const int r1 = crt_rand(), r2 = crt_rand(), r3 = crt_rand();
  const double r = double((r2 % 256) + (r3 % 256)) * ((r2 % 256) + (r3 % 256));
  return {float(r * std::sin(quorlin_theta(r1))), float(r * std::cos(quorlin_theta(r1)))};
}

// Point i of slot s placed at (x, y, 0).
void put(int32_t i, int32_t s, float x, float y) {
  quorlin_points[i].lx[s] = x;
  quorlin_points[i].ly[s] = y;
  quorlin_points[i].lz[s] = 0.0f;
}
// Every point of slot s far out, apart from one another.
void scatter_far(int32_t s) {
  for (int32_t i = 0; i < QUORLIN_POINTS; ++i) put(i, s, 1e7f + 1000.0f * float(i), 1e7f + 300.0f * float(i % 7));
}

TEST_F(QuorlinTest, StateLinesAndSceneSetUps) {
  EXPECT_EQ(st->scene, 1);
  EXPECT_EQ(st->start_time, 10000);
  EXPECT_EQ(st->show_needles, 0);
  EXPECT_EQ(st->show_particles, 0);
  EXPECT_EQ(st->pos_y, 0.0f);
  EXPECT_EQ(st->vel_y, 0.0f);
  EXPECT_EQ(st->fade_time, 7777777);
  EXPECT_EQ(st->focal, 512.0f);
  step(0);
  EXPECT_EQ(st->pos_z, -14000.0f);

  line("scene,3");
  quorlin_particles[5].state = 2;
  line("scene,7");  // keeps scene and set-up, revives the particles
  EXPECT_EQ(st->scene, 3);
  EXPECT_EQ(st->facet_mode, 2);
  EXPECT_EQ(quorlin_particles[5].state, 0);
  quorlin_particles[5].state = 2;
  line("scene,256");
  EXPECT_EQ(st->scene, 3);
  EXPECT_EQ(quorlin_particles[5].state, 0);
  line("scene,-1");
  EXPECT_EQ(st->scene, 0);
  EXPECT_FLOAT_EQ(st->rot_x, -1.0471976f);
  EXPECT_EQ(st->pos_z, -2048.0f);
  line(" SCENE ,3");
  EXPECT_EQ(st->scene, 3);

  const struct {
    const char* l;
    int32_t quorlin_state::*field;
    int32_t want;
  } values[] = {{"fade_time,1000000", &quorlin_state::fade_time, 777777},
                {"type,-5", &quorlin_state::type, 0},
                {"type,300", &quorlin_state::type, 255},
                {"fade_time,x", &quorlin_state::fade_time, 0}};
  for (const auto& v : values) {
    line(v.l);
    EXPECT_EQ(st.get()->*v.field, v.want) << v.l;
  }
  line("scene,2");
  line("type,1");
  EXPECT_EQ(st->type, 1);
  line("type,1");
  line("scene,2");
  EXPECT_EQ(st->type, 0);

  for (const char* l : {"crash", "Crash,77"}) {
    st->crash = 0;
    rec_clock += 5;
    line(l);
    EXPECT_EQ(st->crash, 1) << l;
    EXPECT_EQ(st->crash_time, rec_clock) << l;
  }
  // Fields of 300 characters: a long name matches nothing.
  const std::string long_name(300, 'S'), long_value(300, '9');
  line((long_name + ",1").c_str());
  EXPECT_EQ(st->scene, 2);
  line(("scene," + long_value).c_str());
  EXPECT_EQ(st->scene, 2);  // clamped to 255: no scene
}

TEST(QuorlinCompare, PairAndDrawOrders) {
  const struct {
    float a, b;
    int pair, draw;
  } cases[] = {{1, 2, -1, 1}, {2, 1, 1, -1}, {3, 3, 0, 0}, {NaN, 1, -1, -1}, {1, NaN, -1, -1}, {NaN, NaN, -1, -1}};
  for (const auto& c : cases) {
    const quorlin_pair pa{7, c.a}, pb{9, c.b};
    EXPECT_EQ(pair_cmp_second_float(&pa, &pb), c.pair) << c.a << " " << c.b;
    const quorlin_draw_item da{c.a, 0, 0}, db{c.b, 0, 0};
    EXPECT_EQ(quorlin_draw_cmp(&da, &db), c.draw) << c.a << " " << c.b;
  }
}

TEST_F(QuorlinTest, LayoutsHoldTheirShapes) {
  const quorlin_point& p0 = quorlin_points[0];
  EXPECT_EQ(p0.lx[2], -960.0f);
  EXPECT_EQ(p0.ly[2], -540.0f);
  // Slot 0's point 0 is the first disc candidate after the seed.
  crt_srand(0xDEADBEEF);
  const spot first = next_disc_spot();
  EXPECT_EQ(p0.lx[0], first.x);
  EXPECT_EQ(p0.ly[0], first.y);

  for (int32_t i = 0; i < QUORLIN_POINTS; ++i) {
    const quorlin_point& p = quorlin_points[i];
    const int32_t c = int32_t(p.lx[3]) + 960, w = 540 - int32_t(p.ly[3]);
    ASSERT_EQ(mask_byte(c, w), 0) << i;
    EXPECT_EQ(p.lz[0] + p.lz[2] + p.lz[3], 0.0f);
    for (int s : {0, 2, 3}) EXPECT_EQ(p.ang_xy[s] | p.ang_yz[s], 0) << i;
    for (int s = 0; s < QUORLIN_SLOTS; ++s) {
      float last = 0.0f;
      for (int k = 0; k < QUORLIN_NEAR; ++k) {
        const int32_t q = p.near[k][s];
        ASSERT_TRUE(q >= 0 && q < QUORLIN_POINTS);
        const float d = std::sqrt((p.lx[s] - quorlin_points[q].lx[s]) * (p.lx[s] - quorlin_points[q].lx[s]) +
                                  (p.ly[s] - quorlin_points[q].ly[s]) * (p.ly[s] - quorlin_points[q].ly[s]) +
                                  (p.lz[s] - quorlin_points[q].lz[s]) * (p.lz[s] - quorlin_points[q].lz[s]));
        EXPECT_EQ(p.near_dist[k][s], d);
        EXPECT_GE(d, last);
        last = d;
      }
    }
  }
  int angles = 0;
  for (const quorlin_point& p : quorlin_points) angles += p.ang_xy[1] != 0 && p.ang_yz[4] != 0;
  EXPECT_GT(angles, QUORLIN_POINTS / 2);

  for (const quorlin_particle& q : quorlin_particles) {
    EXPECT_EQ(q.lx[1], q.lx[4]);
    EXPECT_EQ(q.oz[1], q.oz[4]);
    EXPECT_EQ(q.lx[2] + q.ly[3] + q.ox[2] + q.oz[3], 0.0f);
  }
  for (const quorlin_needle& n : quorlin_needles) {
    EXPECT_GE(n.base_len, 1000.0f);
    EXPECT_LE(n.base_len, 1249.03f);
    EXPECT_EQ(n.stick_len, 2500.0f - n.base_len);
    for (int s = 0; s < QUORLIN_SLOTS; ++s)
      for (int j = 0; j < 3; ++j) ASSERT_TRUE(n.v[s][j] >= 0 && n.v[s][j] < QUORLIN_POINTS);
    for (int s : {1, 4}) {
      const quorlin_point &a = quorlin_points[n.v[s][0]], &b = quorlin_points[n.v[s][1]], &c = quorlin_points[n.v[s][2]];
      const double e1[3] = {b.lx[s] - a.lx[s], b.ly[s] - a.ly[s], b.lz[s] - a.lz[s]};
      const double e2[3] = {c.lx[s] - a.lx[s], c.ly[s] - a.ly[s], c.lz[s] - a.lz[s]};
      const double nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2],
                   nz = e1[0] * e2[1] - e1[1] * e2[0];
      EXPECT_GE(nx * a.lx[s] + ny * a.ly[s] + nz * a.lz[s], 0.0) << s;
    }
  }
  // Loading again gives the same field.
  build_layouts();
  EXPECT_EQ(std::memcmp(quorlin_points, built->points.data(), sizeof quorlin_points), 0);
  EXPECT_EQ(std::memcmp(quorlin_needles, built->needles.data(), sizeof quorlin_needles), 0);
}

// Needle 0's seventeen spots, replayed from the seed, each land on a point
// (nearest at 0, not beyond 50): every attempt fails and the needle keeps
// the triple it held, zeros at the first load; with the seventeenth spot's
// point moved 60 away the last attempt succeeds. Needle 1 starts at spot 17.
TEST_F(QuorlinTest, NeedleAttemptsThatAllFailKeepTheTriple) {
  constexpr int32_t S = 2, FIRST = 100;
  const struct {
    int32_t before[3];
    float last_shift;
    int32_t want0;
  } cases[] = {{{0, 0, 0}, 0.0f, 0}, {{5, 6, 7}, 0.0f, 5}, {{5, 6, 7}, 60.0f, FIRST + 16}};
  for (const auto& c : cases) {
    crt_srand(77);
    scatter_far(S);
    for (int32_t k = 0; k < 18; ++k) {
      const spot p = next_disc_spot();
      put(FIRST + k, S, p.x + (k == 16 ? c.last_shift : k == 17 ? 70.0f : 0.0f), p.y);
    }
    for (quorlin_needle& n : quorlin_needles) std::memcpy(n.v[S], c.before, sizeof c.before);
    crt_srand(77);
    quorlin_needles_nearest(S, false);
    EXPECT_EQ(quorlin_needles[0].v[S][0], c.want0) << c.last_shift;
    if (c.last_shift == 0.0f) {
      EXPECT_EQ(quorlin_needles[0].v[S][1], c.before[1]);
      EXPECT_EQ(quorlin_needles[0].v[S][2], c.before[2]);
    }
    EXPECT_EQ(quorlin_needles[1].v[S][0], FIRST + 17) << c.last_shift;
  }
}

// The slope rule around one spot: corner 1 lies level with corner 0, so its
// slope is infinite; a point on corner 1 (a NaN slope) and one level with it
// (an infinite slope) pass neither test, a point within 100 of corner 0 is
// never a corner, and the next point with a finite slope is corner 2.
TEST_F(QuorlinTest, SlopeRuleSkipsInfiniteAndNaNSlopes) {
  constexpr int32_t S = 0;
  scatter_far(S);
  crt_srand(91);
  const spot p = next_disc_spot();
  const struct {
    int32_t point;
    float dx, dy;
  } corners[] = {{3, 0, 0}, {8, 50, 50}, {4, 200, 0}, {5, 200, 0}, {6, 300, 0}, {7, 150, 400}};
  for (const auto& c : corners) put(c.point, S, p.x + c.dx, p.y + c.dy);
  crt_srand(91);
  quorlin_needles_slope(S);
  const int32_t* v = quorlin_needles[0].v[S];
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 4);
  EXPECT_EQ(v[2], 7);
}

// Generator C on masks it cannot use: logged, slot 3 spread over the
// rectangle as if every byte were 0.
TEST_F(QuorlinTest, UnusableMasksPlaceTheRectangle) {
  const struct {
    int32_t w, h;
    uint8_t type, fill;
  } masks[] = {{0, 0, PIC_NONE, 0}, {1920, 1080, PIC_32BIT, 0}, {640, 480, PIC_8BIT, 0}, {1920, 1080, PIC_8BIT, 9}};
  for (const auto& m : masks) {
    if (m.w) {
      mask_set(m.w, m.h, m.type, m.fill);
    } else {
      std::free(quorlin_picture.pixels);
      quorlin_picture = {};
    }
    EXPECT_EQ(quorlin_mask_usable(), 0);
    quorlin_field_init_c(3);
    EXPECT_TRUE(logged("quorlin: mask demos\\quorlin\\test_2.tga is not an 8-bit 1920 x 1080 picture with a zero byte"));
    int32_t dark = 0;
    for (const quorlin_point& p : quorlin_points) dark += mask_byte(int32_t(p.lx[3]) + 960, 540 - int32_t(p.ly[3])) != 0;
    EXPECT_GT(dark, QUORLIN_POINTS / 4) << m.w;
  }
  mask_set(QUORLIN_MASK_W, QUORLIN_MASK_H, PIC_8BIT);
}

TEST_F(QuorlinTest, SceneMotion) {
  // t = 0 keeps the view while the points follow e.
  line("scene,1");
  const float rot = st->rot_y, vel = st->vel_y;
  rec_clock = st->start_time + 9200;
  step(0);
  EXPECT_EQ(st->rot_y, rot);
  EXPECT_EQ(st->vel_y, vel);
  EXPECT_EQ(st->shade, 220);
  // Z = 2 at 9,200 ms, no swing while the point's angles leave fa, fb as computed.
  const float q1 = std::max(24.0f, 70.0f - 9200.0f / 500.0f), q2 = std::max(4.0f, 8.0f - 9200.0f / 5000.0f);
  const quorlin_point& p = quorlin_points[11];
  const float fa = 1.0f + std::sin(float(p.ang_xy[1]) / q1 + 9200.0f / 700.0f) / q2;
  const float fb = 1.0f + std::sin(float(p.ang_yz[1]) / q1 + 9200.0f / 1200.0f) / q2;
  const float a = 2200.0f / 50.0f;
  EXPECT_NEAR(p.x, 2.0f * fa * fb * p.lx[1] + a * std::sin(9200.0f / (2200.0f / 4000.0f + 170.0f)), 0.05f);

  line("scene,0");
  rec_clock = st->start_time + 4900;
  step(0);
  EXPECT_FLOAT_EQ(quorlin_wave_amp, 400.0f / 24.0f);

  line("scene,4");
  for (const auto& [e, scale] : {std::pair{0, 0.5f}, {3000, 1.5f}, {9000, 1.5f}}) {
    rec_clock = st->start_time + e;
    step(0);
    const quorlin_point& q = quorlin_points[3];
    const float m = scale * (1.0f + 0.25f * std::sin(float(q.ang_xy[4]) / 16.0f + float(e) / 700.0f)) *
                    (1.0f + 0.25f * std::sin(float(q.ang_yz[4]) / 16.0f + float(e) / 1200.0f));
    EXPECT_FLOAT_EQ(q.x, m * q.lx[4]) << e;
  }

  line("scene,2");
  for (const auto& [e, i, g] : {std::tuple{0, 0, 1.3f}, {600, 0, 1.0f}, {532, 2047, 1.0f}, {500, 2047, 1.0f + 0.0167f}}) {
    rec_clock = st->start_time + e;
    step(0);
    EXPECT_NEAR(quorlin_points[i].x, g * quorlin_points[i].lx[2], 0.02f * std::fabs(quorlin_points[i].lx[2]) + 0.01f)
        << e << " " << i;
  }
  line("fade_time,0");
  rec_clock = st->start_time + 1000;
  step(0);
  EXPECT_FLOAT_EQ(quorlin_points[300].x, (1.0f + (300.0f / 30.0f + 1000.0f) / 2000.0f) * quorlin_points[300].lx[2]);

  // Scene 3 on the silent spectrum keeps the layout, flat.
  line("scene,3");
  step(20);
  EXPECT_EQ(quorlin_points[9].x, quorlin_points[9].lx[3]);
  EXPECT_EQ(quorlin_points[9].z, 0.0f);
}

TEST_F(QuorlinTest, CrashFlashFadesThroughTheFacets) {
  line("scene,3");  // facets, shade 0
  for (const auto& [after, grey] : {std::pair{0, 255}, {150, 128}, {299, 1}, {300, 0}}) {
    line("scene,3");
    rec_clock = 20000;
    line("crash");
    rec_clock = 20000 + after;
    step(0);
    draw();
    int32_t top = 0;
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x) {
        const uint32_t px = at(0, x, y) & 0xFFFFFF;
        if ((px >> 16) == (px & 0xFF) && px != 0xFFFFFF) top = std::max<int32_t>(top, int32_t(px & 0xFF));
      }
    if (grey) {
      EXPECT_GE(top, grey - 1) << after;
    }
    EXPECT_EQ(st->crash, after < 300 ? 1 : 0) << after;
  }
}

// Values timed from the attach and from a crash, the clock set 30 s back
// before their start: scene 2's swell (points from 1.3 times their layout
// down to 1) and scene 3's corner circles hold their start.
TEST_F(QuorlinTest, TimedValuesHoldTheirStartBeforeIt) {
  constexpr int32_t start = 40000;
  constexpr double inf = std::numeric_limits<double>::infinity();
  rec_clock = start;
  attach();
  auto frame = [this](int32_t now) {
    rec_clock = now;
    step(0);
    draw();
    return clock_jump::frame_value(out_ptr[0], size_t(gfx_frame_width) * gfx_frame_height);
  };
  line("scene,2");
  clock_jump::expect_held_before_start({"scene 2 swell", start, 600, 1.0, 1.3, [this](int32_t now) {
                                          rec_clock = now;
                                          step(0);
                                          return double(quorlin_points[0].x / quorlin_points[0].lx[2]);
                                        }});
  line("scene,3");
  std::fill_n(spectrum_bins(), spectrum_count, 0.05f);  // circles of radius 50 show where they lie
  clock_jump::expect_held_before_start({"scene 3 corner circles", start, 6000, -inf, inf, frame, 0});
  spectrum_reset();
  // The crash flash, a one-shot, ends before its start as an overlay does:
  // straight play shows no flash there, and the crash line plays it again.
  const double unflashed = frame(start - 30000);
  rec_clock = start;
  line("crash");
  EXPECT_NE(frame(start + 100), unflashed);
  EXPECT_EQ(frame(start - 30000), unflashed);
  EXPECT_EQ(st->crash, 0);
  EXPECT_EQ(frame(start + 100), frame(start - 30000));  // ended: no flash once the clock passes the start
}

TEST_F(QuorlinTest, SceneFourUncoversAndMixesTheUpDeck) {
  line("scene,1");  // particles shown: n reaches 2,705
  line("scene,4");
  rec_clock = st->start_time;
  step(0);
  draw(2);
  EXPECT_EQ(lit(), 0);
  EXPECT_EQ(mixer.deck_input_request[2][1], 1);
  EXPECT_EQ(st->draw[QUORLIN_SORTED].kind, 3);  // after needles and particles: last
  for (int f = 0; f < 10; ++f) {
    rec_clock = st->start_time + 1000 + f;
    step(0);
    draw(2);
    EXPECT_EQ(st->frame_count, f + 1);
  }
  // From the tenth frame the up deck's previous frame (0xD0001) is added.
  const uint32_t px = at(0, 0, 0);
  EXPECT_NE(px & 0xFFFFFF, 0u);
}

// Scene 4 uncovers the sorted list from its nearest end, three items a
// millisecond: at start_time nothing, 1 ms later the two nearest particles
// and the up deck's item, 2 ms later the next three.
TEST_F(QuorlinTest, SceneFourUncoversTheNearestItemsFirst) {
  line("scene,1");  // particles shown: n is 2,705, the deck item last
  line("scene,4");
  rec_clock = st->start_time;
  step(0);  // no turn: camera space is the position less pos_z
  const struct {
    int32_t i;
    float x, y, depth;
  } near[] = {{0, -400, 0, 2000}, {1, 400, 0, 2000}, {2, 0, 300, 2500}};
  for (quorlin_particle& q : quorlin_particles) {
    q.state = 2;
    q.z = 1e6f;
  }
  for (const auto& n : near) {
    quorlin_particle& q = quorlin_particles[n.i];
    q.x = n.x, q.y = n.y, q.z = n.depth + st->pos_z;
    q.state = 1;  // hit 450 ms ago: size 100, a disc of about 25 pixels
    q.hit_time = st->start_time - 450;
  }
  const auto centre_lit = [&](int i) {
    const float sx = near[i].x * st->focal / near[i].depth + 160.0f, sy = 120.0f - near[i].y * st->focal / near[i].depth;
    return (at(0, int32_t(sx), int32_t(sy)) & 0xFFFFFF) != 0;
  };
  for (const auto& [after, lit0, lit2, frames] : {std::tuple{0, false, false, 0}, {1, true, false, 1}, {2, true, true, 2}}) {
    for (int i : {0, 1, 2}) quorlin_particles[near[i].i].hit_time = st->start_time + after - 450;
    rec_clock = st->start_time + after;
    draw();
    EXPECT_EQ(centre_lit(0) && centre_lit(1), lit0) << after;
    EXPECT_EQ(centre_lit(2), lit2) << after;
    EXPECT_EQ(st->frame_count, frames) << after;
    if (after == 1) {
      // Only the two discs: nothing outside 30 pixels of their centres.
      for (int32_t y = 0; y < gfx_frame_height; ++y)
        for (int32_t x = 0; x < gfx_frame_width; ++x)
          if ((at(0, x, y) & 0xFFFFFF) != 0) {
            ASSERT_LT(std::abs(y - 120) + std::min(std::abs(x - 57), std::abs(x - 262)), 60) << x << "," << y;
          }
    }
  }
}

// A particle's alpha is the low byte of 255 - depth / 200: depth 40,000
// gives 55, depth 60,000 wraps to 211. The disc takes a quarter of it.
TEST_F(QuorlinTest, DeepParticlesWrapTheirAlpha) {
  line("scene,0");
  for (const auto& [depth, alpha] : {std::pair{40000.0f, 55}, {60000.0f, 211}}) {
    rec_clock = st->start_time + 100;
    step(0);
    st->pos_z = 1e7f;  // every point behind the camera: the particle alone
    for (quorlin_particle& q : quorlin_particles) q.state = 2;
    quorlin_particle& q = quorlin_particles[0];
    q.state = 0;
    q.x = q.y = 0.0f;
    q.z = depth + st->pos_z;
    st->rot_x = st->rot_y = st->rot_z = 0.0f;
    st->pos_x = st->pos_y = 0.0f;
    draw();
    std::vector<uint32_t> want(size_t(gfx_frame_width) * (gfx_frame_height + 1), 0);
    const uint8_t white[3] = {255, 255, 255};
    gfx_fill_circle(want.data(), 160, 120, int32_t(1000.0f * 512.0f / depth), white, uint8_t(alpha >> 2));
    EXPECT_EQ(at(0, 160, 120), want[120 * size_t(gfx_frame_width) + 160]) << depth;
    EXPECT_NE(at(0, 160, 120) & 0xFF, 0u) << depth;
  }
}

// Point 0 links to point 1 alone, both 2,048 deep on row 120, 250 pixels
// apart; point 1 links to a point far behind. Scene 0's curved link stops
// nine tenths of the way, scene 2's straight link reaches point 1.
TEST_F(QuorlinTest, CurvedLinksStopShortOfTheirNeighbour) {
  for (const auto& [scene, end] : {std::pair{0, 35 + 225}, {2, 35 + 250}}) {
    line(("scene," + std::to_string(scene)).c_str());
    st->rot_x = st->rot_y = st->rot_z = 0.0f;
    st->pos_x = st->pos_y = 0.0f;
    st->pos_z = -2048.0f;
    st->show_needles = st->show_particles = 0;
    for (quorlin_point& p : quorlin_points) {
      p.x = p.y = 0.0f;
      p.z = -102048.0f;  // 100,000 behind the eye
    }
    quorlin_points[0].x = -500.0f;
    quorlin_points[1].x = 500.0f;
    quorlin_points[0].z = quorlin_points[1].z = 0.0f;
    for (int j = 0; j < 3; ++j) {
      quorlin_points[0].near[j][scene] = 1;
      quorlin_points[1].near[j][scene] = 2;
    }
    draw();
    int32_t first = -1, last = -1;
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x)
        if ((at(0, x, y) & 0xFFFFFF) != 0) {
          ASSERT_LE(std::abs(y - 120), 1) << scene << ": " << x << "," << y;
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
    EXPECT_LE(std::abs(first - 35), 2) << scene;
    EXPECT_LE(std::abs(last - end), 2) << scene;
  }
}

// One uncloned "BLACK" window holding the standard frame alone; building
// again replaces it.
TEST_F(QuorlinTest, PanelIsTheStandardFrameAlone) {
  gui_widgets_register();
  for (int round = 0; round < 2; ++round) {
    source_call rec;
    src_quorlin(MSG_BUILD_GUI, &rec);
    ASSERT_EQ(rec.panel, &quorlin_panel.win[0]);
    EXPECT_EQ(rec.panel2, nullptr);
    EXPECT_EQ(rec.default_state, &quorlin_template);
    panel_check::check_panel(rec.panel, src_quorlin, &quorlin_template, 1, {});
  }
  panel_release(&quorlin_panel);
  widget_types_reset();
  gui_widget_assets_reset();
}

// Every scene's frames keep their pixels, byte for byte: hashes of frames
// drawn over the test mask's layouts, one table row a scene, each drawn
// after a run of time steps.
TEST_F(QuorlinTest, FramesKeepTheirPixels) {
  const struct {
    const char* scene;
    int32_t elapsed;
    uint64_t hash;
  } frames[] = {
      {"scene,0", 6000, 9136342852224523140ull},  {"scene,1", 9000, 15945342424728820640ull},
      {"scene,2", 2000, 15262894102733591427ull}, {"scene,3", 3000, 17161378862951428738ull},
      {"scene,4", 900, 3514841887909004265ull},   {"scene,4", 8000, 6960264761982363436ull},
  };
  for (const auto& f : frames) {
    attach();
    line("scene,1");  // particles shown in scene 4 too
    line(f.scene);
    for (int32_t e = 0; e <= f.elapsed; e += f.elapsed / 8) {
      rec_clock = st->start_time + e;
      if (e == f.elapsed / 2) line("crash");
      step(uint8_t(f.elapsed / 8 / 16));
      draw();
    }
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x) h = (h ^ (at(0, x, y) & 0xFFFFFF)) * 1099511628211ull;
    EXPECT_EQ(h, f.hash) << f.scene << " at " << f.elapsed;
  }
}

TEST_F(QuorlinTest, HitParticlesShrinkAndStayGone) {
  line("scene,1");
  rec_clock = st->start_time + 100;
  step(0);
  draw();
  // The orbit centre is the particle's camera position in scene 1.
  quorlin_particles[0].ox[1] = quorlin_particles[0].x = quorlin_points[0].cx;
  quorlin_particles[0].oy[1] = quorlin_particles[0].y = quorlin_points[0].cy;
  quorlin_particles[0].oz[1] = quorlin_particles[0].z = quorlin_points[0].cz;
  quorlin_particles[0].state = 0;
  draw();
  EXPECT_EQ(quorlin_particles[0].state, 1);
  EXPECT_EQ(quorlin_particles[0].hit_time, rec_clock);
  rec_clock += 500;
  draw();
  EXPECT_EQ(quorlin_particles[0].state, 2);
  rec_clock += 10;
  draw();
  EXPECT_EQ(quorlin_particles[0].state, 2);
  line("scene,7");
  EXPECT_EQ(quorlin_particles[0].state, 0);
}

// Particles hit at 40 s, the clock set back before the hit: they keep their
// full size instead of growing past it, and shrink again past the hit.
TEST_F(QuorlinTest, HitParticlesHoldTheirSizeBeforeTheHit) {
  auto frame = [this] { return std::vector<uint32_t>(out_ptr[0], out_ptr[0] + size_t(gfx_frame_width) * gfx_frame_height); };
  rec_clock = 40000;
  attach();
  line("scene,1");
  step(0);
  for (quorlin_particle& q : quorlin_particles) q.state = 1, q.hit_time = 40000;
  draw();
  const std::vector<uint32_t> at_hit = frame();
  rec_clock = 40250;
  draw();
  const std::vector<uint32_t> shrunk = frame();
  ASSERT_NE(shrunk, at_hit);  // the hit particles show
  for (int32_t back : {30000, 777, 1}) {
    rec_clock = 40000 - back;
    draw();
    EXPECT_EQ(frame(), at_hit) << back;
  }
  rec_clock = 40250;
  draw();
  EXPECT_EQ(frame(), shrunk);
}

TEST_F(QuorlinTest, ScenesTwoAndThreeSortEveryItem) {
  line("scene,2");
  for (int32_t i = QUORLIN_POINTS; i < QUORLIN_SORTED; ++i) st->draw[i] = {1e9f, 0, 2};
  frame_at(1000);
  for (int32_t k = 0; k + 1 < QUORLIN_SORTED; ++k) ASSERT_GE(st->draw[k].depth, st->draw[k + 1].depth);
  EXPECT_EQ(st->draw[0].kind, 2);  // the stale items lead
}

// Degenerate views: everything behind the camera (z_far 0), the spectrum
// circles 4 s before start_time (k = 0), scene 0's waves on a wild camera.
TEST_F(QuorlinTest, DegenerateViewsDrawSafely) {
  for (int scene = 0; scene < QUORLIN_SLOTS; ++scene) {
    line(("scene," + std::to_string(scene)).c_str());
    rec_clock = st->start_time + 5000;
    step(20);
    st->pos_z = 1e7f;
    draw();
    EXPECT_EQ(st->z_far, 0.0f) << scene;
  }
  line("scene,3");
  rec_clock = st->start_time - 4000;
  step(0);
  draw();
  line("scene,0");
  quorlin_points[0].cx = NaN;
  quorlin_points[1].cx = 1e30f;
  frame_at(20000);
  EXPECT_TRUE(std::isfinite(quorlin_points[1].z));
}

}  // namespace
