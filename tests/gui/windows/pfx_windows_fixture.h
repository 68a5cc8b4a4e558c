#pragma once
// The post-effect windows over a GUI of 1280 x 720 with the generated
// artwork in the pack, the post-effect module started as its own tests do,
// four deck blocks at their defaults with the diagram's default places, and
// a frame of 640 x 480. The loaded lists are set up in place: two fonts,
// two offset maps, three fader maps and four listed pictures. Events go
// through gui_input.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/decks/slots.h"
#include "gfx/imgcache.h"
#include "gui/core/state.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/pfx_windows.h"
#include "mixer/modes/fader.h"
#include "posteffects/combos/combos.h"
#include "posteffects/script.h"
#include "tests/gui/core/gui_fixture.h"
#include "tests/posteffects/pfx_fixture.h"
#include "tools/assetgen/assetgen.h"

inline std::vector<int32_t> sources_calls;

class PfxWindowsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    open(1280, 720, 640, 480);
  }
  void TearDown() override {
    close();
    GuiTest::TearDown();
  }

  // A fresh GUI of gw x gh over a frame of fw x fh with the windows built.
  void open(int gw, int gh, int fw, int fh, bool build = true) {
    close();
    pfx_fixture::reset_all();
    gfx_frame_width = fw;
    gfx_frame_height = fh;
    std::vector<pack_item> art;
    for (const assetgen_file* a = assetgen_files; a->pack_name; ++a)
      if (std::strncmp(a->pack_name, "lumenvortex\\gui\\wpe", 19) == 0)
        art.push_back({a->pack_name, a->make(), PACK_FORM_PACKED});
    start(gw, gh, nullptr, true, art);
    gui_widgets_register();
    gui_svc.pfx_chain_get = pfx_chain_get;
    gui_svc.pfx_chain_put = pfx_chain_put;
    gui_active = 1;
    pfx_fixture::chains();
    pfx_positions_default();
    for (int d = 0; d < PFX_DECKS; d++)
      std::memcpy(pfx_fixture::block(d)->pipeline_pos, pfx.pfx_template.pipeline_pos,
                  sizeof pfx.pfx_template.pipeline_pos);
    frame.assign(size_t(fw) * fh, 0);
    for (size_t i = 0; i < frame.size(); i++) frame[i] = uint32_t(i % fw) << 12 | uint32_t(i / fw);
    gfx_frame = frame.data();
    lists();
    sources_calls.clear();
    pfx_win_svc.sources_select_deck = [](int32_t d) { sources_calls.push_back(d); };
    gui_fx_deck = 0;
    if (build) pfx_windows_create();
  }

  void close() {
    pfx_windows_reset();
    for (int i = 0; i < 3; i++) {
      gui_image_free(&fadermaps[i].thumb);
      fadermaps[i].label = nullptr;
    }
    imgcache_reset();
    for (picture& p : overlay_pics) gui_image_free(&p);
    pfx_fixture::reset_all();
    gui_lock = 0;
    gui_fx_deck = 0;
    gfx_frame = nullptr;
    gfx_frame_width = 640;
    gfx_frame_height = 480;
  }

  // Fonts, offset maps, fader maps and listed pictures.
  void lists(int fonts = 2, int offsets = 2, int faders = 3, int overlays = 4) {
    const char* names[2] = {"big", "longname"};
    pfx.pfx_font_count = fonts;
    for (int i = 0; i < fonts; i++) std::strcpy(pfx.pfx_font_table[i].name, names[i]);
    pfx.pfx_offset_map_count = offsets;
    for (int i = 0; i < offsets; i++) thumb(&pfx.pfx_offset_maps[i].thumb, uint8_t(10 + i));
    fader_maps = faders;
    pfx_svc.fader_map_count = [] { return fader_maps; };
    for (int i = 0; i < faders; i++) {
      thumb(&fadermaps[i].thumb, uint8_t(20 + i));
      fadermaps[i].label = fader_labels[i];
    }
    pfx.pfx_overlay_count = overlays;
    for (int i = 0; i < overlays; i++) {
      thumb(&overlay_pics[i], uint8_t(30 + i));
      imgcache_add(&overlay_pics[i], ("pic" + std::to_string(i)).c_str(), "test");
      pfx.pfx_overlay_list[i] = i;
    }
  }
  static void thumb(picture* p, uint8_t v) {
    gfx_picture_alloc8(p, 32, 24);
    std::memset(p->pixels, v, 32 * 24);
  }

  // ---- events ----

  void pointer(int x, int y, int left = 0, int left_click = 0, int right_click = 0, int wheel = 0) {
    gui_in = gui_input_record{};
    gui_in.event = 0;
    gui_in.x = x;
    gui_in.y = y;
    gui_in.left = left;
    gui_in.left_click = left_click;
    gui_in.right_click = right_click;
    gui_in.right = right_click;
    gui_in.wheel = wheel;
    gui_input();
  }
  void click(int x, int y) {
    pointer(x, y, 1, 1);
    pointer(x, y, 0, 0);
  }
  void right_click(int x, int y) {
    pointer(x, y, 0, 0, 1);
    pointer(x, y);
  }
  void wheel(int x, int y, int steps) { pointer(x, y, 0, 0, 0, steps); }
  void key(uint8_t scan, uint8_t alt = 1) {
    gui_in = gui_input_record{};
    gui_in.event = 1;
    gui_in.scan = scan;
    gui_in.alt = alt;
    gui_input();
  }

  // The pixel origin of a page cell of the shown deck window.
  static int page_x(int col) { return (81 + col) * 8; }
  static int page_y(int row) { return (6 + row) * 8; }
  // The middle of a page cell.
  void click_cell(int col, int row) { click(page_x(col) + 4, page_y(row) + 4); }

  // The GUI deck's settings as the writer's lines.
  static std::vector<std::string> lines_of(posteffect_settings* s, int deck = 0) {
    static std::vector<std::string>* out;
    std::vector<std::string> lines;
    out = &lines;
    source_call c;
    c.slot = uint8_t(deck);
    c.state = s;
    c.write_line = [](const char* l) { out->push_back(l); };
    posteffects_write_state(&c);
    return lines;
  }

  std::vector<uint32_t> frame;
  picture overlay_pics[4] = {};
  static inline int fader_maps = 0;
  static inline char fader_labels[3][8] = {"RADIAL", "WAVE", "SPIRAL"};
};
