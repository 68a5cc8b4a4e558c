// The vectvid, geoplay and spectrum sources loaded together from one pack
// and rendered by four decks at once at 1280 x 720, as the engine thread
// and the render workers do, with keys, state lines and time steps between
// frames: decks sharing a source never share what they draw into.
#include "tests/sources/media/vector_fixture.h"

namespace {

using namespace vector_test;

// Six frames of 40 fourteen-byte stroke records, each frame ended by seven 0xFF bytes, the pair
// 30, 17 and 30 x 17 x 3 bytes of one value. No coordinate overflows its byte: with k 39 and f 5,
// x + 9 is 248 and y + 20 is 215.
bytes strokes_video() {
  bytes b;
  for (int f = 0; f < 6; ++f) {
    for (int k = 0; k < 40; ++k) {
      const uint8_t x = uint8_t(k * 6 + f), y = uint8_t(k * 5);
      b = cat({b, bytes{0xFF, 0xFF, x, y, uint8_t(x + 9), uint8_t(y + 3), 200, 100, uint8_t(k), 255},
               bytes{uint8_t(x + 2), uint8_t(y + 20)}, bytes{uint8_t(x), 255}});
    }
    b = cat({b, bytes(7, 0xFF), bytes{30, 17}, bytes(30 * 17 * 3, uint8_t(f * 40 + 20))});
  }
  return b;
}

// Each frame is 30 seven-byte records, three corners and a shade, then a record of seven 0xFF that
// closes it. The second corner's x wraps for the last record only: k 29 gives 232 + 30 = 262,
// stored as 6.
bytes triangles_video(int frames) {
  bytes b;
  for (int f = 0; f < frames; ++f) {
    for (int k = 0; k < 30; ++k)
      b = cat({b, bytes{uint8_t(k * 8), uint8_t(f * 9), uint8_t(k * 8 + 30), 0, 255, uint8_t(k * 8), uint8_t(k)}});
    b = cat({b, bytes(7, 0xFF)});
  }
  return b;
}

class VectorAtOnce : public VectorTest {
 protected:
  // The base SetUp is not called, because start must run once with the large frame size. The
  // inherited TearDown still cleans up.
  void SetUp() override {
    start(1280, 720);
    fresh();
  }
  // The files must be in the pack before it is opened, and all three sources must report loaded
  // before a deck attaches to one. The two triangle videos differ in length, 20 and 7 frames, so
  // their decks wrap at different times.
  void ready() {
    pack_bytes("demos\\quorlin\\aviplay.vec", triangles_video(20));
    pack_bytes("demos\\quorlin\\aviplay3.vec", triangles_video(7));
    pack_mesh("demos\\quorlin\\lotus.3d", cube(2.0f));
    for (const char* m : {"sphere", "geosph", "pyramid", "line_128", "plane"})
      pack_mesh(std::string("spectrum\\") + m + ".3d", cube(2.0f));
    pack_text("geoplay\\list.txt", "a.vec\nb.vec\n");
    pack_bytes("geoplay\\a.vec", strokes_video());
    pack_bytes("geoplay\\b.vec", strokes_video());
    open_pack();
    load({"vectvid", "geoplay", "spectrum"});
    for (const char* n : {"vectvid", "geoplay", "spectrum"}) EXPECT_EQ(source_rows[row_of(n)].state, SOURCE_LOADED) << n;
  }
  // Before each frame the clock and all four decks' time steps advance by the same 40 ms, one
  // spectrum band changes, and then the test's own keys and state lines run.
  void play(const std::function<void(int)>& between) {
    render_at_once(at_once_frames(600, 20), [&](int f) {
      clock_at(f * 40);
      sound_spectrum[f % spectrum_count] = 0.2f + float(f % 7) * 0.01f;
      for (int d = 0; d < 4; ++d) step(d, 40);
      between(f);
    });
  }
  // The top byte is masked off, so a black pixel with only its alpha set does not count as lit.
  static int32_t lit_count(const std::vector<uint32_t>& px) {
    return int32_t(std::count_if(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
  }
};

TEST_F(VectorAtOnce, FourSourcesOnFourThreads) {
  ready();
  attach(0, "vectvid");
  attach(1, "geoplay");
  attach(2, "geoplay");
  attach(3, "spectrum");
  apply(1, "disp_type,1");
  apply(1, "fill_freq,3");
  key(3, '5');
  // The mesh's bands (values 370..534 of the window) read the spectrum.
  state<spectrum_state>(3)->offset = 654;
  // The periods 9, 11, 13 and 7 share no factor, so the decks' changes fall together in ever
  // different combinations.
  play([](int f) {
    if (f % 9 == 4) key(0, f % 2 ? '1' : '2');
    if (f % 11 == 5) key(1, 'W');
    if (f % 13 == 6) apply(2, "vid," + std::to_string(f % 2));
    if (f % 7 == 3) key(3, "OPMSTRX"[f % 7]);
  });
  for (int d = 0; d < 4; ++d) EXPECT_GT(lit_count(out[d]), 0) << d;
}

TEST_F(VectorAtOnce, TwoDecksOfEachOfTwoSources) {
  ready();
  attach(0, "vectvid");
  attach(1, "vectvid");
  attach(2, "spectrum");
  attach(3, "spectrum");
  key(1, '2');
  key(2, '5');
  state<spectrum_state>(2)->offset = 654;
  play([](int f) {
    // This walks through all four keys: frames 2, 7, 12 and 17 give 4, 5, 1 and 2.
    if (f % 5 == 2) key(3, "1245"[f % 4]);
    if (f % 8 == 1) apply(0, "vid," + std::to_string(f % 2));
    if (f % 6 == 0) key(2, 'O');
  });
  // Deck 3 keeps its default offset and changes keys throughout, so only decks 0 to 2 are required
  // to end with something lit.
  for (int d = 0; d < 3; ++d) EXPECT_GT(lit_count(out[d]), 0) << d;
}

}  // namespace
