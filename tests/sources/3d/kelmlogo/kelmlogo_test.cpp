// The kelmlogo source: its entry and template, the fly-in render, the disc
// packing and the particles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/crt.h"
#include "gfx/raster/circle.h"
#include "gui/core/widget.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "tests/sources/3d/kelmlogo/kelmlogo_fixture.h"

namespace kelmlogo_test {
namespace {

using KelmlogoEntry = KelmlogoTest;
using KelmlogoFlyIn = KelmlogoTest;
using KelmlogoPanel = KelmlogoTest;
using KelmlogoPacking = KelmlogoTest;

// State is compared as raw bytes, and a mid-flight frame is drawn twice at one clock. Between the
// two, the settings lines must change neither.
TEST_F(KelmlogoEntry, ReportsTheTemplateAndKeepsNoSettings) {
  load_standard();
  // Message 0 reports too (checked once: it loads).
  for (uint8_t msg = 1; msg <= 16; ++msg) {
    // A new record for each message, so the template pointer and size have to come from that very
    // call and cannot be left over from an earlier one.
    source_call rec;
    src_kelmlogo(msg, &rec);
    EXPECT_EQ(rec.default_state, &kelmlogo.templ) << int(msg);
    // The size is a number here, while the fixture compares with sizeof, so a field added to or
    // dropped from the state fails this line.
    EXPECT_EQ(rec.state_size, 76u) << int(msg);
  }
  attach_at(12345);
  EXPECT_EQ(st.word0, 1);
  EXPECT_EQ(st.word17, 1);
  EXPECT_EQ(st.attach_time, 12345);
  // Copied before the first render, so the byte comparison below also proves that rendering writes
  // nothing into the deck's state.
  const kelmlogo_state before = st;
  // 14000 - 12345 is 1655 ms after the attach, still in flight. If "attach_time,0" were applied,
  // the elapsed time would be 14000 and the frame would be the settled one.
  const std::vector<uint32_t> shown = frame_at(14000);
  for (const char* line : {"speed,3", "unknown,1,2", "", "attach_time,0"}) {
    source_call rec;
    rec.state = &st;
    rec.line = line;
    src_kelmlogo(MSG_APPLY_LINE, &rec);
  }
  EXPECT_EQ(std::memcmp(&before, &st, sizeof st), 0);
  EXPECT_EQ(frame_at(14000), shown);
  source_call rec;
  rec.state = &st;
  rec.write_line = src_test::collect_line;
  src_test::written.clear();
  src_kelmlogo(MSG_WRITE_STATE, &rec);
  EXPECT_TRUE(src_test::written.empty());
}

// One uncloned "EXTRA3D" window holding the standard frame and nothing
// else; building again replaces it, and the reset frees it.
TEST_F(KelmlogoPanel, TheStandardFrameAlone) {
  gui_widgets_register();
  load_standard();
  // The second round builds over the window left by the first; both must come back as the same
  // slot, win[0], with a list of one widget.
  for (int round = 0; round < 2; ++round) {
    source_call rec;
    src_kelmlogo(MSG_BUILD_GUI, &rec);
    ASSERT_EQ(rec.panel, &kelmlogo.panel.win[0]);
    EXPECT_EQ(rec.panel2, nullptr);
    EXPECT_STREQ(rec.panel->title, "EXTRA3D");
    EXPECT_EQ(rec.panel->cloned, 0);
    const gui_widget* w = rec.panel->widgets;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->next, nullptr);
    EXPECT_EQ(w->type, wt_custom);
    EXPECT_EQ(w->x, 0);
    EXPECT_EQ(w->y, 0);
    const auto* frame = static_cast<const wt_custom_def*>(w->def);
    EXPECT_EQ(frame->draw_pixels, gui_panel_backdrop);
    EXPECT_EQ(frame->draw_cells, gui_panel_clear);
  }
  // The module goes first, so its panel is released while the widget types are still registered.
  // TearDown resets the module again, so kelmlogo_reset must bear being called twice.
  kelmlogo_reset();
  widget_types_reset();
  gui_widget_assets_reset();
}

TEST_F(KelmlogoFlyIn, StepsAndMotion) {
  // The step is the elapsed time over 5, cut to a whole number and held within 0 to 1024: 1279.9 /
  // 5 = 255.98 gives 255, and -10000 gives 0. The last step is therefore reached at 5120 ms.
  load_standard();
  struct {
    float elapsed;
    int32_t k;
  } steps[] = {{0, 0}, {4, 0}, {5, 1}, {1279.9f, 255}, {1280, 256}, {1000000, 1024}, {-10000, 0}};
  for (const auto& s : steps) EXPECT_EQ(kelmlogo_motion_at(s.elapsed).k, s.k) << s.elapsed;
  struct {
    float elapsed, dz, dx, ay;
  } motion[] = {{0, -1024, 16, 0.0981748f}, {1280, -690.75f, 14.34375f, 0.0880121f}, {2560, -384, 8, 0.0490874f},
                {5120, 0, 0, 0}};
  // dx and ay ease along 10t^3 - 15t^4 + 6t^5, with t = k / 1024. At 1280 ms t is 0.25 and the
  // curve 0.103515625, so dx is 16 * (1 - 0.103515625) = 14.34375. dz runs ahead of them: half way
  // it has covered 640 of its 1024.
  for (const auto& m : motion) {
    const kelmlogo_motion got = kelmlogo_motion_at(m.elapsed);
    EXPECT_NEAR(got.dz, m.dz, 1e-3) << m.elapsed;
    EXPECT_NEAR(got.dx, m.dx, 1e-5) << m.elapsed;
    EXPECT_NEAR(got.ay, m.ay, 1e-6) << m.elapsed;
  }
}

// The frame of the packed discs: white, then each disc filled and outlined
// opaque, the deepest particle first.
std::vector<uint32_t> mosaic() {
  // Reads the module's discs and particles and draws under the clip window now set, so call it
  // after the load and again after each change of the clip.
  const int32_t n = kelmlogo.disc_count;
  std::vector<int32_t> order(size_t(n), 0);
  for (int32_t i = 0; i < n; ++i) order[size_t(i)] = i;
  // Sorts indices, not discs, because a particle and its disc share an index. The sort is stable,
  // so equal depths keep their packing order.
  std::stable_sort(order.begin(), order.end(),
                   [](int32_t a, int32_t b) { return kelmlogo.particles[a].z > kelmlogo.particles[b].z; });
  // One row more than the frame while the discs are drawn; the resize at the end drops it, so only
  // frame pixels are compared.
  std::vector<uint32_t> f(size_t(gfx_frame_width) * (gfx_frame_height + 1), 0xFFFFFFFFu);
  for (int32_t i : order) {
    const kelmlogo_disc& d = kelmlogo.discs[i];
    const uint8_t rgb[3] = {d.red, d.green, d.blue};
    // Fill and outline are done disc by disc, not in two passes, so that a nearer disc also covers
    // the outline of a deeper one.
    gfx_fill_circle(f.data(), d.x, d.y, d.radius, rgb, 255);
    gfx_circle_aa(f.data(), d.x, d.y, d.radius, rgb, 255);
  }
  f.resize(size_t(gfx_frame_width) * gfx_frame_height);
  return f;
}

TEST_F(KelmlogoFlyIn, WhiteAtAttachThenTheMosaicFromFiveSeconds) {
  load_standard();
  // With no discs the mosaic would be plain white and most of the comparisons below would prove
  // nothing.
  ASSERT_GT(kelmlogo.disc_count, 20);
  attach_at(50000);
  EXPECT_TRUE(all_white(frame_at(50000)));
  const std::vector<uint32_t> mid = frame_at(52000);
  EXPECT_FALSE(all_white(mid));
  const std::vector<uint32_t> want = mosaic();
  // 55120 is exactly 5120 ms after the attach, the first moment at which the step reaches 1024 and
  // the motion is zero.
  EXPECT_EQ(frame_at(55120), want);
  EXPECT_NE(mid, want);
  // Unmoved, every particle lands on its disc exactly.
  for (int32_t i = 0; i < kelmlogo.disc_count; ++i) {
    const kelmlogo_particle& p = kelmlogo.particles[i];
    const kelmlogo_disc& d = kelmlogo.discs[i];
    ASSERT_EQ(p.sx, float(d.x)) << i;
    ASSERT_EQ(p.sy, float(d.y)) << i;
    // Float equality without a tolerance: the depth has to cancel out. A disc of radius 12 whose
    // mz is 512 needs size 1.5, as 1.5 * 4096 / 512 = 12.
    ASSERT_EQ(p.size * 4096.0f / p.mz, float(d.radius)) << i;
  }
  EXPECT_EQ(frame_at(1000000000), want);
  // The settled mosaic is drawn again for another clip window.
  gfx_clip_left = 70;
  const std::vector<uint32_t> clipped = mosaic();
  EXPECT_NE(clipped, want);
  EXPECT_EQ(frame_at(56000), clipped);
  gfx_clip_left = 0;
  // Going back to the full window must bring back the full mosaic, so a settled frame drawn under
  // the narrower clip may not be reused.
  EXPECT_EQ(frame_at(57000), want);
  // A second attach starts again from white; so does a clock set back.
  attach_at(60000);
  EXPECT_TRUE(all_white(frame_at(60000)));
  EXPECT_EQ(frame_at(66000), want);
  // The clock is now 10000 ms before the attach. The step is held at 0, which gives white, while
  // the stored elapsed time keeps its negative value.
  EXPECT_TRUE(all_white(frame_at(50000)));
  EXPECT_EQ(kelmlogo.elapsed, -10000.0f);
}

// A mid-flight frame as a hash of its pixels: the drawing routines' faster
// forms keep it byte for byte.
TEST_F(KelmlogoFlyIn, MidFlightKeepsItsPixels) {
  load_standard();
  attach_at(50000);
  uint64_t h = 1469598103934665603u;
  // The three clocks are 1000, 2500 and 4000 ms after the attach, steps 200, 500 and 800. Pixels
  // are folded in by xor and multiply in the manner of FNV-1a, so their order counts too. The hash
  // also depends on the packing, the random draws and the motion, and a change in one of those can
  // move it as well.
  for (int32_t ms : {51000, 52500, 54000})
    for (uint32_t p : frame_at(ms)) h = (h ^ p) * 1099511628211u;
  EXPECT_EQ(h, 7313785716447016281u);
}

TEST_F(KelmlogoFlyIn, WithoutDiscsTheFrameStaysWhite) {
  struct {
    const char* what;
    int32_t mask_w;  // 0: no mask
    bool wide;
  } cases[] = {{"no mask", 0, true}, {"8-bit mask", 160, false}, {"mask with no inside pixel", 160, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both the module and the pack list are emptied, or a mask from the case before would still be
    // found.
    kelmlogo_reset();
    items.clear();
    if (c.mask_w) pack_tga(KELMLOGO_PIC_MASK, c.mask_w, 120, c.wide, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
    colour();
    load_source();
    EXPECT_EQ(kelmlogo.disc_count, 0);
    EXPECT_TRUE(logged("num: 0"));
    attach_at(100);
    // With the attach at 100 these are 0, 2900 and 8900 ms: the start, mid-flight and settled.
    for (int32_t t : {100, 3000, 9000}) EXPECT_TRUE(all_white(frame_at(t))) << t;
  }
}

// The number of candidate centres of the packing on the frame.
int32_t candidates() {
  int32_t n = 0;
  // Mirrors the packing's loops. On the 160 x 120 frame radius 16 steps by 8, giving 11 rows of 16
  // centres, 176 in all; radius 5 steps by 2, giving 55 rows of 75.
  for (int32_t r = 16; r >= 5; --r) {
    const int32_t step = r / 2;
    int32_t rows = 0, cols = 0;
    for (int32_t y = r; y + r < gfx_frame_height; y += step) ++rows;
    for (int32_t x = r; x + r < gfx_frame_width; x += step) ++cols;
    n += rows * cols;
  }
  return n;
}

TEST_F(KelmlogoPacking, AllInsideMaskFromTheCornerWithOneDrawPerCandidateAndDisc) {
  mask([](int32_t, int32_t) { return true; });
  colour();
  open_pack();
  picture m{}, c{};
  ASSERT_EQ(load_picture(KELMLOGO_PIC_MASK, &m, -1, -1), 0);
  ASSERT_EQ(load_picture(KELMLOGO_PIC_COLOUR, &c, -1, -1), 0);
  std::vector<kelmlogo_disc> discs(KELMLOGO_DISCS);
  const int32_t n = kelmlogo_pack_discs(&m, &c, discs.data(), KELMLOGO_DISCS);
  // Taken straight after the packing, before anything else draws, since this value marks how far
  // the packing moved the random sequence.
  const int next = crt_rand();
  ASSERT_GT(n, 0);
  // With every pixel inside and no disc placed yet, the very first candidate is accepted: radius
  // 16 starts at (16, 16) and its disc gets 8 plus a draw modulo 8.
  EXPECT_EQ(discs[0].x, 16);
  EXPECT_EQ(discs[0].y, 16);
  EXPECT_GE(discs[0].radius, 8);
  EXPECT_LE(discs[0].radius, 15);
  EXPECT_TRUE(logged("num: " + std::to_string(n)));
  crt_srand(0x3537);
  // Replays the sequence from the seed: one draw per candidate, taken even when it is rejected,
  // and one more per disc kept. The next value matches only if the packing drew exactly that many.
  for (int32_t k = candidates() + n; k > 0; --k) crt_rand();
  EXPECT_EQ(crt_rand(), next);
  // Colours from the colour picture's pixel at each centre.
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t want = colour_at(discs[i].x, discs[i].y);
    ASSERT_EQ(discs[i].red, uint8_t(want >> 16)) << i;
    ASSERT_EQ(discs[i].green, uint8_t(want >> 8)) << i;
    ASSERT_EQ(discs[i].blue, uint8_t(want)) << i;
  }
  // The pixels that load_picture hands out belong to the caller.
  for (picture* p : {&m, &c}) std::free(p->pixels);
}

TEST_F(KelmlogoPacking, OnlyTheRingSamplesCount) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height, x = 50, y = 40, rr = 7;
  std::vector<uint32_t> px(size_t(w) * h, KELMLOGO_INSIDE);
  // The picture borrows the vector's storage, so the vector must not grow while it is in use and
  // the pixels are not freed separately.
  picture m{PIC_32BIT, w, h, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 0};
  // The pixels the test reads: those whose change makes it fail.
  std::vector<size_t> sampled;
  // Spoils one pixel at a time and puts it back, so each failure is due to that pixel alone.
  for (size_t i = 0; i < px.size(); ++i) {
    px[i] = 0x12345678u;
    if (!kelmlogo_disc_fits(x, y, rr, &m)) sampled.push_back(i);
    px[i] = KELMLOGO_INSIDE;
  }
  ASSERT_GE(sampled.size(), 9u);
  // The point straight below the centre, at distance rr - 1: (50, 46), index 46 * 160 + 50 = 7410.
  EXPECT_NE(std::find(sampled.begin(), sampled.end(), size_t(y + rr - 1) * w + x), sampled.end());
  // Every other pixel may differ; black without its top byte is outside.
  std::fill(px.begin(), px.end(), 0x00000000u);
  for (size_t i : sampled) px[i] = KELMLOGO_INSIDE;
  EXPECT_EQ(kelmlogo_disc_fits(x, y, rr, &m), 1);
  px[sampled[sampled.size() / 2]] = 0x00000000u;
  EXPECT_EQ(kelmlogo_disc_fits(x, y, rr, &m), 0);
}

TEST_F(KelmlogoPacking, TheGridFindsWhatTheScanFinds) {
  // Inside on a pattern of blobs and stripes, so discs of every size meet.
  mask([](int32_t x, int32_t y) { return (x / 23 + y / 17) % 3 != 0 || (x * 7 + y * 3) % 11 < 6; });
  colour();
  open_pack();
  picture m{};
  ASSERT_EQ(load_picture(KELMLOGO_PIC_MASK, &m, -1, -1), 0);
  std::vector<kelmlogo_disc> discs(KELMLOGO_DISCS);
  const int32_t n = kelmlogo_pack_discs(&m, nullptr, discs.data(), KELMLOGO_DISCS);
  // The packing again by the plain tests alone.
  std::vector<kelmlogo_disc> plain;
  crt_srand(0x3537);
  for (int32_t r = 16; r >= 5; --r) {
    const int32_t step = r / 2;
    for (int32_t y = r; y + r < gfx_frame_height; y += step)
      for (int32_t x = r; x + r < gfx_frame_width; x += step) {
        // The radius is drawn before the tests, so a rejected candidate uses up a draw too.
        // Nominal radius 16 gives 8 to 15, and 5 gives 2 or 3.
        const int32_t rr = step + crt_rand() % step;
        if (!kelmlogo_disc_fits(x, y, rr, &m) ||
            kelmlogo_disc_collides(x, y, rr, plain.data(), int32_t(plain.size())))
          continue;
        plain.push_back({x, y, rr, 0, 0, 0});
        // The value is dropped but the draw is needed: without it each later radius would come
        // from the wrong place in the sequence.
        crt_rand();
      }
  }
  ASSERT_EQ(n, int32_t(plain.size()));
  for (int32_t i = 0; i < n; ++i) {
    ASSERT_EQ(discs[i].x, plain[i].x) << i;
    ASSERT_EQ(discs[i].y, plain[i].y) << i;
    ASSERT_EQ(discs[i].radius, plain[i].radius) << i;
    // No colour picture: every disc black.
    ASSERT_EQ(discs[i].red | discs[i].green | discs[i].blue, 0) << i;
  }
  std::free(m.pixels);
}

TEST_F(KelmlogoPacking, CapacityEndsThePacking) {
  mask([](int32_t, int32_t) { return true; });
  open_pack();
  picture m{};
  ASSERT_EQ(load_picture(KELMLOGO_PIC_MASK, &m, -1, -1), 0);
  // Eleven entries for a capacity of ten: the last one is a guard that must keep its -1.
  std::vector<kelmlogo_disc> all(KELMLOGO_DISCS), few(11, kelmlogo_disc{-1, -1, -1, 0, 0, 0});
  ASSERT_GT(kelmlogo_pack_discs(&m, nullptr, all.data(), KELMLOGO_DISCS), 10);
  EXPECT_FALSE(logged("out of data"));
  EXPECT_EQ(kelmlogo_pack_discs(&m, nullptr, few.data(), 10), 10);
  EXPECT_TRUE(logged("out of data"));
  // y is below 1000, so x * 1000 + y is different for each centre and one comparison covers both.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(few[i].x * 1000 + few[i].y, all[i].x * 1000 + all[i].y) << i;
  EXPECT_EQ(few[10].radius, -1);
  int nums = 0;
  for (const std::string& s : log_messages()) nums += s.rfind("num: ", 0) == 0;
  EXPECT_EQ(nums, 1);  // only the first packing's
  std::free(m.pixels);
}

TEST_F(KelmlogoPacking, SamePicturesSameParticlesWithDepthsInRange) {
  load_standard();
  const int32_t n = kelmlogo.disc_count;
  ASSERT_GT(n, 0);
  const std::vector<kelmlogo_disc> discs(kelmlogo.discs, kelmlogo.discs + n);
  const std::vector<kelmlogo_particle> parts(kelmlogo.particles, kelmlogo.particles + n);
  for (const kelmlogo_particle& p : parts) {
    EXPECT_GE(p.z, 33.0f);
    EXPECT_LE(p.z, 960.0f);
  }
  kelmlogo_reset();
  // The pack is still open, so message 0 alone repeats the load. The comparisons are by bytes, so
  // even the last bit of a float has to match.
  call(src_kelmlogo, MSG_LOAD);
  ASSERT_EQ(kelmlogo.disc_count, n);
  EXPECT_EQ(std::memcmp(discs.data(), kelmlogo.discs, sizeof(kelmlogo_disc) * size_t(n)), 0);
  EXPECT_EQ(std::memcmp(parts.data(), kelmlogo.particles, sizeof(kelmlogo_particle) * size_t(n)), 0);
}

// Pictures smaller than the frame are read as frame-sized arrays up to their
// own pixels; the rest reads as outside and black.
TEST_F(KelmlogoPacking, SmallPicturesReadAsFrameArrays) {
  mask([](int32_t, int32_t) { return true; }, 160, 60);
  picture32(KELMLOGO_PIC_COLOUR, colour_at, 40, 30);
  load_source();
  ASSERT_GT(kelmlogo.disc_count, 0);
  for (int32_t i = 0; i < kelmlogo.disc_count; ++i) {
    const kelmlogo_disc& d = kelmlogo.discs[i];
    EXPECT_LT(d.y + d.radius - 1, 60) << i;
    // The picture is indexed with the frame's width of 160 but holds only 40 * 30 = 1200 pixels.
    // Centre (51, 5) is entry 851, which is the picture's own pixel (11, 21); centre (16, 16) is
    // entry 2576, past the end, so black.
    const int64_t e = int64_t(d.y) * 160 + d.x;
    const uint32_t want = e < 40 * 30 ? colour_at(int32_t(e % 40), int32_t(e / 40)) : 0;
    EXPECT_EQ(d.blue, uint8_t(want)) << i;
    EXPECT_EQ(d.green, uint8_t(want >> 8)) << i;
  }
  attach_at(0);
  // Nothing is compared here: the settled drawing only has to run through with pictures smaller
  // than the frame.
  frame_at(6000);
}

}  // namespace
}  // namespace kelmlogo_test
