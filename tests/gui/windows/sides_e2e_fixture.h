#pragma once
// Shared by the end-to-end tests of the GUI sides: the picture-source
// fixture's registry and pack under a 1920 x 1080 GUI with both sides'
// windows, driven by pointer events through gui_input only.
#include <gtest/gtest.h>

#include <vector>

#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/sources_windows.h"
#include "tests/gui/core/gui_fixture.h"
#include "tests/sources/picture/source_fixture.h"
#include "tools/assetgen/assetgen.h"

class SidesEndToEnd : public src_test::SourceTest {
 protected:
  static constexpr int GW = 1920, GH = 1080;
  // Side 0's windows stand at cell (81, 62); the panel is embedded 10 rows down.
  static constexpr int WIN_X = 81 * 8, WIN_Y = 62 * 8, PANEL_Y = 72 * 8;

  void SetUp() override {
    SourceTest::SetUp();
    sources_windows_reset();
    items.push_back({"lumenvortex\\gui\\guidev7.fnt", test_font(), PACK_FORM_PACKED});
    items.push_back({"lumenvortex\\gui\\wsrc_tabs.tga", assetgen_sources_tabs(), PACK_FORM_PACKED});
  }
  void TearDown() override {
    sources_windows_reset();
    SourceTest::TearDown();  // the sources free their panels while the types are registered
    gui_modules_reset();
  }
  // After the pack is open and the rows loaded: the GUI, the panel pass and
  // both sides' windows, drawn once.
  void open_gui() {
    gui_open_over(&pixels, GW, GH);
    gui_widgets_register();
    sources_gui_build();
    sources_windows_create(0);
    sources_windows_create(1);
    render();
  }

  void render() { gui_render(pixels.data(), GW * 4); }
  void pointer(int x, int y, int left, int left_click) { gui_pointer_event(x, y, left, left_click); }
  // A click on the item of a side-0 list (source_list or tool_list) naming
  // the row.
  void choose(const int32_t* list, const char* name) {
    const int row = row_of(name);
    int i = 0;
    while (list[i] != -1 && list[i] != row) i++;
    ASSERT_EQ(list[i], row) << name;
    const int x = WIN_X + (2 + 9 * (i % 5)) * 8 + 4, y = WIN_Y + (1 + i / 5) * 8 + 4;
    pointer(x, y, 1, 1);
    pointer(x, y, 0, 0);
    render();
  }
  uint32_t px(int x, int y) const { return pixels[size_t(y) * GW + x]; }

  std::vector<uint32_t> pixels;
};
