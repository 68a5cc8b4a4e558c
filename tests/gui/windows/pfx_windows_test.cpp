// Post-effect deck windows: deck selection, tabs and page keys, the shared
// controls and the pipeline diagram with its drag.
#include "gfx/text/font.h"
#include "posteffects/effects.h"
#include "posteffects/pipeline.h"
#include "tests/gui/windows/pfx_windows_fixture.h"

namespace {

using PfxDecks = PfxWindowsTest;

TEST_F(PfxDecks, SelectingADeckStoresTheEditsAndShowsOnlyItsWindow) {
  click_cell(33, 3);  // NEGA on deck 0's SET 1
  ASSERT_EQ(pfx_fixture::block(0)->nega, 1);
  pfx_fixture::block(2)->gray = 1;
  pfx.pfx_template.gamma_level = 7;  // an edit of deck 0 still in the work copy
  pfx_select_deck(2);
  EXPECT_EQ(pfx_fixture::block(0)->gamma_level, 7);
  EXPECT_EQ(std::memcmp(&pfx.pfx_template, pfx_fixture::block(2), sizeof(posteffect_settings)), 0);
  EXPECT_EQ(gui_fx_deck, 2);
  EXPECT_EQ(fg_palette[14], 0xD8D8FFu);
  for (int d = 0; d < 4; d++) EXPECT_EQ(pfxw.decks[d].shown, d == 2) << d;
  EXPECT_STREQ(pfxw.decks[2].title, "POSTEFFECTS 3");
  EXPECT_TRUE(sources_calls.empty());  // the lock is off
}

TEST_F(PfxDecks, OnlyAnUnlinkedSelectionWithTheLockSelectsInTheSourcesWindow) {
  gui_lock = 1;
  for (int v = 4; v < 8; v++) pfx_select_deck(v);
  EXPECT_TRUE(sources_calls.empty());
  EXPECT_EQ(gui_fx_deck, 3);
  pfx_select_deck(1);
  EXPECT_EQ(sources_calls, std::vector<int32_t>{6});
  pfx_select_deck(8);  // outside both ranges
  pfx_select_deck(-1);
  EXPECT_EQ(gui_fx_deck, 1);
  gui_lock = 0;
  pfx_select_deck(0);
  EXPECT_EQ(sources_calls.size(), 1u);
}

TEST_F(PfxDecks, AltF5ToF8SelectDecksThroughTheUnplacedKeys) {
  gui_in = gui_input_record{};
  gui_in.event = 1;
  gui_in.alt = 1;
  gui_in.scan = 0x41;  // F7
  pfx_deck_keys_def.on_input();
  EXPECT_EQ(gui_fx_deck, 2);
  gui_in.alt = 0;
  gui_in.scan = 0x3F;
  pfx_deck_keys_def.on_input();
  EXPECT_EQ(gui_fx_deck, 2);
  gui_in.alt = 1;
  gui_in.scan = 0x43;  // a page key, not a deck key
  pfx_deck_keys_def.on_input();
  EXPECT_EQ(gui_fx_deck, 2);
}

TEST_F(PfxDecks, PageKeysSwitchOnlyTheGuiDecksWindow) {
  pfx_select_deck(2);
  key(0x58);  // F12
  EXPECT_EQ(pfxw.deck_page[2], PFX_PAGE_COMBO);
  EXPECT_TRUE(pfxw.pages[PFX_PAGE_COMBO].shown);
  for (int d : {0, 1, 3}) EXPECT_EQ(pfxw.deck_page[d], PFX_PAGE_SET1);
  // The tab strip follows and redraws.
  const gui_widget* tabs = pfxw.decks[2].widgets->next;
  ASSERT_EQ(tabs->type, wt_image_tabs);
  auto* t = static_cast<wt_image_tabs_def*>(tabs->def);
  EXPECT_EQ(t->selected, PFX_PAGE_COMBO);
  EXPECT_GT(t->redraw, 0);
  // The shown page's key does nothing; keys without Alt neither.
  t->redraw = 0;
  key(0x58);
  EXPECT_EQ(t->redraw, 0);
  key(0x44, 0);
  EXPECT_EQ(pfxw.deck_page[2], PFX_PAGE_COMBO);
  const int32_t pages[][2] = {{0x43, PFX_PAGE_SET1}, {0x44, PFX_PAGE_SET2}, {0x57, PFX_PAGE_SET3}};
  for (const auto& k : pages) {
    key(uint8_t(k[0]));
    EXPECT_EQ(pfxw.deck_page[2], k[1]);
  }
}

TEST_F(PfxDecks, ATabClickShowsItsPage) {
  // The PIPE tab: the fourth, 48 pixels apart, from cell 16 of the window.
  click((81 + 16) * 8 + 3 * 48 + 10, 5 * 8 + 3);
  EXPECT_EQ(pfxw.deck_page[0], PFX_PAGE_PIPELINE);
  EXPECT_TRUE(pfxw.pages[PFX_PAGE_PIPELINE].shown);
  EXPECT_FALSE(pfxw.pages[PFX_PAGE_SET1].shown);
}

TEST_F(PfxDecks, SharedControlsSetPlusEffectsAndResetTheDeck) {
  click_cell(41, 47);
  EXPECT_EQ(pfx_fixture::block(0)->plusfx_on, 1);
  click_cell(41, 48);  // the choice steps to the next position
  EXPECT_EQ(pfx_fixture::block(0)->plusfx_pos, 1);
  pfx_fixture::block(0)->allfx_on = 1;
  click_cell(41, 50);
  EXPECT_EQ(pfx_fixture::block(0)->allfx_on, 0);
  pfx.combo_players[0].autochange = 1;
  pfx_fixture::block(0)->gamma_level = 3;
  click_cell(41, 52);  // RST
  posteffect_settings d;
  pfx_settings_defaults(&d, 640, 480);
  EXPECT_EQ(pfx_fixture::block(0)->gamma_level, d.gamma_level);
  EXPECT_EQ(pfx.combo_players[0].autochange, 0);
  EXPECT_EQ(pipeline_gui_dirty, 1);  // the diagram's places are the defaults again
}

// ---- the pipeline page ----

class PfxPipeline : public PfxWindowsTest {
 protected:
  void SetUp() override {
    PfxWindowsTest::SetUp();
    click((81 + 16) * 8 + 3 * 48 + 10, 5 * 8 + 3);
    ASSERT_EQ(pfxw.deck_page[0], PFX_PAGE_PIPELINE);
  }
  // The diagram origin of the page: the page's cell (0, 0).
  static int box_x(int x) { return page_x(0) + 8 + x; }
  static int box_y(int y) { return page_y(0) + 31 + y; }
  pfx_position& place(int e) { return pfx_fixture::block(0)->pipeline_pos[e]; }
  // Grabs effect e one pixel inside its box and moves by (dx, dy).
  void drag(int e, int dx, int dy) {
    const int x = box_x(place(e).x) + 1, y = box_y(place(e).y) + 1;
    pointer(x, y, 1, 1);
    ASSERT_TRUE(gui_capture);
    pointer(x + dx, y + dy, 1);
    pointer(x + dx, y + dy, 0);
    EXPECT_FALSE(gui_capture);
  }
};

TEST_F(PfxPipeline, AnEffectDraggedAboveTheFirstRunsFirst) {
  place(0).y = 3;  // room above the first row
  pipeline_sort(0, pfx_fixture::block(0));
  ASSERT_EQ(pfx_fixture::block(0)->pipeline[0], 0u);
  drag(11, -place(11).x, -place(11).y);
  EXPECT_EQ(place(11).x, 0);
  EXPECT_EQ(place(11).y, 0);
  EXPECT_EQ(pfx_fixture::block(0)->pipeline[0], 11u);
  EXPECT_EQ(pfx_fixture::block(0)->pipeline[1], 0u);
  EXPECT_EQ(pfx.pfx_template.pipeline[0], 11u);
}

TEST_F(PfxPipeline, RowsAndBoxesOfOtherLabelsStopTheDrag) {
  const pfx_position start = place(11);
  drag(11, 0, place(3).y - start.y);  // onto the row of effect 3
  EXPECT_EQ(place(11).y, start.y);
  // Onto effect 6's box (same column as 11), and onto its one-pixel margin.
  drag(11, place(6).x - start.x, place(6).y + 4 - start.y);
  EXPECT_EQ(place(11).y, start.y);
  drag(11, place(6).x - start.x, place(6).y + 9 - start.y);
  EXPECT_EQ(place(11).y, start.y);
  // One pixel further the place is free.
  drag(11, place(6).x - start.x, place(6).y + 10 - start.y);
  EXPECT_EQ(place(11).y, place(6).y + 10);
}

TEST_F(PfxPipeline, TheDiagramEdgesStopTheLabel) {
  const int w = pfxw.label_width[59];
  drag(59, 500, 100);
  EXPECT_EQ(place(59).x, 360 - w);
  EXPECT_EQ(place(59).y, 353);
}

TEST_F(PfxPipeline, TheDirtyFlagRedrawsTheDiagramWithOnLabelsTinted) {
  render();
  render();
  render();
  pfx_fixture::block(0)->nega = 1;
  pipeline_gui_dirty = 1;
  render();
  EXPECT_EQ(pipeline_gui_dirty, 0);
  int nega = -1;
  for (int e = 0; e < PFX_EFFECTS; e++)
    if (std::strcmp(posteffect_rows[e].name, "nega") == 0) nega = e;
  ASSERT_GE(nega, 0);
  pfx_chain_get(0);
  render();
  // The on label's frame row is the tint; an off label's frame is grey 200.
  EXPECT_EQ(px(box_x(place(nega).x), box_y(place(nega).y)) & 0xFFFFFF, 0xFFA000u);
  EXPECT_EQ(px(box_x(place(0).x), box_y(place(0).y)) & 0xFFFFFF, 0xC8C8C8u);
  // A join line leaves the diagram's top at x 186 towards the first effect.
  EXPECT_EQ(px(page_x(0) + 186, page_y(0) + 23) & 0xFFFFFF, 0xC8C8C8u);
}

TEST_F(PfxPipeline, LabelsHoldTheTextInABox) {
  for (int e = 0; e < PFX_EFFECTS; e++) {
    int32_t w = 0, h = 0;
    font_text_size(&w, &h, 0, "%s", posteffect_rows[e].display);
    const picture& n = pfxw.label_normal[e];
    const picture& on = pfxw.label_on[e];
    ASSERT_EQ(n.width, w + 3);
    ASSERT_EQ(n.height, 9);
    EXPECT_EQ(pfxw.label_width[e], w + 3);
    EXPECT_EQ(n.pixels[0], 200);
    EXPECT_EQ(n.pixels[8 * n.width + n.width - 1], 200);
    EXPECT_EQ(n.pixels[4 * n.width + n.width - 1], 200);
    EXPECT_EQ(n.pixels[1 * n.width + 1], 0);
    EXPECT_EQ(on.pixels[1 * on.width + 1], 255);
    // Where the text inks the normal label, the on label is cut out.
    for (int i = 0; i < n.width * 9; i++) {
      if (n.pixels[i] == 255) {
        EXPECT_EQ(on.pixels[i], 0) << e;
      }
    }
  }
}

}  // namespace
