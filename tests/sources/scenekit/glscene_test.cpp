// The GL scene source without GL: the scene time and sliders handed to the
// frame driver, state lines, encoders, the picture copy to every slot and
// the inverted alpha in fader map 1.
#include <climits>
#include <cmath>
#include <string>

#include "core/decks/input_state.h"
#include "gfx/gl/glgpu.h"
#include "gfx/raster/thumb.h"
#include "gui/core/widget.h"
#include "gui/widgets/widgets.h"
#include "tests/mixer/modes/fadermap_shares.h"
#include "tests/sources/clock_jump.h"
#include "tests/sources/scenekit/glscene_fixture.h"

namespace glscene_test {
namespace {

// A quiet running state: speed 1000, no wobble, no shift.
glscene_state running(int32_t base) {
  glscene_state s{};
  s.time_base = base;
  s.time_wrap = 60;
  // With every amplitude left at 0 the periods add nothing, so a test can switch on one wobble by
  // itself.
  s.sld1_per = s.sld2_per = s.sld3_per = s.time_per = s.time2_per = 1;
  s.speed = 1000;
  s.speed_mul = 1;
  return s;
}

TEST(GlsceneTime, RunningPausedNegativeAndWrapped) {
  struct row {
    const char* what;
    int32_t speed, t, shift, wrap;
    uint8_t pause;
    int32_t want;
  };
  // Time is the clock's distance from the base times speed over 1000, plus the shift, folded by
  // the wrap in seconds: 61500 mod 60000 gives 1500. In the overflow row, 1000 * 2147484 wraps to
  // -2147483296. Dividing by 1000 gives -2147483, and the remainder by 60000 keeps the sign:
  // -47483.
  const row rows[] = {
      {"runs from the base and falls back every wrap", 1000, 61500, 0, 60, 0, 1500},
      {"pause holds the shift", 1000, 61500, 4321, 60, 1, 4321},
      {"negative speed runs below the shift", -1000, 1500, 5000, 60, 0, 3500},
      {"the product wraps in 32 bits", 1000, 2147484, 0, 60, 0, -47483},
      {"a zero wrap is one second", 1000, 2500, 0, 0, 0, 500},
  };
  for (const row& r : rows) {
    glscene_state s = running(0);
    s.speed = r.speed, s.time_shift = r.shift, s.time_wrap = r.wrap, s.pause = r.pause;
    EXPECT_EQ(glscene_time(s, r.t), r.want) << r.what;
  }
  // The difference from the base wraps too, with no signed overflow.
  glscene_state s = running(INT_MIN);
  // INT_MAX minus INT_MIN does not fit in 32 bits, and neither does the product of these two
  // factors, so both steps of the calculation meet their extremes in one call.
  s.speed = INT_MAX, s.speed_mul = INT_MAX;
  EXPECT_EQ(glscene_time(s, INT_MAX), glscene_time(s, INT_MAX));
}

// A scene started at 40 s, the clock set 30 s back before it: the scene
// time holds 0 instead of running below it.
TEST(GlsceneTime, HoldsItsStartBeforeTheBase) {
  const glscene_state s = running(40000);
  clock_jump::expect_held_before_start(
      {"scene time", 40000, 2000, 0, 2000, [&s](int32_t now) { return double(glscene_time(s, now)); }});
}

TEST(GlsceneTime, WobblesAddAmplitudesAndZeroPeriodsHaveNone) {
  glscene_state s = running(0);
  s.pause = 1, s.time_shift = 1000;
  // At t = 100 a period of 400 puts the sine at its peak, so the full amplitude of 100 is added.
  // The second wobble has the larger amplitude, 1000, but its zero period must cancel it rather
  // than divide by zero.
  s.time_per = 400, s.time_amp = 100;  // a quarter period at t = 100
  s.time2_per = 0, s.time2_amp = 1000;
  EXPECT_EQ(glscene_time(s, 100), 1000) << "pause ignores the wobbles";
  // Speed 0 removes the running part, leaving the shift of 1000 plus the wobble of 100.
  s.pause = 0, s.speed = 0;
  EXPECT_EQ(glscene_time(s, 100), 1100);
  EXPECT_FLOAT_EQ(glscene_slider(512, 0, 1, 12345), 0.5f);
  // Sliders are scaled by 1024: at the sine's peak (512 + 1024) / 1024 is 1.5, and with no wobble
  // 512 / 1024 is 0.5.
  EXPECT_FLOAT_EQ(glscene_slider(512, 1024, 400, 100), 1.5f);
  EXPECT_FLOAT_EQ(glscene_slider(512, 1024, 0, 100), 0.5f);
}

TEST_F(GlsceneTest, EveryMessageReportsTheTemplateAndItsSize) {
  // The template and size are reported even by a load that fails because the stage is closed. The
  // size is written out as a number, so a field that makes glscene_state larger fails here.
  for (uint8_t msg : {0, 1, 2, 7, 8, 12, 13}) {
    source_call rec = call(glscene_handler, msg, &st[0]);
    EXPECT_EQ(rec.default_state, &glscene_template) << int(msg);
    EXPECT_EQ(rec.state_size, 96u) << int(msg);
  }
}

TEST_F(GlsceneTest, LoadWithTheStageClosedFails) {
  // The failure under test depends on a closed stage, so the test stops here if one is open. A
  // failed load must leave neither a scene nor a frame driver callback behind.
  ASSERT_EQ(glgpu.open, 0);
  EXPECT_EQ(call(glscene_handler, MSG_LOAD).error, 1);
  EXPECT_EQ(glscene.scene, nullptr);
  EXPECT_EQ(framedriver_main.callback, nullptr);
}

TEST_F(GlsceneTest, AttachRestoresDefaultsAndKeepsTheRest) {
  // The odd values go into the template, not the deck, because the attach message resets the
  // template in place and the fixture then copies it to the deck. Fields that the message does not
  // reset therefore reach the deck with these values.
  glscene_template.sl1 = 11, glscene_template.time_shift = 22, glscene_template.sld2_amp = 33;
  glscene_template.pause = 1, glscene_template.fx = 4, glscene_template.enc[2] = 9, glscene_template.keep_time = 1;
  glscene_template.speed = 5, glscene_template.time_wrap = 3, glscene_template.time2_per = 0;
  clock_at(7777);
  const glscene_state& s = attach(0);
  EXPECT_EQ(s.fx, 0);
  EXPECT_EQ(s.enc[2], 0);
  EXPECT_EQ(s.time_base, 7777);
  EXPECT_EQ(s.time_wrap, 60);
  EXPECT_EQ(s.time2_per, 1);
  EXPECT_EQ(s.speed, 1000);
  EXPECT_EQ(s.speed_mul, 1);
  EXPECT_EQ(s.keep_time, 0);
  EXPECT_EQ(s.sl1, 11);
  EXPECT_EQ(s.time_shift, 22);
  EXPECT_EQ(s.sld2_amp, 33);
  EXPECT_EQ(s.pause, 1);
}

TEST_F(GlsceneTest, StateLinesClampTheirRangesAndFxRestartsTheTime) {
  attach(0);
  st[0].time_shift = 900, st[0].time_wrap = 5;
  // This stands for the base of the last rendered frame. It differs from the clock's 5000, so the
  // two fx lines below show which source the new base came from.
  glscene_last_base = 1234;
  clock_at(5000);
  apply(0, "fx,3");
  EXPECT_EQ(st[0].fx, 3);
  EXPECT_EQ(st[0].time_shift, 0);
  EXPECT_EQ(st[0].time_wrap, 60);
  EXPECT_EQ(st[0].time_base, 5000);
  // The mere presence of the line turns the flag on, even with the value 0. From then on an fx
  // line takes the last rendered base instead of the clock.
  apply(0, "keep_time,0");
  EXPECT_EQ(st[0].keep_time, 1) << "the value is not read";
  apply(0, "fx,4");
  EXPECT_EQ(st[0].time_base, 1234) << "keep_time takes the last rendered base";

  struct row {
    const char* line;
    int32_t glscene_state::*field;
    int32_t want;
  };
  // Out-of-range values are clamped, not refused: fx and time_wrap to 0-255 or its upper end,
  // time_shift to 0-128000. Speed, sliders, periods and amplitudes keep what they are given,
  // negative or zero included, and 3000000000 stops at INT_MAX. Names match in any case and with
  // spaces around the comma.
  const row rows[] = {
      {"fx,300", &glscene_state::fx, 255},
      {"fx,-3", &glscene_state::fx, 0},
      {"time_wrap,300", &glscene_state::time_wrap, 255},
      {"time_shift,200000", &glscene_state::time_shift, 128000},
      {"time_shift,-5", &glscene_state::time_shift, 0},
      {"speed,-5000", &glscene_state::speed, -5000},
      {"Speed , 5", &glscene_state::speed, 5},
      {"slider3,99999999", &glscene_state::sl3, 99999999},
      {"sld1_per,0", &glscene_state::sld1_per, 0},
      {"time2_amp,-7", &glscene_state::time2_amp, -7},
      {"speed_mul,3000000000", &glscene_state::speed_mul, INT_MAX},
  };
  for (const row& r : rows) {
    apply(0, r.line);
    EXPECT_EQ(st[0].*r.field, r.want) << r.line;
  }

  const glscene_state before = st[0];
  // The field is called sl1 but its line is named slider1 style, as slider3 above shows, so the
  // field's own name counts as unknown. The 300-character name checks that an overlong one is
  // ignored without touching the state.
  apply(0, "sl1,5");
  apply(0, "nothing,5");
  apply(0, std::string(300, 'x') + ",1");
  EXPECT_EQ(std::memcmp(&before, &st[0], sizeof before), 0) << "unknown names change nothing";
  apply(0, "time_amp," + std::string(300, '9'));
  EXPECT_EQ(st[0].time_amp, INT_MAX);
}

TEST_F(GlsceneTest, WrittenLinesRestoreEveryFieldOnAFreshDeck) {
  attach(0);
  // Each of the sixteen fields gets its own value, -107, -114 and so on to -212, so two lines
  // swapped between writing and reading would show in the comparison.
  int32_t v = 100;
  for (int32_t glscene_state::*f :
       {&glscene_state::sl1, &glscene_state::sl2, &glscene_state::sl3, &glscene_state::sld1_per,
        &glscene_state::sld1_amp, &glscene_state::sld2_per, &glscene_state::sld2_amp, &glscene_state::sld3_per,
        &glscene_state::sld3_amp, &glscene_state::time_per, &glscene_state::time_amp, &glscene_state::time2_per,
        &glscene_state::time2_amp, &glscene_state::speed, &glscene_state::scratch, &glscene_state::speed_mul})
    st[0].*f = -(v += 7);
  st[0].fx = 6, st[0].time_wrap = 200, st[0].time_shift = 4000, st[0].keep_time = 1, st[0].time_base = 4444;
  // The base itself is not written as a line. The restored deck gets it from here, through
  // keep_time, so it has to equal the base of deck 0.
  glscene_last_base = 4444;
  const std::vector<std::string> lines = write(0);
  ASSERT_EQ(lines.size(), 20u);
  // The order of the lines matters. The keep_time line comes before fx so that fx takes the last
  // rendered base, and fx comes before the wrap and shift because it resets both of them.
  EXPECT_EQ(lines[0], "keep_time");
  EXPECT_EQ(lines[1], "fx,6");
  EXPECT_EQ(lines[2], "time_wrap,200");
  EXPECT_EQ(lines[19], "speed_mul," + std::to_string(st[0].speed_mul));

  // A base wrongly taken from the clock would now be 90000 instead of 4444. The emptied template
  // makes sure that no field reaches deck 1 except through the attach defaults or the lines.
  clock_at(90000);
  glscene_template = glscene_state{};
  attach(1);
  for (const std::string& l : lines) apply(1, l);
  EXPECT_EQ(std::memcmp(&st[0], &st[1], sizeof st[0]), 0) << "time kept across fx, shift and wrap after it";

  // Because the reader ignores the value, a line saying keep_time,0 would switch the flag on. An
  // unset flag is therefore expressed by leaving the line out.
  st[0].keep_time = 0;
  EXPECT_EQ(write(0).front(), "fx,6");
}

TEST_F(GlsceneTest, EncodersAddToTheTemplateOnMidiEventsOnly) {
  input_state_reset();
  source_call rec;
  rec.input = &input;
  rec.slot = 2;
  input.type = 4;
  // Each slot has a bank of eight encoders, so slot 2 starts at index 16. A step counts 8, which
  // turns the delta of 3 into 24 and -2 into -16.
  input.enc_moved[2 * 8 + 0] = 1, input.enc_delta[2 * 8 + 0] = 3;
  input.enc_moved[2 * 8 + 2] = 1, input.enc_delta[2 * 8 + 2] = -2;
  input.enc_moved[2 * 8 + 3] = 1, input.enc_delta[2 * 8 + 3] = 5;  // no fourth accumulator
  input.enc_moved[1 * 8 + 1] = 1, input.enc_delta[1 * 8 + 1] = 5;  // another deck's bank
  glscene_handler(MSG_INPUT, &rec);
  EXPECT_EQ(glscene_template.enc[0], 24);
  EXPECT_EQ(glscene_template.enc[1], 0);
  EXPECT_EQ(glscene_template.enc[2], -16);
  EXPECT_EQ(input.enc_moved[2 * 8 + 0], 1) << "the flags stay set";
  // With left Ctrl held a step counts 16. The moved flag is still set, so the same delta of 3 is
  // added again: 24 + 48 = 72.
  input.lctrl = 1;
  glscene_handler(MSG_INPUT, &rec);
  EXPECT_EQ(glscene_template.enc[0], 72);
  input.type = 2;
  glscene_handler(MSG_INPUT, &rec);
  EXPECT_EQ(glscene_template.enc[0], 72);
  input_state_reset();
}

TEST_F(GlsceneTest, PanelCallbacksWorkOnTheTemplate) {
  clock_at(300);
  glscene_template.time_base = 5;
  // Choosing fx on the panel leaves the time running, unlike an fx state line, which restarts it.
  // The restart callback takes the index of the clicked item and acts on item 0.
  glscene_fx_set(7);
  EXPECT_EQ(glscene_fx_get(), 7);
  EXPECT_EQ(glscene_template.time_base, 5) << "setting fx keeps the time";
  glscene_restart(1);
  EXPECT_EQ(glscene_template.time_base, 5);
  glscene_restart(0);
  EXPECT_EQ(glscene_template.time_base, 300);
}

TEST_F(GlsceneTest, SlotZeroTicksOnceWithTimeAndSlidersThenCopies) {
  spy_install();
  glscene_state& s = attach(0);
  s.time_base = 1000;
  s.fx = 5;
  // The period is chosen so that 62500 ms, the clock less the base, would be exactly a quarter
  // period and give 1.5. The sliders must follow the clock itself, 63500, which gives slightly
  // less, so a mix-up of the two times fails the exact comparison below.
  s.sl1 = 512, s.sl2 = 256, s.sl3 = 512, s.sld3_amp = 1024, s.sld3_per = 4 * 62500;
  clock_at(63500);
  render_slot(0);
  ASSERT_EQ(spy.ticks.size(), 1u);
  EXPECT_EQ(swaps, 1);
  EXPECT_EQ(last_tick().fx, 5);
  // The scene time is 63500 - 1000 = 62500, which the 60 second wrap folds to 2500, while the beat
  // time is the unfolded clock. Both are passed on in seconds.
  EXPECT_EQ(last_tick().ttime, 2500.0f / 1000.0f);
  EXPECT_EQ(last_tick().ttimebeat, 63500.0f / 1000.0f);
  EXPECT_FLOAT_EQ(last_tick().slider0, 0.5f);
  EXPECT_FLOAT_EQ(last_tick().slider1, 0.25f);
  EXPECT_EQ(last_tick().pos_y, glscene_slider(512, 1024, 250000, 63500));
  EXPECT_EQ(frame_of(0), spy_picture(1));
  // Rendering slot 0 records the base it used, which is what a later fx line with keep_time picks
  // up.
  EXPECT_EQ(glscene_last_base, 1000);
  EXPECT_EQ(out[0][frame_pixels()], 0u) << "the spare row is untouched";
}

TEST_F(GlsceneTest, OtherSlotsCopyThePublishedPictureWithoutATick) {
  spy_install();
  attach(0);
  attach(1);
  // The fill pattern would show through wherever the render left a pixel unwritten, so black here
  // means that the whole frame was cleared.
  std::fill(out[1].begin(), out[1].end(), 0x12345678u);
  render_slot(1);
  EXPECT_EQ(frame_of(1), std::vector<uint32_t>(frame_pixels(), 0)) << "black before slot 0 rendered";
  EXPECT_TRUE(spy.ticks.empty());
  render_slot(0);
  const std::vector<uint32_t> first = frame_of(0);
  // Decks 2 and 3 were never attached and hold zeroed states. They still show the same picture,
  // since these slots copy what slot 0 published and do not tick.
  for (int d = 1; d < 4; ++d) {
    render_slot(d);
    EXPECT_EQ(frame_of(d), first) << d;
  }
  EXPECT_EQ(spy.ticks.size(), 1u);
}

TEST_F(GlsceneTest, WithoutAFrameSizedSceneEverySlotShowsBlack) {
  attach(0);
  attach(1);
  // The callback is set without a current scene, so the spy records the tick but there is no
  // read-back buffer to copy from.
  framedriver_main.callback = &spy;
  std::fill(out[0].begin(), out[0].end(), 0x12345678u);
  render_slot(0);
  EXPECT_EQ(spy.ticks.size(), 1u) << "the tick still runs";
  EXPECT_EQ(frame_of(0), std::vector<uint32_t>(frame_pixels(), 0)) << "no scene";
  // A scene larger than the frame never copies past the frame's end.
  spy_install(GW * 2, GH * 2);
  std::fill(out[0].begin(), out[0].end(), 0x12345678u);
  render_slot(0);
  EXPECT_EQ(frame_of(0), std::vector<uint32_t>(frame_pixels(), 0));
  EXPECT_EQ(out[0][frame_pixels()], 0x12345678u);
  render_slot(1);
  EXPECT_EQ(frame_of(1), std::vector<uint32_t>(frame_pixels(), 0)) << "nothing published";
}

TEST_F(GlsceneTest, MapStepWritesTheInvertedAlphaAndItsThumbnail) {
  spy_install();
  attach(0);
  render_slot(0);
  // The edge values of the alpha byte, in the buffer the next tick reads
  // back into.
  uint32_t* px = reinterpret_cast<uint32_t*>(stand_in.readback[0].get());
  // The first render filled the buffer from the spy. Without this line the second tick would
  // overwrite the four edge pixels set below.
  spy.target = nullptr;  // the next tick leaves the picture as set here
  px[0] = 0xFF000000u, px[1] = 0x00FFFFFFu, px[2] = 0x80123456u, px[3] = 0x01000000u;
  render_slot(0);
  EXPECT_EQ(fadermaps[1].map.pixels[0], 7) << "nothing before the map step";
  // Rendering slot 0 only captures the alpha, and the map changes when this step runs. The top
  // byte is inverted and the colour bits are ignored: 0x80123456 gives 255 - 128 = 127.
  glscene_map_step();
  const uint8_t* m = fadermaps[1].map.pixels;
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[1], 255);
  EXPECT_EQ(m[2], 255 - 0x80);
  EXPECT_EQ(m[3], 255 - 1);
  std::vector<uint8_t> thumb(32 * 24);
  // The expected thumbnail is made from the finished map, so it must show the new values rather
  // than those from before the step.
  gfx_thumb32x24_8(m, thumb.data());
  EXPECT_EQ(std::vector<uint8_t>(fadermaps[1].thumb.pixels, fadermaps[1].thumb.pixels + 32 * 24), thumb);
  EXPECT_EQ(fadermaps[0].map.pixels[0], 7) << "map 0 untouched";

  // Slots 1-3 capture nothing; a step with nothing new writes nothing.
  std::memset(fadermaps[1].map.pixels, 7, frame_pixels());
  render_slot(1);
  glscene_map_step();
  EXPECT_EQ(fadermaps[1].map.pixels[0], 7);
}

// Map 1 written from the scene leaves map 0 as it was, when both lines name
// one file as when they name two.
TEST_F(GlsceneTest, MapStepReachesOnlyMapOne) {
  spy_install();
  attach(0);
  using namespace fadermap_shares;
  for (const list_case& c : lists) {
    SCOPED_TRACE(c.what);
    // The fixture's own maps are released first, since each case makes its own pair, either
    // sharing one file or using two.
    maps_free();
    const at_rest rest;
    make(c.one_file, 10);
    render_slot(0);
    uint32_t* px = reinterpret_cast<uint32_t*>(stand_in.readback[0].get());
    spy.target = nullptr;
    // One value over the whole picture makes the result the same for map and thumbnail: alpha 0x80
    // gives 127 in both, while map 0 must keep its 10.
    std::fill(px, px + frame_pixels(), 0x80000000u);
    render_slot(0);
    glscene_map_step();
    EXPECT_EQ(first(1), 255 - 0x80);
    EXPECT_EQ(thumb_first(1), 255 - 0x80);
    EXPECT_EQ(first(0), 10);
    EXPECT_EQ(thumb_first(0), 10);
    fadermap_shares::release();
    rest.expect_back();
  }
}

TEST(GlsceneCopy, CopiesAndInvertsTheTopByteAtEveryLength) {
  // The lengths cover nothing at all, one pixel, either side of 16, and longer runs with and
  // without a remainder: 37 is two sixteens and five more.
  for (size_t n : {0u, 1u, 15u, 16u, 17u, 37u, 64u}) {
    // Both targets have one element more than the copy may write, and its marker value shows any
    // write past the end, even for length 0.
    std::vector<uint32_t> src(n), dst(n + 1, 0xABCDEF01u);
    std::vector<uint8_t> map(n + 1, 0x5A);
    // The multiplier scatters the top byte, and every third pixel has that byte flipped. Pixel 0
    // becomes 0xFF000000 and must map to 0; pixel 1 is 0x9E3779B1, whose top byte 158 must map to
    // 97.
    for (size_t i = 0; i < n; ++i) src[i] = uint32_t(i * 2654435761u) ^ uint32_t(i % 3 == 0 ? 0xFF000000u : 0);
    glscene_copy_capture(dst.data(), src.data(), map.data(), n);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(dst[i], src[i]) << n << " " << i;
      ASSERT_EQ(map[i], 255 - (src[i] >> 24)) << n << " " << i;
    }
    EXPECT_EQ(dst[n], 0xABCDEF01u) << n;
    EXPECT_EQ(map[n], 0x5A) << n;
  }
}

TEST_F(GlsceneTest, MapStepSkipsAMissingOrOddSizedMap) {
  spy_install();
  attach(0);
  maps_make(1);
  render_slot(0);
  glscene_map_step();  // one map only: map 1 does not exist
  // With a count of one, the alpha must not land in map 0 instead.
  EXPECT_EQ(fadermaps[0].map.pixels[0], 7);

  maps_make(2);
  free_loaded(&fadermaps[1].map);
  fadermaps[1].map = picture{};
  // This map has 256 pixels while the frame has 160 * 90 = 14400, so writing the capture into it
  // would run far past its end. The step must skip the whole entry, thumbnail included.
  ASSERT_TRUE(gfx_picture_alloc8(&fadermaps[1].map, 16, 16));
  std::memset(fadermaps[1].map.pixels, 7, 16 * 16);
  render_slot(0);
  glscene_map_step();
  EXPECT_EQ(fadermaps[1].map.pixels[0], 7);
  EXPECT_EQ(fadermaps[1].thumb.pixels[0], 7);
}

}  // namespace
}  // namespace glscene_test

namespace glscene_test {
namespace {

// Adds the widget types that building the panels needs. Teardown goes in reverse: the base class
// lets go of the panels before the types and assets they use are reset.
class GlscenePanel : public GlsceneTest {
 public:
  void SetUp() override {
    GlsceneTest::SetUp();
    gui_widgets_register();
  }
  void TearDown() override {
    GlsceneTest::TearDown();  // releases the panels
    widget_types_reset();
    gui_widget_assets_reset();
  }
};

// A widget's place, label, range, bound field and bar style (0 where none).
struct panel_cell {
  int32_t type, x, y;
  const char* label;
  int32_t min, max;
  // Compared by address, which proves that a widget edits the intended field and not another that
  // happens to hold the same value. It stays null where callbacks supply the value.
  const void* field;
  // Width in the low byte and height above it: 0x803 is 3 wide and 8 high, 0x120 is 32 wide and 1
  // high.
  int32_t style;
};

TEST_F(GlscenePanel, TwoAsdWindowsOfTheTwentyTwoWidgets) {
  // The widgets are bound to the shared template, not to a deck's state, so the addresses below
  // are taken from it.
  glscene_state& t = glscene_template;
  const panel_cell cells[] = {
      {wt_int_cb, 1, 0, "#02#~169~fx", 0, 9, nullptr, 0},
      {wt_text_menu, 1, 1, "#09#>r<", 0, 0, nullptr, 0},
      {wt_bar, 1, 3, "sl1", 0, 1024, &t.sl1, 0x803},
      {wt_bar, 4, 3, "t", 1, 10000, &t.sld1_per, 0x801},
      {wt_bar, 5, 3, "a", 0, 1024, &t.sld1_amp, 0x801},
      {wt_bar, 7, 3, "sl2", 0, 1024, &t.sl2, 0x803},
      {wt_bar, 10, 3, "t", 1, 10000, &t.sld2_per, 0x801},
      {wt_bar, 11, 3, "a", 0, 1024, &t.sld2_amp, 0x801},
      {wt_bar, 13, 3, "sl3", 0, 1024, &t.sl3, 0x803},
      {wt_bar, 16, 3, "t", 1, 10000, &t.sld3_per, 0x801},
      {wt_bar, 17, 3, "a", 0, 1024, &t.sld3_amp, 0x801},
      {wt_bar, 23, 3, "t", 1, 10000, &t.time_per, 0x801},
      {wt_bar, 24, 3, "a", 0, 1024, &t.time_amp, 0x801},
      {wt_bar, 25, 3, "t", 1, 10000, &t.time2_per, 0x801},
      {wt_bar, 26, 3, "a", 0, 1024, &t.time2_amp, 0x801},
      {wt_xy, 30, 0, nullptr, -2000, 2000, &t.speed, 0},
      {wt_int, 30, 10, "#02#~169~spd mul", 1, 255, &t.speed_mul, 0},
      {wt_int, 13, 0, "#02#~169~time wrap", 1, 999, &t.time_wrap, 0},
      {wt_bar, 7, 13, "start ", 0, 120000, &t.time_shift, 0x120},
      {wt_toggle, 1, 15, "keep time~166~#05#~160~~161~", 0, 0, &t.keep_time, 0},
      {wt_toggle, 20, 15, "pause~166~#05#~160~~161~", 0, 0, &t.pause, 0},
  };
  call(glscene_handler, MSG_ATTACH);
  source_call rec;
  glscene_handler(MSG_BUILD_GUI, &rec);
  ASSERT_EQ(rec.panel, &glscene_panel);
  ASSERT_EQ(rec.panel2, &glscene_panel2);
  for (const gui_window* w : {rec.panel, rec.panel2}) {
    EXPECT_STREQ(w->title, "ASD");
    std::vector<const gui_widget*> all;
    for (const gui_widget* n = w->widgets; n; n = n->next) all.push_back(n);
    // The table has 21 rows and the custom widget comes before them, hence 22 and the i + 1 below.
    // Stopping here on another count keeps that index inside the list.
    ASSERT_EQ(all.size(), 22u);
    EXPECT_EQ(all[0]->type, int32_t(wt_custom));
    EXPECT_EQ(all[0]->x, 0);
    EXPECT_EQ(all[0]->y, 0);
    for (size_t i = 0; i < std::size(cells); ++i) {
      const panel_cell& c = cells[i];
      const gui_widget* n = all[i + 1];
      SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y);
      EXPECT_EQ(n->type, c.type);
      EXPECT_EQ(n->x, c.x);
      EXPECT_EQ(n->y, c.y);
      // The definition types are unrelated but share these three member names, so a generic lambda
      // serves them all.
      auto ranged = [&](const auto* d) {
        EXPECT_STREQ(d->label, c.label);
        EXPECT_EQ(d->min, c.min);
        EXPECT_EQ(d->max, c.max);
      };
      if (c.type == wt_bar) {
        const auto* d = static_cast<const wt_bar_def*>(n->def);
        ranged(d);
        EXPECT_EQ(d->value, c.field);
        EXPECT_EQ(d->width | d->height << 8, c.style);
      } else if (c.type == wt_int) {
        const auto* d = static_cast<const wt_int_def*>(n->def);
        ranged(d);
        EXPECT_EQ(d->value, c.field);
        EXPECT_STREQ(d->help, "^HELP^");
      } else if (c.type == wt_int_cb) {
        const auto* d = static_cast<const wt_int_cb_def*>(n->def);
        ranged(d);
        EXPECT_EQ(d->get, glscene_fx_get);
        EXPECT_EQ(d->set, glscene_fx_set);
        EXPECT_STREQ(d->help, "^HELP^");
      } else if (c.type == wt_xy) {
        const auto* d = static_cast<const wt_xy_def*>(n->def);
        EXPECT_EQ(d->x_min, c.min);
        EXPECT_EQ(d->x_max, c.max);
        EXPECT_EQ(d->y_min, c.min);
        EXPECT_EQ(d->y_max, c.max);
        // The pad edits two fields with the same range on both axes, but a table row has room for
        // one, so both are named here.
        EXPECT_EQ(d->x_value, &t.speed);
        EXPECT_EQ(d->y_value, &t.scratch);
        EXPECT_STREQ(d->help, "^HELP^");
      } else if (c.type == wt_toggle) {
        const auto* d = static_cast<const wt_toggle_def*>(n->def);
        EXPECT_STREQ(d->off_text, c.label);
        // The two texts differ in one 14-character run, so the expected on text is built from the
        // off text by replacing that run.
        EXPECT_EQ(std::string(d->on_text), std::string(c.label).replace(std::string(c.label).find("#05#~160~~161~"),
                                                                         14, "#01#~162~~163~"));
        EXPECT_EQ(d->value, c.field);
        EXPECT_STREQ(d->off_help, "^HELP^");
      } else {
        const auto* d = static_cast<const wt_text_menu_of<1>*>(n->def);
        ASSERT_EQ(d->head.count, 1);
        EXPECT_STREQ(d->items[0].label, c.label);
        clock_at(4321);
        // Set back before each click, so the second panel's item cannot pass on the base that the
        // first one left.
        glscene_template.time_base = 1;
        d->head.on_click(0);
        EXPECT_EQ(glscene_template.time_base, 4321) << ">r< restarts the time";
      }
    }
  }
}

}  // namespace
}  // namespace glscene_test
