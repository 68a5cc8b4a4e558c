// The panels of the GIF maker, browser, painter and colours tools: both
// windows built over the standard frame, bounds taken from the frame and
// the fader-map list, and the callbacks the panels hold.
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/window.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/widgets.h"
#include "sources/3d/colours.h"
#include "sources/3d/view3d.h"
#include "tests/gui/tools/picture_tools_fixture.h"
#include "tests/sources/picture/panel_cells.h"

namespace {

using tools_test::ToolTest;

class ToolPanels : public ToolTest {
 public:
  void SetUp() override {
    ToolTest::SetUp();
    gui_widgets_register();
  }
  void TearDown() override {
    reset_tools();  // frees the panels while the widget types are registered
    widget_types_reset();
    gui_widget_assets_reset();
    gui_state_reset();
    ToolTest::TearDown();
  }
  static source_call build(source_entry entry) {
    source_call rec;
    entry(MSG_BUILD_GUI, &rec);
    return rec;
  }
  // The n-th widget of a type in the window (from 0).
  template <class T>
  static T* def_of_type(const gui_window* w, int32_t type, int n = 0) {
    for (gui_widget* g = w->widgets; g; g = g->next)
      if (g->type == type && n-- == 0) return static_cast<T*>(g->def);
    return nullptr;
  }
  static int widget_count(const gui_window* w) {
    int n = 0;
    for (const gui_widget* g = w->widgets; g; g = g->next) ++n;
    return n;
  }
  static void wheel_at(int32_t x, int32_t y, int32_t wheel) {
    gui_in = gui_input_record{};
    gui_in.x = x, gui_in.y = y, gui_in.wheel = wheel;
  }
};

TEST_F(ToolPanels, EachToolBuildsTwoClonedWindows) {
  struct row {
    source_entry entry;
    const char* title;
    int widgets;  // the standard frame included
  };
  for (const row r : {row{src_gifmaker, "GIFMAKER", 17}, row{src_browser, "BROWSER", 4},
                      row{src_painter, "QD-COLORS", 11}, row{src_colors, "QD-COLORS", 36}}) {
    SCOPED_TRACE(r.title);
    const source_call rec = build(r.entry);
    ASSERT_NE(rec.panel, nullptr);
    ASSERT_NE(rec.panel2, nullptr);
    EXPECT_NE(rec.panel, rec.panel2);
    EXPECT_STREQ(rec.panel->title, r.title);
    EXPECT_EQ(rec.panel->cloned, 1);
    EXPECT_EQ(widget_count(rec.panel), r.widgets);
    EXPECT_EQ(widget_count(rec.panel2), r.widgets);
    EXPECT_EQ(rec.panel->widgets->type, wt_custom);
    // A rebuild releases the windows first (no leak under the sanitizer).
    build(r.entry);
  }
}

TEST_F(ToolPanels, GifmakerFieldsReachTheFrameEdges) {
  const source_call rec = build(src_gifmaker);
  const auto* sx = def_of_type<wt_int_fmt_def>(rec.panel, wt_int_fmt, 0);
  const auto* sy = def_of_type<wt_int_fmt_def>(rec.panel, wt_int_fmt, 1);
  ASSERT_NE(sx, nullptr);
  EXPECT_EQ(sx->max, W - 1);
  EXPECT_EQ(sy->max, H - 1);
  EXPECT_EQ(sx->value, &gifmaker_template()->sx);
  const auto* menu = def_of_type<wt_text_menu_def>(rec.panel, wt_text_menu);
  ASSERT_NE(menu, nullptr);
  menu->on_click(1);
  EXPECT_EQ(gifmaker_template()->snap_request, 1);
}

TEST_F(ToolPanels, BrowserListIsBuiltAndClicked) {
  std::filesystem::create_directory("b");
  for (const char* n : {"a.png", "b.png", "c.png"}) std::ofstream(std::string("b/") + n);
  const source_call rec = build(src_browser);
  std::strcpy(browser_template()->path, (std::filesystem::current_path().string() + "/b/").c_str());
  auto* hook = def_of_type<wt_hook_def>(rec.panel, wt_hook);
  auto* list = def_of_type<wt_custom_def>(rec.panel, wt_custom, 1);
  ASSERT_NE(hook, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(hook->mask, uint32_t(HOOK_UPDATE));
  hook->hook(HOOK_UPDATE);  // builds the list
  ASSERT_EQ(browser_count, 5);  // "[/]", "..", three files
  EXPECT_EQ(list->cell_redraw, gui_redraw_frames);
  list->cell_redraw = 0;
  hook->hook(HOOK_UPDATE);  // the build left the list dirty
  EXPECT_EQ(list->cell_redraw, gui_redraw_frames);
  EXPECT_EQ(browser_dirty, 0);
  // A right click on the second column's first entry, past the list's end:
  // the cursor stops on the last entry, which gets tagged.
  gui_in = gui_input_record{};
  gui_in.x = 8 + 22 * 8 + 4, gui_in.y = 24 + 2;
  gui_in.right_click = 1;
  list->on_input(gui_in.x, gui_in.y, list);
  EXPECT_EQ(browser_cursor(), 4);
  EXPECT_TRUE(browser_list[4].flags & BROWSE_TAGGED);
  // A left click on row 2 of the first column moves the cursor there.
  gui_in = gui_input_record{};
  gui_in.x = 20, gui_in.y = 24 + 2 * 8 + 3;
  gui_in.left_click = 1;
  list->on_input(gui_in.x, gui_in.y, list);
  EXPECT_EQ(browser_cursor(), 2);
  // Outside the list area nothing happens.
  gui_in.x = 2;
  list->on_input(gui_in.x, gui_in.y, list);
  gui_in = gui_input_record{};
  EXPECT_EQ(browser_cursor(), 2);
}

TEST_F(ToolPanels, PainterMapFieldWheelAndThumbnail) {
  make_maps(3);
  const source_call rec = build(src_painter);
  const auto* field = def_of_type<wt_int_def>(rec.panel, wt_int);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->max, 2);
  auto* thumb = def_of_type<wt_picture_def>(rec.panel, wt_picture);
  ASSERT_NE(thumb, nullptr);
  painter_state* t = painter_template();
  t->map = 2;
  t->shown_map = -1;
  wheel_at(5, 5, 1);
  thumb->on_input(thumb);
  EXPECT_EQ(t->map, 0);
  wheel_at(40, 5, 1);  // off the thumbnail
  thumb->on_input(thumb);
  EXPECT_EQ(t->map, 0);
  thumb->redraw = 0;
  thumb->on_update(thumb);
  EXPECT_EQ(thumb->pic, &fadermaps[0].thumb);
  EXPECT_EQ(t->shown_map, 0);
  EXPECT_EQ(thumb->redraw, gui_redraw_frames);
  gui_in = gui_input_record{};
  // Without maps the thumbnail shows nothing and the wheel does nothing.
  drop_maps();
  thumb->on_update(thumb);
  EXPECT_EQ(thumb->pic, nullptr);
  wheel_at(5, 5, -1);
  thumb->on_input(thumb);
  EXPECT_EQ(t->map, 0);
  gui_in = gui_input_record{};
}

TEST_F(ToolPanels, ColoursBothCopiesEditTheViewersValues) {
  const source_call rec = build(src_colors);
  for (gui_window* w : {rec.panel, rec.panel2}) {
    const auto* band = def_of_type<wt_colour_def>(w, wt_colour);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->red, &col1[0]);
    EXPECT_EQ(band->blue, &col1[2]);
    const auto* size = def_of_type<wt_int_def>(w, wt_int, 1);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value, &view3d_dots[0].size);
    EXPECT_EQ(size->max, 39);
    const auto* zsub = def_of_type<wt_bar_def>(w, wt_bar, 6);
    ASSERT_NE(zsub, nullptr);
    EXPECT_STREQ(zsub->label, "z--");
    EXPECT_EQ(zsub->max, 512);
    EXPECT_EQ(zsub->value, &view3d_dots[0].zsub);
  }
  // An edit through the panel is what the viewer writes next.
  *def_of_type<wt_int_def>(rec.panel2, wt_int, 1)->value = 17;
  src_test::written.clear();
  source_call lines;
  lines.write_line = src_test::collect_line;
  view3d_write_lines(&lines, &view3d.templ);
  EXPECT_NE(std::find(src_test::written.begin(), src_test::written.end(), "dot1_size,17"), src_test::written.end());
  view3d_dots[0].size = 0;
}

// Every panel drawn and updated on a GUI at cell (4, 3), the browser's
// list holding long names in both columns: nothing leaves the panel's
// 46 x 22 cells.
TEST_F(ToolPanels, EveryPanelDrawsInsideItsCells) {
  std::filesystem::create_directory("l");
  for (int i = 0; i < 30; ++i) {
    const std::string n = "l/" + std::string(30 + i, char('a' + i % 26));
    if (i % 3) {
      std::ofstream(n + ".png");
    } else {
      std::filesystem::create_directory(n);
    }
  }
  std::strcpy(browser_template()->path, (std::filesystem::current_path().string() + "/l/").c_str());
  std::vector<uint8_t> font(GUI_FONT_BYTES);
  for (size_t i = 0; i < font.size(); ++i) font[i] = uint8_t(i / 8);
  items.push_back({"lumenvortex\\gui\\guidev7.fnt", font, PACK_FORM_PACKED});
  open_pack();
  make_maps(2);
  std::vector<uint32_t> pixels;
  src_test::panel_gui_start(pixels);
  for (source_entry entry : {src_gifmaker, src_browser, src_painter, src_colors}) {
    const source_call rec = build(entry);
    SCOPED_TRACE(rec.panel->title);
    src_test::expect_panel_inside_cells(rec.panel);
  }
  EXPECT_EQ(browser_count, 32);
  reset_tools();  // the panels go while the GUI is still there
  src_test::panel_gui_end();
}

}  // namespace
