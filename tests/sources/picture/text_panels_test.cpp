// The text sources' panels: the banner's cloned pair with its selectors
// bounded by the table, the typer's one window over its lines, pad, size and
// centre switch.
#include <cstring>
#include <string>
#include <vector>

#include "gui/core/widget.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "sources/picture/banner.h"
#include "tests/sources/picture/text_fixture.h"

namespace {

using namespace src_test;

// Each test packs its files, loads one source with MSG_LOAD, sends MSG_BUILD_GUI on the same call
// record and then walks the widget list of the window it gets back. Nothing is drawn or clicked:
// the checks read widget definitions and compare the addresses they are bound to.
class TextPanels : public TextSourceTest {
 protected:
  void SetUp() override {
    TextSourceTest::SetUp();
    gui_widgets_register();
  }
  void TearDown() override {
    // The base teardown has to come first, so that the panels go while the widget types are still
    // registered.
    TextSourceTest::TearDown();  // the source resets free their panels
    widget_types_reset();
    gui_widget_assets_reset();
  }
  // Keeps the list's own order, which the tests rely on when they pick widgets by index.
  static std::vector<gui_widget*> widgets_of(const gui_window* w) {
    std::vector<gui_widget*> v;
    for (gui_widget* n = w->widgets; n; n = n->next) v.push_back(n);
    return v;
  }
  // The window opens with the standard frame at (0, 0).
  static void expect_frame(const gui_widget* n) {
    // The type is asserted before def is cast. A failure here leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(n->type, wt_custom);
    // The OR of both coordinates is 0 only when each of them is 0.
    EXPECT_EQ(n->x | n->y, 0);
    EXPECT_EQ(static_cast<wt_custom_def*>(n->def)->draw_pixels, gui_panel_backdrop);
    EXPECT_EQ(static_cast<wt_custom_def*>(n->def)->draw_cells, gui_panel_clear);
  }
  // Offset of a bound field inside the template, -1 outside it.
  static ptrdiff_t offset_in(const void* field, const void* templ, size_t size) {
    const ptrdiff_t d = static_cast<const uint8_t*>(field) - static_cast<const uint8_t*>(templ);
    return d >= 0 && size_t(d) < size ? d : -1;
  }
};

TEST_F(TextPanels, BannerPairOfSelectorsAndBars) {
  pack_font("fonts\\sans.ttf");
  pack_text("banner\\a.txt", "a");
  // Three entries may share one text, as only their number matters here: it sets the selectors'
  // upper bound, 3 - 1 = 2.
  pack_text("banner\\list.txt", "a a.txt\nb a.txt\nc a.txt\n");
  open_pack();
  source_call rec = call(src_banner, MSG_LOAD);
  ASSERT_EQ(banner_count(), 3);
  // Cleared so that a non-null pointer afterwards can only come from the build message.
  rec.panel = rec.panel2 = nullptr;
  src_banner(MSG_BUILD_GUI, &rec);
  ASSERT_NE(rec.panel, nullptr);
  ASSERT_NE(rec.panel2, nullptr);
  EXPECT_NE(rec.panel, rec.panel2);

  // Listed in the order the widgets are linked after the frame, so rows[i] describes widget i + 1.
  // The position bars run to 1920 and 1080 although the test frame is 160 x 80.
  const struct {
    int32_t type, x, y;
    size_t field;
    const char* label;
    int32_t min, max;
  } rows[] = {
      {wt_int, 1, 0, offsetof(banner_state, banner), "-banner", -1, 2},
      {wt_int, 1, 1, offsetof(banner_state, banner2), "-banner2", -1, 2},
      {wt_bar, 13, 0, offsetof(banner_state, pos_x), "x ", -100, 1920},
      {wt_bar, 16, 0, offsetof(banner_state, pos_y), "y ", -100, 1080},
      {wt_bar, 13, 11, offsetof(banner_state, pos2_x), "x2", -100, 1920},
      {wt_bar, 16, 11, offsetof(banner_state, pos2_y), "y2", -100, 1080},
      {wt_bar, 20, 0, offsetof(banner_state, time_show), "t1", 0, 30000},
      {wt_bar, 20, 11, offsetof(banner_state, time2_show), "t2", 0, 30000},
      {wt_bar, 24, 0, offsetof(banner_state, time_cycle), "c1", 1000, 60000},
      {wt_bar, 24, 11, offsetof(banner_state, time2_cycle), "c2", 1000, 60000},
  };
  // Both windows must match the same table, with their fields bound into the one default state.
  for (const gui_window* w : {rec.panel, rec.panel2}) {
    EXPECT_STREQ(w->title, "BANNER");
    EXPECT_EQ(w->cloned, 1);
    const std::vector<gui_widget*> n = widgets_of(w);
    // Ten rows and the frame make 11 widgets; the assert also keeps n[i + 1] in range below.
    ASSERT_EQ(n.size(), std::size(rows) + 1);
    expect_frame(n[0]);
    for (size_t i = 0; i < std::size(rows); ++i) {
      const auto& r = rows[i];
      const gui_widget* k = n[i + 1];
      SCOPED_TRACE(r.label);
      ASSERT_EQ(k->type, r.type);
      EXPECT_EQ(k->x, r.x);
      EXPECT_EQ(k->y, r.y);
      ASSERT_NE(k->copy, nullptr);  // the window's own copy, bounds as built
      // The type, asserted above, decides which definition the copy is cast to.
      if (r.type == wt_int) {
        const auto* d = static_cast<const wt_int_def*>(k->copy);
        EXPECT_EQ(offset_in(d->value, rec.default_state, rec.state_size), ptrdiff_t(r.field));
        EXPECT_STREQ(d->label, r.label);
        EXPECT_STREQ(d->help, "^HELP^");
        EXPECT_EQ(d->min, r.min);
        EXPECT_EQ(d->max, r.max);
      } else {
        const auto* d = static_cast<const wt_bar_def*>(k->copy);
        EXPECT_EQ(offset_in(d->value, rec.default_state, rec.state_size), ptrdiff_t(r.field));
        EXPECT_STREQ(d->label, r.label);
        // Width and height are checked as one number: 2050 is 8 * 256 + 2, a width of 2 and a
        // height of 8.
        EXPECT_EQ(d->width | d->height << 8, 2050);
        EXPECT_EQ(d->min, r.min);
        EXPECT_EQ(d->max, r.max);
      }
    }
  }
}

TEST_F(TextPanels, TyperWindowOverItsLinesPadSizeAndCentre) {
  pack_font("fonts\\default.ttf");
  open_pack();
  source_call rec = call(src_typer, MSG_LOAD);
  // Serves only as a recognisable address: the typer builds a single window and must leave panel2
  // pointing here.
  gui_window other{};  // panel2 stays as it was
  gui_window* before = &other;
  rec.panel = nullptr;
  rec.panel2 = before;
  src_typer(MSG_BUILD_GUI, &rec);
  ASSERT_NE(rec.panel, nullptr);
  EXPECT_EQ(rec.panel2, before);
  EXPECT_STREQ(rec.panel->title, "TYPER");
  EXPECT_EQ(rec.panel->cloned, 0);
  const std::vector<gui_widget*> n = widgets_of(rec.panel);
  // The frame and the five cells below; later lines index up to n[5].
  ASSERT_EQ(n.size(), 6u);
  expect_frame(n[0]);
  const struct {
    int32_t type, x, y;
  } cells[] = {{wt_text_input, 1, 1}, {wt_text_input, 1, 2}, {wt_xy, 1, 4}, {wt_int_cb, 10, 4}, {wt_toggle, 10, 5}};
  for (size_t i = 0; i < std::size(cells); ++i) {
    EXPECT_EQ(n[i + 1]->type, cells[i].type) << i;
    EXPECT_EQ(n[i + 1]->x, cells[i].x) << i;
    EXPECT_EQ(n[i + 1]->y, cells[i].y) << i;
  }
  // Typer lines count from 1 and the frame holds index 0, so a line's number is also its widget's
  // index.
  for (int line = 1; line <= 2; ++line) {
    const auto* t = static_cast<const wt_text_input_def*>(n[size_t(line)]->def);
    // Compares addresses, not characters: the input edits the typer's own line buffer in place.
    EXPECT_EQ(t->text, typer_line(line));
    EXPECT_EQ(t->max_length, 43);
    EXPECT_EQ(t->on_done, typer_render_text);
    EXPECT_STREQ(t->label, "");
  }
  // The pad spans the frame, with its centre in the middle.
  const auto* pad = static_cast<const wt_xy_def*>(n[3]->def);
  // The offsets come from the fixture's typer_state, so its layout must stay the same as the state
  // the source registers.
  EXPECT_EQ(offset_in(pad->x_value, rec.default_state, rec.state_size), ptrdiff_t(offsetof(typer_state, x)));
  EXPECT_EQ(offset_in(pad->y_value, rec.default_state, rec.state_size), ptrdiff_t(offsetof(typer_state, y)));
  EXPECT_EQ(pad->width, 64);
  EXPECT_EQ(pad->height, 48);
  // For the 160 x 80 frame the ranges end at 159 and 79 and the defaults are 80 and 40; the pad's
  // own 64 x 48 size does not follow the frame.
  EXPECT_EQ(pad->x_max, FW - 1);
  EXPECT_EQ(pad->y_max, FH - 1);
  EXPECT_EQ(pad->x_default, FW / 2);
  EXPECT_EQ(pad->y_default, FH / 2);
  const auto* size = static_cast<const wt_int_cb_def*>(n[4]->def);
  EXPECT_STREQ(size->label, "~169~size");
  EXPECT_EQ(size->min, 8);
  EXPECT_EQ(size->max, 128);
  // Unlike the pad and the switch, the size is reached through a getter and setter instead of a
  // bound field.
  EXPECT_EQ(size->get, typer_get_size);
  EXPECT_EQ(size->set, typer_set_size);
  const auto* centre = static_cast<const wt_toggle_def*>(n[5]->def);
  EXPECT_EQ(offset_in(centre->value, rec.default_state, rec.state_size), ptrdiff_t(offsetof(typer_state, center)));
  EXPECT_STREQ(centre->off_text, "center~166~~160~~161~");
  EXPECT_STREQ(centre->on_text, "center~166~~162~~163~");
}

}  // namespace
