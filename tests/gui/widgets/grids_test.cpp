// Icon grids, button grids, drag strips and picture tabs.
#include <algorithm>

#include "tests/gui/widgets/widget_fixture.h"

namespace {

class GridWidgets : public WidgetTest {
 protected:
  // An icon grid added, drawn and through its repaint.
  void repainted(wt_icon_grid_def* d) {
    add(d, wt_icon_grid);
    show();
    update();
    update();
  }
};

// An icon grid of 8 x 8 cells 46 pixels apart; items of 20 x 20 pixels,
// cell 5 empty. draw and on_click record; hit returns 7 on an item.
struct icons {
  static inline std::vector<std::string> drawn;
  static int32_t exists(int32_t i) { return i != 5; }
  static void draw(int32_t i, int32_t e, int32_t x, int32_t y, int32_t h) {
    drawn.push_back(std::to_string(i) + " " + std::to_string(e) + " " + std::to_string(x) + "," + std::to_string(y) +
                    " " + std::to_string(h));
  }
  static void on_click(int32_t i, int32_t hit, int32_t button) {
    calls.push_back("click " + std::to_string(i) + " " + std::to_string(hit) + " " + std::to_string(button));
  }
  static int32_t hit(int32_t, int32_t x, int32_t y) { return gui_hit(x, y, x + 19, y + 19) ? 7 : 0; }
  static wt_icon_grid_def grid() {
    drawn.clear();
    return {8, 8, 0, 0, exists, 46, 46, draw, on_click, hit, "^HELP^", -1, -1, 0};
  }
};

TEST_F(GridWidgets, IconGridRepaintsEveryCellTwiceAfterADraw) {
  wt_icon_grid_def d = icons::grid();
  add(&d, wt_icon_grid);
  show();
  for (int pass = 0; pass < 3; pass++) update();
  ASSERT_EQ(icons::drawn.size(), 128u);
  for (size_t k = 0; k < 128; k++)
    EXPECT_EQ(icons::drawn[k].substr(0, icons::drawn[k].find(' ')), std::to_string(k % 64));
  // In absolute pixels, with the hit test of the update pass.
  EXPECT_EQ(icons::drawn[9], "9 1 62,54 0");
  EXPECT_EQ(icons::drawn[5], "5 0 246,8 0");
  EXPECT_EQ(d.hover, -1);
  EXPECT_EQ(d.previous, -1);
}

TEST_F(GridWidgets, IconGridMovesItsHighlightAndDropsItOffTheGrid) {
  wt_icon_grid_def d = icons::grid();
  repainted(&d);
  pointer(3 * 46 + 5, 5, false);
  EXPECT_EQ(d.hover, 3);
  update();
  update();
  icons::drawn.clear();
  pointer(4 * 46 + 5, 5, false);
  EXPECT_EQ(d.previous, 3);
  EXPECT_EQ(d.hover, 4);
  for (int pass = 0; pass < 3; pass++) update();
  EXPECT_EQ(icons::drawn, (std::vector<std::string>{"4 1 200,8 1", "3 1 154,8 0", "4 1 200,8 1", "3 1 154,8 0"}));
  EXPECT_EQ(d.previous, -1);
  icons::drawn.clear();
  pointer(4 * 46 + 30, 5, false);  // between two items
  EXPECT_EQ(d.hover, -1);
  update();
  EXPECT_EQ(icons::drawn, std::vector<std::string>{"4 1 200,8 0"});
}

TEST_F(GridWidgets, IconGridKeepsItsHoverWhileRedrawingButPassesClicks) {
  wt_icon_grid_def d = icons::grid();
  repainted(&d);
  pointer(3 * 46 + 5, 5, false);
  pointer(4 * 46 + 5, 5, true);  // the counter of the last move still runs
  EXPECT_EQ(d.hover, 3);
  EXPECT_EQ(calls, std::vector<std::string>{"click 4 7 0"});
  calls.clear();
  gui_in = gui_input_record{};
  gui_in.x = WX * 8 + 46 + 5;
  gui_in.y = WY * 8 + 46 + 5;
  gui_in.left_click = gui_in.right_click = 1;
  gui_input();
  EXPECT_EQ(calls, (std::vector<std::string>{"click 9 7 0", "click 9 7 1"}));
  update();
  update();
  calls.clear();
  click(5 * 46 + 5);  // the empty cell
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(d.hover, -1);
}

// Artwork of three 8 x 8 buttons side by side, their four looks 8 rows
// apart; look s of button b is the colour 0x100 * b + s + 1.
struct artwork {
  picture pic{};
  artwork(int32_t w, int32_t h, uint32_t (*colour)(int32_t x, int32_t y)) {
    EXPECT_TRUE(gfx_picture_alloc32(&pic, w, h));
    uint32_t* p = reinterpret_cast<uint32_t*>(pic.pixels);
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++) p[y * w + x] = colour(x, y);
  }
  ~artwork() { gui_image_free(&pic); }
};

uint32_t look(int32_t b, int32_t s) { return uint32_t(0x100 * b + s + 1); }

TEST_F(GridWidgets, ButtonGridShowsFourLooksAndStoresTheClickedButton) {
  artwork art(24, 32, [](int32_t x, int32_t y) { return look(x / 8, y / 8); });
  int32_t selected = 2;
  wt_button_grid_of<3> d{
      {3, 4, 2, &art.pic, 8, -1, &selected, nullptr, nullptr},
      {{0, 0, 8, 8, -1, 0, "", 0, 0}, {8, 0, 8, 8, -1, 0, "", 0, 0}, {16, 0, 8, 8, 40, 10, "", 0, 0}}};
  add(&d, wt_button_grid);
  show();
  update();
  // C0 (16, 8) plus (dx, dy) (4, 2) plus the button's position.
  EXPECT_EQ(px(20, 10), look(0, 0));
  EXPECT_EQ(px(35, 17), look(1, 0));
  EXPECT_EQ(px(60, 20), look(2, 1));
  pointer(4 + 40 + 3, 2 + 10 + 3, false);
  EXPECT_EQ(d.head.hover, 2);
  update();
  EXPECT_EQ(px(60, 20), look(2, 3));
  EXPECT_EQ(px(20, 10), look(0, 0));
  click(4 + 7, 2);
  EXPECT_EQ(selected, 0);
  update();
  EXPECT_EQ(px(20, 10), look(0, 3));
  EXPECT_EQ(px(60, 20), look(2, 0));
  // Without a selected variable the callbacks say and hear.
  d.head.selected = nullptr;
  d.head.is_on = [](int32_t i) { return int32_t(i == 1); };
  d.head.on_click = [](int32_t i) { calls.push_back("on " + std::to_string(i)); };
  click(4 + 8 + 1, 2);
  EXPECT_EQ(calls, std::vector<std::string>{"on 1"});
  update();
  EXPECT_EQ(px(28, 10), look(1, 3));
}

// A strip whose handle is the variable at; every set_pos is recorded.
struct strip {
  static inline int32_t at = 100;
  static int32_t get(int32_t) { return at; }
  static void set(int32_t p, int32_t width) {
    calls.push_back("set " + std::to_string(p) + " " + std::to_string(width));
    at = p;
  }
  static void draw(int32_t x, int32_t y) { calls.push_back("draw " + std::to_string(x) + "," + std::to_string(y)); }
  static int32_t grab(int32_t p, int32_t zero) { return zero == 0 && p == at; }
};

TEST_F(GridWidgets, DragStripMovesByThePointersTravelWithinTheStrip) {
  strip::at = 100;
  wt_drag_strip_def d{1552, strip::get, strip::set, strip::draw, strip::grab, nullptr, "^HELP^", -1, 0, 0};
  add(&d, wt_drag_strip);
  show();
  update();
  EXPECT_EQ(calls, std::vector<std::string>{"draw 116,8"});
  calls.clear();
  click(105);
  EXPECT_EQ(gui_capture, 1);
  EXPECT_EQ(d.dragging, 1);
  const struct {
    int x;
    const char* set;
  } moves[] = {{205, "set 200 1552"}, {1700, "set 1551 1552"}, {-3, "set 0 1552"}, {106, "set 101 1552"}};
  for (const auto& m : moves) {
    calls.clear();
    hold(m.x, 3);
    EXPECT_EQ(calls, std::vector<std::string>{m.set}) << m.x;
  }
  update();  // a drag keeps the position of the grab
  EXPECT_EQ(d.position, 100);
  pointer(150, 3, false);  // released
  EXPECT_EQ(gui_capture, 0);
  EXPECT_EQ(d.dragging, 0);
  // A handle that goes away ends the drag too.
  update();
  click(strip::at);
  ASSERT_EQ(gui_capture, 1);
  strip::at = -1;
  calls.clear();
  hold(150, 3);
  EXPECT_EQ(gui_capture, 0);
  EXPECT_EQ(d.dragging, 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(GridWidgets, DragStripJumpsToAClickWhenAsked) {
  strip::at = 100;
  wt_drag_strip_def d{1552, strip::get, strip::set, strip::draw, strip::grab, [] { return int32_t(1); }, "", -1, 0, 0};
  add(&d, wt_drag_strip);
  show();
  update();
  calls.clear();
  click(40);  // moved there, and grabbed where it now is
  EXPECT_EQ(calls, std::vector<std::string>{"set 40 1552"});
  EXPECT_EQ(d.position, 40);
  EXPECT_EQ(gui_capture, 1);
}

TEST_F(GridWidgets, TabsShowTheSelectedLookAndTheLastTabHitWins) {
  // Rows 0-7 the selected looks, 8-15 the plain ones.
  artwork art(32, 16, [](int32_t x, int32_t y) { return uint32_t(x / 10 * 0x10 + (y < 8 ? 1 : 2)); });
  wt_image_tabs_of<3> d{{3, 0, 1, &art.pic, 8, 0, [](int32_t i) { calls.push_back("tab " + std::to_string(i)); }, -1},
                        {{0, 0, 9, 7, ""}, {10, 0, 19, 7, ""}, {15, 0, 24, 7, ""}}};
  add(&d, wt_image_tabs);
  show();
  update();
  EXPECT_EQ(px(16, 9), 0x01u);
  EXPECT_EQ(px(27, 9), 0x12u);
  click(3);  // the selected tab: nothing
  EXPECT_TRUE(calls.empty());
  click(17, 2);  // on tabs 1 and 2: each is selected in turn
  EXPECT_EQ(calls, (std::vector<std::string>{"tab 1", "tab 2"}));
  EXPECT_EQ(d.head.selected, 2);
  calls.clear();
  click(22, 2);  // on the selected tab 2 only
  EXPECT_TRUE(calls.empty());
  update();
  update();
  EXPECT_EQ(px(16, 9), 0x02u);
  EXPECT_EQ(px(35, 9), 0x11u);
  d.head.selected = 0;
  update();  // the countdown ran out: nothing drawn
  EXPECT_EQ(px(16, 9), 0x02u);
}

TEST_F(GridWidgets, NullArtworkLogsAndEmptyWidgetsDoNothing) {
  wt_button_grid_of<1> buttons{{1, 0, 0, nullptr, 8, -1, nullptr, nullptr, nullptr}, {{0, 0, 8, 8, -1, 0, "", 0, 0}}};
  wt_image_tabs_of<1> tabs{{1, 0, 0, nullptr, 8, 0, nullptr, -1}, {{0, 0, 9, 7, ""}}};
  add(&buttons, wt_button_grid);
  add(&tabs, wt_image_tabs, WX, WY + 2);
  wt_icon_grid_def grid = icons::grid();
  grid.columns = 0;
  add(&grid, wt_icon_grid, WX, WY + 4);
  wt_image_tabs_of<1> no_tabs{{0, 0, 0, nullptr, 8, 0, nullptr, -1}, {{0, 0, 9, 7, ""}}};
  add(&no_tabs, wt_image_tabs, WX, WY + 6);
  const std::vector<uint32_t> before = pixels;
  log_capture log;
  show();
  update();
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"NULLPIC", "NULLPIC"}));
  EXPECT_EQ(pixels, before);
  click(3);
  click(3, 8 * 4 + 3);
  EXPECT_TRUE(icons::drawn.empty());
  EXPECT_TRUE(calls.empty());
}

TEST_F(GridWidgets, PrivateCopiesHoldCountedItemsOfButtonsAndTabsOnly) {
  wt_button_grid_of<3> buttons{};
  buttons.head.count = 3;
  wt_image_tabs_of<3> tabs{};
  tabs.head.count = 2;
  wt_image_tabs_of<3> no_tabs{};
  wt_menu_of<3> menu{};
  const struct {
    void* def;
    int32_t type;
    size_t size;
  } rows[] = {
      {&buttons, wt_button_grid, sizeof(wt_button_grid_def) + 3 * sizeof(button_grid_item)},
      {&tabs, wt_image_tabs, sizeof(wt_image_tabs_def) + 2 * sizeof(image_tab_item)},
      {&no_tabs, wt_image_tabs, sizeof(wt_image_tabs_def)},
      {&menu, wt_menu, sizeof(wt_menu_def)},
  };
  for (const auto& r : rows) {
    gui_widget n{r.type, 0, 0, 1, r.def, nullptr, 0, nullptr};
    EXPECT_EQ(widget_def_size(&n), r.size) << r.type;
  }
}

}  // namespace
