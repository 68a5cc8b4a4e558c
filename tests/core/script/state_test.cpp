/*
 * Takes scripts of the live state with state_snap and checks their text, thumbnail, file names and
 * launcher calls, and that playing a script back restores the state. The fixture fills the service
 * tables with fakes: some supply fixed state lines while a script is written, others append what
 * they are told to the shared list seen. A test therefore reads the result partly from files in
 * the scratch folder and partly from seen. live_state sets the values that expected_script spells
 * out line by line, so a change to one needs the same change in the other.
 */
#include "core/script/state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/runstate.h"
#include "core/config/engine_settings.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/input/gui_shared.h"
#include "core/script/interp.h"
#include "gfx/files/tga.h"
#include "gfx/gl/shader_state.h"
#include "gfx/raster/resample.h"
#include "mixer/state.h"
#include "tests/core/script/script_fixture.h"
#include "tests/support/deck_fakes.h"
#include "tests/support/log_capture.h"

namespace {

// What the fakes were given, as text.
std::vector<std::string> seen;

// Handed out by noise as its default state, with the size taken from the array, so the two can't
// drift apart.
uint32_t noise_template[4];

// A source that reports two state lines and records the lines it is given.
void noise(uint8_t msg, source_call* rec) {
  if (msg == MSG_WRITE_STATE) {
    rec->write_line("speed,3");
    rec->write_line("mode,wave");
  }
  if (msg == MSG_APPLY_LINE) seen.push_back(std::string("noise ") + rec->line);
  // Size and default state are filled in for every message, not just for the two handled above.
  rec->state_size = sizeof noise_template;
  rec->default_state = noise_template;
}

// The effect chains: one line per deck.
void chain(uint8_t msg, source_call* rec) {
  // The slot number ends the line, so deck 2 writes "gen,1,wave,2" and a line that reaches the
  // wrong deck shows up in the comparison.
  if (msg == MSG_WRITE_STATE) rec->write_line(("gen,1,wave," + std::to_string(rec->slot)).c_str());
  if (msg == MSG_APPLY_LINE) seen.push_back("fx " + std::to_string(rec->slot) + " " + rec->line);
  rec->state_size = 8;
  rec->default_state = nullptr;
}

// The noise is row 0, so a deck that holds it has source 0, while an empty deck has -1. The row of
// nulls ends the table.
source_row rows[] = {
    {noise, "noise", "noise", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
};

// A small parameter table: a plain value, a row with a printer, and a
// switch listed twice.
struct test_values {
  int32_t cross_fade, fader_map, fader_invert;
};
test_values values;
// Pairs with map_index: 7 is written as "wipe" and read back as 7 by its first letter. Any other
// value is written as "plain" and comes back as 1, so only 7 and 1 survive the round trip.
void map_name(int32_t v, char* out) { std::snprintf(out, MIXER_PRINT_SIZE, "%s", v == 7 ? "wipe" : "plain"); }
int32_t map_index(const char* text, int32_t, int32_t) { return text[0] == 'w' ? 7 : 1; }
// The second fader_invert row points at the same value, so a script carries that line twice and
// playing it back stores the same number twice. The row with a null name ends the table.
mixer_param params[] = {
    {"cross_fade", &values.cross_fade, -1, 0, 255, nullptr, nullptr},
    {"fader_map", &values.fader_map, -1, 0, 255, map_index, map_name},
    {"fader_invert", &values.fader_invert, -1, 0, 1, nullptr, nullptr},
    {"fader_invert", &values.fader_invert, -1, 0, 1, nullptr, nullptr},
    {nullptr, nullptr, -1, 0, 0, nullptr, nullptr},
};

// Cuts a text that is too long to MIXER_TEXT - 1 characters and ends it with a null, so the fixed
// arrays in the mixer can't be overrun.
void copy_text(char* dst, const char* src) { std::snprintf(dst, MIXER_TEXT, "%s", src); }

// The fader and blur texts of the live state.
struct text_case {
  // A pointer to member lets live_state fill the field and the round-trip test check it from the
  // same table row, so a new text needs one entry here and its line in expected_script.
  char (mixer_state::*field)[MIXER_TEXT];
  const char* text;
};
const text_case texts[] = {
    {&mixer_state::fader_mode, "xfade"}, {&mixer_state::fader_mode_param, "soft"},
    {&mixer_state::fader2_mode, "add"},  {&mixer_state::fader2_mode_param, "p2"},
    {&mixer_state::fader3_mode, "mul"},  {&mixer_state::fader3_mode_param, "p3"},
    {&mixer_state::blur_mode, "trail"},
};
struct history_case {
  char (mixer_state::*field)[MIXER_HISTORY][MIXER_TEXT];
  const char* prefix;  // entry i is the prefix and i
};
const history_case histories[] = {
    {&mixer_state::fader_mode_history, "m"},  {&mixer_state::fader_param_history, "q"},
    {&mixer_state::fader2_mode_history, "n"}, {&mixer_state::fader2_param_history, "r"},
    {&mixer_state::blur_history, "b"},
};
// Gives each entry its own text, for example "m3" for entry 3 of the first history, so swapped
// entries or swapped histories are noticed.
std::string history_text(const history_case& h, int i) { return h.prefix + std::to_string(i); }

// Runs each test in the scratch folder of the base class, with one source, one effect chain and a
// small parameter table in place of the real ones.
class StateSnap : public PackScriptTest {
 protected:
  void SetUp() override {
    // Has to come first: it moves into the scratch folder, where the "state" folder is created
    // further down.
    PackScriptTest::SetUp();
    decks_reset();
    input_state_reset();
    ini_reset();
    interp_reset();
    runstate_reset();
    state_reset();
    source_rows = rows;
    // The table is a global that outlives a test, so the state field is put back by hand before
    // the sources are set up again.
    rows[0].state = SOURCE_OFF;
    deck_services_quiet(chain);
    // Stands after ini_reset and before sources_init, so that the setting is in place when the
    // sources are set up.
    ini_add_line("source_noise");
    sources_init();
    posteffects_start();

    interp_svc.mixer_params = params;
    // These setters only copy the name into the mixer, which is where the round-trip test looks
    // for it after the script has been played.
    interp_svc.fader_set_mode = [](const char* n) { copy_text(mixer.fader_mode, n); };
    interp_svc.fader2_set_mode = [](const char* n) { copy_text(mixer.fader2_mode, n); };
    interp_svc.fader3_set_mode = [](const char* n) { copy_text(mixer.fader3_mode, n); };
    interp_svc.blur_select = [](const char* n) { copy_text(mixer.blur_mode, n); };
    state_svc.launcher_records_reload = [](const char* p) { seen.push_back(std::string("reload ") + p); };
    state_svc.launcher_records_add = [](const char* p) { seen.push_back(std::string("add ") + p); };
    // The replace flag is recorded as a different word, so tests can tell a preset that is new
    // from one that is written over.
    state_svc.launcher_add_preset = [](const char* p, uint8_t replace) {
      seen.push_back(std::string(replace ? "replace " : "add-new ") + p);
      return int32_t{0};
    };
    state_svc.shader_write_state = [](source_call* c) { c->write_line("name,tunnel"); };
    state_svc.scene_fade_gui_refresh = [] { seen.push_back("grid refresh"); };

    std::memset(&mixer, 0, sizeof mixer);
    std::memset(&engine_settings, 0, sizeof engine_settings);
    std::snprintf(engine_settings.state_dir, sizeof engine_settings.state_dir, "state");
    std::filesystem::create_directory("state");
    master_last = 0;
    master_with_fx = 1;
    shader_mix_state.on = 0;
    frame_.assign(640 * 480, 0);
    // The unsigned product wraps and is cut to 24 bits, which gives neighbouring pixels unrelated
    // colours. A thumbnail cut one pixel off would then differ from the expected one.
    for (int i = 0; i < 640 * 480; ++i) frame_[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    // Cleared last, so that whatever the fakes recorded during setup doesn't count as a result of
    // the test.
    seen.clear();
  }
  void TearDown() override {
    state_reset();
    interp_reset();
    sources_free();
    decks_reset();
    input_state_reset();
    ini_reset();
    runstate_reset();
    std::memset(&mixer, 0, sizeof mixer);
    std::memset(&engine_settings, 0, sizeof engine_settings);
    master_last = master_with_fx = 0;
    // The thumbnail test changes the frame size, which is global, so it goes back to 640 by 480
    // here.
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    // Goes last because it leaves the scratch folder and deletes it.
    PackScriptTest::TearDown();
  }

  // The live state the script is taken from.
  void live_state() {
    slot_put(DECK_DOWN, 0);
    for (const text_case& t : texts) copy_text(mixer.*(t.field), t.text);
    for (const history_case& h : histories)
      for (int i = 0; i < MIXER_HISTORY; ++i) copy_text((mixer.*(h.field))[i], history_text(h, i).c_str());
    // The values differ from what a reset leaves where it matters, and the negative wheel shows
    // whether the sign survives the text form.
    input.x = 320;
    input.y = 200;
    input.left = 1;
    input.right = 0;
    input.wheel = -3;
    input.middle = 1;
    values = {128, 7, 1};
  }

  // Splits at CR LF only. A rest without that ending is marked, so "a\r\nb" gives "a" and
  // "<unended>b", and a bare line feed stays inside its line; both make the comparison fail. Empty
  // text gives no lines.
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        out.push_back("<unended>" + text.substr(at));
        break;
      }
      out.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }

  std::vector<uint32_t> frame_;
};

std::vector<std::string> expected_script() {
  // The two lines of the noise follow directly after the line that puts it into its deck, since a
  // state line needs its source there when the script is played.
  std::vector<std::string> e = {"source,down,noise", "state,down,speed,3", "state,down,mode,wave",
                                "source,up,<none>", "source,right,<none>", "source,master,<none>",
                                "fader,xfade", "fader_param,soft"};
  // The count is written out here, while live_state fills MIXER_HISTORY entries; at least these
  // eight must be filled for the texts to match.
  for (int i = 0; i < 8; ++i) e.push_back("fader_seq," + std::to_string(i) + ",m" + std::to_string(i));
  for (int i = 0; i < 8; ++i) e.push_back("fader_param_seq," + std::to_string(i) + ",q" + std::to_string(i));
  e.push_back("fader2,add");
  e.push_back("fader2_param,p2");
  for (int i = 0; i < 8; ++i) e.push_back("fader2_seq," + std::to_string(i) + ",n" + std::to_string(i));
  for (int i = 0; i < 8; ++i) e.push_back("fader2_param_seq," + std::to_string(i) + ",r" + std::to_string(i));
  e.push_back("fader3,mul");
  e.push_back("fader3_param,p3");
  e.push_back("blur,trail");
  for (int i = 0; i < 8; ++i) e.push_back("blur_seq," + std::to_string(i) + ",b" + std::to_string(i));
  // fader_map holds 7 but appears as "wipe" because its row has a printer. The posteffect lines
  // end in 0 to 3, the slot numbers in the order down, up, right, master.
  for (const char* l : {"mouse_position,320,200", "mouse_buttons,1,0", "mouse_wheel,-3", "mouse_wheel_button,1",
                        "value,cross_fade,128", "value,fader_map,wipe", "value,fader_invert,1",
                        "value,fader_invert,1", "engine,master_last,0", "engine,master_with_fx,1",
                        "posteffect,down,gen,1,wave,0", "posteffect,up,gen,1,wave,1",
                        "posteffect,right,gen,1,wave,2", "posteffect,master,gen,1,wave,3"})
    e.push_back(l);
  return e;
}

TEST_F(StateSnap, WritesEveryGroupInOrderWithCrLf) {
  live_state();
  // The capture must exist before the snapshot is taken, or the log line would be missed.
  log_capture cap;
  state_snap(frame_.data(), "show.lvs");
  EXPECT_EQ(lines_of(read_text("show.lvs")), expected_script());
  EXPECT_TRUE(cap.has("> STATE UPDATE < show.lvs"));
}

TEST_F(StateSnap, TheShaderStageWritesItsLinesOnlyWhileOn) {
  live_state();
  shader_mix_state.on = 1;
  state_snap(frame_.data(), "on.lvs");
  std::vector<std::string> e = expected_script();
  // The shader line belongs after the last parameter value and right before the first engine line,
  // so the expected list gets it at that place.
  const auto engine = std::find(e.begin(), e.end(), "engine,master_last,0");
  e.insert(engine, "shader,name,tunnel");
  EXPECT_EQ(lines_of(read_text("on.lvs")), e);
}

TEST_F(StateSnap, TheThumbnailIsTheCentredSquareResampled) {
  // The square's side is the shorter edge of the frame, and the longer edge loses (640 - 480) / 2
  // = 80 pixels at each end. Both shapes have the same number of pixels, so one buffer serves for
  // both.
  struct {
    int32_t w, h, x0, y0, side;
  } cases[] = {{640, 480, 80, 0, 480}, {480, 640, 0, 80, 480}};
  for (const auto& c : cases) {
    gfx_frame_width = c.w;
    gfx_frame_height = c.h;
    state_snap(frame_.data(), "t.lvs");
    picture pic{};
    ASSERT_EQ(tga_read("t.tga", 0, &pic), 0);
    ASSERT_EQ(pic.width, STATE_THUMB_SIZE);
    ASSERT_EQ(pic.height, STATE_THUMB_SIZE);
    std::vector<uint32_t> want(STATE_THUMB_SIZE * STATE_THUMB_SIZE);
    // The start is the square's top left pixel: 0 * 640 + 80 = 80 for the wide frame and 80 * 480
    // + 0 = 38400 for the tall one. The last argument is the full row length, because the square
    // is part of wider rows.
    gfx_resample_bilinear_opaque(want.data(), STATE_THUMB_SIZE, STATE_THUMB_SIZE,
                                 frame_.data() + c.y0 * c.w + c.x0, c.side, c.side, c.w);
    const uint32_t* got = reinterpret_cast<const uint32_t*>(pic.pixels);
    int differ = 0;
    // Only the three colour bytes count; the top byte is masked out on both sides. Adding up the
    // differences gives one message per picture instead of one per pixel.
    for (int i = 0; i < STATE_THUMB_SIZE * STATE_THUMB_SIZE; ++i) differ += (got[i] & 0xFFFFFF) != (want[i] & 0xFFFFFF);
    EXPECT_EQ(differ, 0) << c.w << "x" << c.h;
    // The buffers that tga_read filled in belong to the caller and are released in each round;
    // free accepts those that stayed null.
    std::free(pic.pixels);
    std::free(pic.palette_planes);
    std::free(pic.palette_rgb);
  }
}

TEST_F(StateSnap, WithoutANameANewScriptGoesToTheStateFolder) {
  state_snap(frame_.data(), nullptr);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("state")) names.push_back(e.path().filename());
  // A directory is listed in no fixed order. After sorting, the script comes before the picture,
  // because the names differ only in ".lvs" and ".tga".
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  // lvx-DDMMYY-HHMMSS
  EXPECT_EQ(names[0].size(), std::string("lvx-ddmmyy-hhmmss.lvs").size());
  EXPECT_EQ(names[0].substr(0, 4), "lvx-");
  EXPECT_EQ(names[0].substr(names[0].size() - 4), ".lvs");
  EXPECT_EQ(names[1], names[0].substr(0, names[0].size() - 4) + ".tga");
  // The launcher gets the path with a backslash, although the folder is read here with the host's
  // own separator.
  const std::string script = "state\\" + names[0];
  EXPECT_EQ(seen, (std::vector<std::string>{"add " + script, "add-new " + script}));
}

TEST_F(StateSnap, WithANameTheScriptIsRewrittenAndTheLauncherReloads) {
  // Both old files are filled with marker bytes and the old picture is longer than the new one, so
  // leftovers of either would be found.
  std::ofstream("show.lvs", std::ios::binary) << std::string(5000, '~');
  std::ofstream("show.tga", std::ios::binary) << std::string(9000, 'y');
  state_snap(frame_.data(), "show.lvs");
  EXPECT_EQ(read_text("show.lvs").find('~'), std::string::npos);
  // 18 header bytes and 40 * 40 pixels of 3 bytes make 4818, well below the 9000 bytes that were
  // there before.
  EXPECT_EQ(std::filesystem::file_size("show.tga"), 18u + 40 * 40 * 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"reload show.lvs", "replace show.lvs"}));
}

TEST_F(StateSnap, ThePresetsGridShowsTheNewThumbnailWhileTheGuiShowsItsSecondColumn) {
  struct row {
    uint8_t active, second_column;
    bool refresh;
  };
  // Either flag alone must not refresh the grid; only the row with both set expects it.
  for (const row& r : {row{0, 1, false}, row{1, 0, false}, row{1, 1, true}}) {
    seen.clear();
    gui_active = r.active;
    gui_second_column = r.second_column;
    state_snap(frame_.data(), "show.lvs");
    // back() needs a filled list, which holds because a snapshot with a name records its reload
    // and replace calls first. The refresh is a third entry at the end.
    EXPECT_EQ(seen.back() == "grid refresh", r.refresh) << int(r.active) << int(r.second_column);
    EXPECT_EQ(seen.size(), r.refresh ? 3u : 2u);
  }
  gui_active = 0;
  gui_second_column = 0;
}

TEST_F(StateSnap, AScriptThatCannotBeCreatedKeepsTheOldThumbnail) {
  // A plain file where the path needs a folder makes creating the script fail, whatever rights the
  // test runs with.
  std::ofstream("folder", std::ios::binary) << "a file, not a folder";
  std::ofstream("folder.tga", std::ios::binary) << "old thumbnail";
  log_capture cap;
  state_snap(frame_.data(), "folder/show.lvs");
  EXPECT_TRUE(cap.has("ERROR (state_snap) >> can't create folder/show.lvs file"));
  EXPECT_EQ(read_text("folder.tga"), "old thumbnail");
  EXPECT_TRUE(seen.empty());
  // After the failure no file is left open: the handle is at -1, and the launcher has not been
  // told of a script.
  EXPECT_EQ(state_w.state_file, -1);
}

TEST_F(StateSnap, ANameWithoutExtensionKeepsTheThumbnailBesideTheScript) {
  live_state();
  state_snap(frame_.data(), "bare");
  EXPECT_EQ(lines_of(read_text("bare")), expected_script());
  // There is no extension to replace, so ".tga" is added to the whole name and the script "bare"
  // is not overwritten by its own picture.
  EXPECT_EQ(std::filesystem::file_size("bare.tga"), 18u + 40 * 40 * 3);
}

TEST_F(StateSnap, TheScriptInsertedAgainRestoresTheState) {
  live_state();
  state_snap(frame_.data(), "round.lvs");
  const std::string text = read_text("round.lvs");

  // Everything back to nothing, the source out of its deck.
  slot_clear(DECK_DOWN);
  std::memset(&mixer, 0, sizeof mixer);
  input_state_reset();
  values = {0, 0, 0};
  // Both engine values are set to the opposite of what the script holds, so that each must really
  // be written again.
  master_with_fx = 0;
  master_last = 1;
  seen.clear();

  // The mouse lines name no deck, so the focus has to be set before the script is played.
  deck_focus = DECK_DOWN;
  rec_load_text(text.c_str(), nullptr, nullptr);
  // No trigger handler is needed, as the script holds no trigger lines. The real exec_record runs
  // the lines that are due at the current clock.
  records_play(rec_clock, nullptr, exec_record);

  EXPECT_EQ(deck_slots[DECK_DOWN].source, 0);
  for (int d = DECK_UP; d <= DECK_MASTER; ++d) EXPECT_EQ(deck_slots[d].source, -1);
  // The state lines come before the effect lines, as in the script. The launcher calls of the
  // snapshot are missing because seen was cleared after it.
  EXPECT_EQ(seen, (std::vector<std::string>{"noise speed,3", "noise mode,wave", "fx 0 gen,1,wave,0",
                                            "fx 1 gen,1,wave,1", "fx 2 gen,1,wave,2", "fx 3 gen,1,wave,3"}));
  for (const text_case& t : texts) EXPECT_STREQ(mixer.*(t.field), t.text);
  for (const history_case& h : histories)
    for (int i = 0; i < MIXER_HISTORY; ++i) EXPECT_EQ((mixer.*(h.field))[i], history_text(h, i));
  // The pointer comes back in the channel of the deck in focus.
  const int ch = DECK_DOWN + 3;
  EXPECT_EQ(input.chan_x[ch], 320);
  EXPECT_EQ(input.chan_y[ch], 200);
  EXPECT_EQ(input.chan_left[ch], 1);
  EXPECT_EQ(input.chan_right[ch], 0);
  EXPECT_EQ(input.chan_wheel[ch], -3);
  EXPECT_EQ(input.chan_middle[ch], 1);
  EXPECT_EQ(values.cross_fade, 128);
  // The script holds "wipe" and not the number, so this 7 has come back through map_index.
  EXPECT_EQ(values.fader_map, 7);
  EXPECT_EQ(values.fader_invert, 1);
  EXPECT_EQ(master_last, 0);
  EXPECT_EQ(master_with_fx, 1);
}

}  // namespace
