// Mixer, fader and effect commands against a small parameter table and a
// recording binding.
#include "tests/core/script/interp_fixture.h"

namespace interp_test {
namespace {

using MixerCommands = InterpTest;

// Each case puts a start value in one field, runs a command and compares the field. Numbers are
// held to the row's range: 300 on cross_fade (0 to 255) gives 255. Unknown words differ by row:
// fader_invert keeps its value, which is why yes is tried from both 1 and 0, while
// fader_rotate_dir goes to 1. A converter's answer replaces the number, so fader_map,300 gives 1
// from map_of, not 255.
TEST_F(MixerCommands, ValuesByTheRowsRange) {
  struct value_case {
    const char* cmd;
    const char* args;
    int32_t test_values::*field;
    int32_t start, want;
  };
  const value_case cases[] = {
      {"mixer", "cross_fade,300", &test_values::cross_fade, 100, 255},
      {"value", "cross_fade,-5", &test_values::cross_fade, 100, 0},
      {"mixer", "cross_fade,$nosuch", &test_values::cross_fade, 100, 0},
      {"mixer", "nosuch,5", &test_values::cross_fade, 100, 100},
      {"mixer", "fader_invert,on", &test_values::fader_invert, 0, 1},
      {"mixer", "fader_invert,1", &test_values::fader_invert, 0, 1},
      {"mixer", "fader_invert,0", &test_values::fader_invert, 1, 0},
      {"mixer", "fader_invert,yes", &test_values::fader_invert, 1, 1},
      {"mixer", "fader_invert,yes", &test_values::fader_invert, 0, 0},
      {"mixer", "fader_rotate_dir,down", &test_values::fader_rotate_dir, 1, -1},
      {"mixer", "fader_rotate_dir,up", &test_values::fader_rotate_dir, -1, 1},
      {"mixer", "fader_rotate_dir,-1", &test_values::fader_rotate_dir, 1, -1},  // as written back
      {"mixer", "fader_rotate_dir,0", &test_values::fader_rotate_dir, -1, 1},
      {"mixer", "fader_rotate_dir,sideways", &test_values::fader_rotate_dir, -1, 1},
      {"mixer", "time_distort_type,norm", &test_values::time_distort_type, 0, 1},
      {"mixer", "time_distort_type,fast", &test_values::time_distort_type, 0, 2},
      {"mixer", "time_distort_type,framemap", &test_values::time_distort_type, 0, 3},
      {"mixer", "time_distort_type,7", &test_values::time_distort_type, 0, 3},
      {"mixer", "fader_map,wave.tga", &test_values::fader_map, 0, 7},  // the row's converter
      {"mixer", "fader_map,300", &test_values::fader_map, 0, 1},
  };
  for (const value_case& c : cases) {
    SCOPED_TRACE(c.args);
    // SetUp fills the values once per test, not per case, so each case writes its own start and
    // none depends on the one before.
    values.*c.field = c.start;
    run(c.cmd, c.args);
    EXPECT_EQ(values.*c.field, c.want);
  }
}

// SetUp leaves -1 in the last of every row, so another number there shows that a command recorded
// a value for that row.
TEST_F(MixerCommands, LastRecordedValueFollows) {
  run("mixer", "cross_fade,40");
  EXPECT_EQ(params[0].last, 40);
  values.fader_invert = 1;
  run("mixer", "fader_invert,maybe");  // unchanged, yet counted as recorded
  EXPECT_EQ(params[1].last, 1);
  EXPECT_EQ(params[2].last, -1);  // other rows untouched
}

TEST_F(MixerCommands, FaderModesAndHistories) {
  // The mode word reaches the binding in lower case and ends at the first comma; an empty argument
  // is passed on as an empty name. The recording binding moves no history index, so the test sets
  // them by hand below.
  run("fader", "Lumakey,extra");
  run("fader2", "cross");
  run("fader3", "");
  EXPECT_EQ(services, (std::vector<std::string>{"fader1 lumakey", "fader2 cross", "fader3 "}));

  mixer.fader_history_index = 3;  // three mode changes filled entries 0, 1 and 2
  run("fader_param", "50");
  EXPECT_STREQ(mixer.fader_mode_param, "50");
  EXPECT_STREQ(mixer.fader_param_history[2], "50");
  // A parameter goes into the entry one before the index. From index 0 that step wraps round to
  // entry 7.
  mixer.fader3_history_index = 0;
  run("fader3_param", "rgb");
  EXPECT_STREQ(mixer.fader3_param_history[7], "rgb");
  EXPECT_STREQ(mixer.fader3_mode_param, "rgb");
  EXPECT_STREQ(mixer.fader_mode_param, "50");

  // The seq commands name their entry themselves, held to 0 to 7: 9 goes to entry 7 and -3 to
  // entry 0. They leave the history index where it was.
  run("fader_seq", "9,cross");
  run("fader_seq", "-3,cross");
  EXPECT_STREQ(mixer.fader_mode_history[7], "cross");
  EXPECT_STREQ(mixer.fader_mode_history[0], "cross");
  run("fader2_param_seq", "4,luma");
  EXPECT_STREQ(mixer.fader2_param_history[4], "luma");
  EXPECT_EQ(mixer.fader2_history_index, 0);

  run("blur", "Motion");
  EXPECT_EQ(services.back(), "blur motion");
  run("blur_seq", "12,lumasatur");
  EXPECT_STREQ(mixer.blur_history[7], "lumasatur");
  EXPECT_EQ(mixer.blur_history_index, 0);
}

TEST_F(MixerCommands, LongTextsAreCutAt29) {
  const std::string text(40, 'x');
  // With the index at 1 the parameter goes to entry 0, so the text in entry 1 shows whether the 40
  // characters ran over the end. The entries after 0 and 6 are checked empty below for the same
  // reason.
  mixer.fader2_history_index = 1;
  std::strcpy(mixer.fader2_param_history[1], "next");
  run("fader2_param", text.c_str());
  run("fader_seq", ("0," + text).c_str());
  run("blur_seq", ("6," + text).c_str());
  EXPECT_EQ(std::string(mixer.fader2_mode_param), text.substr(0, 29));
  EXPECT_EQ(std::string(mixer.fader2_param_history[0]), text.substr(0, 29));
  EXPECT_STREQ(mixer.fader2_param_history[1], "next");
  EXPECT_EQ(std::string(mixer.fader_mode_history[0]), text.substr(0, 29));
  EXPECT_EQ(mixer.fader_mode_history[1][0], '\0');
  EXPECT_EQ(std::string(mixer.blur_history[6]), text.substr(0, 29));
  EXPECT_EQ(mixer.blur_history[7][0], '\0');
}

// The interpreter's part of a scene fade or an overlay: the fields read
// through the macros and clamped, the switch words told apart; the names are
// the mixer's to judge (see the host's tests, which drive these commands
// into its tables).
TEST_F(MixerCommands, SceneFadeAndOverlayReachTheMixerParsed) {
  define_add("fade", 750);
  define_add("in", 250);
  // Each row holds the command, its arguments and the text the binding records, which puts the
  // name first. $fade reads 750 and $in 250; the words off, on and end become 0, 1 and 2.
  const char* const cases[][3] = {
      {"fx_scene_fade", "2000,adds,0", "fade adds 2000 0"},
      {"fx_scene_fade", "$fade,cross,12", "fade cross 750 12"},
      {"fx_scene_fade", "1000,nosuch,0", "fade nosuch 1000 0"},
      {"fx_scene_fade", "500,stripe_shift,ver", "fade stripe_shift 500 ver"},
      {"fx_overlay", "500-1000-500,0-100,flash,0", "overlay flash 500-1000-500 0-100 0"},
      {"fx_overlay", "$in-99999999,150,fade,7", "overlay fade 250-9999999-0 100-0 7"},  // clamped, missing part 0
      {"fx_overlay", "1-1-1,0-1,pic,logo", "overlay pic 1-1-1 0-1 logo"},
      {"fx_overlay", "off,flash", "overlay_switch flash 0"},
      {"fx_overlay", "on,flash", "overlay_switch flash 1"},
      {"fx_overlay", "end,flash", "overlay_switch flash 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[1]);
    services.clear();
    run(c[0], c[1]);
    EXPECT_EQ(services, std::vector<std::string>{c[2]});
  }
}

TEST_F(MixerCommands, PresetShaderEngineAndLogoScreen) {
  // preset lower-cases its argument and stops at the comma, while shader hands over the whole line
  // with its case kept. A null argument has to arrive as an empty string, since the recording
  // lambda appends line to a string.
  run("preset", "Intro,more");
  run("shader", "name,Wave.glsl");
  run("shader", nullptr);
  EXPECT_EQ(services, (std::vector<std::string>{"preset intro", "shader name,Wave.glsl", "shader "}));

  run("engine", "master_last,1");
  EXPECT_EQ(master_last, 1);
  run("engine", "master_with_fx,257");
  EXPECT_EQ(master_with_fx, 1);  // cut to 8 bits
  run("engine", "master_first,0");
  EXPECT_EQ(master_last, 1);

  services.clear();
  // Each tavrel flips logo_screen_on. Switching on sends message 1 to the module and switching off
  // sends none, so two commands leave one entry.
  run("tavrel", nullptr);
  EXPECT_EQ(logo_screen_on, 1);
  run("tavrel", nullptr);
  EXPECT_EQ(logo_screen_on, 0);
  EXPECT_EQ(services, (std::vector<std::string>{"tavrel 1"}));
}

// Until the start-up binds the mixer and the combos, their commands reach
// nothing: no table, no mode, no transition, no overlay.
TEST_F(MixerCommands, UnboundMixerCommandsChangeNothing) {
  // Drops the binding that SetUp filled. The checks below expect SetUp's own starting values, such
  // as 100 for cross_fade.
  interp_reset();
  const char* const lines[][2] = {{"mixer", "cross_fade,9"}, {"value", "cross_fade,9"},
                                  {"fader", "cross"},         {"fader3", "cross"},
                                  {"blur", "luma"},           {"fx_scene_fade", "100,adds,0"},
                                  {"fx_overlay", "1-1-1,0-100,flash,0"}, {"fx_overlay", "on,flash"},
                                  {"combo", "down,apply,0"}};
  for (const auto& line : lines) run(line[0], line[1]);
  EXPECT_EQ(values.cross_fade, 100);
  EXPECT_EQ(params[0].last, -1);
  EXPECT_EQ(mixer.fader_mode[0], '\0');
  EXPECT_EQ(mixer.blur_mode[0], '\0');
  EXPECT_EQ(xf_request.state, 0);
  EXPECT_TRUE(services.empty());
  EXPECT_TRUE(seen_calls.empty());
}

}  // namespace
}  // namespace interp_test
