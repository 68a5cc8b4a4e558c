// The sources windows over the built-in registry with noise and black loaded
// from a pack of the generated data, both sides on a 1920 x 1080 GUI, driven
// by pointer events through gui_input only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sources/picture/sources.h"
#include "tests/gui/windows/sides_e2e_fixture.h"

namespace {

class SourcesEndToEnd : public SidesEndToEnd {
 protected:
  void SetUp() override {
    SidesEndToEnd::SetUp();
    items.push_back({"noise\\list.txt", assetgen_noise_list(), PACK_FORM_PACKED});
    items.push_back({"noise\\grain.tga", assetgen_noise_grain(), PACK_FORM_PACKED});
    items.push_back({"noise\\bands.tga", assetgen_noise_bands(), PACK_FORM_PACKED});
    open_pack();
    load({"noise", "black"});
    open_gui();
  }
  void choose(const char* name) { SidesEndToEnd::choose(source_list, name); }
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
