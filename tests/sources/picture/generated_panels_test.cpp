// The one-window panels of copper, plasma, scratch and curves: the standard
// frame, each widget's place, range and the state line of the field it is
// bound to, and plasma's map menu.
#include <cstring>
#include <string>
#include <vector>

#include "gui/core/widget.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

// Builds a source's panel from the template state and proves each binding by writing through a
// widget's value pointer and reading the change back from the template. build sends the attach and
// then the panel message on one record, whose panel and default_state the tests go on to use.
// widget_at picks a widget by type and cell, and line_of asks the source itself to write the
// template as state lines. The widget types have to be registered before a panel is built.
class GeneratedPanels : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    gui_widgets_register();
  }
  void TearDown() override {
    SourceTest::TearDown();  // the source resets free their panels
    // Cleared last, so that the panels go while the widget types they were built from are still
    // registered.
    widget_types_reset();
    gui_widget_assets_reset();
  }
  // The template at its defaults, then the panel; panel2 keeps what the
  // engine put there.
  source_call build(source_entry entry) {
    clean();
    source_call rec = call(entry, MSG_ATTACH);
    // Emptied so that a panel found after the call must come from this build.
    rec.panel = nullptr;
    // A marker address instead of null: a source that set or cleared a second panel would change
    // it.
    rec.panel2 = &engine_panel2;
    entry(MSG_BUILD_GUI, &rec);
    return rec;
  }
  // Keeps the list order, so index 0 is the head of the window's list, where the frame is
  // expected.
  static std::vector<gui_widget*> widgets_of(const gui_window* w) {
    std::vector<gui_widget*> v;
    for (gui_widget* n = w->widgets; n; n = n->next) v.push_back(n);
    return v;
  }
  // Type and cell must all match; gives the first match in list order, or null.
  static gui_widget* widget_at(const gui_window* w, int32_t type, int32_t x, int32_t y) {
    for (gui_widget* n : widgets_of(w))
      if (n->type == type && n->x == x && n->y == y) return n;
    return nullptr;
  }
  // The template's state line of that name, or "?".
  static std::string line_of(source_entry entry, void* templ, const std::string& name) {
    // The collected lines are shared between calls, and a line left from an earlier call could be
    // found first.
    written.clear();
    source_call rec;
    // The template stands where a deck's own state would, so the source writes out the template.
    rec.state = templ;
    rec.write_line = collect_line;
    entry(MSG_WRITE_STATE, &rec);
    // The comma belongs to the prefix, so "alfa" does not match "alfa_time,5". For "alfa,17" the
    // value starts at 4 + 1 and is "17".
    for (const std::string& l : written)
      if (l.rfind(name + ",", 0) == 0) return l.substr(name.size() + 1);
    return "?";
  }
  gui_window engine_panel2{};
};

// A widget, its range and the state line its field writes.
struct placed {
  int32_t type, x, y;
  const char* line;
  // Doubles hold both the integer ranges of bars and the fractional ones of float widgets; the
  // latter are narrowed to float before comparing.
  double min, max;
};
struct panel_case {
  const char* name;
  source_entry entry;
  const char* title;
  // Catches widgets without a row. Copper has 42 rows and the frame, 43. Plasma has 12 rows, the
  // frame, two colour widgets and the menu, 16 of its 24; the other 8 are covered by this count
  // alone.
  size_t widgets;  // with the frame
  std::vector<placed> rows;
};

// Each row changes one field through its widget and expects the state line of that name to show
// it, so the binding is checked without knowing the state's layout.
TEST_F(GeneratedPanels, OneWindowOfTheFrameAndWidgetsBoundToTheTemplate) {
  const std::vector<panel_case> cases = {
      {"copper",
       src_copper,
       "JZ-COPPER",
       43,
       {{wt_bar, 1, 0, "bar_cnt", 1, 32},        {wt_bar, 6, 0, "bar_size", 1, 128},
        {wt_bar, 11, 0, "time2", 1, 20000},      {wt_bar, 16, 0, "amp2", 1, 64},
        {wt_bar, 21, 0, "time1", 1, 20000},      {wt_bar, 26, 0, "mul1", 1, 2048},
        {wt_bar, 31, 0, "alfa", 0, 128},         {wt_bar, 36, 0, "alfa_time", 1, 20000},
        {wt_bar, 39, 0, "alfa_amp", 0, 128},     {wt_bar, 43, 0, "levels", 0, 255},
        {wt_bar, 1, 10, "x", 0, 1280},           {wt_bar, 2, 10, "y", 0, 720},
        {wt_bar, 3, 10, "w", 0, W},              {wt_bar, 4, 10, "h", 0, H},
        {wt_bar, 6, 10, "sx", 1, 20000},         {wt_bar, 7, 10, "ax", 0, 640},
        {wt_bar, 8, 10, "sy", 1, 20000},         {wt_bar, 9, 10, "ay", 0, 480},
        {wt_bar, 10, 10, "sw", 1, 20000},        {wt_bar, 11, 10, "aw", 0, 640},
        {wt_bar, 12, 10, "sh", 1, 20000},        {wt_bar, 13, 10, "ah", 0, 480},
        {wt_bar, 15, 10, "col_r", 0, 255},       {wt_bar, 16, 10, "col_rs", 1, 20000},
        {wt_bar, 17, 10, "col_ra", 0, 255},      {wt_bar, 18, 10, "col_rm", 0, 3000},
        {wt_bar, 20, 10, "col_g", 0, 255},       {wt_bar, 21, 10, "col_gs", 1, 20000},
        {wt_bar, 22, 10, "col_ga", 0, 255},      {wt_bar, 23, 10, "col_gm", 0, 3000},
        {wt_bar, 25, 10, "col_b", 0, 255},       {wt_bar, 26, 10, "col_bs", 1, 20000},
        {wt_bar, 27, 10, "col_ba", 0, 255},      {wt_bar, 28, 10, "col_bm", 0, 3000},
        {wt_bar, 30, 10, "shade_size", 32, 256}, {wt_toggle, 35, 10, "keep_bg", 0, 1},
        {wt_toggle, 35, 12, "clear_bg", 0, 1},   {wt_toggle, 35, 14, "erase", 0, 1},
        {wt_toggle, 35, 16, "time_ds", 0, 1},    {wt_toggle, 35, 18, "dir_h", 0, 1},
        {wt_toggle, 35, 19, "dir_v", 0, 1},      {wt_toggle, 35, 21, "shade", 0, 1}}},
      {"plasma",
       src_plasma,
       "BLACK",
       24,
       {{wt_bar, 1, 10, "plasma1_tx", 200, 20000},    {wt_bar, 4, 10, "plasma1_ty", 200, 20000},
        {wt_bar, 10, 10, "plasma2_tx", 200, 20000},   {wt_bar, 14, 10, "plasma2_ty", 200, 20000},
        {wt_float, 18, 1, "plasma1_s1x", 0.1, 6.2831855}, {wt_float, 18, 4, "plasma1_s2y", 0.1, 6.2831855},
        {wt_float, 18, 5, "plasma1_p1x", 0.001, 1},   {wt_float, 18, 8, "plasma1_p2y", 0.001, 1},
        {wt_float, 28, 2, "plasma2_s2x", 0.1, 6.2831855}, {wt_float, 28, 3, "plasma2_s1y", 0.1, 6.2831855},
        {wt_float, 28, 6, "plasma2_p2x", 0.001, 1},   {wt_float, 28, 7, "plasma2_p1y", 0.001, 1}}},
      {"scratch", src_scratch, "BLACK", 1, {}},
      {"curves", src_curves, "BLACK", 1, {}},
  };
  for (const panel_case& c : cases) {
    SCOPED_TRACE(c.name);
    const source_call rec = build(c.entry);
    // Fatal, because the window is dereferenced from here on.
    ASSERT_NE(rec.panel, nullptr);
    EXPECT_EQ(rec.panel2, &engine_panel2);
    const gui_window* w = rec.panel;
    EXPECT_STREQ(w->title, c.title);
    EXPECT_EQ(w->cloned, 0);
    const std::vector<gui_widget*> n = widgets_of(w);
    ASSERT_EQ(n.size(), c.widgets);
    EXPECT_EQ(n[0]->type, wt_custom);
    // The OR is 0 only when both coordinates are 0.
    EXPECT_EQ(n[0]->x | n[0]->y, 0);
    EXPECT_EQ(static_cast<wt_custom_def*>(n[0]->def)->draw_pixels, gui_panel_backdrop);
    EXPECT_EQ(static_cast<wt_custom_def*>(n[0]->def)->draw_cells, gui_panel_clear);
    for (const placed& p : c.rows) {
      SCOPED_TRACE(p.line);
      gui_widget* k = widget_at(w, p.type, p.x, p.y);
      ASSERT_NE(k, nullptr);
      std::string want;
      // The 17 goes straight into the field, past the widget's range: it is below the minimum of
      // shade_size (32) and plasma1_tx (200), and the state line must still give it unchanged.
      if (p.type == wt_bar) {
        auto* d = static_cast<wt_bar_def*>(k->def);
        EXPECT_EQ(d->min, p.min);
        EXPECT_EQ(d->max, p.max);
        *d->value = 17;
        want = "17";
      } else if (p.type == wt_toggle) {
        // Flipping makes the expected text differ from the default whichever that is: 0 becomes
        // "1", 1 becomes "0".
        auto* d = static_cast<wt_toggle_def*>(k->def);
        *d->value = uint8_t(1 - *d->value);
        want = std::to_string(*d->value);
      } else {
        auto* d = static_cast<wt_float_def*>(k->def);
        EXPECT_FLOAT_EQ(d->min, float(p.min));
        EXPECT_FLOAT_EQ(d->max, float(p.max));
        *d->value = 0.25f;
        // 0.25 is exact in binary, so six decimals print without rounding.
        want = "0.250000";
      }
      EXPECT_EQ(line_of(c.entry, rec.default_state, p.line), want);
    }
  }
}

TEST_F(GeneratedPanels, PlasmaColoursAndMapMenu) {
  const source_call rec = build(src_plasma);
  const int32_t* templ = static_cast<const int32_t*>(rec.default_state);  // col1 b, g, r, col2 b, g, r
  for (int k = 0; k < 2; ++k) {
    auto* d = static_cast<wt_colour_def*>(widget_at(rec.panel, wt_colour, k ? 10 : 1, 1)->def);
    *d->red = 11 + k, *d->green = 22 + k, *d->blue = 33 + k;
    // Blue is stored first. For k = 1, red 12 lands in templ[5], green 23 in templ[4] and blue 34
    // in templ[3].
    EXPECT_EQ(templ[3 * k + 2], 11 + k);
    EXPECT_EQ(templ[3 * k + 1], 22 + k);
    EXPECT_EQ(templ[3 * k], 33 + k);
  }
  auto* menu = reinterpret_cast<wt_text_menu_of<2>*>(widget_at(rec.panel, wt_text_menu, 18, 10)->def);
  EXPECT_EQ(menu->head.on_click, plasma_gen_menu);
  EXPECT_STREQ(menu->items[0].label, "gen1");
  EXPECT_STREQ(menu->items[1].label, "gen2");
  EXPECT_EQ(menu->items[1].x, 6);
  // The request flags follow the sixteen waves and four periods.
  const uint8_t* flags = reinterpret_cast<const uint8_t*>(templ + 6 + 4 + 16);
  // The flags are single bytes from byte 26 * 4 = 104 on. The second item is clicked first, while
  // flag 0 is still clear, to show that it raises its own flag only.
  menu->head.on_click(1);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 1);
  menu->head.on_click(0);
  EXPECT_EQ(flags[0], 1);
}

}  // namespace
