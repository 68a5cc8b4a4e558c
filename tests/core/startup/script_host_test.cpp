// The command language bound as the host binds it: scene fades and overlays
// reach the mixer's own transition and overlay tables.
#include <gtest/gtest.h>

#include "core/script/cmdline.h"
#include "core/startup/services.h"
#include "mixer/finish/overlays.h"
#include "mixer/finish/transitions.h"
#include "tests/core/script/script_fixture.h"

namespace script_host {
namespace {

// Runs script commands through the host's binding and reads the result straight from the mixer's
// global tables. A fade command fills xf_request, and an overlay command changes a row of
// fx_overlays and the running count. The binding is made after the reset, and the tables are
// cleaned on both sides of a test because they outlive it.
class ScriptHost : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    clean();
    interp_bind();
  }
  void TearDown() override {
    clean();
    ScriptTest::TearDown();
  }
  static void clean() {
    interp_reset();
    xfmotion_reset();
    fx_overlays_reset();
  }
};

TEST_F(ScriptHost, SceneFade) {
  run("fx_scene_fade", "2000,adds,0");
  EXPECT_EQ(xf_request.state, 1);
  EXPECT_EQ(xf_request.row, 1);
  EXPECT_EQ(xf_request.duration_ms, 2000);

  define_add("fade", 750);
  xf_request = {};
  // $fade stands for the 750 defined above. The request was cleared first, so values left by the
  // earlier fade cannot satisfy these checks.
  run("fx_scene_fade", "$fade,cross,12");
  EXPECT_EQ(xf_request.state, 1);
  EXPECT_EQ(xf_request.row, 0);
  EXPECT_EQ(xf_request.duration_ms, 750);
  EXPECT_EQ(xf_request.param, 12);

  xf_request = {};
  // An unknown transition name makes no request, so state stays 0.
  run("fx_scene_fade", "1000,nosuch,0");
  EXPECT_EQ(xf_request.state, 0);

  // A row with a parameter parser uses it.
  xfmotion_row& stripe = xfmotion[3];
  stripe.param_fn = [](const char* t) { return t[0] == 'v' ? 2 : 1; };
  run("fx_scene_fade", "500,stripe_shift,ver");
  stripe.param_fn = nullptr;
  EXPECT_EQ(xf_request.row, 3);
  EXPECT_EQ(xf_request.param, 2);
}

TEST_F(ScriptHost, OverlayStartControlAndEnd) {
  fx_overlay_row& flash = fx_overlays[5];
  // The first part is fade-in, hold and fade-out, so the total is 500 + 1000 + 500 = 2000 ms; the
  // second is the start and peak level.
  run("fx_overlay", "500-1000-500,0-100,flash,0");
  EXPECT_EQ(flash.active, 1);
  EXPECT_EQ(fx_overlay_count, 1);
  EXPECT_EQ(flash.fade_in_ms, 500);
  EXPECT_EQ(flash.hold_ms, 1000);
  EXPECT_EQ(flash.fade_out_ms, 500);
  EXPECT_EQ(flash.total_ms, 2000);
  EXPECT_EQ(flash.level_start, 0);
  EXPECT_EQ(flash.level_peak, 100);
  EXPECT_EQ(flash.start_ms, -1);

  flash.start_ms = 1234;  // the mixer has started the envelope
  flash.visible = 1;
  // Starting an overlay that is already active changes nothing: a restart would have made the
  // total 300.
  run("fx_overlay", "100-100-100,50-50,flash,0");
  EXPECT_EQ(flash.start_ms, 1234);
  EXPECT_EQ(flash.total_ms, 2000);
  EXPECT_EQ(fx_overlay_count, 1);

  run("fx_overlay", "off,flash");
  EXPECT_EQ(flash.visible, 0);
  EXPECT_EQ(flash.active, 1);
  run("fx_overlay", "on,flash");
  EXPECT_EQ(flash.visible, 1);
  run("fx_overlay", "end,flash");
  EXPECT_EQ(flash.active, 0);
  EXPECT_EQ(fx_overlay_count, 0);
  run("fx_overlay", "end,flash");  // not active: nothing
  // "on" does not start an overlay that is not active.
  run("fx_overlay", "on,fade");
  EXPECT_EQ(fx_overlay_count, 0);
  EXPECT_EQ(fx_overlays[0].visible, 0);
}

TEST_F(ScriptHost, OverlayPartsClampAndDefault) {
  define_add("in", 250);
  fx_overlay_row& fade = fx_overlays[0];
  // The hold of 99999999 is cut to 9999999 and the level of 150 to 100; the missing peak becomes
  // 0.
  run("fx_overlay", "$in-99999999,150,fade,7");
  EXPECT_EQ(fade.fade_in_ms, 250);
  EXPECT_EQ(fade.hold_ms, 9999999);
  EXPECT_EQ(fade.fade_out_ms, 0);  // missing part
  EXPECT_EQ(fade.total_ms, 250 + 9999999);
  EXPECT_EQ(fade.level_start, 100);
  EXPECT_EQ(fade.level_peak, 0);
  EXPECT_EQ(fade.param, 7);

  fx_overlay_row& pic = fx_overlays[6];
  pic.parse = [](const char*) { return 0xff0000; };
  run("fx_overlay", "1-1-1,0-1,pic,logo");
  pic.parse = nullptr;
  EXPECT_EQ(pic.param, 0xff0000);
  // The fade overlay above is still active, so pic is the second.
  EXPECT_EQ(fx_overlay_count, 2);
  run("fx_overlay", "1-1-1,0-1,nosuch,0");
  EXPECT_EQ(fx_overlay_count, 2);
}

}  // namespace
}  // namespace script_host
