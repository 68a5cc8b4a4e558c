// The slider's panel pair: its callbacks on the template's bank, the key
// grid, the hook's live pictures, and the pair drawn and clicked on a GUI.
#include <algorithm>

#include "core/base/runstate.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/sources_windows.h"
#include "posteffects/kernels/tables.h"
#include "tests/sources/picture/panel_cells.h"
#include "tests/sources/picture/slider_fixture.h"

namespace {

using namespace src_test;

class SliderPanel : public SliderTest {
 protected:
  void SetUp() override {
    SliderTest::SetUp();
    gui_widgets_register();
    bilinear_weights_init();
  }
  void TearDown() override {
    gui_active = 0;
    gui_side = 0, side_deck[0] = side_deck[1] = 0;
    SliderTest::TearDown();  // the module reset frees the pair
    gui_cells_reset();
    gui_draw_reset();
    gui_state_reset();
    gui_services_reset();
    widget_types_reset();
    gui_widget_assets_reset();
  }
  // A GUI of w x h pixels with a font whose glyph rows all hold the
  // character's code.
  void gui(int32_t w, int32_t h) {
    std::vector<uint8_t> font(GUI_FONT_BYTES);
    for (size_t i = 0; i < font.size(); ++i) font[i] = uint8_t(i / 8);
    items.push_back({"lumenvortex\\gui\\guidev7.fnt", font, PACK_FORM_PACKED});
    gui_pixels_.assign(size_t(w) * h, 0);
    gui_width = w, gui_height = h;
    gui_svc.dirty_rect = gui_svc.dirty_rect_merge = [](int32_t, int32_t, int32_t, int32_t) {};
    gui_active = 1;
  }
  // The pack opened, the GUI started over it, then the slider loaded from
  // the main list (thumbnails made, as the GUI is on).
  void gui_start_after_pack(const std::string& main_list) {
    open_pack();
    gui_setup_init();
    gui_pixels = gui_pixels_.data();
    gui_pitch = gui_width * 4;
    list_file("", main_list);
    load({"slider"});
  }
  uint32_t gui_at(int32_t x, int32_t y) const { return gui_pixels_[size_t(y) * gui_width + x] & RGB; }
  source_call build() {
    source_call rec = call(src_slider, MSG_BUILD_GUI);
    EXPECT_NE(rec.panel, nullptr);
    EXPECT_NE(rec.panel2, nullptr);
    return rec;
  }
  // Window w drawn whole, and one GUI update of it, as the GUI runs a
  // cloned window with hooks: the deck's state in, its copies in, and both
  // back out.
  static void show(gui_window* w) { pass(w, [w] { gui_window_show(w); }); }
  static void update(gui_window* w) { pass(w, [w] { gui_window_update(w); }); }
  template <class F>
  static void pass(gui_window* w, F run) {
    panel_pass(w, run);
  }
  // A left click at GUI pixel (x, y) on window w at (0, 0).
  static void click(gui_window* w, int32_t x, int32_t y) {
    gui_in = gui_input_record{};
    gui_in.x = x, gui_in.y = y, gui_in.left = gui_in.left_click = 1;
    pass(w, [w] {
      const gui_hook post = w->post_hook;
      w->post_hook = nullptr;  // the pass runs it after the copies are out
      gui_window_mouse(w);
      w->post_hook = post;
    });
    gui_in = gui_input_record{};
  }
  std::vector<uint32_t> gui_pixels_;
};

// Top-left GUI pixel of a key cell of a pair window at (0, 0): the grid
// starts at cell (1, 8).
constexpr int32_t SLIDER_ROW_SHIFTS[4] = {0, 0, 7, 28};
int32_t slider_cell_x(int32_t col, int32_t row) { return 8 + col * 36 + SLIDER_ROW_SHIFTS[row]; }
int32_t slider_cell_y(int32_t row) { return 64 + row * 27; }

TEST_F(SliderPanel, TimeOrderAndBlendCallbacksActOnTheTemplatesBank) {
  bank("a", 1);
  ready("1 a 1000 0\n");
  for (auto* get : {slider_still_get, slider_cross_get, slider_rand_get, slider_blend_get}) EXPECT_EQ(get(), 0);
  slider_still_set(7);  // no bank: nothing
  EXPECT_EQ(slider.banks[1].still, 1000);
  slider.templ.bank = 1;
  slider_still_set(100);
  EXPECT_EQ(slider.banks[1].still, 40);  // the cross is 0
  slider_cross_set(25);
  EXPECT_EQ(slider.banks[1].cross, 1000);
  slider_still_set(100);
  EXPECT_EQ(slider.banks[1].still, 4000);
  EXPECT_EQ(slider_still_get(), 100);
  slider.banks[1].still = 0;
  slider_cross_set(3);
  EXPECT_EQ(slider.banks[1].cross, 40);
  slider_blend_set(2);
  EXPECT_EQ(slider_blend_get(), 2);
  EXPECT_EQ(slider.banks[1].blend, 2);
}

TEST_F(SliderPanel, BankTextAndGrid) {
  const std::string long_name(40, 'q');
  bank("photos", 1);
  bank(long_name, 1);
  list_file("empty", "");
  ready("1 photos 10 10\nq " + long_name + " 10 10\nm empty 10 10\n");
  EXPECT_EQ(std::string(slider_bank_text(0, nullptr)), "~174~none~175~" + std::string(19, ' '));
  slider.templ.bank = 26;  // Q
  EXPECT_EQ(std::string(slider_bank_text(0, nullptr)), std::string(33, 'Q'));
  slider.templ.bank = 1;
  EXPECT_EQ(std::string(slider_bank_text(0, nullptr)), "PHOTOS" + std::string(27, ' '));
  build();
  for (int32_t i = 0; i < SLIDER_GRID_CELLS; ++i) {
    const int32_t want = i == 0 ? 1 : i == 10 ? 26 : -1;  // key 1, key Q; M has no pictures
    EXPECT_EQ(slider.key_grid[i], want) << i;
    EXPECT_EQ(slider_cell_active(i), want != -1) << i;
  }
  // Each row's cells are shifted: 0, 0, 7 and 28 pixels.
  for (int32_t row = 0; row < 4; ++row) {
    const int32_t i = row * 10 + 2, x = 100, y = 50, left = x + SLIDER_ROW_SHIFTS[row];
    for (const auto& [px, py, hit] : {std::tuple{left, y, 1}, {left + 35, y + 26, 1}, {left - 1, y, 0},
                                      {left + 36, y, 0}, {left, y + 27, 0}}) {
      gui_in.x = px, gui_in.y = py;
      EXPECT_EQ(slider_cell_hit(i, x, y), hit) << row << " " << px << "," << py;
    }
  }
  gui_in = gui_input_record{};
}

TEST_F(SliderPanel, HookSelectsTheBanksCellAndMakesItsPictureFromTheDecksPreview) {
  bank("a", 2);
  ready("w a 1000 100\n");
  gui_active = 1;
  attach(1, "slider");
  key(1, 'W');
  step(1, 20);
  side_deck[0] = 1;
  build();
  slot_state_save_default(1);  // the GUI's pre-update hook
  uint32_t* const main_frame = gfx_frame;
  uint32_t* work = *slot_frame(FRAME_ROLE_WORK, 1);
  std::fill(work, work + W * H, 0x123456u);
  rec_clock = 5000;
  slider_panel_hook(HOOK_UPDATE);
  EXPECT_EQ(slider.win[0].selected, 11);  // W: row 1, column 1
  EXPECT_EQ(slider.win[0].selected_at, 5000);
  EXPECT_EQ(slider.win[1].selected, -1);
  EXPECT_EQ(gfx_frame, main_frame);
  EXPECT_EQ(work[W + 2] & RGB, place(2, 1, 1));  // rendered once into the deck's work buffer
  const auto* preview = reinterpret_cast<const uint32_t*>(slider.previews[1].pixels);
  const auto* cell = reinterpret_cast<const uint32_t*>(slider.win[0].pic.pixels);
  EXPECT_EQ(preview[0] & RGB, place(0, 0, 1));
  EXPECT_EQ(cell[0], preview[0]);
  EXPECT_EQ(cell[36 * 27 - 1], preview[80 * 60 - 1]);
  EXPECT_EQ(slider.fresh[1], 0);
  // A render of the shown deck takes the preview itself; the hook then
  // renders nothing.
  std::fill(work, work + W * H, 0x123456u);
  render(1);
  EXPECT_EQ(slider.fresh[1], 1);
  rec_clock = 9000;
  slider_panel_hook(HOOK_UPDATE);
  EXPECT_EQ(work[0], 0x123456u);
  EXPECT_EQ(slider.fresh[1], 0);
  EXPECT_EQ(slider.win[0].selected_at, 5000);  // the same cell
  // No bank: nothing selected.
  slider.templ.bank = -1;
  slider_panel_hook(HOOK_UPDATE);
  EXPECT_EQ(slider.win[0].selected, -1);
}

class SliderPanelWide : public SliderPanel {
 protected:
  void SetUp() override {
    start(1280, 720);
    gui_widgets_register();
    bilinear_weights_init();
  }
};

// Two banks (one random) of 1280 x 720 and 640 x 960 pictures played in two
// decks, and the pair over a 1280 x 720 GUI with the sides' hooks: the
// thumbnails in their key cells, a black cell for a bank without pictures,
// a click on a cell and two on rand, the live cell with its blinking letter.
TEST_F(SliderPanelWide, PairOverAGuiShowsThumbnailsAndTakesClicks) {
  gui(1280, 720);
  bank("wide", 2);
  for (int k = 0; k < 2; ++k) slide("slider\\tall\\t" + std::to_string(k) + ".tga", 640, 960, 20 + k);
  list_file("tall", "t0.tga\nt1.tga\n");
  list_file("empty", "");
  gui_start_after_pack("1 wide 1000 500\nb tall 1000 500 rand\nz empty 10 10\n");
  ASSERT_NE(slider.banks[1].thumb.pixels, nullptr);
  ASSERT_NE(slider.banks[11].thumb.pixels, nullptr);
  attach(0, "slider");
  attach(1, "slider");
  key(0, '1');
  key(1, 'B');
  for (int f = 0; f < 3; ++f)
    for (int d : {0, 1}) {
      step(d, 20);
      render(d);
    }
  EXPECT_TRUE(shows(0, 1));
  EXPECT_EQ(st(1)->cur_pic.height, 1920);
  // The pair shown for an empty deck: every cell drawn by the grid.
  const source_call rec = build();
  gui_window* w = rec.panel;
  gui_window_hooks(w, panel_load_deck, panel_store_deck);
  side_deck[0] = 2;
  show(w);
  for (int k = 0; k < 2; ++k) update(w);
  // No bank: the preview area (cell 1, 0) shows pattern 10.
  {
    std::vector<uint32_t> shown;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 8; x < 88; ++x) shown.push_back(gui_at(x, y)), gui_pixels_[size_t(y) * 1280 + x] = 0;
    gui_fill_pattern(8, 0, 80, 60, 10);
    size_t k = 0;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 8; x < 88; ++x) ASSERT_EQ(shown[k++], gui_at(x, y)) << x << "," << y;
    EXPECT_NE(std::count(shown.begin(), shown.end(), 0u), std::ptrdiff_t(shown.size()));
  }
  for (const auto& [bank_no, col, row] : {std::tuple{1, 0, 0}, {11, 4, 3}}) {
    const auto* t = reinterpret_cast<const uint32_t*>(slider.banks[bank_no].thumb.pixels);
    const int32_t x = slider_cell_x(col, row), y = slider_cell_y(row);
    for (int32_t ty : {0, 26})
      for (int32_t tx : {0, 5, 35}) EXPECT_EQ(gui_at(x + tx, y + ty), t[ty * 36 + tx] & RGB) << bank_no;
  }
  // Z's bank has no pictures: a black cell that takes no click.
  const int32_t zx = slider_cell_x(0, 3), zy = slider_cell_y(3);
  gui_pixels_[size_t(zy + 3) * 1280 + zx + 3] = 0x777777;
  show(w);
  update(w);
  EXPECT_EQ(gui_at(zx + 3, zy + 3), 0u);
  click(w, zx + 3, zy + 3);
  EXPECT_EQ(slider.templ.bank, -1);
  // Deck 0 in the panel: a click on B's cell selects B, releases the deck's
  // pictures and restarts the bank; the deck plays on.
  side_deck[0] = 0;
  for (int k = 0; k < 3; ++k) step(0, 20);
  click(w, slider_cell_x(4, 3) + 10, slider_cell_y(3) + 10);
  EXPECT_EQ(st(0)->bank, 11);
  EXPECT_EQ(st(0)->cur_index, -1);
  EXPECT_EQ(st(0)->time, 0);
  for (int k = 0; k < 3; ++k) {
    step(0, 20);
    render(0);
  }
  EXPECT_NE(st(0)->cur_index, -1);
  // Two clicks on "rand" (cell 39, 3) give ordered play again.
  slider.banks[11].rand = 0;
  for (uint8_t want : {1, 0}) {
    update(w);
    click(w, 39 * 8 + 2, 3 * 8 + 2);
    EXPECT_EQ(slider.banks[11].rand, want);
  }
  // The selected cell: the deck's live picture with the letter in deck 0's
  // colour for the first half of each second after the selection.
  for (int32_t t : {20000, 20499, 20500, 21999, 22100}) {
    rec_clock = t;
    update(w);
    ASSERT_EQ(slider.win[0].selected, 34);
    bool letter = false;
    const int32_t x = slider_cell_x(4, 3) + 13, y = slider_cell_y(3) + 9;
    for (int32_t gy = y; gy < y + 8; ++gy)
      for (int32_t gx = x; gx < x + 8; ++gx) letter |= gui_at(gx, gy) == 0xFFAA80u;
    EXPECT_EQ(letter, (t - slider.win[0].selected_at) % 1000 < 500) << t;
  }
}

}  // namespace
