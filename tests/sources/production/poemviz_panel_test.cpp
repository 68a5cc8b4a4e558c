// The poemviz panel: two cloned windows over the standard frame, every
// widget inside the panel's cells and bound to the template, and a table of
// the widgets with their labels, fields, ranges and actions.
#include <cstddef>
#include <cstring>
#include <string>

#include "gui/core/widget.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "tests/sources/production/poemviz_fixture.h"

namespace {

using namespace poemviz_test;

// Checks the panel that poemviz builds for MSG_BUILD_GUI. The fixture registers the widget types,
// packs three banners, attaches the source and sends the message, which leaves both windows and
// the template pointer in rec. One test walks every widget, checking its cell and counting the
// fields bound inside the template; the other looks up chosen widgets by type and cell and
// compares their definitions. On the way out the windows have to be freed before the widget types
// are reset.
class PoemvizPanel : public PoemvizTest {
 protected:
  void SetUp() override {
    PoemvizTest::SetUp();
    gui_widgets_register();
    pack_default();
    ready();
    rec.name = "poemviz";
    src_poemviz(MSG_BUILD_GUI, &rec);
  }
  void TearDown() override {
    PoemvizTest::TearDown();  // the module's reset frees the windows
    widget_types_reset();
    gui_widget_assets_reset();
  }
  static const gui_widget* widget_at(const gui_window* w, int32_t type, int32_t x, int32_t y) {
    // The type is part of the key, so a widget of another type in the right cell counts as
    // missing; with several matches the first in the list wins.
    for (const gui_widget* n = w->widgets; n; n = n->next)
      if (n->type == type && n->x == x && n->y == y) return n;
    return nullptr;
  }
  source_call rec;
};

// The field a widget binds, or null.
const void* bound_field(const gui_widget* n) {
  // Each type has its own definition struct, so the cast must follow the type. Types not listed,
  // such as buttons, the menu, the text line and the frame, give null and stay out of the count of
  // bound widgets.
  switch (n->type) {
    case wt_bar: return static_cast<const wt_bar_def*>(n->def)->value;
    case wt_int: return static_cast<const wt_int_def*>(n->def)->value;
    case wt_toggle: return static_cast<const wt_toggle_def*>(n->def)->value;
    case wt_cycle: return static_cast<const wt_cycle_def*>(n->def)->value;
    default: return nullptr;
  }
}

TEST_F(PoemvizPanel, TwoClonedWindowsOverTheTemplate) {
  ASSERT_NE(rec.panel, nullptr);
  ASSERT_NE(rec.panel2, nullptr);
  EXPECT_NE(rec.panel, rec.panel2);
  // The template's bytes form a half-open range, from lo up to but not including hi. A widget
  // bound to a deck's own state would fall outside it and fail.
  const uint8_t* lo = static_cast<const uint8_t*>(rec.default_state);
  const uint8_t* hi = lo + sizeof(poemviz_state);
  for (const gui_window* w : {rec.panel, rec.panel2}) {
    EXPECT_STREQ(w->title, "POEMVIZ");
    EXPECT_EQ(w->cloned, 1);
    EXPECT_EQ(w->widgets->type, wt_custom);  // the standard frame first
    int bound = 0;
    for (const gui_widget* n = w->widgets; n; n = n->next) {
      EXPECT_GE(n->x, 0);
      EXPECT_LE(n->x, 45);
      EXPECT_GE(n->y, 0);
      EXPECT_LE(n->y, 21);
      if (const auto* f = static_cast<const uint8_t*>(bound_field(n))) {
        EXPECT_TRUE(f >= lo && f < hi) << n->x << "," << n->y;
        ++bound;
      }
    }
    // Comes to 63 in each window. The ten switches are five on rows 11 to 18 and five on rows 20
    // and 21, so the last 5 stands for the bars of those two rows. A new bound widget needs its
    // group raised here.
    EXPECT_EQ(bound, 27 + 19 + 1 + 10 + 1 + 5);  // rows 0 and 10, banner, switches, selector, rows 20 and 21
  }
}

// One expected widget. The label is the whole text for bars, the number field and buttons, but
// only the common start of a switch's two texts. The field is a byte offset into poemviz_state, or
// -1 for none; min and max are compared for bars and the number field only.
struct pv_widget_case {
  int32_t type, x, y;
  const char* label;
  ptrdiff_t field;
  int32_t min, max;
  void (*button)() = nullptr;
};
#define PV(t, x, y, l, f, lo, hi) {t, x, y, l, ptrdiff_t(offsetof(poemviz_state, f)), lo, hi}
#define PV_BUTTON(x, y, l, fn) {wt_button, x, y, l, -1, 0, 0, fn}
// A selection, not the full panel: 12 of the 27 bound widgets on row 0 and 9 of the 19 on row 10
// are listed. The banner range ends at 2 because pack_default packs three banners, indexed 0 to 2.
const pv_widget_case pv_widget_cases[] = {
    PV(wt_bar, 1, 0, "posx", pos_x, -10000, 10000),
    PV(wt_bar, 2, 0, "", pos_xs, 1, 20000),
    PV(wt_bar, 3, 0, "", pos_xa, 0, 500),
    PV(wt_bar, 9, 0, "posz", pos_z, -20000, 20000),
    PV(wt_bar, 11, 0, "", pos_za, 0, 1000),
    PV(wt_bar, 13, 0, "rotxa", rot_x, 0, 1024),
    PV(wt_bar, 16, 0, "", rot_xadd, -100000, 100000),
    PV(wt_bar, 23, 0, "rotza", rot_z, 0, 1024),
    PV(wt_bar, 29, 0, "hs", hor_s, 0, 5000),
    PV(wt_bar, 32, 0, "he", hor_e, 0, 5000),
    PV(wt_bar, 35, 0, "sc", scale, 1, 4096),
    PV(wt_bar, 44, 0, "a", scale_amp, 1, 1024),
    PV(wt_int, 22, 9, "~181~text", banner, -1, 2),
    PV(wt_bar, 1, 10, "fnt", font_scale, 0, 511),
    PV(wt_bar, 7, 10, "a", font_scale_amp, 0, 256),
    PV(wt_bar, 12, 10, "a", mid_x_amp, 0, 512),
    PV(wt_bar, 14, 10, "f", mid_y_freq, 0, 40000),
    PV(wt_bar, 25, 10, "sz", shift_z, -512, 512),
    PV(wt_bar, 36, 10, "alf", alfa_max, 0, 255),
    PV(wt_bar, 40, 10, "f", alfa_freq, 1, 20000),
    PV(wt_bar, 44, 10, "c", circ_alfa, 0, 255),
    PV(wt_bar, 45, 10, "l", line_alfa, 0, 255),
    PV(wt_toggle, 29, 11, "glz", global_z, 0, 1),
    PV(wt_toggle, 28, 13, "inva", alfa_inv, 0, 1),
    PV(wt_toggle, 29, 14, "mid", alfa_mid, 0, 1),
    PV(wt_toggle, 28, 16, "grad", col_grad, 0, 1),
    PV(wt_cycle, 28, 17, "#00#zet", grad_type, 0, 2),
    PV(wt_toggle, 28, 18, "swap", grad_swap, 0, 1),
    PV(wt_toggle, 1, 20, "circ", circ, 0, 1),
    PV(wt_bar, 11, 20, "sc", circ_scale, -256, 1024),
    PV(wt_toggle, 18, 20, "f", circ_full, 0, 1),
    PV(wt_toggle, 23, 20, "ga", circ_alfa_glob, 0, 1),
    PV(wt_bar, 31, 20, "p1", param1, 0, 255),
    PV(wt_toggle, 1, 21, "line", line, 0, 1),
    PV(wt_bar, 11, 21, "sc", line_scale, -256, 128),
    PV(wt_bar, 19, 21, "n", line_n, 0, 255),
    PV(wt_toggle, 23, 21, "ga", line_alfa_glob, 0, 1),
    PV(wt_bar, 31, 21, "p2", param2, 0, 255),
    PV_BUTTON(31, 9, "#09#~175~r~134~pos", poemviz_reset_pos),
    PV_BUTTON(39, 9, "#09#~175~r~134~rot", poemviz_reset_rot),
    PV_BUTTON(14, 19, "#09#~175~r~134~", poemviz_reset_scales),
    PV_BUTTON(20, 19, "#09#~175~r~134~shf", poemviz_reset_shift),
    PV_BUTTON(43, 21, "col", poemviz_take_colours),
};
#undef PV
#undef PV_BUTTON

TEST_F(PoemvizPanel, WidgetTable) {
  const uint8_t* templ = static_cast<const uint8_t*>(rec.default_state);
  for (const pv_widget_case& c : pv_widget_cases) {
    SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    const gui_widget* n = widget_at(rec.panel, c.type, c.x, c.y);
    ASSERT_NE(n, nullptr);
    // The second window is checked for presence alone; definitions are compared in the first.
    EXPECT_NE(widget_at(rec.panel2, c.type, c.x, c.y), nullptr);
    const void* field = c.field < 0 ? nullptr : templ + c.field;
    switch (c.type) {
      case wt_bar: {
        const auto* d = static_cast<const wt_bar_def*>(n->def);
        EXPECT_STREQ(d->label, c.label);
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
        EXPECT_EQ(d->max, c.max);  // the last banner
        break;
      }
      case wt_toggle: {
        const auto* d = static_cast<const wt_toggle_def*>(n->def);
        EXPECT_EQ(d->value, field);
        EXPECT_EQ(std::string(d->off_text), std::string(c.label) + "~166~#05#~160~~161~");
        EXPECT_EQ(std::string(d->on_text), std::string(c.label) + "~166~#01#~162~~163~");
        EXPECT_STREQ(d->off_help, "^HELP^");
        break;
      }
      case wt_cycle: {
        const auto* d = static_cast<const wt_cycle_of<3>*>(n->def);
        EXPECT_EQ(d->head.value, field);
        EXPECT_EQ(d->head.count, 3);
        EXPECT_STREQ(d->items[0].name, "#00#zet");
        EXPECT_STREQ(d->items[2].name, "#00#ver");
        break;
      }
      case wt_button: {
        const auto* d = static_cast<const wt_button_def*>(n->def);
        EXPECT_STREQ(d->text, c.label);
        EXPECT_EQ(d->on_click, c.button);
        break;
      }
      default:
        // A table row of a type without a case fails here instead of passing unchecked.
        ADD_FAILURE();
    }
  }
  const gui_widget* menu = widget_at(rec.panel, wt_text_menu, 38, 20);
  ASSERT_NE(menu, nullptr);
  const auto* m = static_cast<const wt_text_menu_of<4>*>(menu->def);
  EXPECT_EQ(m->head.count, 4);
  EXPECT_EQ(m->head.on_click, poemviz_layout_menu);
  EXPECT_STREQ(m->items[3].label, "#09#4");
  const gui_widget* line = widget_at(rec.panel, wt_text_line, 1, 9);
  ASSERT_NE(line, nullptr);
  const auto* t = static_cast<const wt_text_line_def*>(line->def);
  uint8_t force = 0;
  // The line builds its text when asked, so setting the template's banner is enough to change it.
  // Index 1 is "second", 6 characters, and 14 spaces fill it to 20 after the prefix.
  poemviz.templ.banner = 1;
  EXPECT_EQ(std::string(t->get_text(t->user, &force)), "~181~second" + std::string(14, ' '));
}

}  // namespace
