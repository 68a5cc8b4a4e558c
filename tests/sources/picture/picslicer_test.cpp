// The picslicer source: strips and their offsets, skipping, shade edges,
// both passes, levels, the kept canvas, the overlay and the photo line.
#include "gfx/raster/blit.h"
#include "tests/sources/picture/line_sources.h"

namespace {

using namespace src_test;


// Each test here draws deck 1 over a frame pre-filled with a known colour and reads the pixels
// back, so a pixel still equal to the fill counts as not drawn.
class Picslicer : public SourceTest {
 protected:
  static picslicer_state& st(int d = 1) { return *state<picslicer_state>(d); }
  static void ready() {
    load({"picslicer"});
    attach(1, "picslicer");
  }
  // The fill has to be a colour the photo does not produce at the pixels tested, or drawn() would
  // report a drawn strip as skipped.
  void draw(int32_t now, uint32_t fill = 0x010203u) {
    rec_clock = now;
    std::fill(out_ptr[1], out_ptr[1] + gfx_frame_width * gfx_frame_height, fill);
    render(1);
  }
  std::vector<uint32_t> shown() const {
    return std::vector<uint32_t>(out_ptr[1], out_ptr[1] + gfx_frame_width * gfx_frame_height);
  }
  // Whether the strip starting at column x was drawn over fill.
  bool drawn(int32_t x, uint32_t fill = 0x010203u) const { return at(1, x, 0) != fill; }
};

// A 72-pixel-wide frame: the last default strip is 8 pixels wide.
class PicslicerWide : public Picslicer {
 protected:
  void SetUp() override { start(72, 48); }
};

TEST_F(PicslicerWide, DefaultStripsAreSixteenWideAndShiftWithinTheExcess) {
  cached_picture tall("tall", 72, 80, 1);
  ready();
  // Of the five strips, those starting at 0, 32 and 64 are drawn; the last covers only columns 64
  // to 71.
  apply(1, "skip,2");  // strips 0, 2, 4 of ceil(72 / 16) = 5
  draw(300);
  for (int32_t x = 0; x < 72; ++x) EXPECT_EQ(drawn(x), (x / 16) % 2 == 0) << x;
  apply(1, "skip,0");
  for (int32_t now : {0, 1700, 4321}) {
    draw(now);
    // Bits 8 to 15 of a place() pixel give its photo row, so the strip's pixel in row 0 reads back
    // the offset itself. The other rows must then agree with it.
    for (int32_t s = 0; s < 5; ++s) {
      // Each strip is the photo moved up by its own offset, 0 up to the excess.
      const int32_t oy = int32_t(at(1, s * 16, 0) >> 8 & 0xFF);
      EXPECT_LE(oy, 80 - 48) << now;
      for (int32_t x = s * 16; x < std::min(72, s * 16 + 16); ++x)
        for (int32_t y : {0, 20, 47}) ASSERT_EQ(at(1, x, y) & RGB, place(x, y + oy, 1)) << now << " " << x;
    }
  }
}

TEST_F(Picslicer, APhotoAsTallAsTheFrameIsNotShifted) {
  cached_picture same("same", W, H, 1);
  ready();
  // The height excess is 48 - 48 = 0, so the offset has no range to move in, whatever the clock
  // says.
  draw(2500);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) ASSERT_EQ(at(1, x, y), place(x, y, 1) | OPAQUE);
}

TEST_F(Picslicer, SkipDrawsEverySkipthStripFromItsPhase) {
  cached_picture same("same", W, H, 1);
  ready();
  apply(1, "v1,4");  // 16 strips of 4
  apply(1, "skip,3");
  // Strip s is drawn when (s + add) % 3 is 0: with add 1 the first is strip 2, and add 3 gives the
  // same strips as add 0.
  const struct {
    int32_t add;
    std::vector<int32_t> strips;
  } rows[] = {{0, {0, 3, 6, 9, 12, 15}}, {1, {2, 5, 8, 11, 14}}, {3, {0, 3, 6, 9, 12, 15}}};
  for (const auto& r : rows) {
    apply(1, "skip_add," + std::to_string(r.add));
    draw(0);
    std::vector<int32_t> got;
    for (int32_t s = 0; s < 16; ++s)
      if (drawn(4 * s)) got.push_back(s);
    EXPECT_EQ(got, r.strips) << r.add;
  }
}

TEST_F(Picslicer, ShadeDrawsOnlyFadingEdgesAroundEachBoundary) {
  // White over a black frame makes the low byte of each pixel the weight it was blended with.
  std::vector<uint32_t> white(size_t(W) * H, 0xFFFFFFFFu);
  picture pic{PIC_32BIT, W, H, reinterpret_cast<uint8_t*>(white.data()), nullptr, nullptr, 0};
  ASSERT_EQ(imgcache_add(&pic, "white", "other"), 1);
  ready();
  apply(1, "shade,1");
  apply(1, "v9,4");
  draw(0, 0);
  // Strips at 0, 16, 32, 48: edges 13..19, 29..35, 45..51 and column 0.
  for (int32_t x = 0; x < W; ++x) {
    // With v9 at 4, the boundary at 16 reaches back to 13 and on to 19. Column 0 is the first
    // strip's own boundary, whose other left columns fall outside the frame.
    const bool edge = x < 1 || (x >= 13 && x <= 19) || (x >= 29 && x <= 35) || (x >= 45 && x <= 51);
    EXPECT_EQ(at(1, x, 10) != 0, edge) << x;
  }
  // Left edges: 255 at the boundary falling to 255 / 4 at the outermost.
  const uint32_t b13 = at(1, 13, 10) & 0xFF, b14 = at(1, 14, 10) & 0xFF, b15 = at(1, 15, 10) & 0xFF;
  EXPECT_LT(b13, b14);
  EXPECT_LT(b14, b15);
  // Three columns out the weight is 255 - 3 * 255 / 4 = 64; the tolerance leaves room for the
  // blend's rounding.
  EXPECT_NEAR(double(b13), 64.0, 2.0);
  EXPECT_EQ(at(1, 16, 10) & RGB, 0xFFFFFFu);
}

TEST_F(Picslicer, ShadeEdgesEqualOneBlitPerColumn) {
  // 40 x 48: as tall as the frame (no shift), narrower (columns wrap); the
  // alpha bytes vary, so every weight rounding shows.
  std::vector<uint32_t> px(40 * size_t(H));
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u);
  picture pic{PIC_32BIT, 40, H, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 0};
  ASSERT_EQ(imgcache_add(&pic, "noisy", "other"), 1);
  ready();
  apply(1, "shade,1");
  // At 20 the edges are wider than the 16-pixel strips, so columns of neighbouring boundaries are
  // blended more than once and the order of the blits matters.
  for (int32_t v9 : {4, 20})
    for (int32_t alfa : {255, 200}) {
      apply(1, "v9," + std::to_string(v9));
      apply(1, "photo_alfa," + std::to_string(alfa));
      draw(0, 0x406080u);
      // One row more than the frame is allocated here; the resize below drops it so that the sizes
      // match for the comparison.
      std::vector<uint32_t> want(size_t(W) * (H + 1), 0x406080u);
      for (int32_t x = 0; x < W; x += 16)  // strips of 16
        for (int32_t k = 0; k < v9; ++k) {
          // Multiplying before dividing keeps the steps even: with alfa 200 and v9 20, k = 19
          // gives 200 - 190 = 10, so the outermost column is still drawn.
          const int32_t a = alfa - k * alfa / v9;
          // The photo column wraps at the photo's width: frame column 50 shows photo column 10.
          if (x - k >= 0) gfx_blit_alpha(want.data(), x - k, 0, 1, H, &pic, (x - k) % 40, 0, 1, 0, a);
          if (x + 16 + k < W) gfx_blit_alpha(want.data(), x + 16 + k, 0, 1, H, &pic, (x + 16 + k) % 40, 0, 1, 0, a);
        }
      want.resize(size_t(W) * H);
      EXPECT_EQ(shown(), want) << v9 << " " << alfa;
    }
}

TEST_F(Picslicer, HorizontalStripsCoverVerticalOnes) {
  cached_picture tall("tall", W, 80, 1);
  ready();
  draw(700);
  std::vector<uint32_t> flat(size_t(W) * H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) flat[size_t(y) * W + x] = place(x, y, 1) | OPAQUE;
  EXPECT_NE(shown(), flat);  // the vertical strips are shifted
  apply(1, "dir_h,1");
  draw(700);
  EXPECT_EQ(shown(), flat);  // the horizontal ones, as wide as the photo, are not
  // A "dir" line only switches a pass on: 0 sets dir_v and 5 sets dir_h, and dir_h stays set
  // through "dir,0".
  apply(1, "dir_v,0");
  apply(1, "dir,0");
  EXPECT_EQ(st().dir_v, 1);
  EXPECT_EQ(st().dir_h, 1);
  apply(1, "dir_h,0");
  apply(1, "dir,5");
  EXPECT_EQ(st().dir_h, 1);
}

TEST_F(Picslicer, LevelsScaleColourAndTheKeptCanvasHasNoOverlay) {
  std::vector<uint32_t> px(size_t(W) * H, 0xFF804020u);
  picture pic{PIC_32BIT, W, H, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 0};
  ASSERT_EQ(imgcache_add(&pic, "flat", "other"), 1);
  ready();
  apply(1, "levels,128");
  draw(0);
  // 128 halves each channel, 0x80 to 0x40, 0x40 to 0x20 and 0x20 to 0x10, and the top byte comes
  // out 0.
  EXPECT_EQ(at(1, 5, 5), 0x00402010u);
  apply(1, "levels,255");
  apply(1, "keep_bg,1");
  draw(0);
  const std::vector<uint32_t> plain = shown();
  apply(1, "overlay,1");
  draw(0);
  EXPECT_NE(shown(), plain);
  // The overlay goes on after the canvas is kept; otherwise it would be carried into the next
  // frame.
  const uint32_t* kept = *slot_frame(FRAME_ROLE_WORK, 1);
  EXPECT_EQ(std::vector<uint32_t>(kept, kept + W * H), plain);
  // Message 12 draws the overlay alone.
  std::vector<uint32_t> f = plain;
  uint32_t* fp = f.data();
  source_call rec;
  rec.state = &st();
  rec.frame = &fp;
  // The clock and state are those of the last draw, so the overlay put on the plain frame must
  // give exactly what the deck shows.
  src_picslicer(MSG_NONE_12, &rec);
  EXPECT_EQ(f, shown());
}

TEST_F(Picslicer, PhotoLinesAndAnEmptyList) {
  ready();
  apply(1, "photo,3");  // no pictures: a number changes nothing
  EXPECT_EQ(st().photo, 0);
  key(1, 'W');
  // Stepping either way through an empty list must leave the default state's photo at 0.
  picslicer_menu_step(1);
  picslicer_menu_step(0);
  EXPECT_EQ(static_cast<picslicer_state*>(source_rows[row_of("picslicer")].default_state)->photo, 0);
  draw(0, 0x777777u);  // nothing to show: cleared
  EXPECT_EQ(shown(), std::vector<uint32_t>(size_t(W) * H, 0u));
  EXPECT_EQ(write(1)[9], "photo,unknown");
}

TEST_F(Picslicer, PhotoLinesPickNumbersAndListedNames) {
  cached_picture a("a", 8, 8), b("b", 8, 8), c("c", 8, 8);
  std::vector<uint8_t> grey(64, 0);
  picture g{PIC_8BIT, 8, 8, grey.data(), nullptr, nullptr, 0};
  ASSERT_EQ(imgcache_add(&g, "grey", "other"), 1);
  ready();
  // Three pictures are listed, so 9 is clamped to index 2, and -5 below to 0.
  apply(1, "photo,9");
  EXPECT_EQ(st().photo, 2);
  apply(1, "photo,b");
  EXPECT_EQ(st().photo, 1);
  apply(1, "photo,grey");  // cached, not listed
  EXPECT_TRUE(logged("Picslicer: image grey not found"));
  EXPECT_EQ(st().photo, 1);
  apply(1, "photo,-5");
  EXPECT_EQ(st().photo, 0);
  // The menu steps the default state, not the deck's: back from 0 it wraps to 2, while the deck
  // still writes photo 0, "a".
  picslicer_menu_step(0);
  EXPECT_EQ(static_cast<picslicer_state*>(source_rows[row_of("picslicer")].default_state)->photo, 2);
  const std::vector<std::string> lines = write(1);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[9], "photo,a");
}

TEST_F(Picslicer, ZeroPeriodsHaveNoWave) {
  cached_picture tall("tall", W, 80, 1);
  ready();
  for (const char* l : {"v2,0", "v5,0", "v7,0", "v3,8", "skip,2"}) apply(1, l);
  for (int32_t now : {0, 333, 999}) {
    draw(now);
    // Strips v1 + v3 / 2 = 20 wide; the offset u = 8, then 8 + 8 = 16.
    EXPECT_EQ(at(1, 19, 0) & RGB, place(19, 16, 1)) << now;
    // Strip 1, columns 20 to 39, is skipped, so columns 19 and 40 are the drawn neighbours on
    // either side; a wave left in width or offset would change them between the three times.
    EXPECT_FALSE(drawn(20)) << now;
    EXPECT_EQ(at(1, 40, 0) & RGB, place(40, 16, 1)) << now;
  }
}

}  // namespace
