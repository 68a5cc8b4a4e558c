// The combo page: the icon grid and its marks, delete, the player's
// settings, and the combo writer with its file, icon and failures.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "gfx/files/tga.h"
#include "tests/gui/windows/pfx_windows_fixture.h"
#include "tests/support/log_capture.h"

namespace {

namespace fs = std::filesystem;
// Relative to the working directory. The log prints the same path with backslashes, so the
// expected messages spell it that way.
const std::string combo_dir = "dat/lumenvortex/combos";

class PfxCombo : public PfxWindowsTest {
 protected:
  // The folder is made here because combo_save does not create it: without it a save logs an
  // error. The assertion stops a case whose page did not open, as its clicks would land on other
  // widgets.
  void SetUp() override {
    PfxWindowsTest::SetUp();
    fs::create_directories(combo_dir);
    key(0x58);
    ASSERT_EQ(pfxw.deck_page[0], PFX_PAGE_COMBO);
  }
  // Grid cell i of the page: its icon's top-left pixel.
  static int cell_x(int i) { return page_x(1) + i % 5 * 72; }
  // Icons sit five to a row, 72 pixels apart across and 36 down. Cell 6 is column 1 of row 1, so
  // 72 right and 36 below cell 0.
  static int cell_y(int i) { return page_y(1) + i / 5 * 36; }

  // ext includes the dot. Directory order is unspecified, so the names are sorted. The iterator
  // throws on a missing folder, so a case that removes it has to ask fs::exists instead.
  static std::vector<std::string> files(const char* ext) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(combo_dir))
      if (e.path().extension() == ext) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Binary mode keeps the \r\n pairs the comparisons look for. A file that cannot be opened reads
  // as an empty string.
  static std::string read(const std::string& name) {
    std::ifstream f(combo_dir + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // The frame pixel the fixture put at (x, y).
  uint32_t frame_at(int x, int y) const { return frame[size_t(y) * gfx_frame_width + x]; }
  void save(const char* name) {
    std::snprintf(pfxw.combo_name, sizeof pfxw.combo_name, "%s", name);
    combo_save();
  }
};

TEST_F(PfxCombo, SaveWritesTheCombosFileAndIcon) {
  pfx_fixture::block(0)->nega = 1;
  pfx_fixture::block(0)->gamma_level = 200;
  input.x = 10;
  input.y = 20;
  std::snprintf(pfxw.combo_name, sizeof pfxw.combo_name, "Test");
  log_capture log;
  click(page_x(21) + 12, page_y(47) + 4);  // SAVE

  const combo_entry& c = pfx.combo_table[0];
  ASSERT_TRUE(c.used);
  EXPECT_STREQ(c.name, "TEST");
  ASSERT_NE(c.settings, nullptr);
  EXPECT_EQ(c.settings->gamma_level, 200);
  EXPECT_GT(c.label.width, 0);
  EXPECT_EQ(pfxw.combo_name[0], 0);  // the field is cleared

  const std::vector<std::string> cmb = files(".cmb");
  ASSERT_EQ(cmb.size(), 1u);
  const std::string stem = cmb[0].substr(0, cmb[0].size() - 4);
  EXPECT_EQ(stem.rfind("lvx-", 0), 0u);
  EXPECT_EQ(stem.size(), 4u + 13u);  // "lvx-" and the stamp
  // Four $ lines lead, with an empty description and table position 0, and the writer's settings
  // lines follow. The last line ends in \r\n too.
  std::string expected = "$combo_name,TEST\r\n$combo_desc,\r\n$combo_pos,0\r\n$combo_icon," + stem + ".tga\r\n";
  for (const std::string& l : lines_of(pfx_fixture::block(0))) expected += l + "\r\n";
  EXPECT_EQ(read(cmb[0]), expected);
  // expected equals the file by now, so these searches cover both. They keep the comparison from
  // passing on a settings list without the words; the leading \r\n ties each word to the start of
  // a line.
  EXPECT_NE(expected.find("\r\ninit\r\n"), std::string::npos);
  EXPECT_NE(expected.find("\r\nnega"), std::string::npos);
  EXPECT_TRUE(log.has("> COMBO SAVE < dat\\lumenvortex\\combos\\" + cmb[0]));

  // The icon: the 64 x 24 block of the frame at the pointer, in 24 bits.
  picture icon{};
  ASSERT_EQ(tga_read((combo_dir + "/" + stem + ".tga").c_str(), 0, &icon), 0);
  ASSERT_EQ(icon.width, 64);
  ASSERT_EQ(icon.height, 24);
  // The file holds 24-bit colour, so the mask below leaves the fourth byte out. The pixels belong
  // to the caller, hence the free at the end.
  const auto* p = reinterpret_cast<const uint32_t*>(icon.pixels);
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 64; x++) ASSERT_EQ(p[y * 64 + x] & 0xFFFFFF, frame_at(10 + x, 20 + y)) << x << "," << y;
  std::free(icon.pixels);
}

TEST_F(PfxCombo, SaveWithAnEmptyNameDoesNothing) {
  log_capture log;
  click(page_x(21) + 12, page_y(47) + 4);
  EXPECT_FALSE(pfx.combo_table[0].used);
  EXPECT_TRUE(files(".cmb").empty());
  EXPECT_TRUE(log.messages().empty());
}

TEST_F(PfxCombo, IconsComeFromInsideTheFrame) {
  // x is clamped to 0 .. width - 65: at 640 the pointer's 600 becomes 575. A negative y becomes 0,
  // but past height - 25 the icon is black: at 480, 455 still works and 456 does not.
  struct icon_case {
    int w, h;
    int px, py;      // the pointer
    int col, row;    // the block taken, -1: black
  };
  const icon_case cases[] = {
      {640, 480, 600, 10, 575, 10},   {640, 480, 0, 455, 0, 455},     {640, 480, 5, 456, -1, -1},
      {640, 480, -4, -9, 0, 0},       {320, 240, 300, 100, 255, 100}, {320, 240, 10, 220, -1, -1},
      {1920, 1080, 1900, 1000, 1855, 1000},
  };
  int n = 0;
  for (const icon_case& c : cases) {
    open(1280, 720, c.w, c.h);
    fs::create_directories(combo_dir);
    input.x = c.px;
    input.y = c.py;
    save("ICON");
    const combo_entry& e = pfx.combo_table[0];
    ASSERT_TRUE(e.used) << n;
    // This is the icon kept in memory, compared in 32 bits, so a black one must be zero in the
    // fourth byte as well.
    const auto* p = reinterpret_cast<const uint32_t*>(e.icon.pixels);
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 64; x++)
        ASSERT_EQ(p[y * 64 + x], c.col < 0 ? 0u : frame_at(c.col + x, c.row + y)) << "case " << n << " " << x << "," << y;
    n++;
  }
}

TEST_F(PfxCombo, TwoSavesInOneSecondKeepBothFiles) {
  save("ONE");
  save("TWO");
  const std::vector<std::string> cmb = files(".cmb");
  ASSERT_EQ(cmb.size(), 2u);
  const std::vector<std::string> tga = files(".tga");
  ASSERT_EQ(tga.size(), 2u);
  // Both saves may fall in one stamp or in two: each icon line names its
  // own file's stem, and the icons are the files'.
  for (const std::string& f : cmb) {
    const std::string stem = f.substr(0, f.size() - 4);
    EXPECT_NE(read(f).find("$combo_icon," + stem + ".tga\r\n"), std::string::npos) << f;
    EXPECT_TRUE(fs::exists(combo_dir + "/" + stem + ".tga")) << stem;
  }
  // The second save has to take the next free slot and leave the first one's alone.
  EXPECT_TRUE(pfx.combo_table[0].used && pfx.combo_table[1].used);
}

TEST_F(PfxCombo, AFileThatCannotBeCreatedKeepsTheComboInMemoryOnly) {
  fs::remove_all(combo_dir);
  log_capture log;
  save("LOST");
  const std::vector<std::string> m = log.messages();
  // One message in total: the icon that cannot be written either adds no second error.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].rfind("ERROR (combo_save) >> can't create dat\\lumenvortex\\combos\\lvx-", 0), 0u) << m[0];
  // The stamp in the middle differs from run to run, so the start and the last nine characters are
  // compared.
  EXPECT_EQ(m[0].substr(m[0].size() - 9), ".cmb file");
  const combo_entry& c = pfx.combo_table[0];
  EXPECT_TRUE(c.used);
  EXPECT_NE(c.settings, nullptr);
  EXPECT_NE(c.icon.pixels, nullptr);
  EXPECT_FALSE(fs::exists("dat/lumenvortex/combos"));
  EXPECT_EQ(pfxw.combo_name[0], 0);
}

TEST_F(PfxCombo, AFullTableAndAFailedAllocationSaveNothing) {
  for (int n = 0; n < COMBO_POSITIONS; n++) pfx.combo_table[n].used = 1;
  {
    log_capture log;
    save("FULL");
    EXPECT_TRUE(log.has("ERROR (combo_save) >> maximum 450 combos"));
  }
  EXPECT_TRUE(files(".cmb").empty());
  for (int n = 0; n < COMBO_POSITIONS; n++) pfx.combo_table[n].used = 0;
  // Slot 0 is free again, so this save gets as far as allocating. When that fails the slot must
  // stay unused with null settings, and no .cmb file may be left.
  alloc_fail_next(1);
  save("NOMEM");
  EXPECT_FALSE(pfx.combo_table[0].used);
  EXPECT_EQ(pfx.combo_table[0].settings, nullptr);
  EXPECT_TRUE(files(".cmb").empty());
}

TEST_F(PfxCombo, SavingPastTheShownPageShowsItsPage) {
  // Slots 0 to 56 are taken, so the save lands in 57. With 50 combos to a page that is page 57 /
  // 50 = 1, counted from 0.
  for (int n = 0; n < 57; n++) pfx.combo_table[n].used = 1;
  save("NEXT");
  EXPECT_TRUE(pfx.combo_table[57].used);
  EXPECT_EQ(pfx.combo_players[0].gui_page, 1);
  EXPECT_NE(read(files(".cmb")[0]).find("$combo_pos,57\r\n"), std::string::npos);
  for (int n = 0; n < 57; n++) pfx.combo_table[n].used = 0;
}

TEST_F(PfxCombo, DeleteFreesOnlyMarkedCombosOfTheFirstPage) {
  // Combo 130 is on page 130 / 50 = 2 while page 0 is shown. The first click finds 130 alone
  // marked and changes nothing; the second frees 3 and clears its mark.
  pfx_fixture::put_combo(3, 1003);
  pfx_fixture::put_combo(130, 1130);
  combo_player& p = pfx.combo_players[0];
  p.gui_flag[130] = 1;
  const int x = page_x(38) + 12, y = page_y(48) + 4;
  click(x, y);
  EXPECT_TRUE(pfx.combo_table[130].used);
  EXPECT_EQ(p.gui_flag[130], 1);
  p.gui_flag[3] = 1;
  click(x, y);
  EXPECT_FALSE(pfx.combo_table[3].used);
  EXPECT_EQ(pfx.combo_table[3].settings, nullptr);
  EXPECT_EQ(p.gui_flag[3], 0);
  EXPECT_TRUE(pfx.combo_table[130].used);
}

TEST_F(PfxCombo, GridClicksApplySelectAndMark) {
  pfx_fixture::put_combo(6, 1006);
  std::strcpy(pfx.combo_table[6].name, "SIX");
  combo_label_render(6);
  render();
  const int x = cell_x(6), y = cell_y(6);
  click(x + 10, y + 10);  // fade off: at once
  EXPECT_EQ(pfx_fixture::block(0)->pos_x, 1006);
  right_click(x + 10, y + 10);
  EXPECT_EQ(pfx.combo_players[0].selected[6], 1);
  // y + 27 lies below the icon's 24 rows. A right click here toggles gui_flag, the mark delete
  // reads, while one on the icon sets selected; neither may disturb the other.
  right_click(x + 32, y + 27);  // the label
  EXPECT_EQ(pfx.combo_players[0].gui_flag[6], 1);
  right_click(x + 32, y + 27);
  EXPECT_EQ(pfx.combo_players[0].gui_flag[6], 0);
  EXPECT_EQ(pfx.combo_players[0].selected[6], 1);
  // With the fade on a click starts a fade.
  pfx_fixture::put_combo(7, 1007);
  pfx.combo_players[0].autochange_fade = 1;
  click(cell_x(7) + 10, cell_y(7) + 10);
  EXPECT_EQ(pfx.combo_players[0].fading, 1);
  EXPECT_EQ(pfx.combo_players[0].fade_target, 7);
  // The shown page picks the combos: page 2 holds 50..99.
  pfx.combo_players[0].gui_page = 1;
  pfx.combo_players[0].fading = 0;
  pfx.combo_players[0].autochange_fade = 0;
  pfx_fixture::put_combo(56, 1056);
  // Cell 6 on page 1 is combo 50 + 6 = 56. The fade was switched off above, so the block shows the
  // result at once.
  click(cell_x(6) + 10, cell_y(6) + 10);
  EXPECT_EQ(pfx_fixture::block(0)->pos_x, 1056);
}

TEST_F(PfxCombo, PlayerSettingsBelongToTheGuiDeck) {
  pfx_select_deck(1);
  EXPECT_EQ(pfxw.deck_page[1], PFX_PAGE_SET1);  // each deck window keeps its page
  key(0x58);
  combo_player& p = pfx.combo_players[1];
  // Leftovers that switching autochange on has to reset, to -1 and 0.
  p.last_step = 7;
  p.autochange_clock = 99;
  click_cell(1, 51);  // autochange on
  EXPECT_EQ(p.autochange, 1);
  EXPECT_EQ(p.last_step, -1);
  EXPECT_EQ(p.autochange_clock, 0);
  EXPECT_EQ(pfx.combo_players[0].autochange, 0);
  // A fade caught midway: turning manual fade off has to end it and put its position back to 0.
  p.fade_manual = 1;
  p.fading = 1;
  p.fade_pos = 100;
  render();
  click_cell(28, 50);  // manual fade off
  EXPECT_EQ(p.fade_manual, 0);
  EXPECT_EQ(p.fading, 0);
  EXPECT_EQ(p.fade_pos, 0);
  click(page_x(36) + 66, page_y(47) + 4);  // the page selector's next arrow
  EXPECT_EQ(p.gui_page, 1);
  EXPECT_EQ(pfxw.combo_grid_cleared, 1);
  render();
  render();
  EXPECT_EQ(pfxw.combo_grid_cleared, 0);
}

TEST_F(PfxCombo, ASavedComboLoadsBackAtItsPosition) {
  // With slots 0 and 1 taken the save goes to 2. These two have no files, so after the reset the
  // load must fill 2 and leave 0 empty, not move the combo to the first free slot.
  pfx_fixture::put_combo(0, 1);
  pfx_fixture::put_combo(1, 2);
  pfx_fixture::block(0)->gamma_level = 33;
  pfx_fixture::block(0)->nega = 1;
  pfx_chain_get(0);
  save("BACK");
  ASSERT_TRUE(pfx.combo_table[2].used);
  pfx_fixture::reset_all();
  pfx_fixture::chains();
  combo_load_all();
  const combo_entry& c = pfx.combo_table[2];
  ASSERT_TRUE(c.used);
  EXPECT_STREQ(c.name, "BACK");
  EXPECT_EQ(c.settings->gamma_level, 33);
  EXPECT_EQ(c.settings->nega, 1);
  EXPECT_FALSE(pfx.combo_table[0].used);
}

TEST_F(PfxCombo, EndToEnd) {
  key(0x43);
  click_cell(33, 3);  // NEGA on deck 0's SET 1
  key(0x58);          // Alt+F12
  click_cell(6, 47);  // the name field
  for (char ch : std::string("TEST")) {
    // The scan code stays 0x14 for the four letters, so the field must take its text from text_ch.
    gui_in = gui_input_record{};
    gui_in.event = 4;
    gui_in.text_ch = uint8_t(ch);
    gui_in.scan = 0x14;
    gui_input();
  }
  gui_in = gui_input_record{};
  gui_in.event = 4;
  gui_in.text_ch = 13;
  gui_in.scan = 0x1C;
  gui_input();
  render();
  EXPECT_STREQ(pfxw.combo_name, "TEST");
  click(page_x(21) + 12, page_y(47) + 4);  // SAVE
  const std::vector<std::string> cmb = files(".cmb");
  ASSERT_EQ(cmb.size(), 1u);
  const std::string text = read(cmb[0]);
  EXPECT_EQ(text.rfind("$combo_name,TEST\r\n", 0), 0u);
  EXPECT_NE(text.find("\r\nnega"), std::string::npos);

  // A fresh start loads it into the grid; deck 1 takes it by a click.
  open(1280, 720, 640, 480);
  combo_load_all();
  ASSERT_TRUE(pfx.combo_table[0].used);
  pfx_select_deck(1);
  key(0x58);
  render();
  // Checked before the click, so that the 1 afterwards comes from the combo. Deck 0 must stay at 0
  // because the click belongs to deck 1.
  ASSERT_EQ(pfx_fixture::block(1)->nega, 0);
  click(cell_x(0) + 10, cell_y(0) + 10);
  EXPECT_EQ(pfx_fixture::block(1)->nega, 1);
  EXPECT_EQ(pfx_fixture::block(0)->nega, 0);
}

}  // namespace
