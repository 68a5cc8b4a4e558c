// The Launchpad launcher through the fake MIDI output, byte for byte, and
// its list file.
#include <array>
#include <fstream>

#include "core/base/crt.h"
#include "plat/fs.h"
#include "tests/mixer/control/midi_fixture.h"

namespace {

using msg = std::array<int, 3>;

// Feeds button messages straight into the launcher and compares the three-byte messages it sends
// back, as the fake output port 0 recorded them. A test first calls setup, which packs the list
// and its files, names the output device and starts the mapper, so the first messages recorded are
// those of the start-up. After that press, page and bank act as the device would, and the test
// reads sent() or the launcher_grid block. The recording keeps growing, so a test that wants the
// answer to one action calls clear_sent just before it.
class LauncherTest : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    // Has to follow the base SetUp, which resets the fake ports, and come before init, which looks
    // the device up by name.
    midi_fake_ports.out_ports = {"Launchpad Mini"};
  }
  static std::vector<msg> sent() {
    std::vector<msg> out;
    const std::vector<uint8_t>& b = midi_fake_ports.sent[0];
    // Comparing i + 2 with the size keeps an empty recording from wrapping the unsigned count; one
    // or two bytes left at the end are dropped.
    for (size_t i = 0; i + 2 < b.size(); i += 3) out.push_back({b[i], b[i + 1], b[i + 2]});
    return out;
  }
  static void clear_sent() { midi_fake_ports.sent[0].clear(); }
  // The set-up with a list file of these lines in the pack, plus files.
  static void setup(const std::string& list, std::vector<std::pair<std::string, std::string>> files = {},
                    std::initializer_list<const char*> lines = {}) {
    // An empty list text leaves the list file out of the pack, which is how a test gets the
    // missing-list case.
    if (!list.empty()) files.push_back({"lumenvortex\\launcher\\list.txt", list});
    // Keeps the pack from being empty when a test brings neither a list nor files.
    files.push_back({"unused", "x"});
    open_pack(files);
    ini_add_line("midi_launch_device_out=launchpad");
    init(lines);
  }
  // Notes run 16 to a row, so column 7 of row 7 is note 119. This skips the port and midi_input,
  // so the effect is there on return.
  static void press(int col, int row, int velocity = 127) { launchpad_input(0x90, row * 16 + col, velocity); }
  // Page buttons are controllers 104 to 111. The input only requests a redraw, so the drawing is
  // called here instead of waiting for midi_input.
  static void page(int p) {
    launchpad_input(0xB0, 104 + p, 127);
    launchpad_draw_pages();
  }
  // Bank buttons sit in column 8, right of the pads: bank 1 is note 24.
  static void bank(int b) {
    launchpad_input(0x90, b * 16 + 8, 127);
    launchpad_draw_pages();
  }
  static std::string records_list(int n) {
    std::string list = "$scene,records\n";
    for (int i = 0; i < n; ++i) list += "_ r.lvs\n";
    return list;
  }
};

// Builds the 16 messages of the button strip, page buttons first, in sending order. Bank 0 is the
// one drawn as selected, so this fits only a launcher that is still on bank 0.
std::vector<msg> header(int selected_page, uint8_t bank_colour) {
  std::vector<msg> out;
  for (int p = 0; p < 8; ++p) out.push_back({0xB0, 104 + p, p == selected_page ? launchpad_page_colours[p] | 12 : 12});
  for (int b = 0; b < 8; ++b) out.push_back({0x90, b * 16 + 8, b == 0 ? bank_colour | 12 : 12});
  return out;
}

}  // namespace

// The start-up order is 64 pads, then 16 buttons, then the grid, which is left out here because
// there is no list to load.
TEST_F(LauncherTest, SetUpDarkensThePadsLightsTheButtonsAndEndsWithoutAList) {
  log_capture cap;
  setup("");
  EXPECT_EQ(launchpad_out_device, 0);
  std::vector<msg> want;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) want.push_back({0x90, r * 16 + c, 12});
  for (const msg& m : header(0, 3)) want.push_back(m);
  EXPECT_EQ(sent(), want) << "no grid after a missing list";
  EXPECT_TRUE(cap.has("> midi < launch pad init"));
  EXPECT_TRUE(cap.has("launcher list access error"));
  clear_sent();
  launchpad_leds_off();
  const std::vector<msg> off = sent();
  // Eight rows of nine notes, the bank button included, make 72, and the eight page buttons bring
  // it to 80. Index 8 is therefore the first bank button and index 79 the last page button.
  ASSERT_EQ(off.size(), 80u);
  EXPECT_EQ(off[8], (msg{0x90, 8, 0}));
  EXPECT_EQ(off[71], (msg{0x90, 7 * 16 + 8, 0}));
  EXPECT_EQ(off[79], (msg{0xB0, 111, 0}));
}

// Row 2 starts at cell 2 * 8 = 16, so the three files land on 16, 17 and 18. The second "$line,2"
// moves the cursor back to 16, which is what raises the warning.
TEST_F(LauncherTest, ListFillsSourceCellsFromTheCursor) {
  log_capture cap;
  setup("# sources\n$scene,sources\n$line,2\n_ a.lvs\n_ b.lvs\n_ a.lvs\n$line,2\n_ a.lvs\n$scene,samples\n_ s.wav\n",
        {{"lumenvortex\\launcher\\sources\\a.lvs", "source,s1,a"}, {"lumenvortex\\launcher\\sources\\b.lvs", "b"}});
  const launcher_grid_block& g = launcher_grid;
  EXPECT_STREQ(g.cell[0][16].content, "source,s1,a");
  EXPECT_STREQ(g.cell[0][17].content, "b");
  EXPECT_STREQ(g.cell[0][18].content, "source,s1,a") << "the same file on another cell loads again";
  EXPECT_EQ(g.cell[0][19].content, nullptr);
  EXPECT_TRUE(cap.has("launcher source: assigning lumenvortex\\launcher\\sources\\a.lvs on already taken target"));
  EXPECT_TRUE(cap.has("launcher samples: error initializing sample s.wav"));
  EXPECT_EQ(g.samples_count, 0);
  // The grid of page 0 after the buttons: loaded cells in the bank's colour.
  const std::vector<msg> all = sent();
  // The start-up's 64 pads and 16 buttons come first, so cell n of the grid is message 80 + n.
  ASSERT_EQ(all.size(), 64u + 16u + 64u);
  EXPECT_EQ(all[80 + 16], (msg{0x90, 2 * 16 + 0, launchpad_loaded_colours[0] | 12}));
  EXPECT_EQ(all[80 + 19], (msg{0x90, 2 * 16 + 3, 12}));
}

// The most negative row is here because multiplying it by 8 does not fit in 32 bits; a range check
// made after that product could let it through.
TEST_F(LauncherTest, RowsOutsideTheGridPlaceNothing) {
  setup("$scene,sources\n$line,-5\n_ a.lvs\n$line,-2147483648\n_ a.lvs\n$line,3\n_ a.lvs\n"
        "$scene,records\n$line,-1\n_ a\n$line,16\n_ a\n",
        {{"lumenvortex\\launcher\\sources\\a.lvs", "src"}, {"lumenvortex\\launcher\\records\\a", "rec"}});
  int placed = 0;
  for (const auto& page : launcher_grid.cell)
    for (const launcher_cell& c : page) placed += c.content != nullptr;
  // Only "$line,3" is a valid row, and it starts at cell 24.
  EXPECT_EQ(placed, 1);
  EXPECT_STREQ(launcher_grid.cell[0][24].content, "src") << "a row inside the grid still places";
  EXPECT_EQ(launcher_grid.records_count, 0);
}

TEST_F(LauncherTest, RecordsPastSixtyFourGoToTheNextPageAndStatesNeedTheirKey) {
  std::filesystem::create_directories("state");
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before setup runs.
  std::ofstream("state/one.lvs") << "mixer,blur,3\n";
  setup(records_list(66), {{"lumenvortex\\launcher\\records\\r.lvs", "rec"}});
  const launcher_grid_block& g = launcher_grid;
  EXPECT_STREQ(g.cell[4][63].content, "rec");
  EXPECT_EQ(g.cell[5][0].content, nullptr) << "the next page starts at its cell 1";
  EXPECT_STREQ(g.cell[5][1].content, "rec");
  EXPECT_STREQ(g.cell[5][2].content, "rec");
  EXPECT_STREQ(g.cell[4][0].name, "lumenvortex\\launcher\\records\\r.lvs");
  EXPECT_EQ(g.records_count, 66);
  EXPECT_EQ(g.cell[5][3].content, nullptr) << "no state script without \"launchpad_load_states\"";
}

TEST_F(LauncherTest, StateScriptsFillFreeRecordCellsWithOrWithoutAThumbnail) {
  std::filesystem::create_directories("state");
  std::ofstream("state/one.lvs") << "mixer,blur,3\n";
  setup("$scene,records\n", {}, {"launchpad_load_states"});
  const launcher_cell& c = launcher_grid.cell[4][0];
  // The content is the file's whole text, its line end included.
  EXPECT_STREQ(c.content, "mixer,blur,3\n");
  EXPECT_STREQ(c.name, "state\\one.lvs");
  EXPECT_EQ(c.thumb.pixels, nullptr);
  EXPECT_EQ(c.thumb.width, 0);
  EXPECT_EQ(launcher_grid.records_count, 1);
}

// The state folder is searched once, not once a file.
TEST_F(LauncherTest, StateScriptsComeFromOneFolderSearch) {
  std::filesystem::create_directories("state");
  // Numbering from 100 keeps the names at three digits, so name order and number order agree and
  // the thirtieth file is s129.
  for (int k = 0; k < 30; ++k) std::ofstream("state/s" + std::to_string(100 + k) + ".lvs") << k << "\n";
  // The counter runs on across tests, so only its growth during setup is compared.
  const int64_t searches = fs_dir_searches;
  setup("$scene,records\n", {}, {"launchpad_load_states"});
  EXPECT_EQ(fs_dir_searches - searches, 1);
  EXPECT_EQ(launcher_grid.records_count, 30);
  EXPECT_STREQ(launcher_grid.cell[4][29].name, "state\\s129.lvs");
}

TEST_F(LauncherTest, PressesLightPadsAndIgnoreReleases) {
  setup("$scene,sources\n_ a.lvs\n_ a.lvs\n", {{"lumenvortex\\launcher\\sources\\a.lvs", "A"}});
  clear_sent();
  // Velocities 0 and 100 and a note-off message must not count as presses; the real press below
  // sends 127.
  press(0, 0, 0);
  press(0, 0, 100);
  launchpad_input(0x80, 0, 127);
  press(7, 7);  // empty cell
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(launcher_grid.pending_source, nullptr);
  press(0, 0);
  EXPECT_EQ(sent(), (std::vector<msg>{{0x90, 0, launchpad_active_colours[0] | 12}}));
  clear_sent();
  press(1, 0);  // relights the previous pad, lights the new one
  EXPECT_EQ(sent(), (std::vector<msg>{{0x90, 0, launchpad_loaded_colours[0] | 12}, {0x90, 1, 3 | 12}}));
  EXPECT_STREQ(launcher_grid.pending_source, "A");
  EXPECT_EQ(launcher_grid.pending_source_deck, 0);
}

// The input handler only sets the flag, and midi_input does the sending. Pages 2 and 7 hold no
// cells here, so the 16 button messages are the whole output.
TEST_F(LauncherTest, PageButtonsRedrawOnTheEngineThreadAndEmptyPagesSendNoGrid) {
  setup("");
  for (int p : {2, 7}) {
    clear_sent();
    launchpad_input(0xB0, 104 + p, 127);
    EXPECT_EQ(launchpad_redraw_pending, 1);
    midi_input();
    EXPECT_EQ(launchpad_redraw_pending, 0);
    EXPECT_EQ(sent(), header(p, launchpad_active_colours[p * 8])) << "page " << p;
  }
}

TEST_F(LauncherTest, ComboPageResetsTheDeckOrPicksTheNthUsedCombo) {
  setup("");
  // Pad 0 resets the deck and pad n picks the nth used entry, so with 2, 5 and 9 in use pad 3
  // gives 9. Bank 2 addresses deck 1.
  pfx.combo_table[2].used = pfx.combo_table[5].used = pfx.combo_table[9].used = 1;
  page(1);
  bank(2);
  midi_seen.calls.clear();
  press(0, 0);
  EXPECT_EQ(midi_seen.calls, (std::vector<std::string>{"pfx 1 msg 1"}));
  press(3, 0);
  EXPECT_EQ(launcher_grid.pending_combo, 9);
  EXPECT_EQ(launcher_grid.pending_combo_deck, 1);
  clear_sent();
  press(4, 0);  // beyond the three combos
  EXPECT_TRUE(sent().empty());
}

TEST_F(LauncherTest, PickModeTogglesAndRandomDrawsOnlyPickedCells) {
  setup(records_list(5), {{"lumenvortex\\launcher\\records\\r.lvs", "rec"}});
  page(4);
  // Bank 1 puts page 4 into pick mode, where a press toggles the cell's pick flag.
  bank(1);
  clear_sent();
  press(2, 0);
  press(4, 0);
  press(4, 0);  // picked and unpicked
  EXPECT_EQ(launcher_grid.cell[4][2].pick, 1);
  EXPECT_EQ(launcher_grid.cell[4][4].pick, 0);
  EXPECT_EQ(sent().back(), (msg{0x90, 4, launchpad_loaded_colours[4 * 8 + 1] | 12}));
  EXPECT_LE(sent().size(), 6u) << "at most two notes a press";
  // Several seeds make it unlikely that an unpicked cell escapes by luck. The pointers are
  // compared, not the text, because the five cells hold the same text.
  for (int seed = 1; seed < 6; ++seed) {
    crt_srand(seed);
    launcher_grid.pending_record = nullptr;
    launcher_records_random();
    EXPECT_EQ(launcher_grid.pending_record, launcher_grid.cell[4][2].content);
  }
  EXPECT_EQ(launcher_grid.pending_record, launcher_grid.cell[4][2].content);
}

TEST_F(LauncherTest, LastPressedCellsAreSharedOnPageFourAndHiddenOnPagesFiveAndSix) {
  setup(records_list(64) + "$scene,records2\n_ r.lvs\n_ r.lvs\n", {{"lumenvortex\\launcher\\records\\r.lvs", "rec"}});
  page(4);
  press(3, 0);  // play mode: the pressed cell
  EXPECT_EQ(midi_seen.calls.back(), "timeline lumenvortex\\launcher\\records\\r.lvs");
  bank(1);
  // The last pressed column is stored at page * 8 plus the bank pair. Page 4 was pressed on bank 0
  // and still reads 3 after the change to bank 1.
  EXPECT_EQ(launcher_grid.last_col[4 * 8], 3);
  page(5);
  press(0, 0);
  bank(2);  // another bank pair: its own, still empty cell
  EXPECT_EQ(launcher_grid.last_col[5 * 8 + 0], 0);
  // 255 means that nothing was pressed yet; the press under bank 0 must not show up in the entry
  // of bank 2.
  EXPECT_EQ(launcher_grid.last_col[5 * 8 + 1], 255);
  bank(0);
  clear_sent();
  launchpad_draw_grid();
  for (const msg& m : sent()) EXPECT_NE(m[2], launchpad_active_colours[5 * 8] | 12) << "never shown";
}

TEST_F(LauncherTest, RecordsAddAndReload) {
  // Three record pages of 64 cells are full, so the add finds no free one.
  setup(records_list(192), {{"lumenvortex\\launcher\\records\\r.lvs", "rec"}});
  std::ofstream("new.lvs") << "new";
  page(4);
  clear_sent();
  launcher_records_add("new.lvs");  // every cell in use: only the redraw
  EXPECT_EQ(sent().size(), 64u);
  EXPECT_EQ(launcher_grid.records_count, 192);
  log_capture cap;
  clear_sent();
  // Reloading reads the disk, so the copy in the pack does not help, and a failed load leaves the
  // pads alone.
  launcher_records_reload("lumenvortex\\launcher\\records\\r.lvs");  // not on disk
  EXPECT_TRUE(cap.has("launcher records: error loading target lumenvortex\\launcher\\records\\r.lvs"));
  EXPECT_TRUE(sent().empty());
}

TEST_F(LauncherTest, SourceTextTakesTheDeckShortName) {
  char out[64];
  launcher_subst_source(out, sizeof out, "source,%source%,tunnel;fx,%source%", 3);
  EXPECT_STREQ(out, "source,mst,tunnel;fx,mst");
  // Eight bytes hold seven characters and the terminator, so the text is cut just before the deck
  // name.
  launcher_subst_source(out, 8, "source,%source%", 0);
  EXPECT_STREQ(out, "source,");
}
