// The show's data where its readers look for it, with the types and sizes
// they assume (also where they do not check), and the generators'
// determinism.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/config/confman.h"
#include "core/config/ini.h"
#include "core/decks/slots.h"
#include "core/display/splash.h"
#include "core/script/interp_cmds.h"
#include "gfx/3d/load3ds.h"
#include "gfx/3d/model.h"
#include "gfx/files/readers.h"
#include "gfx/picture.h"
#include "mixer/control/info.h"
#include "mixer/control/launcher.h"
#include "tests/gfx/3d/mesh_fixture.h"
#include "tools/assetgen/assetgen.h"
#include "tools/musicgen/musicgen.h"

namespace {

// Runs in the run folder with its program's pack open, as the program does.
class ShowData : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(LV_RUN_DIR);
    datapack_reset();
    ASSERT_EQ(datapack_open((std::string(LV_RUN_DIR) + "/lumenvortex").c_str()), 0);
    ASSERT_GT(pack_entry_count(), 0);
    pic_readers_connect();
  }
  void TearDown() override {
    for (picture& p : loaded_) free_loaded(&p);
    datapack_reset();
    std::filesystem::current_path(old_);
  }

  std::string text(const char* name) {
    char* t = nullptr;
    const int32_t n = load_file(name, &t, 0);
    std::string s = n > 0 && t ? std::string(t, size_t(n)) : std::string();
    std::free(t);
    return s;
  }

  std::vector<std::string> lines(const char* name) {
    std::vector<std::string> out;
    std::istringstream in(text(name));
    for (std::string l; std::getline(in, l);) {
      while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
      if (!l.empty() && l[0] != '#' && l[0] != ';') out.push_back(l);
    }
    return out;
  }

  const picture* pic(const std::string& name) {
    loaded_.push_back(picture{});
    if (load_picture(name.c_str(), &loaded_.back(), -1, -1) != 0) return nullptr;
    return &loaded_.back();
  }

  std::filesystem::path old_;
  std::vector<picture> loaded_;
};

std::string first_word(const std::string& l) { return l.substr(0, l.find_first_of(" ,")); }

// The command words the show's scripts and records may use.
const std::set<std::string> show_commands = {"source", "fader", "mixer", "posteffect", "combo", "shader",
                                             "fx_overlay", "tavrel", "insert", "fx_scene_fade", "state"};

// A record line after its "hh:mm:ss.mmm," time stamp when it has one.
std::string record_body(const std::string& l) { return l.size() > 13 && l[12] == ',' ? l.substr(13) : l; }

std::string record_command(const std::string& l) { return first_word(record_body(l)); }

TEST_F(ShowData, PicturesHaveTheTypeAndSizeTheirReadersAssume) {
  struct row {
    const char* name;
    uint8_t type;
    int32_t w, h;  // exact when positive, at least when negative
  };
  const row rows[] = {
      {"lumenvortex\\splash.tga", PIC_32BIT, 384, 256},
      {"lumenvortex\\splash_mask.tga", PIC_8BIT, 384, 256},
      {"lumenvortex\\mixer\\testcard.tga", PIC_32BIT, 640, 480},
      {"lumenvortex\\mixer\\testcard_digits.tga", PIC_8BIT, 24, -540},
      {"lumenvortex\\mixer\\corner.tga", PIC_32BIT, -1, -1},
      {"lumenvortex\\motionblur\\mask.tga", PIC_8BIT, 1280, 720},
      {"lumenvortex\\posteffects\\emboss_light.tga", PIC_8BIT, 256, 256},
      {"picblock\\round.tga", PIC_8BIT, -320, -320},
      {"lumenvortex\\tavrel\\txt3.tga", PIC_32BIT, 256, -255},
      {"lumenvortex\\tavrel\\fontterminal12.tga", PIC_8BIT, -1, -1},
      {"lumenvortex\\tavrel\\lvx_logo.tga", PIC_32BIT, -1, -1},
      {"lumenvortex\\gui\\wpe_combo_noicon.tga", PIC_32BIT, 64, 24},
      {"lumenvortex\\gui\\wmix_ccol.tga", PIC_32BIT, 40, 32},  // the mixer's colour bars copy them whole
      {"lumenvortex\\gui\\wmix_keycl.tga", PIC_32BIT, 16, 32},
      {"lumenvortex\\gui\\pst.tga", PIC_32BIT, 376, -1},
      {"lumenvortex\\gui\\pst_sel.tga", PIC_32BIT, 40, 40},
      {"lumenvortex\\gui\\pst_noicon.tga", PIC_32BIT, 40, 40},
      {"lumenvortex\\gui\\tml.tga", PIC_32BIT, 1568, -1},
      {"lumenvortex\\gui\\tml_cur.tga", PIC_32BIT, -21, -1},
      {"lumenvortex\\gui\\tml_buttons.tga", PIC_32BIT, -44, -44},  // four 11 x 11 buttons, four looks
      {"lumenvortex\\gui\\wpesel_sub.tga", PIC_32BIT, 240, 64},  // four 16-row deck strips
      {"lumenvortex\\gui\\wpe_pipe_in.tga", PIC_32BIT, 40, 20},   // above the diagram at y 23
      {"lumenvortex\\gui\\wpe_pipe_out.tga", PIC_32BIT, 40, 16},  // between the diagram and the border
      {"lumenvortex\\gui\\wpe_pipe_order.tga", PIC_32BIT, 32, 14},
      {"lumenvortex\\gui\\wpe_combo_sel.tga", PIC_32BIT, 64, 24},
      {"lumenvortex\\gui\\wpe_combo_seln.tga", PIC_32BIT, 9, 7},  // three 3-pixel glyphs
      {"lumenvortex\\gui\\wsrc_tabs.tga", PIC_32BIT, -284, 16},  // the last tab ends at x 283
      // The upbar copies its icons into pictures of these sizes or shows them as loaded.
      {"lumenvortex\\gui\\ico_fps25_off.tga", PIC_32BIT, 16, 16},
      {"lumenvortex\\gui\\ico_fps25_on.tga", PIC_32BIT, 16, 16},
      {"lumenvortex\\gui\\ico_rec_on.tga", PIC_32BIT, 16, 16},
      {"lumenvortex\\gui\\ico_rec_off.tga", PIC_32BIT, 16, 16},
      {"lumenvortex\\gui\\ico_snap.tga", PIC_32BIT, 17, 16},
      {"lumenvortex\\gui\\ico_preset.tga", PIC_32BIT, 17, 16},
      {"lumenvortex\\gui\\ico_off.tga", PIC_32BIT, 24, 17},
      {"lumenvortex\\gui\\ico_monoscope.tga", PIC_32BIT, 32, 24},  // its click area
      {"lumenvortex\\gui\\ico_tavrel.tga", PIC_32BIT, 17, 17},
      {"lumenvortex\\gui\\ico_setup.tga", PIC_32BIT, 17, 16},
      {"lumenvortex\\gui\\ico_structure.tga", PIC_32BIT, 21, 16},
      {"lumenvortex\\gui\\ico_lock.tga", PIC_32BIT, -1, -1},
      {"lumenvortex\\gui\\winfoview_sel.tga", PIC_32BIT, 152, 14},  // five tabs, two looks 7 rows apart
      {"lumenvortex\\gui\\wmain_pages.tga", PIC_32BIT, -643, -9},   // under the preview's frame lines
      {"lumenvortex\\gui\\wmain_tabs.tga", PIC_32BIT, -519, 18},    // nine tabs, two looks 9 rows apart
      {"lumenvortex\\gui\\wmain_markers.tga", PIC_32BIT, -77, 11},  // channels 0..6, 11 pixels each
      {"lumenvortex\\combos\\lvx-glow.tga", PIC_32BIT, 64, 24},  // from "dat/"
      {"pelja.tga", PIC_32BIT, 960, 272},  // the set-up window's width, above its switch row
  };
  for (const row& r : rows) {
    const picture* p = pic(r.name);
    ASSERT_NE(p, nullptr) << r.name;
    EXPECT_EQ(p->type, r.type) << r.name;
    EXPECT_TRUE(r.w > 0 ? p->width == r.w : p->width >= -r.w) << r.name << " " << p->width;
    EXPECT_TRUE(r.h > 0 ? p->height == r.h : p->height >= -r.h) << r.name << " " << p->height;
  }
}

// One splash tick composed from the shipped pictures reads upright: every
// row of the title's ink lies above every row of the subtitle's on screen.
TEST_F(ShowData, SplashShowsTheTitleAboveTheSubtitle) {
  // Copies: pic() keeps its pictures in a growing list.
  const picture* loaded = pic("lumenvortex\\splash.tga");
  ASSERT_NE(loaded, nullptr);
  const picture art = *loaded;
  ASSERT_NE(loaded = pic("lumenvortex\\splash_mask.tga"), nullptr);
  const picture mask = *loaded;
  std::vector<uint8_t> bits(SPLASH_PIXELS * 3), background(SPLASH_PIXELS * 3, 0), band(SPLASH_BAND_PIXELS * 3),
      overlay(SPLASH_PIXELS, 0);
  splash_compose(bits.data(), background.data(), band.data(), reinterpret_cast<const uint32_t*>(art.pixels),
                 mask.pixels, overlay.data());
  // The composition is B, G, R with its first row at the bottom of the window.
  int32_t title_top = SPLASH_H, title_bottom = -1, subtitle_top = SPLASH_H, subtitle_bottom = -1;
  for (int32_t r = 0; r < SPLASH_H; ++r)
    for (int32_t x = 0; x < SPLASH_W; ++x) {
      const uint8_t* p = &bits[(size_t(r) * SPLASH_W + size_t(x)) * 3];
      const uint32_t c = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      const int32_t y = SPLASH_H - 1 - r;
      if (c == ASSETGEN_SPLASH_TITLE_INK) title_top = std::min(title_top, y), title_bottom = std::max(title_bottom, y);
      if (c == ASSETGEN_SPLASH_SUBTITLE_INK)
        subtitle_top = std::min(subtitle_top, y), subtitle_bottom = std::max(subtitle_bottom, y);
    }
  ASSERT_GE(title_bottom, 0) << "no title on the splash";
  ASSERT_GE(subtitle_bottom, 0) << "no subtitle on the splash";
  EXPECT_LT(title_bottom, subtitle_top) << "title rows " << title_top << ".." << title_bottom << ", subtitle rows "
                                        << subtitle_top << ".." << subtitle_bottom;
}

// The overlay blits its icons as 8-bit pictures keyed on black, unclipped
// against its own layout: each must fit the place the overlay gives it.
TEST_F(ShowData, InfoOverlayIconsAreKeyedEightBitPicturesOfTheirPlacesSize) {
  struct size {
    int32_t w, h;
  };
  size sizes[INFO_ICONS];
  sizes[INFO_ICON_CURSOR] = {11, 11};
  for (int i : {INFO_ICON_LOOP_START, INFO_ICON_LOOP_END, INFO_ICON_LOOP_RUN}) sizes[i] = {16, 16};
  for (int i = INFO_ICON_FOCUS0; i < INFO_ICON_FOCUS0 + 6; ++i) sizes[i] = {8, 16};
  for (int i : {INFO_ICON_VOLUME_ON, INFO_ICON_VOLUME_OFF}) sizes[i] = {8, 8};
  for (int i = 0; i < INFO_ICONS; ++i) {
    const picture* p = pic(info_icon_names[i]);
    ASSERT_NE(p, nullptr) << info_icon_names[i];
    EXPECT_EQ(p->type, PIC_8BIT) << info_icon_names[i];
    EXPECT_EQ(p->width, sizes[i].w) << info_icon_names[i];
    EXPECT_EQ(p->height, sizes[i].h) << info_icon_names[i];
    const uint8_t* px = p->pixels;
    const size_t n = size_t(p->width) * size_t(p->height);
    EXPECT_TRUE(std::any_of(px, px + n, [](uint8_t v) { return v != 0; })) << info_icon_names[i] << " has no ink";
  }
}

std::vector<std::string> launcher_log;

// The launcher's list read by its own loader from the pack: every cell
// line loads without a message, sources fill page 0 and records page 4,
// and every script line is a command the show knows.
TEST_F(ShowData, LauncherListFillsItsPagesFromThePack) {
  ini_reset();
  launcher_reset();
  launcher_log.clear();
  log_set_observer([](const char* m) { launcher_log.push_back(m); });
  const int loaded = launcher_list_load();
  log_set_observer(nullptr);
  EXPECT_EQ(loaded, 1);
  for (const std::string& m : launcher_log) ADD_FAILURE() << "log: " << m;
  int sources = 0, records = 0;
  for (int page = 0; page < LAUNCHER_PAGES; ++page)
    for (const launcher_cell& c : launcher_grid.cell[page]) {
      if (!c.content) continue;
      (page == 0 ? sources : records) += 1;
      EXPECT_TRUE(page == 0 || page == 4) << page;
      std::istringstream in(c.content);
      for (std::string l; std::getline(in, l);) {
        EXPECT_LT(l.size(), 256u);
        EXPECT_TRUE(show_commands.count(record_command(l))) << l;
        if (page == 4) {
          EXPECT_EQ(l[2], ':') << l;  // records carry time stamps
        }
      }
    }
  EXPECT_GE(sources, 8);
  EXPECT_GE(records, 4);
  EXPECT_EQ(launcher_grid.records_count, records);
  launcher_reset();
}

TEST_F(ShowData, SourceListsNameLoadablePicturesOfTheRightKind) {
  for (const std::string& l : lines("noise\\list.txt")) {
    const picture* p = pic("noise\\" + l);
    ASSERT_NE(p, nullptr) << l;
    EXPECT_EQ(p->type, PIC_32BIT);
    EXPECT_GE(p->width, 1280);
    EXPECT_GE(p->height, 720);
  }
  std::set<uint8_t> alfapic_types;
  for (const std::string& l : lines("alfapic\\list.txt")) {
    const picture* p = pic("alfapic\\" + l);
    ASSERT_NE(p, nullptr) << l;
    alfapic_types.insert(p->type);
  }
  EXPECT_EQ(alfapic_types, (std::set<uint8_t>{PIC_8BIT, PIC_32BIT}));
  // The alfapic list is read without comment handling: every line a file.
  EXPECT_EQ(text("alfapic\\list.txt").find('#'), std::string::npos);
  for (const std::string& l : lines("lumenvortex\\fadermaps\\list.txt")) {
    const std::string file = l.substr(l.find(' ') + 1);
    const picture* p = pic("lumenvortex\\fadermaps\\" + file);
    ASSERT_NE(p, nullptr) << l;
    EXPECT_EQ(p->type, PIC_8BIT) << l;
  }
  // Picblur: the main list, its bank, the GIF and the browsed folder on disk.
  const std::vector<std::string> pelja = lines("pictures\\pelja\\list.txt");
  EXPECT_NE(std::find(pelja.begin(), pelja.end(), "b <browse> browse"), pelja.end());
  EXPECT_TRUE(std::filesystem::exists("dat/pictures/pelja/orbit.gif"));
  int jpegs = 0;
  for (const auto& e : std::filesystem::directory_iterator("dat/pictures/pelja/browse"))
    jpegs += e.path().extension() == ".jpg";
  EXPECT_GE(jpegs, 2);
  ASSERT_NE(pic("pictures\\pelja\\browse\\dunes.jpg"), nullptr);
  EXPECT_NE(pic("pictures\\pelja\\glow.tga"), nullptr);
  EXPECT_NE(pic("pictures\\pelja\\dusk\\dusk.tga"), nullptr);
}

TEST_F(ShowData, TypedListsParseAndNameTheirFiles) {
  char key = 0, file[260] = {}, size[256] = {}, file2[260] = {};
  int32_t param[4] = {};
  confman_shaders_cols[0].dest = &key;
  confman_shaders_cols[1].dest = file;
  for (int k = 0; k < 4; ++k) confman_shaders_cols[2 + k].dest = &param[k];
  int rows = 0;
  ASSERT_TRUE(confman_open(&confman_shaders));
  while (confman_read_row(&confman_shaders, confman_shaders_cols)) {
    ++rows;
    const std::string src = text((std::string("lumenvortex\\shaders\\") + file).c_str());
    EXPECT_NE(src.find("void main"), std::string::npos) << file;
    EXPECT_NE(src.find("image"), std::string::npos) << file;
  }
  confman_close(&confman_shaders);
  EXPECT_GE(rows, 2);

  confman_pe_font_cols[0].dest = file;
  confman_pe_font_cols[1].dest = size;
  rows = 0;
  ASSERT_TRUE(confman_open(&confman_pe_font));
  while (confman_read_row(&confman_pe_font, confman_pe_font_cols)) {
    ++rows;
    const int gw = !std::strcmp(size, "16x16") ? 16 : 8, gh = !std::strcmp(size, "8x8") ? 8 : 16;
    EXPECT_TRUE(!std::strcmp(size, "8x8") || !std::strcmp(size, "8x16") || !std::strcmp(size, "16x16")) << size;
    const size_t n = text((std::string("lumenvortex\\posteffects\\font\\") + file).c_str()).size();
    EXPECT_GT(n, 0u) << file;
    EXPECT_EQ(n % size_t(gw / 8 * gh), 0u) << file;
  }
  confman_close(&confman_pe_font);
  EXPECT_EQ(rows, 3);

  confman_pe_offset_cols[0].dest = file;
  confman_pe_offset_cols[1].dest = file2;
  rows = 0;
  ASSERT_TRUE(confman_open(&confman_pe_offset));
  while (confman_read_row(&confman_pe_offset, confman_pe_offset_cols)) {
    ++rows;
    for (const char* f : {file, file2}) {
      const picture* p = pic(std::string("lumenvortex\\posteffects\\offset\\") + f);
      ASSERT_NE(p, nullptr) << f;
      EXPECT_EQ(p->type, PIC_8BIT);
    }
  }
  confman_close(&confman_pe_offset);
  EXPECT_EQ(rows, 2);
}

TEST_F(ShowData, ModelsLoadAndTheMorphSequenceSharesItsVertexCount) {
  int sequence_vertices = -1, models = 0;
  for (const std::string& l : lines("3dview\\list.txt")) {
    const std::string file = first_word(l);
    const std::string name = "3dview\\" + file;
    mesh_fixture::owned_list list;
    const bool is3ds = file.size() > 4 && file.substr(file.size() - 4) == ".3ds";
    ASSERT_EQ(is3ds ? load_3ds(name.c_str(), &list) : load_mesh3d(name.c_str(), &list), 1) << name;
    ASSERT_GE(list.object_count, 1) << name;
    EXPECT_GT(list.objects[0].face_count, 0) << name;
    if (l.find(",i") != std::string::npos) {
      if (sequence_vertices < 0) sequence_vertices = list.objects[0].vertex_count;
      EXPECT_EQ(list.objects[0].vertex_count, sequence_vertices) << name;
    }
    ++models;
  }
  EXPECT_GE(models, 4);
  EXPECT_GT(sequence_vertices, 0);
  mesh_fixture::owned_list logo;
  ASSERT_EQ(load_mesh3d("lumenvortex\\tavrel\\tavrel.3d", &logo), 1);
  EXPECT_EQ(logo.object_count, 1);
}

TEST_F(ShowData, GuiFontHasInkForEveryPrintableCode) {
  const std::string f = text("lumenvortex\\gui\\guidev7.fnt");
  ASSERT_EQ(f.size(), 2048u);
  auto ink = [&](int code) {
    for (int r = 0; r < 8; ++r)
      if (f[size_t(code) * 8 + size_t(r)]) return true;
    return false;
  };
  for (int c = 33; c <= 126; ++c) EXPECT_TRUE(ink(c)) << c;
  EXPECT_FALSE(ink(32));
}

// The timeline, the replay file and the scripts they insert: every script is
// in the pack, every command word is one the show's scripts may use, and
// every source named is one of the twelve rows the configuration loads.
TEST_F(ShowData, TimelineReplayAndScriptsNameWhatExists) {
  const std::set<std::string>& commands = show_commands;
  const std::set<std::string> sources = {"qd-3d", "noise", "render", "picplasma", "picwave", "picmaze",
                                         "picblock", "picblur", "mtadist", "qd-schm", "genetron", "alfapic"};
  const std::set<std::string> fades = {"cross", "adds", "blow", "stripe_shift", "block_move", "motion", "adds_blur"};
  std::set<std::string> shown, fade_kinds;
  int last_time = -1;
  for (const std::string& l : lines("timeline-pelja.lvd")) {
    std::istringstream in(l);
    std::string script, kind;
    int time = 0, fade = 0, fade_ms = 0, active = 0;
    ASSERT_TRUE(in >> script >> time >> fade >> fade_ms >> kind >> active) << l;
    EXPECT_EQ(time % 1920, 0) << l;  // bar boundaries
    EXPECT_GT(time, last_time) << l;
    last_time = time;
    EXPECT_TRUE(fades.count(kind)) << l;
    if (fade) fade_kinds.insert(kind);
    const std::vector<std::string> body = lines(script.c_str());
    ASSERT_FALSE(body.empty()) << script;
    for (const std::string& s : body) {
      EXPECT_TRUE(commands.count(first_word(s))) << script << ": " << s;
      if (first_word(s) == "source") {
        const std::string name = s.substr(s.rfind(',') + 1);
        EXPECT_TRUE(sources.count(name)) << s;
        if (time < 60000) shown.insert(name);
      }
    }
  }
  EXPECT_EQ(shown, sources);  // every row in a deck within the first minute
  EXPECT_EQ(fade_kinds, fades);
  int tavrel = 0;
  for (const std::string& l : lines("timeline-pelja.lvt")) {
    EXPECT_TRUE(commands.count(record_command(l))) << l;
    tavrel += record_command(l) == "tavrel";
  }
  EXPECT_EQ(tavrel, 2);  // the logo screen on, then off
  EXPECT_TRUE(std::filesystem::exists("pelja.mp3"));
  for (const char* c : {"lvx-glow", "lvx-edges", "lvx-drift"})
    EXPECT_TRUE(std::filesystem::exists(std::string("dat/lumenvortex/combos/") + c + ".cmb")) << c;
}

// The show never raises faders 2 and 3 nor takes the wipe map from deck
// right, so only decks down and up reach the output, and an effect on deck
// right or master is never seen: no scene or record addresses them. A scene
// whose fader, at its level, shows one input alone addresses only that
// input's deck; the fader and its level carry from scene to scene.
TEST_F(ShowData, ScenesAddressOnlyDecksTheMixShows) {
  const std::set<std::string> deck_commands = {"source", "state", "posteffect", "combo"};
  const std::set<std::string> hiding_rows = {"cross_fade2", "cross_fade3", "fader_map_3rd"};
  struct alone {
    const char* fader;
    int level, hidden;
  };
  // Shift1 at the ends of its two travels.
  const alone alone_levels[] = {{"shift1", 127, DECK_DOWN}, {"shift1", 128, DECK_UP}};
  auto field = [](const std::string& l, int n) {
    std::istringstream in(l);
    std::string f;
    for (int i = 0; i <= n; ++i)
      if (!std::getline(in, f, ',')) return std::string();
    return f;
  };
  // The decks a script's lines address; its fader lines move the mix's
  // fader and level.
  auto addressed = [&](const std::string& where, const std::vector<std::string>& body, std::string* fader,
                       int* level) {
    std::set<int> decks;
    for (const std::string& l : body) {
      const std::string command = first_word(l), row = field(l, 1);
      const int value = std::atoi(field(l, 2).c_str());
      if (command == "fader") *fader = row;
      if (command == "mixer" && row == "cross_fade") *level = value;
      EXPECT_FALSE(command == "mixer" && hiding_rows.count(row) && value) << where << ": " << l;
      if (!deck_commands.count(command)) continue;
      const int deck = deck_word(row.c_str());
      EXPECT_TRUE(deck == DECK_DOWN || deck == DECK_UP || deck == DECKS_PAIR) << where << ": " << l;
      decks.insert(deck);
    }
    return decks;
  };
  std::string fader;
  int level = 0, scenes = 0;
  for (const std::string& l : lines("timeline-pelja.lvd")) {
    const std::string script = l.substr(0, l.find(' '));
    const std::set<int> decks = addressed(script, lines(script.c_str()), &fader, &level);
    for (const alone& a : alone_levels) {
      if (fader != a.fader || level != a.level) continue;
      EXPECT_FALSE(decks.count(DECKS_PAIR) || decks.count(a.hidden))
          << script << ": " << a.fader << " at " << a.level << " hides deck " << a.hidden;
    }
    ++scenes;
  }
  EXPECT_EQ(scenes, 26);
  std::vector<std::string> records;
  for (const std::string& l : lines("timeline-pelja.lvt")) records.push_back(record_body(l));
  std::string no_fader;
  int no_level = 0;
  addressed("timeline-pelja.lvt", records, &no_fader, &no_level);
}

TEST(ShowGenerators, TwoRunsGiveTheSameFiles) {
  for (const assetgen_file* a = assetgen_files; a->pack_name; ++a) EXPECT_EQ(a->make(), a->make()) << a->pack_name;
}

// The track before encoding: never clipped, never near silence (RMS above
// -30 dBFS in every 10 s window), and the same MP3 from two encodes.
TEST(ShowMusic, LoudEnoughNeverClippedAndDeterministic) {
  const std::vector<int16_t> pcm = musicgen_pcm();
  ASSERT_EQ(int64_t(pcm.size()), MUSIC_SAMPLES);
  int peak = 0;
  for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
  EXPECT_LT(peak, 32767);
  const size_t window = size_t(MUSIC_RATE) * 10;
  for (size_t at = 0; at + window <= pcm.size(); at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) sum += double(pcm[i]) * pcm[i];
    const double dbfs = 10 * std::log10(sum / double(window) / (32768.0 * 32768.0));
    EXPECT_GT(dbfs, -30.0) << "window at " << at / MUSIC_RATE << " s";
  }
  const std::vector<uint8_t> a = musicgen_mp3(pcm), b = musicgen_mp3(pcm);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}
}  // namespace
