// The "AVIPLAY" pair on a GUI: skin pictures from the pack, the preview
// taken by the render or rendered once by the hook, the position bar, the
// transport buttons, the timecode picture, the bank's cells with their
// clicks and the current cell's live picture.
#include <algorithm>

#include "core/base/runstate.h"
#include "core/decks/slots.h"
#include "gfx/text/font.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/sources_windows.h"
#include "posteffects/kernels/tables.h"
#include "sources/media/aviplay/panel.h"
#include "tests/sources/media/aviplay/deck_fixture.h"
#include "tests/sources/picture/panel_cells.h"
#include "tools/assetgen/assetgen.h"

namespace aviplay_test {
namespace {

using src_test::RGB;

constexpr int32_t AVW_GUI_W = 640;  // the panel GUI of panel_cells.h
constexpr int32_t AVW_BAR_X = 96;     // cell 12
constexpr int32_t AVW_GRID_Y = 96;    // cell row 12
constexpr int32_t AVW_BUTTONS_X = 112, AVW_BUTTONS_Y = 24;  // cell 14, 3

class AviWindow : public AviDeck {
 protected:
  void SetUp() override {
    begin(160, 120);
    gui_widgets_register();
    bilinear_weights_init();
    std::vector<uint8_t> font(GUI_FONT_BYTES);
    for (size_t i = 0; i < font.size(); ++i) font[i] = uint8_t(i / 8);
    items.push_back({"lumenvortex\\gui\\guidev7.fnt", font, PACK_FORM_PACKED});
    items.push_back({"lumenvortex\\gui\\aviplay\\buttons.tga", assetgen_aviplay_buttons(), PACK_FORM_PACKED});
    items.push_back({"lumenvortex\\gui\\aviplay\\icons.tga", assetgen_aviplay_icons(), PACK_FORM_PACKED});
    items.push_back({"lumenvortex\\gui\\aviplay\\banks.tga", assetgen_aviplay_banks(), PACK_FORM_PACKED});
    items.push_back({"lumenvortex\\gui\\aviplay\\info.tga", assetgen_aviplay_info(), PACK_FORM_PACKED});
    items.push_back({"lumenvortex\\gui\\aviplay\\corrupt.tga", assetgen_aviplay_corrupt(), PACK_FORM_PACKED});
    open_pack();
    src_test::panel_gui_start(gui_pixels_);
    load({"aviplay"});
    attach(0, "aviplay");
    // Clips q (50 frames), w, and a (bank 0, row 1) as list lines.
    clip_file("one.avi", 80, 60, 50);
    clip_file("two.avi", 80, 60, 20);
    clip_file("three.avi", 80, 60, 20);
    for (const char* line : {"load,0 q one.avi", "load,0 w two.avi", "load,0 a three.avi"}) apply(0, line);
    ASSERT_EQ(avi_clip_count, 3);
  }
  void TearDown() override {
    gui_active = 0;
    gui_side = 0, side_deck[0] = side_deck[1] = 0;
    gui_window_list_reset();
    AviDeck::TearDown();  // the module reset frees the pair
    src_test::panel_gui_end();
    widget_types_reset();
    gui_widget_assets_reset();
  }
  // The pair with the hooks of the GUI's two sides; the first window.
  gui_window* build() {
    gui_active = 1;
    source_call rec;
    rec.state = deck_state(0);
    src_aviplay(MSG_BUILD_GUI, &rec);
    EXPECT_NE(rec.panel2, nullptr);
    gui_window_hooks(rec.panel, panel_load_deck, panel_store_deck);
    gui_window_hooks(rec.panel2, panel_load_deck2, panel_store_deck2);
    second_ = rec.panel2;
    return rec.panel;
  }
  gui_window* second_ = nullptr;
  static void show(gui_window* w) { src_test::panel_pass(w, [w] { gui_window_show(w); }); }
  static void update(gui_window* w) { src_test::panel_pass(w, [w] { gui_window_update(w); }); }
  static void click(gui_window* w, int32_t x, int32_t y) {
    gui_in = gui_input_record{};
    gui_in.x = x, gui_in.y = y, gui_in.left = gui_in.left_click = 1;
    src_test::panel_pass(w, [w] { gui_window_mouse(w); });
    gui_in = gui_input_record{};
  }
  uint32_t gui_at(int32_t x, int32_t y) const { return gui_pixels_[size_t(y) * AVW_GUI_W + x] & RGB; }
  std::vector<uint32_t> gui_pixels_;
};

TEST_F(AviWindow, FailedClipsShowTheSharedCorruptPictureAndFreeingKeepsIt) {
  avi_fake_files.clips["dat\\aviplay\\two.avi"].fail_step = 1;
  key(0, 'W');
  ASSERT_EQ(avi_clip_table[1].failed, 1);
  EXPECT_EQ(deck_state(0)->clip, -1);
  build();
  const picture& corrupt = aviplay_panel.skin[AVIPLAY_SKIN_CORRUPT];
  ASSERT_NE(corrupt.pixels, nullptr);
  EXPECT_EQ(corrupt.width, 36);
  EXPECT_EQ(avi_clip_table[1].thumbnail.pixels, corrupt.pixels);
  EXPECT_EQ(avi_clip_table[0].thumbnail.pixels, nullptr);
  for (const picture& p : aviplay_panel.skin) EXPECT_NE(p.pixels, nullptr);
  // A reload frees the clips' own thumbnails only; building again shares
  // the picture once more; the module reset frees each block once.
  aviplay_thumbs_free();
  EXPECT_EQ(avi_clip_table[1].thumbnail.pixels, nullptr);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(corrupt.pixels)[0] >> 24, 0xFFu);
  build();
  EXPECT_EQ(avi_clip_table[1].thumbnail.pixels, corrupt.pixels);
}

TEST_F(AviWindow, WithoutClipThePatternsStopAndBlankTimecode) {
  gui_window* w = build();
  src_test::expect_panel_inside_cells(w);
  show(w);
  update(w);
  // The bar's row and the preview area show pattern 10.
  std::vector<uint32_t> shown;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 8; x < 88; ++x) shown.push_back(gui_at(x, y)), gui_pixels_[size_t(y) * AVW_GUI_W + x] = 0;
  for (int32_t x = AVW_BAR_X; x < AVW_BAR_X + 160; ++x) shown.push_back(gui_at(x, 10));
  gui_fill_pattern(8, 0, 80, 60, 10);
  gui_fill_pattern(AVW_BAR_X, 8, 160, 8, 10);
  size_t k = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 8; x < 88; ++x) ASSERT_EQ(shown[k++], gui_at(x, y)) << x << "," << y;
  for (int32_t x = AVW_BAR_X; x < AVW_BAR_X + 160; ++x) ASSERT_EQ(shown[k++], gui_at(x, 10)) << x;
  // Stop (button 7 at 92) lit, play forward (3 at 39) not: their faces.
  EXPECT_EQ(gui_at(AVW_BUTTONS_X + 92, AVW_BUTTONS_Y), 0x2060A0u);
  EXPECT_EQ(gui_at(AVW_BUTTONS_X + 39, AVW_BUTTONS_Y), 0x383838u);
  // The blank timecode starts at x 2.
  const picture& tc = aviplay_panel.slot[0].timecode;
  ASSERT_EQ(tc.type, PIC_8BIT);
  int32_t first = -1;
  for (int32_t x = 0; x < 80 && first < 0; ++x)
    for (int32_t y = 0; y < 8; ++y)
      if (tc.pixels[y * 80 + x]) first = x;
  EXPECT_EQ(first, 2);
}

TEST_F(AviWindow, PreviewBarTimecodeAndCurrentCellOfAPlayingDeck) {
  gui_window* w = build();
  gui_active = 1;
  apply(0, "file,one");
  ASSERT_EQ(deck_state(0)->clip, 0);
  aviplay_state* st = deck_state(0);
  st->frame = 12;
  st->frame_start = 10;
  st->frame_end = 30;
  avi_clip_table[0].fps = 25;
  // The render of the shown deck takes the preview; the hook then renders
  // nothing itself.
  render(0);
  EXPECT_EQ(aviplay_panel.previews.done[0], 1);
  const auto* preview = reinterpret_cast<const uint32_t*>(aviplay_panel.previews.pic[0].pixels);
  for (const auto& [i, j] : {std::pair{0, 0}, {79, 59}, {33, 17}})
    EXPECT_EQ(preview[j * 80 + i], at(0, 2 * i, 2 * j)) << i << "," << j;
  show(w);
  update(w);
  EXPECT_TRUE(aviplay_panel.spare.empty());
  EXPECT_EQ(aviplay_panel.previews.done[0], 0);
  // Not rendered since: the hook renders the deck once into its own frame.
  std::fill(aviplay_panel.previews.pic[0].pixels, aviplay_panel.previews.pic[0].pixels + 80 * 60 * 4, uint8_t(0));
  update(w);
  EXPECT_FALSE(aviplay_panel.spare.empty());
  EXPECT_EQ(preview[17 * 80 + 33], at(0, 66, 34));
  // Bar: loop 10..30 of 49 gives pixels 32..97 in deck 0's loop colour.
  for (const auto& [x, colour] : {std::pair{0, 0x808080u}, {31, 0x808080u}, {32, 0x9B1919u}, {97, 0x9B1919u},
                                  {98, 0x808080u}, {159, 0x808080u}})
    EXPECT_EQ(gui_at(AVW_BAR_X + x, 12), colour) << x;
  EXPECT_EQ(gui_at(AVW_BAR_X + 165, 2), 0u);
  // Timecode of frame 12 at 25 fps: every glyph fits the 80 x 8 picture.
  const picture& tc = aviplay_panel.slot[0].timecode;
  int32_t tw, th;
  font_text_size(&tw, &th, 0, "00 : 00 : 00 . 480");
  ASSERT_LE(1 + tw, 80);
  int32_t last = -1;
  for (int32_t x = 0; x < 80; ++x)
    for (int32_t y = 0; y < 8; ++y)
      if (tc.pixels[y * 80 + x]) last = x;
  EXPECT_GT(last, tw - 6);
  // The current cell (Q) shows the live picture made from the preview.
  EXPECT_EQ(aviplay_panel.slot[0].current_cell, 0);
  const auto* live = reinterpret_cast<const uint32_t*>(aviplay_panel.slot[0].live.pixels);
  EXPECT_EQ(gui_at(8 + 1, AVW_GRID_Y + 1), live[37] & RGB);
  EXPECT_EQ(gui_at(8 + 35, AVW_GRID_Y + 26), live[36 * 27 - 1] & RGB);
  src_test::expect_panel_inside_cells(w);
}

TEST_F(AviWindow, CellClicksFollowTheRowOffsets) {
  gui_window* w = build();
  show(w);
  update(w);
  // A (cell 10) sits 7 pixels right in row 1: a click left of it misses.
  const int32_t y = AVW_GRID_Y + 27 + 5;
  click(w, 8 + 3, y);
  EXPECT_EQ(deck_state(0)->clip, -1);
  click(w, 8 + 7 + 3, y);
  EXPECT_EQ(deck_state(0)->clip, 2);
  update(w);
  EXPECT_EQ(aviplay_panel.slot[0].current_cell, 10);
  // W (cell 1) in the second window acts on the deck its side shows.
  attach(1, "aviplay");
  gui_side = 1, side_deck[1] = 1;
  gui_window* w2 = second_;
  show(w2);
  click(w2, 8 + 36 + 3, AVW_GRID_Y + 3);
  EXPECT_EQ(deck_state(1)->clip, -1);  // its keyboard is not filled yet
  update(w2);
  click(w2, 8 + 36 + 3, AVW_GRID_Y + 3);
  EXPECT_EQ(deck_state(1)->clip, 1);
  EXPECT_EQ(deck_state(0)->clip, 2);
}

// Pointer events through the GUI's input pass, which hands a drag to the
// widget that grabbed it.
TEST_F(AviWindow, ButtonsAndThePositionHandleThroughTheGui) {
  gui_window* w = build();
  apply(0, "file,one");
  deck_state(0)->frame = 12;
  gui_window_register(w);
  w->w = 46, w->h = 22;  // as its side's window embeds it
  show(w);
  update(w);
  auto pointer = [](int32_t x, int32_t y, int32_t left, int32_t left_click) {
    gui_in = gui_input_record{};
    gui_in.x = x, gui_in.y = y, gui_in.left = left, gui_in.left_click = left_click;
    gui_input();
    gui_in = gui_input_record{};
  };
  // Play backward (button 2 at 28), then bank unit 3 (cell 9, 10; 11 pixels
  // a button).
  pointer(AVW_BUTTONS_X + 28 + 5, AVW_BUTTONS_Y + 5, 1, 1);
  EXPECT_EQ(deck_state(0)->direction, 1);
  pointer(72 + 33 + 5, 80 + 5, 1, 1);
  EXPECT_EQ(deck_state(0)->bank, 3);
  // Frame 12 of 50 puts the position handle at pixel 12 x 159 / 49 = 38; a
  // grab there dragged 40 pixels right moves the deck to 49 x 78 / 159 = 24.
  update(w);
  const int32_t hx = AVW_BAR_X + 38;
  pointer(hx, 12, 1, 1);
  pointer(hx + 40, 12, 1, 0);
  pointer(hx + 40, 12, 0, 0);
  EXPECT_EQ(deck_state(0)->frame, 24);
  EXPECT_EQ(deck_state(0)->frame_start, 0);
  EXPECT_EQ(deck_state(0)->frame_end, 49);
  // Stop (button 7 at 92) empties the deck.
  pointer(AVW_BUTTONS_X + 92 + 5, AVW_BUTTONS_Y + 5, 1, 1);
  EXPECT_EQ(deck_state(0)->clip, -1);
}

}  // namespace
}  // namespace aviplay_test
