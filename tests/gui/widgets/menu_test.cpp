// The pull-down menu: titles, boxes, separators, cascading sub-menus, the
// pointer held over them, and the menu of the data.
#include "tests/gui/widgets/widget_fixture.h"

namespace {

constexpr menu_item FILE_ITEMS[] = {{"open", "o"}, {"-", ""}, {"save", "s"}, {nullptr, nullptr}};
constexpr menu_item EDIT_ITEMS[] = {{"cut", "none"}, {"copy", "dup"}, {nullptr, nullptr}};
constexpr menu_item ONE_ITEMS[] = {{"x1", ""}, {nullptr, nullptr}};
constexpr menu_item TWO_ITEMS[] = {{"y1", ""}, {"y2", ""}, {nullptr, nullptr}};

// A bar of "file" (columns 0-5) and "edit" (6-11); "edit"'s second item
// names two sub-menus.
class MenuWidget : public WidgetTest {
 protected:
  bool cleared(int dx, int dy, int w, int h) const {
    for (int r = dy; r < dy + h; r++)
      for (int c = dx; c < dx + w; c++)
        if (glyph(c, r) != 255) return false;
    return true;
  }

  menu_record file{"file", "id-file", nullptr, "", -1, FILE_ITEMS};
  menu_record edit{"edit", "id-edit", nullptr, "", -1, EDIT_ITEMS};
  menu_record one{"one", "id-one", "dup", "", -1, ONE_ITEMS};
  menu_record two{"two", "id-two", "dup", "", -1, TWO_ITEMS};
  wt_menu_of<5> bar{{nullptr, nullptr, 0, 0}, {&file, &edit, &one, &two, nullptr}};
};

TEST_F(MenuWidget, BarTitlesHitRectanglesAndTheSecondBox) {
  add(&bar, wt_menu);
  show();
  EXPECT_EQ(glyphs(0, 0, 12), " file  edit ");
  EXPECT_EQ(colour(0, 0), 0x20);
  const struct {
    int x;
    menu_record* open;
  } rows[] = {{0, &file}, {47, &file}, {48, &edit}, {95, &edit}, {96, nullptr}};
  for (const auto& r : rows) {
    bar.head.open = nullptr;
    hold(r.x, 3);
    EXPECT_EQ(bar.head.open, r.open) << r.x;
  }
  bar.head.open = &edit;
  update();
  EXPECT_EQ(glyphs(6, 0, 6), " EDIT ");
  EXPECT_EQ(colour(6, 0), 0x14);
  // The box: 4 + 2 cells wide from (6, 1), the first item at (7, 2).
  EXPECT_EQ(glyphs(6, 2, 6), " cut  ");
  EXPECT_EQ(glyphs(6, 3, 6), " copy ");
  EXPECT_EQ(colour(6, 1), 0x10);
  EXPECT_EQ(colour(11, 4), 0x10);
  EXPECT_TRUE(cleared(6, 5, 6, 1));
}

TEST_F(MenuWidget, ClickOnTheOpenTitleClosesAndAnyTitlePressClearsHighlights) {
  add(&bar, wt_menu);
  show();
  hold(50, 3, true);
  EXPECT_EQ(bar.head.open, &edit);
  edit.hovered = 1;
  one.hovered = 0;
  hold(50, 3, true);
  EXPECT_EQ(bar.head.open, nullptr);
  EXPECT_EQ(edit.hovered, -1);
  EXPECT_EQ(one.hovered, -1);
  hold(50, 3);  // held over it, no click: opens
  EXPECT_EQ(bar.head.open, &edit);
  hold(50, 3);  // and stays open
  EXPECT_EQ(bar.head.open, &edit);
  edit.hovered = 0;
  hold(10, 3, true);  // a click on another title opens that one
  EXPECT_EQ(bar.head.open, &file);
  EXPECT_EQ(edit.hovered, -1);
  pointer(50, 3, false);  // the button up: nothing
  EXPECT_EQ(bar.head.open, &file);
}

TEST_F(MenuWidget, SeparatorIsALineThatIsNeverHighlighted) {
  add(&bar, wt_menu);
  show();
  bar.head.open = &file;
  update();
  EXPECT_EQ(glyphs(0, 3, 6), std::string(6, char(0xc4)));
  EXPECT_EQ(colour(0, 3), 0x10);
  hold(8, 28);  // over the separator only
  EXPECT_EQ(file.hovered, -1);
  EXPECT_EQ(bar.head.changed, 0);
  hold(8, 36);
  EXPECT_EQ(file.hovered, 2);
  EXPECT_EQ(bar.head.changed, 1);
  update();
  EXPECT_EQ(glyphs(0, 4, 6), " SAVE ");
  EXPECT_EQ(colour(0, 4), 0xf7);
  EXPECT_EQ(colour(0, 2), 0x10);
}

TEST_F(MenuWidget, ItemsOpenTheFirstSubMenuTheyNameAndErasingClosesTheCascade) {
  add(&bar, wt_menu);
  show();
  bar.head.open = &edit;
  hold(56, 18);  // "cut" names no sub-menu
  EXPECT_EQ(edit.hovered, 0);
  update();
  EXPECT_TRUE(cleared(12, 1, 6, 6));
  hold(56, 26);  // "copy" names "one" and "two"
  EXPECT_EQ(edit.hovered, 1);
  update();
  // "one" cascades from the item's row: (12, 3), its item at (13, 4).
  EXPECT_EQ(glyphs(12, 4, 4), " x1 ");
  EXPECT_EQ(colour(12, 3), 0x10);
  EXPECT_TRUE(cleared(12, 6, 6, 1));
  hold(8 * 12 + 4, 8 * 4 + 2);  // into the sub-menu
  EXPECT_EQ(one.hovered, 0);
  EXPECT_EQ(edit.hovered, 1);
  update();
  EXPECT_EQ(glyphs(12, 4, 4), " X1 ");
  // Another menu opened: both boxes go, the titles swap their looks.
  hold(10, 3);
  update();
  EXPECT_TRUE(cleared(6, 1, 12, 5));
  EXPECT_EQ(colour(6, 0), 0x20);
  EXPECT_EQ(glyphs(0, 0, 6), " FILE ");
}

TEST_F(MenuWidget, HideClearsTheBoxesAndTheTitlesOnly) {
  add(&bar, wt_menu);
  show();
  bar.head.open = &edit;
  edit.hovered = 1;
  update();
  scribble(12, 0, 1);
  gui_widget_hide(&win_, &bar);
  EXPECT_TRUE(cleared(0, 0, 12, 1));
  EXPECT_TRUE(cleared(6, 1, 12, 5));
  EXPECT_EQ(glyph(12, 0), '.');
}

TEST_F(MenuWidget, DataMenuCascadesSetupEngineRightOfTheSetupBox) {
  menu_main.head = wt_menu_def{nullptr, nullptr, 0, 1};
  add(&menu_main, wt_menu);
  show();
  // The list: 11 + 2 cells wide, eight titles from row 1.
  EXPECT_EQ(glyphs(1, 1, 11), "lumenvortex");
  EXPECT_EQ(colour(0, 9), 0x20);
  hold(10, 26);  // over "setup"
  update();
  EXPECT_EQ(glyphs(1, 3, 5), "SETUP");
  EXPECT_EQ(colour(1, 3), 0x13);
  EXPECT_EQ(colour(0, 3), 0x10);
  // Its box right of the list, 7 + 2 wide; "engine" is item 2.
  EXPECT_EQ(glyphs(14, 3, 6), "engine");
  hold(8 * 14 + 4, 28);
  update();
  EXPECT_EQ(glyphs(13, 3, 9), " ENGINE  ");
  EXPECT_EQ(colour(13, 3), 0xf7);
  // "id-setup-engine" from the parent box's row, right of it.
  EXPECT_EQ(glyphs(22, 1, 14), " resolution   ");
  EXPECT_EQ(glyphs(22, 2, 14), " multi-thread ");
  EXPECT_EQ(colour(22, 0), 0x10);
  EXPECT_EQ(colour(35, 3), 0x10);
  EXPECT_TRUE(cleared(22, 4, 14, 1));
  gui_widget_hide(&win_, &menu_main);
  EXPECT_TRUE(cleared(0, 0, 36, 11));
}

}  // namespace
