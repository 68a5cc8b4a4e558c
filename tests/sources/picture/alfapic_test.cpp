// The alfapic source: loading, the layers' paths, drawing, blend mode, keys
// and state lines.
#include "gfx/raster/kernels.h"
#include "mixer/modes/luma.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

// The slot state's layout, as the source keeps it.
struct alfapic_state {
  // The tests read and write the source's slot memory through this struct, so the order and width
  // of the fields must match the source's own, padding included.
  uint8_t clear_bg, on1, on2;
  int32_t level, pic1, pic2, x1, x2, y1, y2;
  // The end value is an offset added to the resting position, not a position itself: xx1 -5 with
  // xx1e -7 rests at -12.
  int32_t xx1, yy1, xx1s, yy1s, xx1e, yy1e, xx2, yy2, xx2s, yy2s, xx2e, yy2e;
  // Milliseconds on the recording clock. A layer flies in for dur, holds for still and flies out
  // for fade, counted from start.
  int32_t time1_start, time2_start, time1_dur, time2_dur, time1_still, time2_still, time1_fade, time2_fade;
  uint8_t int1_lin, int2_lin;
  // A sine added to the path: x1add is its amplitude in pixels and x1addt its period in
  // milliseconds.
  int32_t x1add, x2add, y1add, y2add, x1addt, x2addt, y1addt, y2addt;
  int32_t blend;
  uint8_t blend_mode;
  int32_t alfa1, alfa2;
  uint8_t roto1, roto2;
  int32_t roto1_time, roto2_time, roto1_angle, roto2_angle, roto1_angle_add, roto2_angle_add, roto1_time_angle,
      roto2_time_angle, roto1_scale, roto2_scale;
  uint8_t overlay;
};


class Alfapic : public SourceTest {
 protected:
  static alfapic_state& st(int d = 1) { return *state<alfapic_state>(d); }
  // The pack's alfapic list with its pictures, then loading and deck 1.
  void ready(const std::string& list) {
    // A test queues its pictures before it calls this, since the pack is opened here and the
    // source loads from it at once.
    pack_text("alfapic\\list.txt", list);
    open_pack();
    load({"alfapic"});
    attach(1, "alfapic");
  }
  // A w x h opaque 32-bit picture; pixel (x, y) = place(x, y, tag).
  void picture32(const std::string& name, int32_t w, int32_t h, int tag) {
    pack_tga("alfapic\\" + name, w, h, true, [tag](int32_t x, int32_t y) { return place(x, y, tag) | OPAQUE; });
  }
  uint32_t rgb(int d, int32_t x, int32_t y) const { return at(d, x, y) & 0xFFFFFF; }
};

TEST_F(Alfapic, DefaultsShowPictureZeroAtTheOriginWithLayerOneOnTop) {
  picture32("a.tga", 8, 8, 1);
  picture32("b.tga", 16, 16, 2);
  ready("a.tga\nb.tga\n");
  const alfapic_state& s = st();
  // Each sum checks several defaults together: four flags of 1, two opacities of 255 and two
  // scales of 102.
  EXPECT_EQ(s.on1 + s.on2 + s.int1_lin + s.int2_lin, 4);
  EXPECT_EQ(s.alfa1 + s.alfa2, 510);
  EXPECT_EQ(s.roto1_scale + s.roto2_scale, 204);
  EXPECT_EQ(s.pic1 + s.pic2 + s.level + s.blend + s.blend_mode + s.clear_bg, 0);
  rec_clock = 5000;
  render(1);
  EXPECT_EQ(rgb(1, 0, 0), place(0, 0, 1));
  EXPECT_EQ(rgb(1, 7, 7), place(7, 7, 1));
  apply(1, "pic2,alfapic\\b.tga");
  EXPECT_EQ(st().pic2, 1);
  render(1);
  EXPECT_EQ(rgb(1, 3, 3), place(3, 3, 1));  // layer 1 over layer 2
  // Pixel (12, 12) lies outside the 8 x 8 picture of layer 1 but inside the 16 x 16 one of layer
  // 2.
  EXPECT_EQ(rgb(1, 12, 12), place(12, 12, 2));
}

// Layer 1's x from the frame's first pixel: the picture's columns are
// numbered, so a picture drawn at x <= 0 shows column -x there.
class AlfapicPath : public Alfapic {
 protected:
  void SetUp() override {
    Alfapic::SetUp();
    // Column x holds x + 1, so a drawn pixel is never 0. The 1024 columns cover every path used
    // here, the farthest being -640.
    pack_tga("alfapic\\ruler.tga", 1024, 2, true, [](int32_t x, int32_t) { return uint32_t(x + 1) | OPAQUE; });
    ready("ruler.tga\n");
    // Layer 2 would show the same ruler at the origin, so it is switched off to leave layer 1 as
    // the only thing measured.
    st().on2 = 0;
    st().xx1s = -640;
  }
  int32_t x_at(int32_t now) {
    rec_clock = now;
    render(1);
    // At x -481 the first pixel shows column 481, stored as 482; taking off 1 and negating gives
    // -481 again.
    return -int32_t((at(1, 0, 0) & 0xFFFF) - 1);
  }
};

TEST_F(AlfapicPath, LinearAndEasedFlights) {
  rec_clock = 10000;
  apply(1, "time1_dur,1000");
  // Setting the duration also restarts the flight, by storing the current clock as its start.
  EXPECT_EQ(st().time1_start, 10000);
  // The divisor is the duration plus 1: 250 ms in, 640 x 250 / 1001 is 159, and -640 + 159 = -481.
  // From 1000 ms on the flight is over and x is exactly 0.
  const int32_t linear[][2] = {{0, -640}, {250, -481}, {500, -321}, {1000, 0}, {3000, 0}};
  for (const auto& r : linear) EXPECT_EQ(x_at(10000 + r[0]), r[1]) << r[0];
  st().int1_lin = 0;
  // The values follow a quarter sine: halfway, -640 x (1 - sin(pi / 4)) is about -187, well ahead
  // of the linear -321.
  const int32_t eased[][2] = {{0, -640}, {250, -395}, {500, -187}, {1000, 0}};
  for (const auto& r : eased) EXPECT_EQ(x_at(10000 + r[0]), r[1]) << r[0];
  // Long flights compute in 64 bits: halfway through 100 s.
  rec_clock = 10000;
  apply(1, "time1_dur,100000");
  EXPECT_EQ(x_at(60000), -187);
  st().int1_lin = 1;
  EXPECT_EQ(x_at(60000), -321);
}

TEST_F(AlfapicPath, HoldFlyOutAndWobble) {
  // The layer flies in from 1000 to 1100, holds until 1500 and flies out until 2500, so the three
  // checks below fall in the hold, halfway out and after the end.
  st().xx1s = 0;
  st().xx1e = -500;
  st().time1_start = 1000;
  st().time1_dur = 100;
  st().time1_still = 400;
  st().time1_fade = 1000;
  EXPECT_EQ(x_at(1300), 0);     // holding
  EXPECT_EQ(x_at(2000), -249);  // 0 + (-500) x 500 / 1001
  EXPECT_EQ(x_at(2600), -500);
  st().x1add = -100;  // wobble: a quarter period on, -100 x sin(pi / 2)
  st().x1addt = 400;
  // The sine runs on the clock itself, not on the layer's start: 2900 is 7 x 400 + 100, a quarter
  // period, so -100 is added to the resting -500.
  EXPECT_EQ(x_at(2900), -600);
  // With every time field 0 a layer rests at its end position.
  st() = alfapic_state{};
  // Clearing the state also switched the layer off and made it transparent, so both are set again
  // before the position can be measured.
  st().on1 = 1, st().alfa1 = 255, st().int1_lin = 1, st().xx1 = -5, st().xx1e = -7;
  EXPECT_EQ(x_at(50), -12);
}

TEST_F(Alfapic, KeysStepPicturesAndBlends) {
  for (const char* n : {"a.tga", "b.tga", "c.tga", "d.tga"}) picture32(n, 4, 4, 0);
  ready("a.tga\nb.tga\nc.tga\nd.tga\n");
  key(1, 'Q');
  // Stepping back from picture 0 wraps to the last of the four.
  EXPECT_EQ(st().pic1, 3);
  key(1, 'W');
  EXPECT_EQ(st().pic1, 0);
  key(1, 'S');
  key(1, 'S');
  EXPECT_EQ(st().pic2, 2);
  key(1, 'A');
  EXPECT_EQ(st().pic2, 1);
  key(1, 'Z');
  // Blends run from 0 to 9 and wrap both ways, like the pictures.
  EXPECT_EQ(st().blend, 9);
  key(1, 'X');
  EXPECT_EQ(st().blend, 0);
  key(1, 'Q', 1);  // Ctrl
  EXPECT_EQ(st().pic1, 0);
}

TEST_F(Alfapic, AMissingListLeavesAnEmptySourceThatClears) {
  load({"alfapic"});
  attach(1, "alfapic");
  EXPECT_EQ(source_rows[row_of("alfapic")].state, SOURCE_LOADED);
  key(1, 'Q');
  key(1, 'Z');
  // With no pictures the keys are ignored altogether: Z would otherwise have taken the blend from
  // 0 to 9.
  EXPECT_EQ(st().pic1, 0);
  EXPECT_EQ(st().blend, 0);
  apply(1, "pic1,alfapic\\a.tga");
  EXPECT_TRUE(logged("Alfapic: image1 alfapic\\a.tga not found"));
  apply(1, "pic2,nothing");
  EXPECT_TRUE(logged("Alfapic: image2 nothing not found"));
  // A nonzero fill shows that the render really clears the frame, from its first pixel to its
  // last.
  std::fill(out[1].begin(), out[1].end(), 0x555555u);
  render(1);
  EXPECT_EQ(out[1][0], 0u);
  EXPECT_EQ(out[1][size_t(W) * H - 1], 0u);
}

TEST_F(Alfapic, AListOfMoreThanAThousandNamesLoadsTheFirst1024) {
  picture32("p.tga", 2, 2, 0);
  std::string list;
  for (int i = 0; i < 1024; ++i) list += "p.tga\n";
  // These six names lie past the limit and have no file, so trying to load one would log the error
  // that is searched for below.
  for (int i = 0; i < 6; ++i) list += "missing" + std::to_string(i) + ".tga\n";
  ready(list);
  EXPECT_EQ(imgcache_count(), 1);  // the lines share one picture
  for (const std::string& m : log_messages())
    EXPECT_EQ(m.find("error loading alfapic picture"), std::string::npos) << m;
  key(1, 'Q');
  // One step back from picture 0 lands on the last entry, which shows that 1024 were kept.
  EXPECT_EQ(st().pic1, 1023);
}

TEST_F(Alfapic, OpacityRotationAndEightBitLayers) {
  picture32("a.tga", W, H, 1);
  pack_tga("alfapic\\g.tga", W, H, false, [](int32_t x, int32_t) { return uint32_t(x * 3); });
  ready("a.tga\ng.tga\n");
  rec_clock = 100;
  st().on2 = 0;
  st().alfa1 = 0;  // hidden
  std::fill(out[1].begin(), out[1].end(), 0u);
  render(1);
  EXPECT_EQ(rgb(1, 10, 10), 0u);
  st().roto1 = 1;  // a rotated layer ignores alfa; x1, y1 512 centre it
  st().x1 = st().y1 = 512;
  render(1);
  EXPECT_EQ(rgb(1, W / 2, H / 2) >> 16, 1u);
  st().pic1 = 1;  // 8-bit pictures are not rotated
  std::fill(out[1].begin(), out[1].end(), 0u);
  render(1);
  // The frame was zeroed just before, so an all-zero result means that the layer drew nothing.
  EXPECT_EQ(std::count(out[1].begin(), out[1].begin() + W * H, 0u), W * H);
  st().roto1 = 0;
  st().alfa1 = 255;
  render(1);  // unrotated 8-bit: grey
  // The 8-bit value is repeated in all three channels: column 5 holds 15, or 0x0F.
  EXPECT_EQ(rgb(1, 5, 0), 0x0F0F0Fu);
}

// Blend mode over two full-frame opaque layers.
class AlfapicBlend : public Alfapic {
 protected:
  void SetUp() override {
    Alfapic::SetUp();
    pack_tga("alfapic\\one.tga", W, H, true,
             [](int32_t x, int32_t y) { return uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x30 | OPAQUE; });
    pack_tga("alfapic\\two.tga", W, H, true,
             [](int32_t x, int32_t y) { return uint32_t(200 - y) << 16 | uint32_t(x * 3) << 8 | 0xC0 | OPAQUE; });
    ready("one.tga\ntwo.tga\n");
    rec_clock = 100;
    st().pic2 = 1;
    st().blend_mode = 1;
    // This one render supplies both inputs for the tests below, so they can repeat a blend by hand
    // and compare whole frames.
    render(1);  // level 0: layer 1 alone, layer 2 in the work frame
    layer1.assign(out_ptr[1], out_ptr[1] + W * H);
    layer2.assign(work(), work() + W * H);
  }
  uint32_t* work() { return *slot_frame(FRAME_ROLE_WORK, 1); }
  std::vector<uint32_t> layer1, layer2;
};

TEST_F(AlfapicBlend, LevelsZeroAnd255ShowLayerOneAlone) {
  // The two first pixels confirm that the captured frames are the right layers before they are
  // relied on: y 0 gives layer 2 a red of 200, or 0xC8.
  EXPECT_EQ(layer1[0] & 0xFFFFFF, 0x000030u);
  EXPECT_EQ(layer2[0] & 0xFFFFFF, 0xC800C0u);
  st().level = 255;
  st().blend = 0;
  // Level 255 does not finish the blend on layer 2; like level 0 it gives layer 1 unchanged.
  render(1);
  EXPECT_EQ(std::vector<uint32_t>(out_ptr[1], out_ptr[1] + W * H), layer1);
}

TEST_F(AlfapicBlend, EachBlendGivesItsKernelsResult) {
  using kernel = std::function<void(uint32_t*, const uint32_t*, int32_t)>;
  // Each row repeats a blend directly with its kernel. Blend 7 is missing because it needs a
  // separate target frame and has its own test. Blend 9 takes the level reversed, and an unknown
  // number leaves layer 1 as it is.
  const struct {
    int32_t blend;
    kernel run;
  } rows[] = {
      {0, [](uint32_t* f, const uint32_t* w, int32_t l) { pix_xfade(f, w, l, -1); }},
      {1, [](uint32_t* f, const uint32_t* w, int32_t l) { luma_table_build(1, 0), pix_xfade_lumakey(1, f, w, l, -1); }},
      {2, [](uint32_t* f, const uint32_t* w, int32_t l) { lumashade_apply(1, f, w, l); }},
      {3, [](uint32_t* f, const uint32_t* w, int32_t l) { pix_mix_multiply(f, w, l); }},
      {4, [](uint32_t* f, const uint32_t* w, int32_t l) { pix_mix_add_fold(f, w, l, -1); }},
      {5, [](uint32_t* f, const uint32_t* w, int32_t l) { pix_mix_add(f, w, l, -1); }},
      {6, [](uint32_t* f, const uint32_t* w, int32_t l) { pix_mix_sub_fold(f, w, l); }},
      {8, [](uint32_t* f, const uint32_t* w, int32_t l) { lumacut_copy(f, w, l); }},
      {9, [](uint32_t* f, const uint32_t* w, int32_t l) { lumacutinv_copy(f, w, 255 - l); }},
      {12, [](uint32_t*, const uint32_t*, int32_t) {}},  // no such blend
  };
  // Levels 1 and 254 are the outermost ones that still blend, as 0 and 255 show layer 1 alone.
  for (const auto& r : rows)
    for (int32_t level : {1, 100, 200, 254}) {
      st().blend = r.blend;
      st().level = level;
      render(1);
      // The kernels work in place, so each run needs a fresh copy of layer 1.
      std::vector<uint32_t> f = layer1;
      r.run(f.data(), layer2.data(), level);
      EXPECT_EQ(std::vector<uint32_t>(out_ptr[1], out_ptr[1] + W * H), f) << r.blend << " at " << level;
      // The blend may only read the work frame; layer 2 must still be there unchanged afterwards.
      EXPECT_EQ(std::vector<uint32_t>(work(), work() + W * H), layer2) << r.blend;
    }
}

TEST_F(AlfapicBlend, DisplacementMovesLayerOneByLayerTwo) {
  st().blend = 7;
  for (int32_t level : {60, 200}) {
    st().level = level;
    render(1);
    std::vector<uint32_t> d(size_t(W) * H);
    // The displacement grows up to level 127 and shrinks again from 128, while the result fades
    // into layer 2. Level 60 displaces by 60 without a fade; level 200 displaces by 55 and fades
    // by 144.
    pix_displace(d.data(), layer1.data(), layer2.data(), level < 128 ? level : 255 - level);
    if (level >= 128) pix_xfade(d.data(), layer2.data(), 2 * level - 256, -1);
    EXPECT_EQ(std::vector<uint32_t>(out_ptr[1], out_ptr[1] + W * H), d) << level;
    EXPECT_EQ(std::vector<uint32_t>(work(), work() + W * H), layer2) << "the map is never written";
  }
}

TEST_F(Alfapic, StateLinesRoundTrip) {
  picture32("a.tga", 8, 8, 1);
  picture32("b.tga", 8, 8, 2);
  ready("a.tga\nb.tga\n");
  rec_clock = 777;
  // The 52 plain names get the values 3 to 54, so a mixed-up pair of fields would show, and every
  // value fits the one-byte fields.
  int n = 3;
  for (const std::string& l : write(1)) {  // every written name, with a value of its own
    const std::string name = l.substr(0, l.find(','));
    if (name == "pic1" || name == "pic2")
      apply(1, name + ",alfapic\\b.tga");
    else
      apply(1, name + "," + std::to_string(name == "clear_bg" ? 1 : n++));
  }
  const std::vector<std::string> lines = write(1);
  // The struct has 57 fields but 55 lines are written.
  ASSERT_EQ(lines.size(), 55u);
  EXPECT_EQ(lines[0], "overlay,3");
  EXPECT_EQ(lines[9], "pic1,alfapic\\b.tga");
  EXPECT_EQ(lines.back(), "roto2_scale," + std::to_string(n - 1) + "s");
  EXPECT_EQ(st().time1_start, 777);
  attach(2, "alfapic");
  // The clock must still read 777 here: a duration line stores it as the layer's start, and the
  // comparison below covers the start times too.
  for (const std::string& l : lines) apply(2, l);
  EXPECT_EQ(std::memcmp(&st(1), &st(2), sizeof(alfapic_state)), 0);
  // The scale is written with a trailing s, which reading accepts and drops.
  apply(2, "roto1_scale,102s");
  EXPECT_EQ(st(2).roto1_scale, 102);
  apply(2, "on1,257");  // bytes keep the low byte
  EXPECT_EQ(st(2).on1, 1);
  apply(2, "clear_bg,9");
  // Unlike on1, this flag turns 9 into 1 instead of keeping the low byte.
  EXPECT_EQ(st(2).clear_bg, 1);
  // The name pic is accepted for layer 1's picture as well as pic1.
  apply(2, "pic,alfapic\\a.tga");
  EXPECT_EQ(st(2).pic1, 0);
  // A newly attached deck gets the defaults, untouched by what was applied to decks 1 and 2.
  attach(3, "alfapic");
  EXPECT_EQ(st(3).roto1_scale, 102);
  EXPECT_EQ(st(3).pic1, 0);
  EXPECT_NE(st(1).level, st(3).level);
}

}  // namespace
