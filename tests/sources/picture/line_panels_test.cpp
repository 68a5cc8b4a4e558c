// The panels of rotozoom, lumatron, picliner and picslicer: one table of
// every widget with its place, label, bound field and range, then the
// panels' callbacks on the template.
#include <cstddef>
#include <cstring>

#include "gui/core/widget.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "sources/3d/colours.h"
#include "tests/sources/picture/line_sources.h"

namespace {

using namespace src_test;

// A widget of source s (ROWS order) at cell (x, y): its label (a toggle's
// off text starts with it, a menu's first item or a button's text is it),
// the template field it binds (-1 none) with its range, or its callback.
struct widget_case {
  // Also the index into rec, so a row finds its panel and template by the same number.
  int s;
  int32_t type, x, y;
  const char* label;
  // A byte offset from the start of the template, compared as an address and not by value.
  ptrdiff_t field;
  // Compared for bars and integer widgets; a pad has only its x minimum and y maximum compared, a
  // toggle neither.
  int32_t min, max;
  // The null defaults let rows that bind a field end after the range; a button row has to pass
  // nullptr here to reach the next member.
  void (*menu)(int32_t) = nullptr;
  void (*button)() = nullptr;
};

// Each of these macros fixes the source number and takes the offset from the layout struct in
// line_sources.h, so a field moved in a source has to be moved there too.
#define RZ(t, x, y, l, f, lo, hi) {0, t, x, y, l, ptrdiff_t(offsetof(rotozoom_state, f)), lo, hi}
#define LT(t, x, y, l, f, lo, hi) {1, t, x, y, l, ptrdiff_t(offsetof(lumatron_state, f)), lo, hi}
#define PL(t, x, y, l, f, lo, hi) {2, t, x, y, l, ptrdiff_t(offsetof(picliner_state, f)), lo, hi}
#define PS(t, x, y, l, f, lo, hi) {3, t, x, y, l, ptrdiff_t(offsetof(picslicer_state, f)), lo, hi}
// One rotozoom layer of nine widgets with its top at row y. n counts from 1 and is pasted into
// names (x2, "dir2"), while the arrays take n - 1: RZ_LAYER(2, 10) puts the toggle at row 19 and
// binds dir[1]. The pad has no label to compare, hence nullptr.
#define RZ_LAYER(n, y)                                                                                   \
  RZ(wt_xy, 1, y, nullptr, x##n, -1024, 1024), RZ(wt_bar, 10, y, "anp", spin_period[n - 1], 0, 100000), \
      RZ(wt_toggle, 10, y + 9, "dir" #n, dir[n - 1], 0, 1), RZ(wt_bar, 14, y, "rot", angle[n - 1], 0, 256), \
      RZ(wt_bar, 18, y, "ant", angle_period[n - 1], 0, 50000), RZ(wt_bar, 22, y, "ans", angle_amp[n - 1], 0, 256), \
      RZ(wt_bar, 26, y, "zms", zoom[n - 1], 1, 256), RZ(wt_bar, 30, y, "zmt", zoom_period[n - 1], 0, 50000),   \
      RZ(wt_bar, 34, y, "zms", zoom_amp[n - 1], 0, 256)
// Row order does not matter, since widgets are looked up by place, but the list has to be
// complete: the number of rows per source is compared with the panel's widget count.
const widget_case widget_cases[] = {
    RZ(wt_bar, 38, 0, "al", alpha, 0, 255),
    RZ(wt_bar, 41, 0, "aT", alpha_period, 0, 50000),
    RZ(wt_bar, 44, 0, "aA", alpha_amp, 0, 255),
    RZ_LAYER(1, 0),
    RZ_LAYER(2, 10),
    LT(wt_int, 1, 2, "-x", dx1, -32, 32),
    LT(wt_int, 1, 3, "-y", dy1, -32, 32),
    LT(wt_bar, 1, 4, "1s", lo1, 0, 255),
    LT(wt_bar, 4, 4, "1e", hi1, 0, 255),
    LT(wt_int, 6, 2, "-x", dx2, -32, 32),
    LT(wt_int, 6, 3, "-y", dy2, -32, 32),
    LT(wt_bar, 6, 4, "2s", lo2, 0, 255),
    LT(wt_bar, 10, 4, "2e", hi2, 0, 255),
    LT(wt_toggle, 1, 11, "overlay", overlay, 0, 1),
    LT(wt_toggle, 1, 10, "keep bg", keep_bg, 0, 1),
    {1, wt_text_menu, 20, 10, "prev", -1, 0, 0, lumatron_pic1_step},
    LT(wt_int, 30, 10, "", pic1, -4, 1),  // two frame-sized pictures listed
    {1, wt_text_menu, 20, 11, "prev", -1, 0, 0, lumatron_pic2_step},
    LT(wt_int, 30, 11, "", pic2, -4, 1),
    {1, wt_button, 43, 21, "col", -1, 0, 0, nullptr, lumatron_col_take},
    PL(wt_bar, 1, 0, "cnt", v1, 1, 64),
    PL(wt_bar, 5, 0, "spd", v2, 1, 10000),
    PL(wt_bar, 9, 0, "sin", v3, 1, 20000),
    PL(wt_bar, 13, 0, "sam", v4, 0, 640),
    PL(wt_bar, 17, 0, "sml", v5, 0, 2000),
    PL(wt_bar, 21, 0, "x+", v6, 1, 4000),
    PL(wt_bar, 25, 0, "x+*", v7, 1, 20000),
    PL(wt_bar, 29, 0, "tps", v8, 1, 20000),
    PL(wt_bar, 33, 0, "pos", v9, 0, 512),
    PL(wt_bar, 37, 0, "m", v9_m, 0, 2000),
    PL(wt_bar, 40, 0, "s", v9_s, 1, 20000),
    PL(wt_bar, 43, 0, "a", v9_a, 0, 2000),
    PL(wt_bar, 21, 12, "al", v10, 0, 255),
    PL(wt_bar, 24, 12, "at", v11, 1, 20000),
    PL(wt_bar, 27, 12, "aa", v12, 0, 255),
    PL(wt_bar, 30, 12, "mm", v13, 0, 10000),
    PL(wt_toggle, 1, 10, "keep bg", keep_bg, 0, 1),
    PL(wt_toggle, 1, 12, "hor", hor, 0, 1),
    PL(wt_toggle, 1, 14, "ver", ver, 0, 1),
    PL(wt_toggle, 1, 16, "dirH", dirh, 0, 1),
    PL(wt_toggle, 1, 18, "dirV", dirv, 0, 1),
    {2, wt_text_menu, 20, 10, "prev", -1, 0, 0, picliner_menu_step},
    PS(wt_bar, 1, 0, "size", v1, 1, 320),
    PS(wt_bar, 6, 0, "sizs", v2, 1, 10000),
    PS(wt_bar, 11, 0, "siza", v3, 1, 320),
    PS(wt_bar, 16, 0, "sizm", v4, 0, 4000),
    PS(wt_bar, 21, 0, "sin1", v5, 1, 20000),
    PS(wt_bar, 26, 0, "mul1", v6, 1, 4000),
    PS(wt_bar, 31, 0, "sin2", v7, 1, 20000),
    PS(wt_bar, 36, 0, "mul2", v8, 1, 4000),
    PS(wt_bar, 41, 0, "shds", v9, 1, 128),
    {3, wt_text_menu, 1, 10, "<<", -1, 0, 0, picslicer_menu_step},
    PS(wt_toggle, 6, 10, "sh", shade, 0, 1),
    PS(wt_toggle, 12, 10, "H", dir_h, 0, 1),
    PS(wt_toggle, 16, 10, "V", dir_v, 0, 1),
    PS(wt_bar, 34, 10, "sk", skip, 0, 8),
    PS(wt_bar, 41, 10, "sa", skip_add, 0, 8),
    PS(wt_bar, 23, 10, "pal", photo_alfa, 0, 255),
    PS(wt_bar, 1, 12, "p x", pos_x, -128, 128),
    PS(wt_bar, 6, 12, "p y", pos_y, -128, 128),
    PS(wt_bar, 11, 12, "l x", level_x, -1024, 1024),
    PS(wt_bar, 16, 12, "l y", level_y, -1024, 1024),
    PS(wt_bar, 21, 12, "p2x", pos2_x, -128, 128),
    PS(wt_bar, 26, 12, "p2y", pos2_y, -128, 128),
    PS(wt_bar, 31, 12, "l2x", level2_x, -1024, 1024),
    PS(wt_bar, 36, 12, "l2y", level2_y, -1024, 1024),
    PS(wt_bar, 41, 12, "alfa", overlay_alfa, 0, 255),
    PS(wt_toggle, 1, 21, "kb", keep_bg, 0, 1),
    PS(wt_toggle, 7, 21, "3dplane", overlay, 0, 1),
    PS(wt_bar, 23, 21, "lvl", levels, 0, 255),
    {3, wt_button, 43, 21, "col", -1, 0, 0, nullptr, picslicer_colour_button},
};
#undef RZ_LAYER
#undef RZ
#undef LT
#undef PL
#undef PS

// Loads the four sources, builds a panel for each and keeps the records in ROWS order. The tests
// read widgets, ranges and callbacks from rec[s].panel, and the bound fields from
// rec[s].default_state. The button and menu callbacks take no state argument, so their effect is
// looked for in that same template.
class LinePanels : public LineSources {
 protected:
  void SetUp() override {
    LineSources::SetUp();
    gui_widgets_register();
    // Has to precede the builds: lumatron's picture widgets are expected to end at 1, the last
    // index of two listed pictures, so the pictures must be there already.
    ready();
    for (int s = 0; s < 4; ++s) {
      // Looked up by name, so the test does not depend on the order of the source table.
      source_row& row = source_rows[row_of(ROWS[s])];
      rec[s].name = row.name;
      row.entry(MSG_BUILD_GUI, &rec[s]);
    }
  }
  void TearDown() override {
    LineSources::TearDown();  // the source resets free their panels
    widget_types_reset();
    gui_widget_assets_reset();
  }
  // Null when no widget of that type stands at the cell.
  static gui_widget* widget_at(const gui_window* w, int32_t type, int32_t x, int32_t y) {
    for (gui_widget* n = w->widgets; n; n = n->next)
      if (n->type == type && n->x == x && n->y == y) return n;
    return nullptr;
  }
  source_call rec[4];
};

TEST_F(LinePanels, EveryWidgetInPlaceBoundToItsTemplateField) {
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(ROWS[s]);
    // The first three sources are expected to give a second panel and mark the first as cloned;
    // picslicer does neither.
    const bool pair = s < 3;
    ASSERT_NE(rec[s].panel, nullptr);
    EXPECT_EQ(rec[s].panel2 != nullptr, pair);
    EXPECT_STREQ(rec[s].panel->title, s == 1 ? "lumatron" : "BLACK");
    EXPECT_EQ(rec[s].panel->cloned, pair ? 1 : 0);
    int32_t placed = 0;
    for (const gui_widget* n = rec[s].panel->widgets; n; n = n->next) ++placed;
    int32_t listed = 1;  // the standard frame first
    // The comparison adds 1 for each row of this source. Rotozoom: 3 bars, two layers of 9 and the
    // frame make 22.
    for (const widget_case& c : widget_cases) listed += c.s == s;
    EXPECT_EQ(placed, listed);
    EXPECT_EQ(rec[s].panel->widgets->type, wt_custom);
  }
  for (const widget_case& c : widget_cases) {
    SCOPED_TRACE(std::string(ROWS[c.s]) + " " + std::to_string(c.type) + " at " + std::to_string(c.x) + "," +
                 std::to_string(c.y));
    const gui_widget* n = widget_at(rec[c.s].panel, c.type, c.x, c.y);
    ASSERT_NE(n, nullptr);
    // The second panel is compared by type and place only; bindings and ranges are read from the
    // first.
    if (rec[c.s].panel2) {
      EXPECT_NE(widget_at(rec[c.s].panel2, c.type, c.x, c.y), nullptr);
    }
    uint8_t* templ = static_cast<uint8_t*>(rec[c.s].default_state);
    // Menus and buttons bind nothing and get null. For rotozoom's "al" bar the offset of alpha is
    // 4, right after blend.
    void* field = c.field < 0 ? nullptr : templ + c.field;
    switch (c.type) {
      case wt_bar: {
        const auto* d = static_cast<const wt_bar_def*>(n->def);
        EXPECT_STREQ(d->label, c.label);
        // Comparing addresses tells apart two fields that happen to hold equal values.
        EXPECT_EQ(d->value, field);
        EXPECT_EQ(d->min, c.min);
        EXPECT_EQ(d->max, c.max);
        break;
      }
      case wt_int: {
        const auto* d = static_cast<const wt_int_def*>(n->def);
        EXPECT_STREQ(d->label, c.label);
        EXPECT_EQ(d->value, field);
        EXPECT_EQ(d->min, c.min);
        EXPECT_EQ(d->max, c.max);
        break;
      }
      case wt_toggle: {
        const auto* d = static_cast<const wt_toggle_def*>(n->def);
        EXPECT_EQ(d->value, field);
        EXPECT_EQ(std::string(d->off_text), std::string(c.label) + "~166~#05#~160~~161~");
        EXPECT_EQ(std::string(d->on_text), std::string(c.label) + "~166~#01#~162~~163~");
        break;
      }
      case wt_xy: {
        const auto* d = static_cast<const wt_xy_def*>(n->def);
        EXPECT_EQ(d->x_value, field);
        // The pad's y has no row of its own: it must be the int32_t directly after x, as y1
        // follows x1 in the layout.
        EXPECT_EQ(d->y_value, static_cast<int32_t*>(field) + 1);
        EXPECT_EQ(d->x_min, c.min);
        EXPECT_EQ(d->y_max, c.max);
        EXPECT_EQ(d->width, 65);
        EXPECT_EQ(d->backdrop, panel_pad_cross);
        break;
      }
      case wt_text_menu: {
        const auto* d = static_cast<const wt_text_menu_of<2>*>(n->def);
        EXPECT_EQ(d->head.on_click, c.menu);
        EXPECT_EQ(d->head.count, 2);
        EXPECT_STREQ(d->items[0].label, c.label);
        break;
      }
      case wt_button: {
        const auto* d = static_cast<const wt_button_def*>(n->def);
        EXPECT_STREQ(d->text, c.label);
        EXPECT_EQ(d->on_click, c.button);
        break;
      }
      default:
        // A row of a type without a case fails here instead of passing unchecked.
        ADD_FAILURE();
    }
  }
}

// Presses each button twice, with the bands at their start and then changed, and reads the three
// colour bytes from the template.
TEST_F(LinePanels, ColourButtonsTakeTheFirstColourBand) {
  const struct {
    int s;
    void (*press)();
    ptrdiff_t rgb;
  } buttons[] = {{1, lumatron_col_take, ptrdiff_t(offsetof(lumatron_state, col_r))},
                 {3, picslicer_colour_button, ptrdiff_t(offsetof(picslicer_state, col_r))}};
  for (const auto& b : buttons) {
    const uint8_t* rgb = static_cast<uint8_t*>(rec[b.s].default_state) + b.rgb;
    // Filled with 9 so that the 255s found below can only come from the press.
    std::memset(const_cast<uint8_t*>(rgb), 9, 3);
    b.press();  // white at start
    // A byte holds at most 255, so this sum is reached only when all three are 255.
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 3 * 255) << ROWS[b.s];
    // 300 does not fit a byte; the field is expected to keep the low eight bits, 300 - 256 = 44.
    col1[0] = 1, col1[1] = 2, col1[2] = 300;
    // A change in the second band, which must not show up in the result.
    col2[0] = 7;
    b.press();
    // Packs the three bytes into one number: 1 * 10000 + 2 * 100 + 44 = 10244.
    EXPECT_EQ(rgb[0] * 10000 + rgb[1] * 100 + rgb[2], 10244) << ROWS[b.s];
    // The next button expects white on its first press, so the bands go back to their start.
    colour_bands_reset();
  }
}

TEST_F(LinePanels, PhotoMenusStepTheTemplate) {
  // Picliner lists its 8-bit picture, then rotozoom's two and the two
  // frame-sized ones; picslicer the four.
  const struct {
    int s;
    void (*step)(int32_t);
    // The highest list index: picliner's 1 + 2 + 2 pictures end at 4, picslicer's four at 3.
    int32_t last;
  } menus[] = {{2, picliner_menu_step, 4}, {3, picslicer_menu_step, 3}};
  for (const auto& m : menus) {
    int32_t* photo = static_cast<int32_t*>(rec[m.s].default_state);  // the first field
    *photo = 0;
    // Item 0 steps back, and from 0 it wraps to the last picture; item 1 then steps forward and
    // wraps to 0 again.
    m.step(0);
    EXPECT_EQ(*photo, m.last) << ROWS[m.s];
    m.step(1);
    EXPECT_EQ(*photo, 0) << ROWS[m.s];
  }
}

}  // namespace
