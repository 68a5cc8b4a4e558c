#pragma once
// The presets and timeline windows on a 1920 x 1080 GUI: the generated
// pictures in the pack beside the test font, fixture presets in the banks,
// an empty record list at clock 0, the timeline and the music fake reset.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/base/runstate.h"
#include "core/config/confman.h"
#include "core/config/ini.h"
#include "core/script/player.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "core/time/music.h"
#include "core/time/timeline.h"
#include "gfx/files/readers.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/presets.h"
#include "gui/windows/timeline_windows.h"
#include "mixer/control/presets.h"
#include "mixer/finish/transitions.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "tests/core/script/script_fixture.h"
#include "tests/gui/core/gui_fixture.h"
#include "tests/support/live_control.h"
#include "tools/assetgen/assetgen.h"

// (time, command, arguments) of the record list.
inline std::vector<rec_row> records() { return list_rows(); }

class WindowsTest : public GuiTest {
 protected:
  static constexpr int W = 1920, H = 1080;

  void SetUp() override {
    GuiTest::SetUp();
    reset_modules();
    pic_readers_connect();
    start(W, H);
    pack({});
    gui_widgets_register();
  }
  void TearDown() override {
    presets_window_reset();
    timeline_windows_reset();
    reset_modules();
    GuiTest::TearDown();
  }
  static void reset_modules() {
    presets_window_reset();
    timeline_windows_reset();
    presets_reset();
    timeline_reset();
    live_control_bind_timeline();
    records_reset();
    player_reset();
    clock_vars_reset();
    control_reset();
    ini_reset();
    confman_reset();
    music_reset(&music_fake);
    music_fake_reset();
    xf_request = xf_request_state{};
    mixer.midi_note = 255;
  }

  // The pack: the test font, the windows' pictures and extra entries
  // (name, text).
  static void pack(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<pack_item> items = {
        {"lumenvortex\\gui\\guidev7.fnt", test_font(), PACK_FORM_PACKED},
        {"lumenvortex\\gui\\pst.tga", assetgen_presets_title(), PACK_FORM_PACKED},
        {"lumenvortex\\gui\\pst_sel.tga", assetgen_presets_marked(), PACK_FORM_PACKED},
        {"lumenvortex\\gui\\pst_noicon.tga", assetgen_presets_noicon(), PACK_FORM_PACKED},
        {"lumenvortex\\gui\\tml.tga", assetgen_timeline_title(), PACK_FORM_PACKED},
        {"lumenvortex\\gui\\tml_cur.tga", assetgen_timeline_markers(), PACK_FORM_PACKED},
        {"lumenvortex\\gui\\tml_buttons.tga", assetgen_timeline_buttons(), PACK_FORM_PACKED},
    };
    for (auto& [name, text] : extra)
      items.push_back({name, std::vector<uint8_t>(text.begin(), text.end()), PACK_FORM_PACKED});
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(pack_build(items, &out, &error)) << error;
    datapack_reset();
    scratch_dir::write("lumenvortex.dat", out);
    ASSERT_EQ(datapack_open(""), 0);
  }

  // A used preset "name" at (bank, slot) whose script inserts "name"; with
  // a thumbnail of one colour when thumb is not 0.
  static void preset(int bank, int slot, const char* name, uint8_t note = PRESET_NO_NOTE, uint32_t thumb = 0) {
    preset_entry& e = preset_banks[bank].entries[slot];
    e.used = 1;
    e.name = strdup(name);
    e.script = strdup((std::string("00:00:00.000,post,") + name + "\r\n").c_str());
    e.midi_note = note;
    if (thumb) {
      ASSERT_TRUE(gfx_picture_alloc32(&e.thumbnail, 40, 40));
      auto* px = reinterpret_cast<uint32_t*>(e.thumbnail.pixels);
      for (int i = 0; i < 40 * 40; ++i) px[i] = thumb;
    }
  }

  // A left or right click at GUI pixel (x, y), then the button released.
  void click_at(int x, int y, bool right = false) {
    gui_in = gui_input_record{};
    gui_in.x = x;
    gui_in.y = y;
    (right ? gui_in.right : gui_in.left) = 1;
    (right ? gui_in.right_click : gui_in.left_click) = 1;
    gui_input();
    gui_in = gui_input_record{};
    gui_in.x = x;
    gui_in.y = y;
    gui_input();
  }
  void frames(int n) {
    for (int k = 0; k < n; ++k) render();
  }
  // The glyphs of n cells from cell (col, row).
  std::string glyphs(int col, int row, int n) const {
    std::string s;
    for (int k = 0; k < n; k++) s += char(gui_cells.chars[cell(col + k, row)]);
    return s;
  }
};
