// Combos: loading the combo files, the "combo" command and the fade rules.
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/script/interp.h"
#include "core/base/asset.h"
#include "gfx/files/readers.h"
#include "gfx/files/tga.h"
#include "plat/fs.h"
#include "posteffects/combos/combos.h"
#include "tests/gfx/support/scratch.h"
#include "tests/posteffects/pfx_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// The real path on disk. The engine names the same folder lumenvortex\combos, without the leading
// dat.
const std::string combo_dir = "dat/lumenvortex/combos/";

// The text is written byte for byte, so each test spells out its own line ends.
void write_combo(const std::string& file, const std::string& text) {
  scratch_dir::write(combo_dir + file, std::vector<uint8_t>(text.begin(), text.end()));
}

// Gives the combo tests a scratch folder and the post effects' fixture. dir_ is a member, so it is
// there before SetUp runs and stays until the test is over.
class Combos : public pfx_fixture {
 protected:
  void SetUp() override {
    pfx_fixture::SetUp();
    chains();
  }
  scratch_dir dir_{"combos"};
  static posteffect_settings defaults() {
    // Built anew on each call because the defaults depend on the frame size; a test that changes
    // the size gets the matching ones.
    posteffect_settings d;
    pfx_settings_defaults(&d, gfx_frame_width, gfx_frame_height);
    return d;
  }
  static void command(int deck, const char* line) {
    // Calls the command directly with the deck in the slot and the text that follows the word
    // combo, so no interpreter is involved.
    source_call c;
    c.slot = uint8_t(deck);
    c.line = line;
    combo_command(&c);
  }
};

TEST_F(Combos, FilesLoadAtTheirPositions) {
  write_combo("a.cmb", "# first\r\n$combo_name,Seven\r\n$combo_desc,the seventh\r\n$combo_pos,7\r\ninit\r\n"
                       "gamma_level,200\r\n\r\n; done\r\n");
  // Position 7 is already taken by a.cmb, so this combo is dropped and the first one keeps its
  // name and gamma.
  write_combo("b.cmb", "$combo_name,again\r\n$combo_pos,7\r\ninit\r\ngamma_level,10\r\n");
  write_combo("c.cmb", "$combo_pos,<free>\r\ninit\r\nzoom,off\r\n$combo_other,x\r\n");
  // 450 and the -5 below are no positions, and such a combo is not moved to a free one either.
  write_combo("d.cmb", "$combo_pos,450\r\ninit\r\n");
  write_combo("e.cmb", "$combo_pos,-5\r\ninit\r\n");
  // -1 means the same as <free>: c.cmb has taken position 0, so this one gets 1.
  write_combo("f.cmb", "$combo_pos,-1\r\n$combo_name," + std::string(100, 'n') + "\r\n$combo_desc," +
                           std::string(100, 'd') + "\r\ninit\r\nsaturation_level,5\r\n");
  ::symlink("nowhere.cmb", (combo_dir + "bad.cmb").c_str());
  log_capture log;
  // Loading works on deck 0 and leaves it at the defaults. This value is not brought back, as the
  // compare at the end shows.
  block(0)->gamma_level = 77;
  combo_load_all();

  const combo_entry* t = pfx.combo_table;
  // a.cmb, c.cmb and f.cmb are the three that load; the function and the stored counter must
  // agree.
  EXPECT_EQ(combo_count(), 3);
  EXPECT_EQ(combos.combo_count, 3);
  ASSERT_TRUE(t[7].used && t[0].used && t[1].used);
  EXPECT_STREQ(t[7].name, "SEVEN");
  EXPECT_STREQ(t[7].description, "the seventh");
  EXPECT_EQ(t[7].settings->gamma_level, 200);
  EXPECT_EQ(t[7].settings->zoom, 100);
  EXPECT_EQ(t[0].settings->zoom, 100);  // saved off, loaded on
  EXPECT_EQ(t[1].settings->saturation_level, 5);
  EXPECT_EQ(std::strlen(t[1].name), 63u);  // long texts cut to their fields
  EXPECT_EQ(std::strlen(t[1].description), 63u);
  // Position 2 stays free, so none of the refused files slipped into the next gap.
  EXPECT_FALSE(t[2].used);
  EXPECT_TRUE(log.has("> error loading lumenvortex\\combos\\bad.cmb combo"));
  // Deck 0 and the default combo hold the defaults again.
  const posteffect_settings d = defaults();
  EXPECT_EQ(std::memcmp(block(0), &d, sizeof d), 0);
  ASSERT_NE(t[COMBO_DEFAULT].settings, nullptr);
  EXPECT_EQ(std::memcmp(t[COMBO_DEFAULT].settings, &d, sizeof d), 0);
}

TEST_F(Combos, CommandsSelectApplyAndSetTheAutochange) {
  // The second argument becomes the combo's pos_x, which the checks below read to tell whose
  // settings a deck holds.
  put_combo(49, 1049);
  put_combo(3, 1003);
  // 120 is clamped to the last position, 49, before the flag is set.
  command(0, "select,120,1");
  EXPECT_EQ(pfx.combo_players[0].selected[49], 1);
  pfx.combo_players[0].selected[10] = 1;  // a free position keeps its flag
  // The word all goes over the used positions alone, so the flag set by hand on free position 10
  // survives.
  command(0, "select,all,0");
  EXPECT_EQ(pfx.combo_players[0].selected[49], 0);
  EXPECT_EQ(pfx.combo_players[0].selected[10], 1);
  command(0, "select,5,1");  // free position
  EXPECT_EQ(pfx.combo_players[0].selected[5], 0);

  command(1, "apply,3");
  EXPECT_EQ(block(1)->pos_x, 1003);
  // No files were loaded in this test, so the default combo is made by hand. It comes from calloc
  // because a combo's settings are given back with free.
  pfx.combo_table[COMBO_DEFAULT].settings = static_cast<posteffect_settings*>(std::calloc(1, sizeof(posteffect_settings)));
  *pfx.combo_table[COMBO_DEFAULT].settings = defaults();
  command(1, "apply,def");
  EXPECT_EQ(block(1)->pos_x, 0);
  command(1, "apply,120");  // clamped to 49
  EXPECT_EQ(block(1)->pos_x, 1049);
  command(1, "apply,4");  // free: nothing
  // An empty argument does nothing; read as a number it might have applied position 0.
  command(1, "apply,");
  EXPECT_EQ(block(1)->pos_x, 1049);
  command(1, "apply,rnd_sel");  // nothing selected
  EXPECT_EQ(block(1)->pos_x, 1049);

  // The member pointer lets one loop check different fields of the player.
  struct setting {
    const char* line;
    int32_t combo_player::*field;
    int32_t value;
  };
  // The rows run in order on one deck. The unknown mode sideways must leave the 2 that pingpong
  // set, and the times are clamped to 1 to 255: 300 gives 255 and 0 gives 1.
  const setting settings[] = {
      {"autochange_mode,pingpong", &combo_player::autochange_mode, 2},
      {"autochange_mode,sideways", &combo_player::autochange_mode, 2},
      {"autochange_mode,rand", &combo_player::autochange_mode, 3},
      {"autochange_time,300", &combo_player::autochange_time, 255},
      {"autochange_time,0", &combo_player::autochange_time, 1},
  };
  for (const setting& s : settings) {
    command(2, s.line);
    EXPECT_EQ(pfx.combo_players[2].*s.field, s.value) << s.line;
  }
  command(2, "autochange,on");
  command(2, "autochange_fade,1");
  command(2, "autochange_fade_delux,on");
  EXPECT_EQ(pfx.combo_players[2].autochange, 1);
  EXPECT_EQ(pfx.combo_players[2].autochange_fade, 1);
  EXPECT_EQ(pfx.combo_players[2].autochange_fade_delux, 1);
  // An unknown word and a deck past the last one have nothing to check but that the calls return;
  // deck 7 must not be used as an index into the players.
  command(2, "bogus,1");
  command(7, "autochange,0");  // no such deck
}

TEST_F(Combos, RandomApplyGivesUpAfterAHundredDraws) {
  crt_srand(5);
  command(0, "apply,rnd");
  crt_srand(5);
  // Skips the hundred numbers the command should use up, so next is the 101st of this seed.
  for (int i = 0; i < 100; ++i) crt_rand();
  const int next = crt_rand();
  crt_srand(5);
  command(0, "apply,rnd");
  const posteffect_settings d = defaults();
  EXPECT_EQ(std::memcmp(block(0), &d, sizeof d), 0);
  // Getting that 101st number proves the command drew exactly a hundred times: one draw more or
  // less would shift the sequence.
  EXPECT_EQ(crt_rand(), next);

  crt_srand(5);
  // Finds where the first draw of this seed lands, so that a combo put there is hit at once.
  const int first = crt_rand() % COMBO_POSITIONS;
  put_combo(first, 4242);
  crt_srand(5);
  command(0, "apply,rnd");
  EXPECT_EQ(block(0)->pos_x, 4242);
}

TEST_F(Combos, FadedApplyMovesTheDeckOnlyThroughTheStep) {
  put_combo(3, 100)->saturation = 1;
  pfx.combo_table[3].settings->saturation_level = 100;
  put_combo(4, 300);
  combo_player& p = pfx.combo_players[0];
  command(0, "autochange_fade,on");
  command(0, "apply,3");
  const posteffect_settings d = defaults();
  // With the fade on, the apply only notes the target and sets fading; the deck's block does not
  // change until a frame step runs.
  EXPECT_EQ(std::memcmp(block(0), &d, sizeof d), 0);
  EXPECT_EQ(p.fading, 1);
  source_call c = call_for(0, 10);
  posteffects_frame_step(&c);  // e = 0
  posteffects_frame_step(&c);  // e = 10 of 50
  EXPECT_EQ(block(0)->saturation, 1);
  // A combo that turns saturation on starts from the rest level 64, not from 0: 64 + 36 * 10 / 50
  // = 71.
  EXPECT_EQ(block(0)->saturation_level, 64 + 36 * 10 / 50);
  EXPECT_EQ(block(0)->pos_x, 100 * 10 / 50);

  // An instant apply during the fade is overwritten by the fade's end.
  p.autochange_fade = 0;
  // Without the fade the combo is written to the deck at once, but the running fade is not
  // cancelled.
  command(0, "apply,4");
  EXPECT_EQ(block(0)->pos_x, 300);
  for (int i = 0; i < 2; ++i) posteffects_frame_step(&c);
  EXPECT_EQ(p.fading, 1);
  // The fifth step of 10 completes the 50. The fade then writes combo 3 as its end, so combo 4's
  // 300 is gone.
  posteffects_frame_step(&c);
  EXPECT_EQ(p.fading, 0);
  EXPECT_EQ(block(0)->pos_x, 100);
  EXPECT_EQ(block(0)->saturation_level, 100);
}

// The fade rules on two hand-built blocks at e = 0, half time and T - 1.
class FadeRules : public Combos {
 protected:
  // Sets up a running fade by hand, without the apply command: before holds the look it leaves,
  // combo 5 the one it goes to. Tests change both through b() and g() and then ask for moments in
  // between.
  void SetUp() override {
    Combos::SetUp();
    g_ = put_combo(5, 0);
    combo_player& p = pfx.combo_players[0];
    p.fade_target = 5;
    p.fade_time = 5;  // T = 50, h = 25
    p.before = defaults();
  }
  posteffect_settings& b() { return pfx.combo_players[0].before; }
  posteffect_settings& g() { return *g_; }
  // Puts the fade at time e, runs one step and returns deck 0's live block. It is a reference to
  // the same block each time, so a result kept from an earlier call shows the later one's values.
  posteffect_settings& at(int32_t e, uint8_t delux = 0) {
    pfx.combo_players[0].fade_elapsed = e;
    pfx.combo_players[0].autochange_fade_delux = delux;
    combo_fade_step(0);
    return *block(0);
  }
  posteffect_settings* g_ = nullptr;
};

TEST_F(FadeRules, LevelsSwitchesAndModes) {
  g().zoom = 1;
  g().zoom_size = 200;
  g().saturation = 1;
  g().saturation_level = 200;
  // On at both ends but with different faders, so the level cannot simply slide across. It falls
  // to 0 by half time, the fader changes there, and the new level rises in the second half.
  b().feedback = g().feedback = 1;
  b().feedback_fader = 1;
  g().feedback_fader = 4;
  b().feedback_level = 100;
  g().feedback_level = 180;
  b().red_level = 55;
  b().emboss = 1;
  b().emboss_level = 90;  // emboss fades out to rest 0 with its mode kept
  b().emboss_type = 1;
  g().emboss_type = 2;
  b().gray = 1;
  g().kaleido_rot = 40;
  // The scroll's goal is kept in the player, apart from the combo's own pos_x. From 100 to 500 it
  // stands at 100 + 400 * 25 / 50 = 300 at half time.
  pfx.combo_players[0].target_pos_x = 500;
  b().pos_x = 100;

  struct row {
    int32_t e;
    int32_t zoom_size, saturation_level, feedback_level;
    uint8_t feedback_fader;
    int32_t red_level, emboss_level;
    uint8_t gray;
    int32_t kaleido_rot, pos_x;
  };
  // Divisions cut towards zero, so the last step stops just short of the target. At e = 49 the
  // feedback level is 180 * 24 / 25 = 172, the saturation 64 + 136 * 49 / 50 = 197, and the emboss
  // 90 - 88 = 2. The gray switch has no level and changes at half time.
  const row rows[] = {
      {0, 0, 64, 100, 1, 55, 90, 1, 0, 100},
      {25, 100, 132, 0, 4, 155, 45, 0, 20, 300},
      {49, 196, 197, 172, 4, 251, 2, 0, 39, 492},
  };
  for (const row& r : rows) {
    const posteffect_settings& l = at(r.e);
    EXPECT_EQ(l.zoom, 1) << r.e;  // on from the start
    EXPECT_EQ(l.zoom_size, r.zoom_size) << r.e;
    EXPECT_EQ(l.saturation, 1) << r.e;
    EXPECT_EQ(l.saturation_level, r.saturation_level) << r.e;
    EXPECT_EQ(l.feedback_level, r.feedback_level) << r.e;
    EXPECT_EQ(l.feedback_fader, r.feedback_fader) << r.e;
    EXPECT_EQ(l.red_level, r.red_level) << r.e;
    EXPECT_EQ(l.emboss, 1) << r.e;
    EXPECT_EQ(l.emboss_level, r.emboss_level) << r.e;
    EXPECT_EQ(l.emboss_type, 1) << r.e;  // the target level is off: before's mode
    EXPECT_EQ(l.gray, r.gray) << r.e;
    EXPECT_EQ(l.kaleido_rot, r.kaleido_rot) << r.e;
    EXPECT_EQ(l.pos_x, r.pos_x) << r.e;
  }
  // Fading out: the zoom keeps its switch with the size going to 0.
  std::swap(b(), g());
  EXPECT_EQ(at(49).zoom, 1);
  // 200 - 200 * 49 / 50 = 4. Clearing the switch any earlier would make the last of the zoom jump.
  EXPECT_EQ(at(49).zoom_size, 4);
}

TEST_F(FadeRules, DeluxSwitchesThresholdAndFlips) {
  b().trashhold = 1;
  b().flip_hor = 1;
  g().mirror_ver = 1;
  g().difference = 1;
  g().difference_type = 2;
  // Without delux a plain switch keeps its old state up to e = 24 and takes the new one at 25. The
  // four fade marks stay 0, which the sum checks at once.
  for (int32_t e : {0, 24}) {
    const posteffect_settings& l = at(e);
    EXPECT_EQ(l.trashhold, 1) << e;
    EXPECT_EQ(l.flip_hor, 1) << e;
    EXPECT_EQ(l.mirror_ver, 0) << e;
    EXPECT_EQ(l.difference, 0) << e;
    EXPECT_EQ(l.trashhold_fade + l.flip_hor_fade + l.mirror_ver_fade + l.difference_fade, 0) << e;
  }
  const posteffect_settings& l = at(25);
  EXPECT_EQ(l.trashhold, 0);
  EXPECT_EQ(l.flip_hor, 0);
  EXPECT_EQ(l.mirror_ver, 1);
  EXPECT_EQ(l.difference_type, 2);

  // With delux both looks stay on for the whole fade and a mark gives the direction: 1 for an
  // effect going out, 2 for one coming in. The difference takes its type from the target from the
  // start, as before has it off.
  for (int32_t e : {0, 25, 49}) {
    const posteffect_settings& d = at(e, 1);
    EXPECT_EQ(d.trashhold, 1) << e;
    EXPECT_EQ(d.trashhold_fade, 1) << e;
    EXPECT_EQ(d.flip_hor, 1) << e;
    EXPECT_EQ(d.flip_hor_fade, 1) << e;
    EXPECT_EQ(d.mirror_ver, 1) << e;
    EXPECT_EQ(d.mirror_ver_fade, 2) << e;
    EXPECT_EQ(d.difference, 1) << e;
    EXPECT_EQ(d.difference_type, 2) << e;
    EXPECT_EQ(d.difference_fade, 2) << e;
  }
}

TEST_F(FadeRules, GeneratorsAndPipelinePositions) {
  b().gen[0].rand = 50;
  g().gen[0].rand = 10;
  b().gen[5].rand = 99;  // generators 5 and 6 keep their live values
  // Differs from the 99 in before, so the 7 found after each step can only be the deck's own
  // value, left alone by the fade.
  block(0)->gen[5].rand = 7;
  b().pipeline_pos[3].y = 100;
  g().pipeline_pos[3].y = 0;
  b().pipeline_pos[4].y = 50;
  g().pipeline_pos[4].y = 50;
  struct row {
    int32_t e, rand, y3;
  };
  // The generator falls to 0 by half time and then rises to its new value: 50 - 50 * 12 / 25 = 26
  // at e = 12, and 10 * 24 / 25 = 9 at e = 49. The position goes straight across instead: 100 -
  // 100 * 12 / 50 = 76.
  for (const row& r : {row{0, 50, 100}, row{12, 26, 76}, row{25, 0, 50}, row{49, 9, 2}}) {
    const posteffect_settings& l = at(r.e);
    EXPECT_EQ(l.gen[0].rand, r.rand) << r.e;
    EXPECT_EQ(l.gen[5].rand, 7) << r.e;
    EXPECT_EQ(l.pipeline_pos[3].y, r.y3) << r.e;
  }
  // The handler's sort follows the moved positions: 3 passes 4.
  auto place = [&](uint32_t effect) {
    // Sorts the deck's pipeline by its present positions and then finds the effect's place in it;
    // -1 means that it is not there.
    pipeline_sort(0, block(0));
    for (int i = 0; i < PFX_EFFECTS; ++i)
      if (block(0)->pipeline[i] == effect) return i;
    return -1;
  };
  at(0);
  // Effect 3 starts at y 100 behind effect 4 at y 50, and at e = 49 it has come down to 2 and runs
  // first.
  EXPECT_GT(place(3), place(4));
  at(49);
  EXPECT_LT(place(3), place(4));
}

// Combos naming one icon file, and those naming none, show one picture
// each, read and counted once; a combo given up leaves the picture to the
// others that show it, and the reset gives back every byte once.
TEST_F(Combos, CombosNamingOneIconShareItsPicture) {
  std::vector<uint32_t> px(8 * 4, 0xFF102030u);
  pic_readers_connect();
  std::filesystem::create_directories("dat/lumenvortex/combos");
  std::filesystem::create_directories("dat/lumenvortex/gui");
  ASSERT_EQ(tga_write("lumenvortex\\combos\\i.tga", px.data(), 8, 4, 2, 1), 0);
  // The three files are 8, 6 and 5 pixels wide, so a width is enough to tell which picture a combo
  // shows. The smaller ones use the front of the same buffer.
  ASSERT_EQ(tga_write("lumenvortex\\combos\\j.tga", px.data(), 6, 4, 2, 1), 0);
  ASSERT_EQ(tga_write("lumenvortex\\gui\\wpe_combo_noicon.tga", px.data(), 5, 4, 2, 1), 0);
  write_combo("a.cmb", "$combo_pos,0\r\n$combo_icon,i.tga\r\ninit\r\n");
  // The same file in capitals: icon names are matched without regard to case, so this combo shares
  // a.cmb's picture.
  write_combo("b.cmb", "$combo_pos,1\r\n$combo_icon,I.TGA\r\ninit\r\n");
  write_combo("c.cmb", "$combo_pos,2\r\n$combo_icon,j.tga\r\ninit\r\n");
  write_combo("d.cmb", "$combo_pos,3\r\ninit\r\n");
  // A named file that cannot be read ends up at the no-icon picture, shared with the combo that
  // names none.
  write_combo("e.cmb", "$combo_pos,4\r\n$combo_icon,missing.tga\r\ninit\r\n");
  combo_load_all();
  const combo_entry* t = pfx.combo_table;
  ASSERT_EQ(combo_count(), 5);
  ASSERT_NE(t[0].icon.pixels, nullptr);
  EXPECT_EQ(t[0].icon.pixels, t[1].icon.pixels);
  EXPECT_NE(t[0].icon.pixels, t[2].icon.pixels);
  EXPECT_EQ(t[2].icon.width, 6);
  EXPECT_EQ(t[3].icon.pixels, t[4].icon.pixels);  // the no-icon picture
  EXPECT_EQ(t[3].icon.width, 5);
  EXPECT_NE(t[0].icon.pixels, t[3].icon.pixels);

  // Given up one combo at a time, as the combo page deletes them: the
  // icon's bytes go, once, with the last combo that shows it.
  const int32_t bytes[] = {0, 8 * 4 * 4, 6 * 4 * 4, 0, 5 * 4 * 4};
  for (int32_t n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    if (n + 1 < 5 && t[n + 1].icon.pixels) {
      EXPECT_EQ(reinterpret_cast<const uint32_t*>(t[n + 1].icon.pixels)[0], 0xFF102030u);
    }
    const int64_t held = gfx_image_bytes.load();
    combo_icon_release(n);
    std::free(pfx.combo_table[n].settings);
    // Cleared after the free, so that the reload and the reset below do not free these settings a
    // second time.
    pfx.combo_table[n].settings = nullptr;
    pfx.combo_table[n].used = 0;
    EXPECT_EQ(held - gfx_image_bytes.load(), bytes[n]);
  }
  // Reloaded and reset whole: every shared icon freed once (the sanitizer
  // sees a second free or a leak).
  combo_load_all();
  EXPECT_EQ(t[0].icon.pixels, t[1].icon.pixels);
  posteffects_reset();
  asset_reset();
}

int tga_reads = 0;
// Passes the call on to the real reader and counts it, which tells a file read again from one
// refused from memory.
int32_t counted_tga_read(const char* path, int32_t offset, picture* pic) {
  ++tga_reads;
  return tga_read(path, offset, pic);
}

// An icon the ceiling refused, and the no-icon picture after it, are
// refused again for the later combos without a read, one log line each.
TEST_F(Combos, AnIconTheCeilingRefusedIsReadOnce) {
  std::vector<uint32_t> px(8 * 4, 0xFF102030u);
  std::filesystem::create_directories("dat/lumenvortex/combos");
  std::filesystem::create_directories("dat/lumenvortex/gui");
  ASSERT_EQ(tga_write("lumenvortex\\combos\\i.tga", px.data(), 8, 4, 2, 1), 0);
  ASSERT_EQ(tga_write("lumenvortex\\gui\\wpe_combo_noicon.tga", px.data(), 5, 4, 2, 1), 0);
  for (const char* n : {"a", "b", "c", "d"})
    write_combo((std::string(n) + ".cmb").c_str(), "$combo_icon,i.tga\r\ninit\r\n");
  picture_readers counted{};
  counted.tga_read = counted_tga_read;
  asset_set_picture_readers(&counted);
  const int64_t held = picture_pixels_held();
  // One byte too little for the no-icon picture's 80 bytes, so that one is refused as well as the
  // icon's 128.
  picture_pixels_set_ceiling(held + 5 * 4 * 4 - 1);
  tga_reads = 0;
  log_capture cap;
  combo_load_all();
  // A combo without any picture still loads; the refusal costs it the icon and nothing else.
  EXPECT_EQ(combo_count(), 4);
  const std::vector<std::string> lines = cap.messages();
  // Four combos give four lines for each size although each file is read once, so the later
  // refusals are logged too.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ALLOC_MEM ERROR [size:128]"), 4);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ALLOC_MEM ERROR [size:80]"), 4);
  EXPECT_EQ(tga_reads, 2);
  // The refused pictures must not stay in the count, or the ceiling would shrink with each
  // failure.
  EXPECT_EQ(picture_pixels_held(), held);
  posteffects_reset();
  asset_reset();
}

// Runs a combo line through the interpreter, as a script event would. The first word of the
// arguments names the deck, here down for deck 0.
void combo_line(const char* args) {
  event_record r{};
  r.cmd = const_cast<char*>("combo");
  r.args = const_cast<char*>(args);
  exec_record(&r);
}

// The folder is searched once for the whole walk, not once a file.
TEST_F(Combos, OneFolderSearchLoadsEveryFile) {
  for (int k = 0; k < 40; ++k) write_combo("k" + std::to_string(k) + ".cmb", "$combo_pos,<free>\r\ninit\r\n");
  // The counter runs for the whole process, so the test compares it before and after the load.
  const int64_t searches = fs_dir_searches;
  combo_load_all();
  EXPECT_EQ(fs_dir_searches - searches, 1);
  EXPECT_EQ(combo_count(), 40);
}

TEST_F(Combos, StartUpThenFadedCommandsMoveTheDecksLook) {
  // The frame size has to stand before the start-up and the defaults, since the default settings
  // are made from it.
  gfx_frame_width = 32;
  gfx_frame_height = 24;
  posteffects_init();
  for (int d = 0; d < PFX_DECKS; ++d) pfx_settings_defaults(block(d), 32, 24);
  write_combo("a.cmb", "$combo_name,dark\r\n$combo_pos,<free>\r\ninit\r\nallfx_on\r\ngamma,on\r\ngamma_level,40\r\n");
  write_combo("b.cmb", "$combo_name,light\r\n$combo_pos,<free>\r\ninit\r\nallfx_on\r\ngamma,on\r\ngamma_level,220\r\n"
                       "shift_x,8\r\n");
  write_combo("c.cmb", "$combo_name,negative\r\n$combo_pos,<free>\r\ninit\r\nallfx_on\r\nnega\r\n");
  combo_load_all();
  ASSERT_EQ(combo_count(), 3);
  interp_reset();
  interp_svc.combo_command = combo_command;  // as the start-up binds the combos
  // Applied before the fade is switched on, so the dark combo is on the deck at once. The light
  // one after it only starts a fade.
  combo_line("down,apply,0");
  combo_line("down,autochange_fade,on");
  combo_line("down,apply,1");

  std::vector<uint32_t> pixels(32 * 24);
  uint32_t* frame = pixels.data();
  // Draws a fresh mid-grey frame through deck 0's effects and returns the first pixel's low byte.
  // It starts from the same grey each time, so a change in the result comes from the settings
  // alone.
  auto look = [&] {
    std::fill(pixels.begin(), pixels.end(), 0x00808080u);
    source_call c = call_for(0);
    c.frame = &frame;
    posteffects_apply_all(&c);
    return int(frame[0] & 255);
  };
  const int dark = look();
  int last = dark;
  // Six steps of 10 run past the fade's end. The gamma goes from 40 up to 220, so the picture may
  // get brighter or stay the same between steps but not darker.
  for (int i = 0; i < 6; ++i) {
    source_call c = call_for(0, 10);
    posteffects_frame_step(&c);
    const int now = look();
    EXPECT_GE(now, last) << i;
    last = now;
  }
  EXPECT_EQ(pfx.combo_players[0].fading, 0);
  EXPECT_GT(last, dark + 50);
  // The settings are the combo's but for the scroll it moved on (which the
  // shift brings back into the frame, here onto 0 again).
  posteffect_settings want = *pfx.combo_table[1].settings;
  EXPECT_EQ(block(0)->pos_x % gfx_frame_width, 0);
  want.pos_x = block(0)->pos_x;
  want.pos_y = block(0)->pos_y;
  EXPECT_EQ(std::memcmp(block(0), &want, sizeof want), 0);
}

}  // namespace
