// Gradient map, picture overlay and fader snap.
#include <tuple>

#include "core/base/runstate.h"
#include "gfx/imgcache.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "posteffects/effects/maps.h"
#include "tests/mixer/modes/fadermap_shares.h"
#include "tests/posteffects/effects/effect_fixture.h"

namespace {

class Maps : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    imgcache_reset();
  }
  void TearDown() override {
    for (int i = 0; i < fadermap_count; ++i) {
      fadermaps[i].map.pixels = nullptr;
      fadermaps[i].thumb.pixels = nullptr;
    }
    fadermap_count = 0;
    mixer.fader_map = 0;
    gui_active = 0;
    imgcache_reset();
    EffectTest::TearDown();
  }
  // Fader map i: grey level x + y (wrapping), frame-sized, with a thumbnail.
  void add_map() {
    auto& pixels = maps_.emplace_back(frame_pixels());
    auto& thumb = thumbs_.emplace_back(32 * 24);
    for (int y = 0; y < gfx_frame_height; ++y)
      for (int x = 0; x < gfx_frame_width; ++x) pixels[size_t(y * gfx_frame_width + x)] = uint8_t(x + y);
    fadermap_entry& e = fadermaps[fadermap_count++];
    e.map = picture{PIC_8BIT, gfx_frame_width, gfx_frame_height, pixels.data(), nullptr, nullptr, 0};
    e.thumb = picture{PIC_8BIT, 32, 24, thumb.data(), nullptr, nullptr, 0};
  }
  static uint32_t grey(uint8_t v) { return uint32_t(v) * 0x010101u; }
  std::vector<std::vector<uint8_t>> maps_, thumbs_;
};

TEST_F(Maps, GradientTables) {
  const int32_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
  uint32_t t[256];
  grad_table_build(t, black, white, 256, 0, 0);  // saw: t = e + 1
  for (int e = 0; e < 256; ++e) ASSERT_EQ(t[e], grey(uint8_t(255 * (e + 1) / 256))) << e;
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[255], 0xFFFFFFu);
  for (uint8_t type : {0, 3}) {  // n = 1: every entry at t = n
    grad_table_build(t, black, white, 1, 0, type);
    for (int e = 0; e < 256; ++e) ASSERT_EQ(t[e], 0xFFFFFFu) << int(type);
  }
  grad_table_build(t, black, white, 256, 0, 1);  // trg
  EXPECT_EQ(t[126], grey(254 * 255 / 256));
  EXPECT_EQ(t[127], 0xFFFFFFu);
  EXPECT_EQ(t[128], grey(254 * 255 / 256));
  EXPECT_EQ(t[255], 0u);
  grad_table_build(t, black, white, 256, 64, 0);  // the phase moves the saw
  EXPECT_EQ(t[0], grey(65 * 255 / 256));
  EXPECT_EQ(t[191], 0xFFFFFFu);
}

TEST_F(Maps, GradientMapMixes) {
  add_map();
  ramp(frame());
  const auto before = copy(frame());
  s().grad_map = 1;
  s().grad_map_level = 0;
  run("grad_map");
  EXPECT_EQ(copy(frame()), before);
  EXPECT_EQ(at(*pfx_deck_swap_frame(0), 3, 2), grey(uint8_t(255 * 6 / 256)));  // still painted

  // Direction down, cross, 255: the gradient picture itself.
  s().grad_map_level = 255;
  s().grad_map_level_dir = 1;
  run("grad_map");
  for (int y = 0; y < gfx_frame_height; ++y)
    for (int x = 0; x < gfx_frame_width; ++x)
      ASSERT_EQ(at(frame(), x, y), grey(uint8_t(255 * (uint8_t(x + y) + 1) / 256))) << x << "," << y;
  EXPECT_EQ(copy(*pfx_deck_swap_frame(0)), before);  // the entering frame
}

TEST_F(Maps, OverlayPlacesWrapsAndMixes) {
  mul_table();
  std::vector<uint32_t> px(8 * 4, 0x00C08040);
  for (int i = 0; i < 4; ++i) px[size_t(i * 8)] = 0xFF204060;  // opaque left column, the rest transparent
  picture pic{PIC_32BIT, 8, 4, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 2};
  ASSERT_EQ(imgcache_add(&pic, "ov", "test"), 1);
  pfx.pfx_overlay_list[0] = 0;
  pfx.pfx_overlay_count = 1;
  s().overlay = 1;
  s().overlay_level = 255;
  s().overlay_pic = 5;  // past the list: wraps onto entry 0

  // Cross, direction up, 255 over black: the picture on black, centred.
  fill(frame(), 0x00FFFFFF);
  run("overlay");
  const int x0 = (64 - 8) / 2, y0 = (48 - 4) / 2;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool in = x >= x0 && x < x0 + 8 && y >= y0 && y < y0 + 4;
      const uint32_t want = in ? px[size_t((y - y0) * 8 + x - x0)] & 0xFFFFFF : 0;
      for (int sh : {0, 8, 16})
        ASSERT_NEAR(int(at(frame(), x, y) >> sh & 255), int(want >> sh & 255), 1) << x << "," << y;
    }

  // "alfa": only the pixels under the picture's alpha change.
  s().overlay_fader = 10;
  fill(frame(), 0x00FFFFFF);
  run("overlay");
  int changed = 0;
  for (size_t i = 0; i < frame_pixels(); ++i) changed += frame()[i] != 0x00FFFFFFu;
  EXPECT_EQ(changed, 4);
  EXPECT_NE(at(frame(), x0, y0), 0x00FFFFFFu);

  pfx.pfx_overlay_count = 0;  // nothing listed: nothing drawn
  fill(frame(), 0x00FFFFFF);
  run("overlay");
  EXPECT_EQ(frame()[0], 0x00FFFFFFu);
}

TEST_F(Maps, FaderSnapReachesItsMapAfterThePublish) {
  add_map();
  add_map();
  mixer.fader_map = 1;
  gui_active = 1;
  for (int i = 0; i < 256; ++i) std::memset(pfx.pfx_grey_palette + 3 * i, i, 3);
  fill(frame(1), 0x00306090);  // grey (0x30 + 0x60 + 0x90) / 3 = 0x60
  s(1).fader_snap = 1;
  run("fader_snap", 1);
  EXPECT_EQ(s(1).fader_snap, 0);
  EXPECT_EQ(maps_[1][0], 0);  // nothing shared is written while decks render
  pfx_fader_snap_publish();
  EXPECT_EQ(std::count(maps_[1].begin(), maps_[1].end(), 0x60), int64_t(frame_pixels()));
  EXPECT_EQ(thumbs_[1][5], 0x60);
  EXPECT_EQ(maps_[0][1], 1);

  // Deck 0's gradient map sees the snap in the next frame.
  s(0).grad_map = 1;
  s(0).grad_map_pic = 1;
  s(0).grad_map_level = 255;
  s(0).grad_map_level_dir = 1;
  run("grad_map", 0);
  EXPECT_EQ(frame(0)[7], grey(uint8_t(255 * 0x61 / 256)));

  // A map index past the list: the request goes, nothing is captured.
  mixer.fader_map = 5;
  s(1).fader_snap = 1;
  run("fader_snap", 1);
  EXPECT_EQ(s(1).fader_snap, 0);
  fill(frame(1), 0);
  pfx_fader_snap_publish();
  EXPECT_EQ(maps_[1][0], 0x60);
}

// A snap reaches the map and thumb of the line it was taken for, not
// another line naming the same file.
TEST_F(Maps, FaderSnapReachesOnlyItsOwnLine) {
  gui_active = 1;
  for (int i = 0; i < 256; ++i) std::memset(pfx.pfx_grey_palette + 3 * i, i, 3);
  using namespace fadermap_shares;
  for (const list_case& c : lists) {
    SCOPED_TRACE(c.what);
    const at_rest rest;
    make(c.one_file, 10);
    for (const auto& [map, rgb, grey_level] : {std::tuple{1, 0x00306090u, 0x60}, std::tuple{0, 0x00303030u, 0x30}}) {
      mixer.fader_map = map;
      fill(frame(1), rgb);
      s(1).fader_snap = 1;
      run("fader_snap", 1);
      pfx_fader_snap_publish();
    }
    EXPECT_EQ(first(0), 0x30);
    EXPECT_EQ(thumb_first(0), 0x30);
    EXPECT_EQ(first(1), 0x60);
    EXPECT_EQ(thumb_first(1), 0x60);
    fadermap_shares::release();
    rest.expect_back();
  }
}

}  // namespace
