#pragma once
// Shared by the GL scene source's tests: the picture sources' fixture at
// 160 x 90, the source driven straight through its entry function (it has
// no registry row), fader maps 0 and 1 frame-sized with thumbnails, and a
// spy in the frame driver that records each tick and leaves a picture of
// its own in a fake frame-sized scene's read-back buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "mixer/modes/fader.h"
#include "scenekit/framedriver.h"
#include "scenekit/register/register_scene.h"
#include "sources/scenekit/glscene.h"
#include "tests/sources/picture/source_fixture.h"

namespace glscene_test {

struct tick_args {
  int32_t fx;
  float ttime, ttimebeat, slider0, slider1, pos_y;
};

// Records the ticks; each one writes pixel i = (tick << 24 | i) into the
// fake scene's read-back buffer, so the alpha byte changes each tick.
class spy_scene final : public scene_callback {
 public:
  void render_frame(int32_t fx, float ttime, float ttimebeat, float slider0, float slider1, float pos_y) override {
    ticks.push_back({fx, ttime, ttimebeat, slider0, slider1, pos_y});
    if (!target) return;
    auto* px = reinterpret_cast<uint32_t*>(target->readback[0].get());
    const size_t n = size_t(target->width) * target->height;
    for (size_t i = 0; i < n; ++i) px[i] = uint32_t(ticks.size()) << 24 | uint32_t(i & 0xFFFFFF);
  }
  std::vector<tick_args> ticks;
  register_scene* target = nullptr;
};

inline int swaps = 0;
inline void count_swap() { ++swaps; }

class GlsceneTest : public src_test::SourceTest {
 public:
  static constexpr int32_t GW = 160, GH = 90;

  void SetUp() override {
    start(GW, GH);
    glscene_reset();
    framedriver_reset();
    register_reset();
    fd_clock.swap = count_swap;
    swaps = 0;
    maps_make(2);
  }
  void TearDown() override {
    glscene_reset();
    framedriver_reset();
    register_reset();
    maps_free();
    finish();
  }

  // Fader maps 0 .. count - 1, frame-sized, with thumbnails, all 7.
  void maps_make(int32_t count) {
    maps_free();
    for (int32_t i = 0; i < count; ++i) {
      ASSERT_TRUE(gfx_picture_alloc8(&fadermaps[i].map, gfx_frame_width, gfx_frame_height));
      ASSERT_TRUE(gfx_picture_alloc8(&fadermaps[i].thumb, 32, 24));
      std::memset(fadermaps[i].map.pixels, 7, size_t(gfx_frame_width) * gfx_frame_height);
      std::memset(fadermaps[i].thumb.pixels, 7, 32 * 24);
    }
    fadermap_count = count;
  }
  static void maps_free() {
    for (fadermap_entry& e : fadermaps) {
      if (e.map.pixels) free_loaded(&e.map);
      if (e.thumb.pixels) free_loaded(&e.thumb);
      e.map = picture{}, e.thumb = picture{};
    }
    fadermap_count = 0;
  }

  // The spy installed over a fake scene of w x h.
  void spy_install(int32_t w = GW, int32_t h = GH) {
    stand_in.width = w, stand_in.height = h;
    stand_in.readback[0] = std::make_unique<uint8_t[]>(size_t(w) * h * 4);
    spy.target = &stand_in;
    scene_current = &stand_in;
    framedriver_main.callback = &spy;
  }

  static void clock_at(int32_t ms) { rec_clock_store(ms); }

  // Message 1, then the template copied into deck d's own block.
  glscene_state& attach(int d) {
    call(glscene_handler, MSG_ATTACH);
    st[d] = glscene_template;
    return st[d];
  }
  void apply(int d, const std::string& line) {
    source_call rec;
    rec.state = &st[d];
    rec.line = line.c_str();
    glscene_handler(MSG_APPLY_LINE, &rec);
  }
  std::vector<std::string> write(int d) {
    src_test::written.clear();
    source_call rec;
    rec.state = &st[d];
    rec.write_line = src_test::collect_line;
    glscene_handler(MSG_WRITE_STATE, &rec);
    return src_test::written;
  }
  // Deck d's state rendered in slot d into out[d].
  void render_slot(int d) {
    source_call rec;
    rec.slot = uint8_t(d);
    rec.state = &st[d];
    rec.frame = &out_ptr[d];
    glscene_handler(MSG_RENDER, &rec);
  }
  const tick_args& last_tick() const { return spy.ticks.back(); }
  size_t frame_pixels() const { return size_t(gfx_frame_width) * gfx_frame_height; }
  std::vector<uint32_t> frame_of(int d) const { return {out_ptr[d], out_ptr[d] + frame_pixels()}; }
  // The picture the spy's tick number tick leaves.
  std::vector<uint32_t> spy_picture(uint32_t tick) const {
    std::vector<uint32_t> px(frame_pixels());
    for (size_t i = 0; i < px.size(); ++i) px[i] = tick << 24 | uint32_t(i & 0xFFFFFF);
    return px;
  }

  glscene_state st[4]{};
  spy_scene spy;
  register_scene stand_in;
};

}  // namespace glscene_test
