// The maker-logo screen in the whole engine: the engine thread with the
// fixed-step clock and three render workers, the real registry, mixer and
// interpreter, a replay switching "tavrel" on at 1 s, off at 3 s and on
// again at 3.5 s. Runs under ThreadSanitizer too.
#include <cstring>
#include <string>
#include <vector>

#include "core/base/datapack.h"
#include "core/config/ini.h"
#include "core/decks/slots.h"
#include "core/startup/startup.h"
#include "gfx/imgcache.h"
#include "gfx/tables.h"
#include "gfx/text/ft.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "sources/picture/sources.h"
#include "sources/production/tavrel.h"
#include "tests/core/startup/engine_fakes.h"
#include "tests/gfx/support/scratch.h"
#include "tools/assetgen/assetgen.h"
#include "tools/mkpack/pack_writer.h"

namespace {

struct shown {
  int32_t clock;
  uint8_t logo_on;
  float rot_z;
  uint64_t hash;
};
std::vector<shown> frames_shown;

void present() {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < gfx_frame_width * gfx_frame_height; ++i) h = (h ^ gfx_frame2[i]) * 1099511628211ull;
  frames_shown.push_back({rec_clock, logo_screen_on, tavrel.templ.rot_z, h});
}

class LogoEngine : public engine_test {
 protected:
  void SetUp() override {
    engine_test::SetUp();
    gfx_frame_width = 64;
    gfx_frame_height = 48;
    fakes::use_engine_modules();
    engine_svc.displays_present = present;
    frames_shown.clear();
  }
  void TearDown() override {
    tavrel_reset();
    mixer_free();
    faders_free();
    imgcache_reset();
    black_reset();
    gfxlib_reset();
    datapack_reset();
    engine_test::TearDown();
  }
  scratch_dir dir_{"logo_engine"};
};

TEST_F(LogoEngine, ReplaySwitchesTheScreenBetweenTheDecks) {
  const std::string replay =
      "00:00:00.000,source,down,black\r\n00:00:00.000,source,up,black\r\n"
      "00:00:00.000,source,right,black\r\n00:00:00.000,source,master,black\r\n"
      "00:00:00.000,state,down,red_level,200\r\n00:00:00.000,state,up,green_level,150\r\n"
      "00:00:00.000,state,right,blue_level,100\r\n00:00:00.000,state,master,red_level,60\r\n"
      "00:00:00.000,mixer,cross_fade,128\r\n00:00:00.000,mixer,cross_fade2,128\r\n"
      "00:00:00.000,mixer,cross_fade3,128\r\n"
      "00:00:01.000,tavrel\r\n00:00:03.000,tavrel\r\n00:00:03.500,tavrel\r\n00:00:04.000,end\r\n";
  std::vector<pack_item> items;
  for (const assetgen_file* a = assetgen_files; a->pack_name; ++a)
    items.push_back({a->pack_name, a->make(), PACK_FORM_PACKED});
  items.push_back({"logo.lvt", {replay.begin(), replay.end()}, PACK_FORM_PACKED});
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(pack_build(items, &bytes, &error)) << error;
  scratch_dir::write("lumenvortex.dat", bytes);
  ASSERT_EQ(datapack_open(""), 0);
  add_ini({"fps25", "replay=logo.lvt", "render_cores=4", "nosound", "noloader", "source_black"});
  engine_start_flag = 1;
  ASSERT_EQ(engine_thread(), 0);

  ASSERT_GT(frames_shown.size(), 90u);
  const shown* before = nullptr;  // the decks just before the screen
  float last_rot = -1;
  int logo_frames = 0, restarts = 0, decks_again = 0;
  for (const shown& f : frames_shown) {
    SCOPED_TRACE(f.clock);
    const bool on = (f.clock >= 1000 && f.clock < 3000) || f.clock >= 3500;
    EXPECT_EQ(f.logo_on, on ? 1 : 0);
    if (f.clock > 200 && f.clock < 1000) before = &f;
    if (on) {
      ++logo_frames;
      if (f.rot_z < last_rot) ++restarts;
      EXPECT_NE(f.rot_z, last_rot);  // drawn every frame
      if (before) {
        EXPECT_NE(f.hash, before->hash);
      }
      last_rot = f.rot_z;
    } else if (f.clock > 3100 && f.clock < 3500) {
      ASSERT_NE(before, nullptr);
      EXPECT_EQ(f.hash, before->hash);  // the decks again, as before the screen
      ++decks_again;
      EXPECT_EQ(f.rot_z, last_rot);    // the source is idle
    }
  }
  EXPECT_GT(logo_frames, 50);
  EXPECT_GT(decks_again, 5);
  ASSERT_NE(before, nullptr);
  uint64_t black = 1469598103934665603ull;
  for (int i = 0; i < 64 * 48; ++i) black = black * 1099511628211ull;
  EXPECT_NE(before->hash, black);  // the decks show their colours
  EXPECT_EQ(restarts, 1);  // back to angle 0 at the third switch
}

}  // namespace
