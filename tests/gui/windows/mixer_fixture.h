#pragma once
// The mixer windows on a 1280 x 800 GUI over the real mixer: a pack with the
// GUI font, a list of 10 fader maps (32 x 24, grey 10 * i + 5) and the two
// colour-bar pictures; pointer events at GUI cells; the records of the list.
#include <string>
#include <tuple>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/input/keys.h"
#include "core/input/services.h"
#include "core/input/touchpad.h"
#include "core/script/interp.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "gfx/files/readers.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/mixer_panels.h"
#include "gui/windows/mixer_windows.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "posteffects/pipeline.h"
#include "tests/gui/core/gui_fixture.h"
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/draw.h"

constexpr int MAPS = 10;
constexpr int ALL_ROW = 62;  // "MIXER ALL"'s top cell row

inline std::vector<uint8_t> grey_tga(int w, int h, uint8_t v) {
  canvas8 c(w, h, v);
  return tga_of(c);
}

// One pointer event at GUI pixel (x, y).
inline void pointer_event(int x, int y, bool left, bool click, int wheel = 0) {
  gui_in = gui_input_record{};
  gui_in.x = x;
  gui_in.y = y;
  gui_in.left = left;
  gui_in.left_click = click;
  gui_in.wheel = wheel;
  gui_input();
}

class MixerWindowsTest : public GuiTest {
 protected:
  struct pack_options {
    int maps = MAPS;
    bool bars = true;
    int ccol_width = 40;  // of wmix_ccol.tga
  };

  void SetUp() override { SetUp(pack_options{}); }
  void SetUp(pack_options o) {
    GuiTest::SetUp();
    clean();
    mixer_commands_bind();
    gfx_frame_width = 32;
    gfx_frame_height = 24;
    start(1280, 800);
    gui_widgets_register();
    pic_readers_connect();
    std::vector<pack_item> items = {{"lumenvortex\\gui\\guidev7.fnt", test_font(), PACK_FORM_PACKED}};
    if (o.maps > 0) {
      std::string list;
      for (int i = 0; i < o.maps; i++) {
        const std::string name = "m" + std::to_string(i) + ".tga";
        list += "map" + std::to_string(i) + " " + name + "\n";
        items.push_back({"lumenvortex\\fadermaps\\" + name, grey_tga(32, 24, uint8_t(10 * i + 5)), PACK_FORM_PACKED});
      }
      items.push_back({"lumenvortex\\fadermaps\\list.txt", {list.begin(), list.end()}, PACK_FORM_PACKED});
    }
    if (o.bars) {
      canvas32 ccol(o.ccol_width, 32);
      canvas_fill(ccol, [](int32_t x, int32_t y) { return argb(8 * y, 4 * x, 200); });
      items.push_back({"lumenvortex\\gui\\wmix_ccol.tga", tga_of(ccol), PACK_FORM_PACKED});
      items.push_back({"lumenvortex\\gui\\wmix_keycl.tga", assetgen_mixer_key_bar(), PACK_FORM_PACKED});
    }
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(pack_build(items, &out, &error)) << error;
    scratch_dir::write("lumenvortex.dat", out);
    ASSERT_EQ(datapack_open(""), 0);
    if (o.maps > 0) faders_init();
    mixer_reset();
  }
  void TearDown() override {
    clean();
    GuiTest::TearDown();
  }
  static void clean() {
    mixer_windows_reset();
    faders_free();
    mixer_free();
    records_reset();
    ini_reset();
    input_state_reset();
    input_services_reset();
    clock_vars_reset();
    interp_reset();
    pipeline_gui_reset();
    touchpad_reset();
    alloc_reset();
    log_reset();
    datapack_reset();
    asset_reset();
    gui_shift = 0;
    gui_second_column = 0;
    caps_mode = 0;
    gui_text_capture = 0;
    deck_focus = 0;
    gfx_frame_width = 640;
    gfx_frame_height = 480;
  }

  // Both builders in the layout given.
  void build(int shift = 0, bool pad = false) {
    gui_shift = shift;
    touchpad.enabled = pad ? 1 : 0;
    mixer_windows_create();
    infoline_window_create();
  }
  // Panel origins in cells of "MIXER ALL".
  int fader_col(int f) const { return 20 * f; }
  int master_col() const { return gui_shift ? 60 : 40; }

  // A click (press and release) or a wheel step at GUI pixel (x, y).
  void event(int x, int y, bool click, int wheel = 0) {
    pointer_event(x, y, click, click, wheel);
    if (click) pointer_event(x, y, false, false);
  }
  // At GUI cell (col, row), one pixel in and three down.
  void click_cell(int col, int row, int dx = 1) { event(col * 8 + dx, row * 8 + 3, true); }
  void wheel_cell(int col, int row, int n, int dx = 1, int dy = 3) { event(col * 8 + dx, row * 8 + dy, false, n); }
  void frame() { gui_update_all(); }

  using rec = std::tuple<std::string, std::string>;
  static std::vector<rec> records() {
    std::vector<rec> out;
    for (event_record* r = &rec_first; r != rec_head; r = r->next) out.emplace_back(r->cmd, r->args ? r->args : "");
    return out;
  }
};
