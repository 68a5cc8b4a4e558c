// The mixer block, its parameter table and converters, setting rows through
// the "mixer" and "value" commands, the reset and the start-up.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "core/input/keys.h"
#include "core/script/interp.h"
#include "tests/core/script/script_fixture.h"
#include "tests/gfx/support/scratch.h"
#include "tests/mixer/mixer_fixture.h"
#include "tests/support/log_capture.h"

using namespace mixer_test;

namespace {

// Gives the tests a fader-map list without loading pictures, and runs commands through the same
// exec_record call that plays back a script.
class MixerParams : public MixerTest {
 protected:
  // A fader-map list of these names (no pictures).
  static void maps(std::vector<const char*> names) {
    for (size_t i = 0; i < names.size(); ++i) {
      // The list owns its names as malloc memory, so each old one is freed before a strdup copy
      // takes its place. A null name is fine to free. Names past the new count stay allocated, and
      // the caller must not pass more names than the list has room for.
      std::free(fadermaps[i].name);
      fadermaps[i].name = strdup(names[i]);
    }
    fadermap_count = int32_t(names.size());
  }
  static void command(const char* cmd, const char* args) {
    // The record starts zeroed so that its other fields hold no leftovers. Its text pointers are
    // borrowed, and the strings only need to outlive the exec_record call.
    event_record r{};
    r.cmd = const_cast<char*>(cmd);
    r.args = const_cast<char*>(args);
    exec_record(&r);
  }
};

TEST_F(MixerParams, TableRowsInOrderWithDistinctFieldsAndRanges) {
  int n = 0;
  std::set<int32_t*> fields;
  for (const mixer_param* p = mixer_params; p->name; ++p, ++n) {
    // The set drops duplicates, so its size equals the row count only if no two rows point at the
    // same field.
    fields.insert(p->value);
    // Together with the next check this keeps each value pointer inside the mixer block, which the
    // state snapshots in these tests compare as a whole.
    EXPECT_GE(reinterpret_cast<char*>(p->value), reinterpret_cast<char*>(&mixer)) << p->name;
    EXPECT_LT(reinterpret_cast<char*>(p->value), reinterpret_cast<char*>(&mixer + 1)) << p->name;
    // -1 marks a row whose value has not been noted yet. The sync at the end of this test replaces
    // it with the current value.
    EXPECT_EQ(p->last, -1) << p->name;
  }
  EXPECT_EQ(n, MIXER_PARAM_ROWS);
  EXPECT_EQ(fields.size(), size_t(MIXER_PARAM_ROWS));
  // These spots tie names to positions, so a row inserted or removed shows up at the next spot
  // after it.
  const struct {
    int index;
    const char* name;
  } spots[] = {{0, "cross_fade"},        {3, "fader_map"},         {15, "blur_gen"},
               {25, "cross_fade_gen_freq"}, {45, "mouse_gen_wave"},  {52, "gen_wave"},
               {60, "time_distort_map"}, {70, "fader_rotate_pos"}, {85, "fader3_mix"},
               {100, "blur_seq_play"},   {110, "time_distort_type"}, {112, "key_level_clear"},
               {121, "midi_note"}};
  for (const auto& s : spots) EXPECT_STREQ(mixer_params[s.index].name, s.name);
  EXPECT_EQ(mixer_param_find("cross_fade_gen_freq")->max, 128);
  EXPECT_EQ(mixer_param_find("mouse_gen_freq")->max, 127);
  EXPECT_EQ(mixer_param_find("cross_fade_gen_freq")->value, &mixer.cross_fade_gen.freq);
  EXPECT_EQ(mixer_param_find("gen_hold")->value, &mixer.global_gen.hold);
  EXPECT_EQ(mixer_param_find("Cross_fade"), nullptr);
  mixer_reset();
  mixer_params_sync();
  EXPECT_EQ(mixer_param_find("brightness")->last, 64);
}

TEST_F(MixerParams, CommandsSetRowsByTheirRanges) {
  // wave.tga is listed twice, at 1 and 3, and looking it up by name must give the first.
  maps({"a.tga", "wave.tga", "b.tga", "wave.tga", "c.tga"});
  mixer_reset();
  struct set_case {
    const char* row;
    int32_t before;
    const char* text;
    int32_t after;
  };
  // Numbers out of range are held to the nearest end: 9 becomes 3 for time_distort_type, 300
  // becomes 127 for brightness, and map 7 becomes 4, the last of the five maps. An unknown map
  // name selects map 0.
  const set_case cases[] = {
      {"fader_invert", 1, "yes", 1},         {"fader_invert", 0, "on", 1},
      {"fader_invert", 1, "0", 0},           {"fader2_rotate_dir", -1, "0", 1},
      {"fader2_rotate_dir", 1, "down", -1},  {"time_distort_type", 0, "framemap", 3},
      {"time_distort_type", 0, "9", 3},      {"fader_map", 0, "7", 4},
      {"fader_map", 2, "-3", 0},             {"fader2_map", 0, "wave.tga", 1},
      {"time_distort_map", 3, "nope.tga", 0}, {"brightness", 0, "300", 127},
  };
  for (const set_case& c : cases) {
    mixer_param* p = mixer_param_find(c.row);
    ASSERT_NE(p, nullptr) << c.row;
    *p->value = c.before;
    log_capture cap;
    // The case whose text starts with 9 goes through "value" and the others through "mixer", which
    // shows that both commands reach the same rows.
    command(c.text[0] == '9' ? "value" : "mixer", (std::string(c.row) + "," + c.text).c_str());
    EXPECT_EQ(*p->value, c.after) << c.row << " " << c.text;
    // A command also updates the row's last value, so the recorder does not take the change for
    // one made elsewhere and record it again.
    EXPECT_EQ(p->last, c.after) << c.row << " " << c.text;
    EXPECT_EQ(cap.has("fadermap nope.tga not found"), !std::strcmp(c.text, "nope.tga"));
  }
  command("mixer", "fader3_rotate_pos,300");
  // The integer position and its float twin are set together, both after the clamp from 300 to
  // 255. The second fader's pair must stay untouched.
  EXPECT_EQ(mixer.fader3_rotate_pos, 255);
  EXPECT_EQ(mixer.fader3_rotate_posf, 255.0f);
  EXPECT_EQ(mixer.fader2_rotate_pos, 0);
  EXPECT_EQ(mixer.fader2_rotate_posf, 0.0f);

  const mixer_state before = mixer;
  command("mixer", "no_such_row,5");
  EXPECT_EQ(std::memcmp(&before, &mixer, sizeof mixer), 0);
  EXPECT_EQ(rec_head, &rec_first);  // nothing recorded
}

TEST_F(MixerParams, MapConvertersKeepToTheList) {
  log_capture cap;
  // No list yet: any text gives 0 and a number prints as itself.
  EXPECT_EQ(fadermap_index("3", 0, 255), 0);
  EXPECT_TRUE(cap.has("fadermap 3 not found"));
  char out[MIXER_PRINT_SIZE];
  fadermap_name(0, out);
  EXPECT_STREQ(out, "0");
  // The fallback list of one map is named by its label.
  faders_init();
  ASSERT_EQ(fadermap_count, 1);
  // Index 0 is also the answer for an unknown name, so it is the name printed next that shows the
  // fallback map carries this label.
  EXPECT_EQ(fadermap_index("missing-fader", 0, 255), 0);
  fadermap_name(0, out);
  EXPECT_STREQ(out, "missing-fader");
  // An index outside the list, above or below, prints as a number and does not read past the
  // names.
  fadermap_name(7, out);
  EXPECT_STREQ(out, "7");
  fadermap_name(-1, out);
  EXPECT_STREQ(out, "-1");
  maps({"x.tga", "y.tga"});
  // Empty text, "-" and a name in the wrong case all give 0. Only the exact name reaches index 1.
  EXPECT_EQ(fadermap_index("", 0, 255), 0);
  EXPECT_EQ(fadermap_index("-", 0, 255), 0);
  EXPECT_EQ(fadermap_index("y.tga", 0, 255), 1);
  EXPECT_EQ(fadermap_index("Y.tga", 0, 255), 0);
}

TEST_F(MixerParams, RowTextsOfTheRecorderAndTheStateWriter) {
  maps({"a.tga", "wave.tga"});
  mixer_reset();
  mixer.fader_map = 1;
  char out[MIXER_PRINT_SIZE];
  // The result is the text's length without the final zero: 9 for the row name, 1 for the comma
  // and 8 for wave.tga.
  EXPECT_EQ(mixer_param_text(mixer_param_find("fader_map"), out, sizeof out), 18u);
  EXPECT_STREQ(out, "fader_map,wave.tga");
  mixer.blur = 64;
  mixer_param_text(mixer_param_find("blur"), out, sizeof out);
  EXPECT_STREQ(out, "blur,64");
  mixer.fader_rotate_dir = -1;
  mixer_param_text(mixer_param_find("fader_rotate_dir"), out, sizeof out);
  EXPECT_STREQ(out, "fader_rotate_dir,-1");
  char small[8];
  // Like snprintf, a short buffer still returns the full length of 18. The text is cut to seven
  // characters to leave room for the final zero.
  EXPECT_EQ(mixer_param_text(mixer_param_find("fader_map"), small, sizeof small), 18u);
  EXPECT_STREQ(small, "fader_m");
}

TEST_F(MixerParams, ChangesNotMadeByCommandsAreRecordedOnce) {
  maps({"a.tga", "wave.tga"});
  mixer_reset();
  mixer_params_sync();
  rec_clock = 700;
  // These commands note their values as already known, so the recorder call that follows finds no
  // difference and the list stays empty.
  command("mixer", "blur,64");
  command("mixer", "fader_map,wave.tga");
  rec_mixer_changes();
  EXPECT_EQ(rec_head, &rec_first);
  // The same values written directly (MIDI, the GUI) are recorded once.
  mixer.blur = 0;
  mixer.fader_map = 0;
  rec_mixer_changes();
  mixer.blur = 64;
  mixer.fader_map = 1;
  rec_clock = 720;
  rec_mixer_changes();
  // The second call finds the values just noted and adds nothing, which is why the list below
  // holds two rows for time 720 and not four.
  rec_mixer_changes();
  // fader_map comes before blur at both times although blur was written first, so the order of the
  // writes does not decide the order of the records.
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{700, "mixer", "fader_map,a.tga", 1},
                                               {700, "mixer", "blur,0", 1},
                                               {720, "mixer", "fader_map,wave.tga", 1},
                                               {720, "mixer", "blur,64", 1}}));
}

TEST_F(MixerParams, AScriptAndItsSavedRecordsGiveOneState) {
  scratch_dir dir("mixer_script");
  maps({"a.tga", "wave.tga"});
  mixer_reset();
  mixer_params_sync();
  const char* script =
      "00:00:00.000,fader,lumakey\n"
      "00:00:00.000,fader_param,rgb\n"
      "00:00:00.010,mixer,fader_map,wave.tga\n"
      "00:00:00.010,value,brightness,100\n"
      "00:00:00.020,mixer,fader_rotate_dir,-1\n"
      "00:00:00.020,fader2_param,0123456789012345678901234567890123456789\n";
  const auto play = [&](const char* text) {
    ASSERT_EQ(records_load_text(text), 1);
    // rec_head is the free place after the last record, so the walk stops there without running
    // it. An empty list has rec_head at rec_first and runs nothing.
    for (event_record* r = &rec_first; r != rec_head; r = r->next) exec_record(r);
  };
  play(script);
  EXPECT_STREQ(mixer.fader_mode, "lumakey");
  EXPECT_STREQ(mixer.fader_mode_param, "rgb");
  EXPECT_STREQ(mixer.fader_mode_history[0], "lumakey");
  EXPECT_STREQ(mixer.fader_param_history[0], "rgb");
  EXPECT_EQ(mixer.fader_map, 1);
  EXPECT_EQ(mixer.brightness, 100);
  EXPECT_EQ(mixer.fader_rotate_dir, -1);
  EXPECT_STREQ(mixer.fader2_mode_param, "01234567890123456789012345678");  // cut at 29
  EXPECT_STREQ(mixer.fader2_param_history[7], "01234567890123456789012345678");
  rec_mixer_changes();  // the commands set their rows' recorded values
  // Still the six records that were loaded: playing them added none.
  EXPECT_EQ(list_rows().size(), 6u);
  const mixer_state played = mixer;

  records_save("show.lvt");
  std::ifstream in("dat/show.lvt", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(saved.empty());
  // The reset comes before the replay, so state left over from the first run cannot make the
  // comparison pass. Only what the saved file holds can bring the values back.
  mixer_reset();
  play(saved.c_str());
  EXPECT_EQ(std::memcmp(&played, &mixer, sizeof mixer), 0);
}

TEST_F(MixerParams, ResetGivesTheDefaults) {
  frame(64, 200);
  // The block is filled with a nonzero pattern first, so a field the reset forgets shows up as
  // garbage and not as a zero that happens to match.
  std::memset(&mixer, 0x5A, sizeof mixer);
  mixer_reset();
  EXPECT_EQ(mixer.cross_fade, 0);
  EXPECT_EQ(mixer.brightness, 64);
  for (const int32_t v : {mixer.fader_rotate_add, mixer.fader2_rotate_add, mixer.fader3_rotate_add}) EXPECT_EQ(v, 32);
  for (const int32_t v : {mixer.fader_rotate_dir, mixer.fader2_rotate_dir, mixer.fader3_rotate_dir,
                          mixer.fader_outline_fade_dir, mixer.fader2_outline_fade_dir, mixer.fader3_outline_fade_dir})
    EXPECT_EQ(v, 1);
  for (const param_gen* g : {&mixer.cross_fade_gen, &mixer.cross_fade2_gen, &mixer.cross_fade3_gen}) {
    EXPECT_EQ(g->on, 1);
    EXPECT_EQ(g->len, 127);
  }
  EXPECT_EQ(mixer.mouse_gen.on, 0);
  EXPECT_EQ(mixer.global_gen.on, 0);
  EXPECT_EQ(mixer.global_gen.freq, 8);
  for (int f = 0; f < MIXER_FADERS; ++f) {
    const fader_fields& ff = fader_fields_of(f);
    EXPECT_STREQ(*ff.mode, "cross");
    EXPECT_STREQ(*ff.param, "");
    for (int i = 0; i < MIXER_HISTORY; ++i) {
      EXPECT_STREQ((*ff.mode_history)[i], "cross");
      EXPECT_STREQ((*ff.param_history)[i], "");
    }
  }
  EXPECT_STREQ(mixer.blur_mode, "motion");
  for (const auto& e : mixer.blur_history) EXPECT_STREQ(e, "motion");
  EXPECT_EQ(mixer.scanline_blank, 0);
  EXPECT_EQ(mixer.scanline_blank_top, 60);
  EXPECT_EQ(mixer.scanline_blank_bottom, 60);
  EXPECT_EQ(mixer.generators_master_level, 127);
  EXPECT_EQ(mixer.master_level, 255);
  EXPECT_EQ(mixer.midi_note, 255);

  // The reset reads the scanline settings again. With a frame of 200 rows the top height of 500 is
  // cut to 100, half the frame, and the bottom height of 0 is raised to 1.
  ini_add_line("output_scanline_blank=1");
  ini_add_line("output_scanline_blank_top_hei=500");
  ini_add_line("output_scanline_blank_bottom_hei=0");
  mixer_reset();
  EXPECT_EQ(mixer.scanline_blank, 1);
  EXPECT_EQ(mixer.scanline_blank_top, 100);
  EXPECT_EQ(mixer.scanline_blank_bottom, 1);
}

TEST_F(MixerParams, InitGoesOnWithoutTheMaskAndReadsTheFunctionKeys) {
  frame(8, 4);
  ini_add_line("f1=picwave");
  ini_add_line("cf10=noise");
  log_capture cap;
  mixer_init();
  EXPECT_EQ(cap.messages().front(), "> mixer < init");
  // The mask has no picture here, and the start-up must still go on to allocate the buffers
  // checked next.
  EXPECT_EQ(mixer_bufs.mblur_mask.pixels, nullptr);
  ASSERT_NE(mixer_bufs.mblur_buffer, nullptr);
  ASSERT_NE(mixer_bufs.td_ring, nullptr);
  ASSERT_NE(mixer_bufs.td_map, nullptr);
  // Writing the last pixel lets a memory checker catch a buffer that is too small. The ring holds
  // 17 frames of 8 x 4, so its last index is 543, and the map holds one frame.
  mixer_bufs.td_ring[8 * 4 * 17 - 1] = 1;
  mixer_bufs.td_map[8 * 4 - 1] = 1;
  EXPECT_EQ(mixer_bufs.sat_add_table[255], 255);
  // The index is the plain sum of two bytes, so sums above 255 read back as 255 and smaller ones
  // as themselves.
  EXPECT_EQ(mixer_bufs.sat_add_table[256], 255);
  EXPECT_EQ(mixer_bufs.sat_add_table[100], 100);
  EXPECT_EQ(mixer_bufs.gray_lut[767], 255);
  // The table divides its index by three and rounds down: 5 gives 1, and the last index 767 gives
  // 255.
  EXPECT_EQ(mixer_bufs.gray_lut[5], 1);
  EXPECT_STREQ(mixer_bufs.fkey_source_names[0], "picwave");
  EXPECT_STREQ(mixer_bufs.fkey_source_names[1], "");
  // Key numbers start at 1 and the arrays at 0, so cf10 fills entry 9 of its own array. A key
  // without a line in the settings keeps an empty name.
  EXPECT_STREQ(mixer_bufs.cfkey_source_names[9], "noise");
}

}  // namespace
