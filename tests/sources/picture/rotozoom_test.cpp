// The rotozoom source: strength and the exchange, the layer blends, angle
// and zoom against direct draws, keys and picture lines.
#include <cmath>

#include "gfx/raster/kernels.h"
#include "posteffects/kernels/frame_misc.h"
#include "tests/sources/picture/line_sources.h"

namespace {

using namespace src_test;

using frame_copy = std::vector<uint32_t>;

// Fixture that checks rendered frames against direct calls of the drawing and blend kernels. A
// test packs tagged pictures, applies state lines to deck 1, renders, then compares the deck's
// frame and the work frame with expected copies. Both frames are looked up afresh on each read,
// because a render at full strength exchanges them.
class Rotozoom : public SourceTest {
 protected:
  // n listed opaque 16 x 8 pictures, picture k tagged k + 1; deck 1 attached.
  void ready(int n) {
    // The pack has to be complete before it is opened, and opened before the load, which reads the
    // list. List entries carry no folder, while the cache names that listed() looks up do.
    std::string list;
    for (int k = 0; k < n; ++k) {
      const std::string name = "p" + std::to_string(k) + ".tga";
      pack_tga("rotozoom\\" + name, 16, 8, true, [k](int32_t x, int32_t y) { return place(x, y, k + 1) | OPAQUE; });
      list += name + "\n";
    }
    pack_text("rotozoom\\list.txt", list);
    open_pack();
    load({"rotozoom"});
    attach(1, "rotozoom");
  }
  static rotozoom_state& st(int d = 1) { return *state<rotozoom_state>(d); }
  static const picture* listed(int k) { return imgcache_find(("rotozoom\\p" + std::to_string(k) + ".tga").c_str()); }
  // A direct draw of listed picture k.
  static frame_copy drawn(int k, int32_t p, int32_t q, float angle, float zoom) {
    frame_copy f(size_t(W) * H);
    rotozoom_draw(f.data(), listed(k), p, q, angle, zoom);
    return f;
  }
  // Reads through out_ptr, not the out array, since the deck may be showing the other buffer after
  // an exchange.
  frame_copy shown() const { return frame_copy(out_ptr[1], out_ptr[1] + W * H); }
  static uint32_t* work() { return *slot_frame(FRAME_ROLE_WORK, 1); }
  static frame_copy work_copy() { return frame_copy(work(), work() + W * H); }
  // Two different colours let a test tell an untouched buffer from a drawn one, and one buffer
  // from the other.
  void fill(uint32_t frame_px, uint32_t work_px) {
    std::fill(out_ptr[1], out_ptr[1] + W * H, frame_px);
    std::fill(work(), work() + W * H, work_px);
  }
};

TEST_F(Rotozoom, StrengthPicksTheLayersAndTheExchange) {
  ready(2);
  apply(1, "p2,1");
  const frame_copy layer1 = drawn(0, 0, 0, 0, 1), layer2 = drawn(1, 0, 0, 0, 1);
  rec_clock = 250;
  const struct {
    const char* lines;
    bool exchanged;
  } rows[] = {
      {"alfa,0", false},
      {"alfa,255", true},
      {"alfa,200;alfa_t,1000;alfa_a,100", true},  // 300 at a quarter period: clamped
      {"alfa,2147483647;alfa_a,2147483647", true},
      {"alfa,-2147483647;alfa_t,1", false},
  };
  for (const auto& r : rows) {
    // A fresh attach drops the previous row's strength settings, so p2 has to be set again as
    // well.
    attach(1, "rotozoom");
    apply(1, "p2,1");
    for (std::string l = r.lines; !l.empty();) {
      const size_t k = l.find(';');
      // On the last line k is npos, so substr takes the whole remainder and the loop then ends.
      apply(1, l.substr(0, k));
      l = k == std::string::npos ? "" : l.substr(k + 1);
    }
    fill(0x111111u, 0x222222u);
    uint32_t* const frame_before = out_ptr[1];
    uint32_t* const work_before = work();
    render(1);
    if (r.exchanged) {
      // At 255 layer 1 reaches the deck by swapping the two frame pointers; at 0 layer 1 is not
      // drawn at all.
      EXPECT_EQ(out_ptr[1], work_before) << r.lines;
      EXPECT_EQ(work(), frame_before) << r.lines;
      EXPECT_EQ(shown(), layer1) << r.lines;
    } else {
      EXPECT_EQ(out_ptr[1], frame_before) << r.lines;
      EXPECT_EQ(shown(), layer2) << r.lines;
      EXPECT_EQ(work()[0], 0x222222u) << r.lines << ": the work frame is not touched";
    }
  }
}

TEST_F(Rotozoom, FullStrengthAlwaysLeavesTheDeckOnOneOfItsBuffers) {
  ready(1);
  apply(1, "alfa,255");
  uint32_t* const a = out_ptr[1];
  uint32_t* const b = work();
  // Repeated renders may swap the pair each time, but the deck and work frames must remain the
  // same two distinct buffers.
  for (int f = 0; f < 3; ++f) {
    render(1);
    EXPECT_TRUE(out_ptr[1] == a || out_ptr[1] == b);
    EXPECT_TRUE(work() == a || work() == b);
    EXPECT_NE(out_ptr[1], work());
    EXPECT_EQ(shown(), drawn(0, 0, 0, 0, 1));
  }
}

TEST_F(Rotozoom, BlendsCombineLayerTwoWithLayerOne) {
  ready(2);
  apply(1, "p2,1");
  apply(1, "ans1,20");  // layer 1 turned, so the layers differ everywhere
  // ans1,20 is doubled to 40 steps of 1/512 turn, 0.49 radians or about 28 degrees.
  const frame_copy layer1 = drawn(0, 0, 0, float(40 * 0.012271847), 1), layer2 = drawn(1, 0, 0, 0, 1);
  for (int32_t blend : {0, 1, 2, 3, 4, 5, 6, 8, 9, 12})
    for (int32_t a : {1, 128, 254}) {
      apply(1, "blend," + std::to_string(blend));
      apply(1, "alfa," + std::to_string(a));
      render(1);
      frame_copy want = layer2;
      // Layer 2 is the destination and layer 1 the source, so the work frame must still hold layer
      // 1 afterwards.
      layer_blend(blend, want.data(), layer1.data(), a, 1);
      EXPECT_EQ(shown(), want) << blend << " at " << a;
      EXPECT_EQ(work_copy(), layer1) << blend;
    }
  // 12 is no blend: the deck shows layer 2.
  EXPECT_EQ(shown(), layer2);
}

TEST_F(Rotozoom, DisplacementReachesTheFrame) {
  ready(2);
  apply(1, "p2,1");
  apply(1, "blend,7");
  apply(1, "ans1,20");
  const frame_copy layer1 = drawn(0, 0, 0, float(40 * 0.012271847), 1), layer2 = drawn(1, 0, 0, 0, 1);
  for (int32_t a : {60, 200}) {
    apply(1, "alfa," + std::to_string(a));
    render(1);
    frame_copy want(size_t(W) * H);
    // The displacement grows up to 127 and then falls again while a cross-fade to layer 1 takes
    // over: 60 displaces by 60 with no fade, 200 displaces by 55 and then fades by 144.
    pix_displace(want.data(), layer2.data(), layer1.data(), a < 128 ? a : 255 - a);
    if (a >= 128) pix_xfade(want.data(), layer1.data(), 2 * a - 256, -1);
    EXPECT_EQ(shown(), want) << a;
    EXPECT_NE(shown(), layer2) << a;
    EXPECT_EQ(work_copy(), layer1) << "the map is only read";
  }
}

TEST(LayerBlend, FaderSlotsTakeTheLumaBlendsAsCrossFades) {
  // Slots 4 and 5 share luma table slots with the faders: blends 1 and 2
  // there leave the table alone and cross-fade.
  const int32_t saved_w = gfx_frame_width, saved_h = gfx_frame_height;
  // The kernels take their size from these globals, so 8 x 2 matches the 16-pixel buffers. The
  // checks are non-fatal, so the restore at the end is reached even when one fails.
  gfx_frame_width = 8, gfx_frame_height = 2;
  frame_copy s(16), want(16, 0x102030u);
  for (size_t i = 0; i < s.size(); ++i) s[i] = uint32_t(i * 0x0A0B0C);
  pix_xfade(want.data(), s.data(), 100, -1);
  for (uint8_t slot : {4, 5})
    for (int32_t blend : {1, 2}) {
      frame_copy d(16, 0x102030u);
      layer_blend(blend, d.data(), s.data(), 100, slot);
      EXPECT_EQ(d, want) << int(slot) << " " << blend;
    }
  gfx_frame_width = saved_w, gfx_frame_height = saved_h;
}

TEST_F(Rotozoom, AngleAndZoomOfEachLayer) {
  ready(2);
  const float quarter = float(M_PI / 2);
  const struct {
    std::vector<std::string> lines;
    int32_t clock;
    float angle, zoom;
  } rows[] = {
      {{"ans2,64"}, 0, quarter, 1.0f},  // 512ths of a turn, doubled
      {{"anp2,1000"}, 250, quarter, 1.0f},
      {{"anp2,1000", "adir2,1"}, 250, -quarter, 1.0f},
      {{"ant2,1000", "ana2,128"}, 250, 1.0f, 1.0f},
      {{"zms2,64"}, 0, 0.0f, 0.5f},
      {{"zmt2,1000", "zma2,256"}, 250, 0.0f, 2.0f},
      {{"ans2,64", "x2,3", "y2,-7"}, 0, quarter, 1.0f},
  };
  // Clock 250 is a quarter of a 1000 period: a steady turn has gone 90 degrees, and a swing is at
  // its peak, where an amplitude of 128 gives 1 radian.
  for (const auto& r : rows) {
    attach(1, "rotozoom");
    apply(1, "p2,1");
    apply(1, "alfa,0");
    for (const std::string& l : r.lines) apply(1, l);
    rec_clock = r.clock;
    render(1);
    EXPECT_EQ(shown(), drawn(1, st().y2, st().x2, r.angle, r.zoom)) << r.lines[0];
    // The same lines for layer 1, shown at full strength.
    attach(1, "rotozoom");
    apply(1, "alfa,255");
    // Only the first 2, the layer digit, is replaced, so zma2,256 becomes zma1,256. The loop
    // variable is a copy, which leaves the table intact.
    for (std::string l : r.lines) apply(1, l.replace(l.find('2'), 1, "1"));
    render(1);
    EXPECT_EQ(shown(), drawn(0, st().y1, st().x1, r.angle, r.zoom)) << r.lines[0] << " layer 1";
  }
}

TEST_F(Rotozoom, KeysStepPicturesAndBlendsWithWrap) {
  ready(3);
  // Each step starts from the state the previous one left. With three pictures, Q takes 0 to 2 and
  // W takes 2 back to 0; blends wrap between 0 and 9.
  const struct {
    char key;
    int32_t pic1, pic2, blend;
  } steps[] = {{'Q', 2, 0, 0}, {'W', 0, 0, 0}, {'W', 1, 0, 0}, {'A', 1, 2, 0},
               {'S', 1, 0, 0}, {'Z', 1, 0, 9}, {'X', 1, 0, 0}, {'X', 1, 0, 1}};
  for (const auto& s : steps) {
    key(1, s.key);
    EXPECT_EQ(st().pic1, s.pic1) << s.key;
    EXPECT_EQ(st().pic2, s.pic2) << s.key;
    EXPECT_EQ(st().blend, s.blend) << s.key;
  }
  key(1, 'Q', 1);  // Ctrl held
  // Without Ctrl, Q would have stepped picture 1 from 1 to 0.
  EXPECT_EQ(st().pic1, 1);
}

TEST_F(Rotozoom, AnEmptyListDrawsNothingAndIgnoresKeys) {
  // Loaded without ready(), so no list was packed; that still counts as a successful load and logs
  // no loading error.
  load({"rotozoom"});
  attach(1, "rotozoom");
  EXPECT_EQ(source_rows[row_of("rotozoom")].state, SOURCE_LOADED);
  for (const std::string& m : log_messages()) EXPECT_EQ(m.find("error loading"), std::string::npos) << m;
  key(1, 'W');
  key(1, 'X');
  EXPECT_EQ(st().pic1 + st().blend, 0);
  fill(0x123456u, 0x654321u);
  apply(1, "alfa,0");
  render(1);
  EXPECT_EQ(shown(), frame_copy(size_t(W) * H, 0x123456u));
  apply(1, "alfa,128");
  render(1);
  // With no picture for layer 1, even a strength that needs both layers leaves the work frame as
  // filled.
  EXPECT_EQ(work_copy(), frame_copy(size_t(W) * H, 0x654321u));
}

TEST_F(Rotozoom, PictureLinesTakeCacheNamesThenNumbers) {
  ready(3);
  const std::vector<uint32_t> grey(8 * 8, 0);
  // The cached picture points into grey, which therefore has to outlive its use here.
  picture other{PIC_8BIT, 8, 8, const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(grey.data())), nullptr, nullptr,
                0};
  ASSERT_EQ(imgcache_add(&other, "unlisted", "other"), 1);
  // The value is tried as a cache name first, hence the message, and only then as a list index,
  // where 2 is valid.
  apply(1, "p1,2");
  EXPECT_TRUE(logged("Rotozoom: image1 2 not found"));
  EXPECT_EQ(st().pic1, 2);
  apply(1, "p2,rotozoom\\p1.tga");
  EXPECT_EQ(st().pic2, 1);
  apply(1, "p2,unlisted");  // cached, not listed: no change, no message
  EXPECT_EQ(st().pic2, 1);
  EXPECT_FALSE(logged("Rotozoom: image2 unlisted not found"));
  apply(1, "p2,3");  // past the list
  EXPECT_TRUE(logged("Rotozoom: image2 3 not found"));
  EXPECT_EQ(st().pic2, 1);
  // Pictures are written by cache name, not by index: index 2 comes out as p2.tga.
  const std::vector<std::string> lines = write(1);
  EXPECT_EQ(lines[4], "p1,rotozoom\\p2.tga");
  EXPECT_EQ(lines[5], "p2,rotozoom\\p1.tga");
}

}  // namespace
