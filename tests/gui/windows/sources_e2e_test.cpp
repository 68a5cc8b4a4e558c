// The sources windows over the built-in registry with noise and black loaded
// from a pack of the generated data, both sides on a 1920 x 1080 GUI, driven
// by pointer events through gui_input only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/sources_windows.h"
#include "sources/picture/sources.h"
#include "tests/gui/core/gui_fixture.h"
#include "tests/sources/picture/source_fixture.h"
#include "tools/assetgen/assetgen.h"

namespace {

constexpr int GW = 1920, GH = 1080;
// Side 0's windows stand at cell (81, 62); the panel is embedded 10 rows down.
constexpr int WIN_X = 81 * 8, WIN_Y = 62 * 8, PANEL_Y = 72 * 8;

class SourcesEndToEnd : public src_test::SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    sources_windows_reset();
    items.push_back({"noise\\list.txt", assetgen_noise_list(), PACK_FORM_PACKED});
    items.push_back({"noise\\grain.tga", assetgen_noise_grain(), PACK_FORM_PACKED});
    items.push_back({"noise\\bands.tga", assetgen_noise_bands(), PACK_FORM_PACKED});
    items.push_back({"lumenvortex\\gui\\guidev7.fnt", test_font(), PACK_FORM_PACKED});
    items.push_back({"lumenvortex\\gui\\wsrc_tabs.tga", assetgen_sources_tabs(), PACK_FORM_PACKED});
    open_pack();
    load({"noise", "black"});

    gui_cells_reset();
    gui_window_list_reset();
    widget_types_reset();
    gui_width = GW;
    gui_height = GH;
    pixels.assign(size_t(GW) * GH, 0);
    dirty.clear();
    gui_svc.dirty_rect = [](int32_t x, int32_t y, int32_t w, int32_t h) { dirty.push_back({x, y, w, h}); };
    gui_svc.dirty_rect_merge = [](int32_t x, int32_t y, int32_t w, int32_t h) { dirty.push_back({x, y, w, h}); };
    gui_setup_init();
    gui_pixels = pixels.data();
    gui_pitch = GW * 4;
    gui_widgets_register();

    sources_gui_build();
    sources_windows_create(0);
    sources_windows_create(1);
    render();
  }
  void TearDown() override {
    sources_windows_reset();
    SourceTest::TearDown();  // the sources free their panels while the types are registered
    gui_cells_reset();
    gui_draw_reset();
    gui_window_list_reset();
    widget_types_reset();
    gui_services_reset();
    gui_state_reset();
  }

  void render() { gui_render(pixels.data(), GW * 4); }
  void pointer(int x, int y, int left, int left_click) {
    gui_in = gui_input_record{};
    gui_in.x = x;
    gui_in.y = y;
    gui_in.left = left;
    gui_in.left_click = left_click;
    gui_input();
  }
  // A click on the source list's item naming the row.
  void choose(const char* name) {
    const int row = row_of(name);
    int i = 0;
    while (source_list[i] != -1 && source_list[i] != row) i++;
    ASSERT_EQ(source_list[i], row) << name;
    const int x = WIN_X + (2 + 9 * (i % 5)) * 8 + 4, y = WIN_Y + (1 + i / 5) * 8 + 4;
    pointer(x, y, 1, 1);
    pointer(x, y, 0, 0);
    render();
  }
  uint32_t px(int x, int y) const { return pixels[size_t(y) * GW + x]; }

  std::vector<uint32_t> pixels;
};

TEST_F(SourcesEndToEnd, DraggingABarOfTheShownDecksPanelChangesThatDeckOnly) {
  choose("noise");  // side 0 shows deck 0
  ASSERT_EQ(deck_slots[0].source, row_of("noise"));
  sources_select_deck(1);
  render();
  choose("noise");
  ASSERT_EQ(deck_slots[1].source, row_of("noise"));
  EXPECT_EQ(sources_sides[0].side_panel, source_rows[row_of("noise")].panel);
  render();
  render();
  const std::vector<std::string> deck0 = write(0);
  const std::vector<uint32_t> before = pixels;
  dirty.clear();

  // "hadd", a 4 x 8 vertical bar at panel cell (11, 0): press in its middle,
  // drag up to its eighth row and let go there.
  const int bx = WIN_X + 11 * 8 + 16;
  pointer(bx, PANEL_Y + 32, 1, 1);
  pointer(bx, PANEL_Y + 8, 1, 0);
  pointer(bx, PANEL_Y + 8, 0, 0);
  render();
  render();

  // 2048 values over 64 pixels, the maximum at the top: row 8 is 1787 above -1024.
  const std::vector<std::string> lines = write(1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "attr_hadd,763"), lines.end());
  EXPECT_EQ(write(0), deck0);

  int changed = 0;
  for (int y = 0; y < GH; y++)
    for (int x = 0; x < GW; x++) {
      if (pixels[size_t(y) * GW + x] == before[size_t(y) * GW + x]) continue;
      changed++;
      bool covered = false;
      for (const rect4& r : dirty) covered |= x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      ASSERT_TRUE(covered) << x << "," << y;
    }
  EXPECT_GT(changed, 0);
}

}  // namespace
