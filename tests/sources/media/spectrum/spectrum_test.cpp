// The spectrum source: its window into the sound spectrum, the lines,
// stripes and deformed mesh, keys, encoders and the wave ring.
#include <cmath>

#include "gfx/raster/kernels.h"
#include "tests/sources/media/vector_fixture.h"

namespace {

using namespace vector_test;

// One face over three vertices in file axes (x, depth, height).
object3d face_of(std::initializer_list<mesh_fixture::vertex3d> v) {
  object3d o;
  o.vertices = v;
  o.faces = {{0, 1, 2}};
  return o;
}

class Spectrum : public VectorTest {
 protected:
  void ready(bool meshes = true, std::initializer_list<int> decks = {0}) {
    if (meshes) {
      pack_mesh("spectrum\\sphere.3d", cube(0.5f));
      pack_mesh("spectrum\\geosph.3d", cube(0.3f));
      pack_mesh("spectrum\\pyramid.3d", face_of({{10, 0, 0, 0, 0}, {10, 0, 1000, 0, 0}, {0, 0, 1, 0, 0}}));
    }
    open_pack();
    load({"spectrum"});
    for (int d : decks) attach(d, "spectrum");
  }
  static spectrum_state& st(int d = 0) { return *state<spectrum_state>(d); }
  static void values(float v) { std::fill(std::begin(sound_spectrum), std::end(sound_spectrum), v); }
  static void pointer(int d, int32_t x, int32_t y) {
    input.type = 3;
    input.chan_x[d + 3] = x, input.chan_y[d + 3] = y;
    source_call rec;
    slot_call(d, MSG_INPUT, &rec);
    input_state_reset();
  }
  static void turn(int d, int k, int8_t delta, uint8_t lctrl, uint8_t rctrl) {
    input.type = 4;
    input.enc_delta[d * 8 + k] = delta;
    input.enc_moved[d * 8 + k] = 1;
    input.lctrl = lctrl, input.rctrl = rctrl;
    source_call rec;
    slot_call(d, MSG_INPUT, &rec);
    input_state_reset();
  }
  // Rows of deck d that hold a lit pixel.
  std::vector<int32_t> lit_rows(int d) const {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x)
        if (at(d, x, y)) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
};

TEST_F(Spectrum, AnAllZeroSpectrum) {
  ready();
  pointer(0, 32, 24);
  ASSERT_EQ(st().x, 32);
  key(0, 'C');  // clear
  // Mode 0, style 1: every line has length 0 and the two centre rows alone
  // are lit; a value of 0.01 gives lines of 50 pixels.
  render(0);
  EXPECT_EQ(lit_rows(0), (std::vector<int32_t>{23, 24}));
  values(0.01f);
  render(0);
  EXPECT_GE(lit_rows(0).size(), size_t(H - 2));
  values(0.0f);
  // Mode 1: 0 into the chosen bytes of both stripes, the others kept.
  key(0, '2');
  key(0, 'C');
  key(0, 'W');
  key(0, 'K');
  key(0, 'L');  // blue alone
  fill_out(0, 0xFFFFFF);
  render(0);
  EXPECT_EQ(at(0, 32, 5), 0xFFFF00u);
  EXPECT_EQ(at(0, 7, 24), 0xFFFF00u);
  EXPECT_EQ(at(0, 7, 5), 0xFFFFFFu);
  // Mode 4: no deformation; the mesh keeps its last shape.
  key(0, '5');
  const mesh_object& drawn = spectrum.drawn[0][0].objects[0];
  std::vector<float> xs;
  for (int32_t i = 0; i < 8; ++i) xs.push_back(drawn.vertices[i].x);
  values(0.2f);
  sound_spectrum[3] = 0.7f;
  render(0);
  EXPECT_NE(drawn.vertices[0].x, xs[0]);
  xs.clear();
  for (int32_t i = 0; i < 8; ++i) xs.push_back(drawn.vertices[i].x);
  values(0.0f);
  render(0);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(drawn.vertices[i].x, xs[i]) << i;
}

TEST_F(Spectrum, StripesMirrorTheValuesAboutThePointer) {
  ready();
  key(0, '2');
  key(0, 'W');  // both stripes
  sound_spectrum[0] = 0.0164f;   // 256: written as 255
  sound_spectrum[1] = 0.0001f;   // 20
  sound_spectrum[2] = 0.0004f;   // 40
  pointer(0, 0, 10);
  fill_out(0, 0x777777);
  render(0);
  // Row 10 from x = 0: 0, then the values 0, 1, 2, ...
  EXPECT_EQ(at(0, 0, 10), 0u);
  EXPECT_EQ(at(0, 1, 10), 0xFFFFFFu);
  EXPECT_EQ(at(0, 2, 10), 0x141414u);
  EXPECT_EQ(at(0, 3, 10), 0x282828u);
  EXPECT_EQ(at(0, 4, 10), 0u);
  // Column 0 about row 10: up and down alike.
  for (auto [y, v] : {std::pair{9, 0xFFFFFFu}, {11, 0xFFFFFFu}, {8, 0x141414u}, {12, 0x141414u}, {7, 0x282828u}})
    EXPECT_EQ(at(0, 0, y), v) << y;
  EXPECT_EQ(at(0, 5, 5), 0x777777u);
  // A pointer outside the frame draws no stripe there.
  pointer(0, -5, 900);
  fill_out(0, 0x777777);
  render(0);
  EXPECT_EQ(lit(0).count, W * H);
  EXPECT_EQ(at(0, 0, 0), 0x777777u);
}

TEST_F(Spectrum, StyleKeys) {
  ready();
  struct row {
    uint8_t clear;
    uint8_t before;
    char key;
    uint8_t after;
  } rows[] = {
      {1, 1 | 4, 'E', 16}, {1, 64, 'Q', 1},       {0, 1 | 4, 'E', 1 | 4 | 16},
      {0, 1 | 4, 'A', 1},  {0, 0, 'T', 64},       {0, 127, 'W', 125},
  };
  for (const row& r : rows) {
    st().clear = r.clear;
    st().style = r.before;
    key(0, r.key);
    EXPECT_EQ(st().style, r.after) << r.key << int(r.clear);
  }
  st().random_style = 1;
  key(0, 'C');
  EXPECT_EQ(st().style, 1);
  EXPECT_EQ(st().random_style, 0);
  // Digits under Ctrl change nothing.
  for (char k = '1'; k <= '7'; ++k) {
    key(0, k, 1);
    EXPECT_EQ(st().mode, 0);
  }
  key(0, '5');
  EXPECT_EQ(st().mode, 4);
}

TEST_F(Spectrum, ARandomSingleStyleOfSevenDrawsNothing) {
  ready();
  unsigned seed = 1;
  for (;; ++seed) {
    crt_srand(seed);
    if (crt_rand() % 8 == 7) break;
  }
  st().random_style = 1;
  st().clear = 1;
  fill_out(0, 0x445566);
  crt_srand(seed);
  render(0);
  EXPECT_EQ(st().style, 128);
  EXPECT_EQ(lit(0).count, 0);
}

TEST_F(Spectrum, TheWindowMovesBySpeed) {
  ready();
  for (int k = 0; k < 5; ++k) turn(0, 2, 1, 0, 1);  // right Ctrl: speed
  EXPECT_EQ(st().speed, 5);
  sound_spectrum[10] = 0.5f;
  step(0, 20);
  step(0, 20);
  EXPECT_EQ(st().offset, 10);
  render(0);
  EXPECT_EQ(spectrum_history[0][0], 0.5f);
  key(0, 'V');
  EXPECT_EQ(st().speed, 0);
  EXPECT_EQ(st().offset, 0);
  // Whatever speed is reached, the window stays within the 1,024 values.
  st().speed = INT32_MAX;
  for (int k = 0; k < 3; ++k) step(0, 1);
  EXPECT_EQ(st().offset, int32_t(3 * (int64_t(INT32_MAX) % 1024) % 1024));
  st().speed = -1030;
  step(0, 1);
  EXPECT_GE(st().offset, 0);
  EXPECT_LT(st().offset, 1024);
  // The history scrolls only when asked.
  st().speed = 0, st().offset = 0;
  render(0);
  EXPECT_EQ(spectrum_history[1][10], 0.0f);
  st().history = 1;
  render(0);
  EXPECT_EQ(spectrum_history[1][10], 0.5f);
}

TEST_F(Spectrum, EncodersKeepTheirRanges) {
  ready();
  struct row {
    uint8_t mode;
    int enc;
    int8_t delta;
    uint8_t lctrl, rctrl;
    int times;
    std::function<double()> field;
    double expected;
  } rows[] = {
      {0, 0, 100, 0, 0, 1, [] { return st().gain; }, 4000},
      {0, 0, -100, 1, 0, 1, [] { return st().gain; }, 0},
      {0, 0, 3, 0, 0, 1, [] { return st().gain; }, 650},
      {0, 0, 3, 1, 0, 1, [] { return st().gain; }, 1100},
      {4, 0, 127, 1, 0, 9, [] { return st().scale; }, 1000},
      {4, 0, -127, 0, 0, 1, [] { return st().scale; }, 0.1f},
      {0, 1, 100, 0, 1, 2, [] { return st().wire_alpha; }, 127},
      {0, 1, -100, 0, 1, 1, [] { return st().wire_alpha; }, 1},
      {3, 1, 100, 0, 0, 1, [] { return st().m3_level; }, 64},
      {3, 2, -100, 1, 0, 1, [] { return st().m3_size; }, 1},
      {5, 0, 127, 1, 0, 9, [] { return st().m5_gain; }, 1000},
      {5, 1, -100, 0, 0, 1, [] { return st().m5_level; }, 0},
      {4, 0, 10, 0, 1, 1, [] { return st().scale; }, 3},  // right Ctrl: only its own column
  };
  for (const row& r : rows) {
    attach(0, "spectrum");
    st().mode = r.mode;
    for (int k = 0; k < r.times; ++k) turn(0, r.enc, r.delta, r.lctrl, r.rctrl);
    EXPECT_FLOAT_EQ(float(r.field()), float(r.expected)) << int(r.mode) << " " << r.enc << " " << int(r.delta);
  }
}

TEST_F(Spectrum, WaveWrite) {
  std::vector<uint8_t> samples(70000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7);
  spectrum_wave_write(samples.data(), 100);  // before loading: nothing
  EXPECT_EQ(spectrum.wave_pos, 0);
  ready();
  spectrum_wave_write(samples.data(), 70000);  // n 32,767: 16,383 samples
  EXPECT_EQ(spectrum.wave_pos, 16383);
  for (int i : {0, 1, 16382}) EXPECT_EQ(spectrum.wave_ring[i], uint8_t(127 - samples[2 * i + 1])) << i;
  spectrum.wave_pos = 65500;
  spectrum_wave_write(samples.data(), 200);  // 100 samples, cut to 36
  EXPECT_EQ(spectrum.wave_pos, 65536);
  EXPECT_EQ(spectrum.wave_ring[65535], uint8_t(127 - samples[71]));
  spectrum_wave_write(samples.data(), 2);  // at the end: nothing left
  EXPECT_EQ(spectrum.wave_pos, 65536);
  render(0);
  EXPECT_EQ(spectrum.wave_pos, 0);
}

TEST_F(Spectrum, MeshBandsStayInsideTheWindow) {
  ready();
  key(0, '5');
  key(0, 'P');  // the pyramid: vertices at heights 0, 1000 and 1
  st().offset = 5;  // row 0 values 1019..1023 are spectrum values 0..4
  for (int k = 0; k < 5; ++k) sound_spectrum[k] = 0.5f;
  sound_spectrum[100] = 0.1f;
  render(0);
  const mesh_vertex* v = spectrum.drawn[0][2].objects[0].vertices;
  // lo 0, hi 500: the band of height 1000 is the window's last five values
  // (f = 500 x 3 / 500); height 0 reads values 450..454 (f = 0).
  EXPECT_FLOAT_EQ(v[1].x, 30.0f);
  EXPECT_FLOAT_EQ(v[0].x, 0.0f);
  EXPECT_EQ(v[1].y, 1000.0f);
  key(0, 'T');  // twist
  render(0);
  EXPECT_NEAR(v[1].x, 10.0f * std::cos(3.0f), 1e-4);
  EXPECT_NEAR(v[1].z, 10.0f * std::sin(3.0f), 1e-4);
}

TEST_F(Spectrum, EachDeckDrawsWithItsOwnWireAlpha) {
  ready(true, {0, 1});
  for (int d : {0, 1}) {
    key(d, '5');
    key(d, 'C');
  }
  st(0).wire_alpha = 127;
  st(1).wire_alpha = 8;
  render(0);
  render(1);
  uint32_t brightest[2] = {};
  for (int d : {0, 1})
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) brightest[d] = std::max(brightest[d], at(d, x, y) & 0xFF);
  EXPECT_GT(brightest[1], 0u);
  EXPECT_GT(brightest[0], brightest[1]);
}

TEST_F(Spectrum, AMissingMeshDrawsNothing) {
  ready(false);
  EXPECT_TRUE(logged("3D model fileread error spectrum\\sphere.3d"));
  key(0, '5');
  values(0.3f);
  fill_out(0, 0x010101);
  render(0);
  EXPECT_EQ(at(0, W / 2, H / 2), 0x010101u);
  key(0, 'C');
  render(0);
  EXPECT_EQ(lit(0).count, 0);
}

TEST_F(Spectrum, SnapshotTakesTheWholeFrame) {
  ready();
  for (int32_t i = 0; i < W * H; ++i) gfx_frame[i] = uint32_t(i);
  key(0, '3');
  key(0, 'S');
  ASSERT_EQ(st().snapshot, 1);
  for (int32_t i : {0, W * H - 1}) EXPECT_EQ(spectrum.snapshot[i], uint32_t(i));
}

TEST_F(Spectrum, TimeStepTurnsAndMovesThePhases) {
  ready();
  step(0, 200);
  EXPECT_NEAR(st().spin, 0.1f, 1e-5);
  EXPECT_FLOAT_EQ(st().phase_a, 0.1f);
  EXPECT_FLOAT_EQ(st().phase_b, -0.1f);
  key(0, ' ');
  step(0, 100);
  EXPECT_NEAR(st().spin, 0.05f, 1e-5);
}

TEST_F(Spectrum, EveryModeAtEverySize) {
  for (auto [w, h] : {std::pair{320, 240}, {1280, 720}, {1920, 1080}}) {
    resize(w, h);
    ready();
    values(0.02f);
    st().style = 127;
    st().bars = 3;
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {-3000, 5000}, {w / 2, h / 2}})
      for (int mode : {0, 1, 4}) {
        pointer(0, x, y);
        st().mode = uint8_t(mode);
        st().m4_near = uint8_t(x < 0);
        st().spin = float(x);
        render(0);
      }
  }
}

}  // namespace

namespace {

// The widening eight and sixteen pixels at a time gives what the pixel walk
// gives, on rows of every width remainder and of sparse and dense pixels.
TEST_F(Spectrum, ThickeningMatchesThePixelWalk) {
  for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
    pix_path_set(path);
    crt_srand(5);
    for (auto [w, h] : {std::pair{61, 7}, {62, 3}, {63, 3}, {64, 2}, {45, 3}, {53, 2}, {5, 2}, {2, 2}}) {
      resize(w, h);
      for (int density : {2, 9, 50}) {
        std::vector<uint32_t> px(size_t(w) * h);
        for (uint32_t& p : px) p = crt_rand() % density == 0 ? uint32_t(crt_rand()) : 0u;
        std::vector<uint32_t> walked = px;
        for (int32_t y = 0; y < h; ++y) spectrum_thicken_row_scalar(walked.data() + size_t(y) * w, w - 2);
        spectrum_thicken(px.data());
        EXPECT_EQ(px, walked) << int(path) << " " << w << " " << density;
      }
    }
  }
  pix_kernels_reset();
}

}  // namespace
