// The panels of shifter, twister and mapping (message 11): one table of
// their widgets and bindings, then the panels' own callbacks.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gui/core/cells.h"
#include "gui/core/widget.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "sources/picture/mapping.h"
#include "sources/picture/shifter.h"
#include "sources/picture/twister.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

// Follows the next links from the window's first widget, so the vector keeps the list order that
// the table test indexes by. It holds plain pointers; the widgets stay the window's own.
std::vector<gui_widget*> widgets_of(const gui_window* w) {
  std::vector<gui_widget*> v;
  for (gui_widget* n = w->widgets; n; n = n->next) v.push_back(n);
  return v;
}

// The state field a widget is bound to, as an offset into the template; -1
// for a widget bound to none.
ptrdiff_t bound_offset(const gui_widget* n, const void* templ) {
  // Each widget type has its own def struct, so n->type has to pick the cast before value can be
  // read. A pad is identified by its x binding alone; its y pointer is not compared anywhere here.
  const void* f = nullptr;
  switch (n->type) {
    case wt_bar: f = static_cast<const wt_bar_def*>(n->def)->value; break;
    case wt_int: f = static_cast<const wt_int_def*>(n->def)->value; break;
    case wt_float: f = static_cast<const wt_float_def*>(n->def)->value; break;
    case wt_toggle: f = static_cast<const wt_toggle_def*>(n->def)->value; break;
    case wt_xy: f = static_cast<const wt_xy_def*>(n->def)->x_value; break;
    default: return -1;
  }
  // Subtracting as byte pointers gives a distance in bytes, directly comparable with offsetof: a
  // value pointer 12 bytes into the template yields 12.
  return static_cast<const uint8_t*>(f) - static_cast<const uint8_t*>(templ);
}

// One expected widget. Rows must stand in the window's list order, because row i is compared with
// widget i + 1.
struct placed {
  int32_t type, x, y;
  ptrdiff_t field;  // -1: none
  int32_t min, max;  // of number fields, bars and pads (x)
};

// Turns the unsigned result of offsetof into the signed type of placed::field, where -1 marks a
// widget without a binding.
constexpr ptrdiff_t SH(size_t o) { return ptrdiff_t(o); }
#define SHF(f) SH(offsetof(shifter_state, f))
constexpr ptrdiff_t EDIT = ptrdiff_t(offsetof(mapping_state, edit));
// Adds three nested offsets: edit within the state, the vertex within the triangle, the field
// within the vertex. V(2, u) is thus edit + vertex2 + u. k is pasted onto the name, so it must be
// a literal digit.
#define V(k, f) (EDIT + ptrdiff_t(offsetof(mapping_triangle, vertex##k) + offsetof(mesh_vertex, f)))

// Types without a range give 0, which is why hooks, menus, toggles and labels carry 0, 0 in the
// table. A wt_int_cb has a range although bound_offset reports -1 for it.
int32_t min_of(const gui_widget* n) {
  switch (n->type) {
    case wt_bar: return static_cast<const wt_bar_def*>(n->def)->min;
    case wt_int: return static_cast<const wt_int_def*>(n->def)->min;
    case wt_int_cb: return static_cast<const wt_int_cb_def*>(n->def)->min;
    // The cast drops any fraction, so a float bound of 0.5 would compare equal to 0.
    case wt_float: return int32_t(static_cast<const wt_float_def*>(n->def)->min);
    case wt_xy: return static_cast<const wt_xy_def*>(n->def)->x_min;
    default: return 0;
  }
}
// Reads the bound from the def at the time of the call, so a maximum raised while the panel exists
// is seen at its new value.
int32_t max_of(const gui_widget* n) {
  switch (n->type) {
    case wt_bar: return static_cast<const wt_bar_def*>(n->def)->max;
    case wt_int: return static_cast<const wt_int_def*>(n->def)->max;
    case wt_int_cb: return static_cast<const wt_int_cb_def*>(n->def)->max;
    case wt_float: return int32_t(static_cast<const wt_float_def*>(n->def)->max);
    case wt_xy: return static_cast<const wt_xy_def*>(n->def)->x_max;
    default: return 0;
  }
}

class FeedbackPanels : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    gui_widgets_register();
  }
  void TearDown() override {
    SourceTest::TearDown();  // the source resets free their panels
    // Comes after the base teardown, so the panels are gone before the widget types are reset.
    widget_types_reset();
    gui_widget_assets_reset();
  }
  // Sends one record through attach, all-loaded and build in that order. The returned record
  // carries both the panels and default_state, the template that bindings are measured against.
  static source_call build(source_entry entry) {
    source_call rec = call(entry, MSG_ATTACH);
    entry(MSG_ALL_LOADED, &rec);
    // Cleared just before the build message, so a non-null panel afterwards was set by that
    // message and not by an earlier one.
    rec.panel = rec.panel2 = nullptr;
    entry(MSG_BUILD_GUI, &rec);
    return rec;
  }
};

TEST_F(FeedbackPanels, WidgetsAndBindings) {
  // Made before any panel is built. The last mapping row expects pic to run from 0 to 2, the
  // indexes of three pictures.
  cached_picture p0("p0", W, H), p1("p1", W, H), p2("p2", W, H);
  const struct {
    const char* title;
    source_entry entry;
    // True for a source that builds two windows, panel and panel2, both marked as cloned and both
    // checked against the same rows.
    bool pair;
    std::vector<placed> rows;
  } panels[] = {
      {"SHIFTER", src_shifter, true,
       {{wt_hook, 0, 0, -1, 0, 0},
        {wt_xy, 5, 0, SHF(shift_x), -64, 64},
        {wt_text_menu, 13, 5, -1, 0, 0},
        {wt_bar, 14, 0, SHF(smooth), 0, 64},
        {wt_bar, 1, 0, SHF(fade_speed), 0, 127},
        {wt_picture, 1, 9, -1, 0, 0},
        {wt_int, 20, 0, SHF(shift_x), -64, 64},
        {wt_int, 20, 1, SHF(shift_y), -64, 64},
        {wt_int, 20, 3, SHF(fade_speed), 0, 238},
        {wt_int, 20, 4, SHF(smooth), 0, 64},
        {wt_int, 20, 6, SHF(clear_count), 0, 32},
        {wt_int, 20, 7, SHF(fade_satur), 0, 32},
        {wt_toggle, 21, 9, SHF(fire), 0, 0},
        {wt_toggle, 20, 10, SHF(twirl), 0, 0},
        {wt_toggle, 20, 11, SHF(shift), 0, 0}}},
      {"BLACK", src_twister, false, {{wt_bar, 38, 0, ptrdiff_t(offsetof(twister_state, level)), 0, 255}}},
      {"MAPPING", src_mapping, false,
       {{wt_int_cb, 1, 1, -1, 1, 1},          {wt_text_line, 12, 1, -1, 0, 0},      {wt_text_menu, 23, 1, -1, 0, 0},
        {wt_label, 1, 3, -1, 0, 0},           {wt_float, 1, 5, V(1, x), -1000, 1000}, {wt_float, 1, 6, V(1, y), -1000, 1000},
        {wt_float, 1, 7, V(1, z), -1000, 1000}, {wt_float, 3, 8, V(1, u), 0, 1},      {wt_float, 3, 9, V(1, v), 0, 1},
        {wt_float, 12, 5, V(2, x), -1000, 1000}, {wt_float, 12, 6, V(2, y), -1000, 1000}, {wt_float, 12, 7, V(2, z), -1000, 1000},
        {wt_float, 14, 8, V(2, u), 0, 1},     {wt_float, 14, 9, V(2, v), 0, 1},     {wt_float, 23, 5, V(3, x), -1000, 1000},
        {wt_float, 23, 6, V(3, y), -1000, 1000}, {wt_float, 23, 7, V(3, z), -1000, 1000}, {wt_float, 25, 8, V(3, u), 0, 1},
        {wt_float, 25, 9, V(3, v), 0, 1},     {wt_int, 1, 11, EDIT + ptrdiff_t(offsetof(mapping_triangle, pic)), 0, 2}}},
  };
  for (const auto& p : panels) {
    SCOPED_TRACE(p.title);
    const source_call rec = build(p.entry);
    ASSERT_NE(rec.panel, nullptr);
    EXPECT_EQ(rec.panel2 != nullptr, p.pair);
    for (const gui_window* w : {rec.panel, rec.panel2}) {
      if (!w) continue;
      EXPECT_STREQ(w->title, p.title);
      EXPECT_EQ(w->cloned, p.pair ? 1 : 0);
      const std::vector<gui_widget*> n = widgets_of(w);
      // The extra widget is the backdrop at index 0: SHIFTER's 15 rows need 16 widgets. The assert
      // ends the test on a mismatch, before n[i + 1] could run past the vector.
      ASSERT_EQ(n.size(), p.rows.size() + 1);
      EXPECT_EQ(n[0]->type, wt_custom);
      EXPECT_EQ(static_cast<wt_custom_def*>(n[0]->def)->draw_pixels, gui_panel_backdrop);
      EXPECT_EQ(static_cast<wt_custom_def*>(n[0]->def)->draw_cells, gui_panel_clear);
      for (size_t i = 0; i < p.rows.size(); ++i) {
        const placed& r = p.rows[i];
        const gui_widget* k = n[i + 1];
        EXPECT_EQ(k->type, r.type) << i;
        EXPECT_EQ(k->x, r.x) << i;
        EXPECT_EQ(k->y, r.y) << i;
        EXPECT_EQ(bound_offset(k, rec.default_state), r.field) << i;
        EXPECT_EQ(min_of(k), r.min) << i;
        EXPECT_EQ(max_of(k), r.max) << i;
      }
    }
  }
}

TEST_F(FeedbackPanels, ShifterPreviewsPadAndZeroMenu) {
  const source_call rec = build(src_shifter);
  // Each window shows its own 80 x 60 picture.
  const picture* shown[2] = {};
  int k = 0;
  for (const gui_window* w : {rec.panel, rec.panel2})
    for (const gui_widget* n : widgets_of(w))
      if (n->type == wt_picture) shown[k++] = static_cast<const wt_picture_def*>(n->copy)->pic;
  ASSERT_EQ(k, 2);
  EXPECT_NE(shown[0], shown[1]);
  for (const picture* p : shown) {
    EXPECT_EQ(p->type, PIC_32BIT);
    EXPECT_EQ(p->width, 80);
    EXPECT_EQ(p->height, 60);
    EXPECT_NE(p->pixels, nullptr);
  }
  // The hook keeps the handled window's picture redrawing.
  for (const gui_widget* n : widgets_of(rec.panel))
    if (n->type == wt_hook) {
      const auto* h = static_cast<const wt_hook_def*>(n->def);
      EXPECT_EQ(h->mask, uint32_t(HOOK_UPDATE));
      // A value chosen by the test; the hook is expected to carry it into the redraw field of the
      // window's picture widget.
      gui_redraw_frames = 3;
      h->hook(HOOK_UPDATE);
      for (const gui_widget* m : widgets_of(rec.panel)) {
        if (m->type == wt_picture) {
          EXPECT_EQ(static_cast<const wt_picture_def*>(m->def)->redraw, 3);
        }
      }
    }

  // An odd size gives the pad a true middle: index 32, with 32 pixels on either side.
  wt_xy_def pad = panel_pad(65, 65, -64, 64, -64, 64, 0, 0, nullptr, nullptr);
  ASSERT_EQ(gfx_picture_alloc8(&pad.pic, 65, 65), 1);
  shifter_pad_draw(&pad);
  for (int32_t i = 0; i < 65 * 65; ++i) {
    // i % 65 is the column and i / 65 the row, so the lit pixels form a cross. Its horizontal arm
    // runs from i = 2080 (32 * 65) to 2144.
    const bool centre = i % 65 == 32 || i / 65 == 32;
    ASSERT_EQ(pad.pic.pixels[i], centre ? 128 : 0) << i;
  }
  free_loaded(&pad.pic);

  // shifter_menu_zero is given only an item number, so its effect is looked for in the template.
  shifter_state& t = *static_cast<shifter_state*>(rec.default_state);
  const struct {
    int32_t item, x, y;
  } items[] = {{0, 0, 0}, {1, 0, 9}, {2, 9, 0}, {3, 9, 9}};
  for (const auto& i : items) {
    // Both shifts start at 9 for every item, so a 0 afterwards comes from that item alone; item 3
    // must leave both.
    t.shift_x = t.shift_y = 9;
    shifter_menu_zero(i.item);
    EXPECT_EQ(t.shift_x, i.x) << i.item;
    EXPECT_EQ(t.shift_y, i.y) << i.item;
  }
}

// "add" raises the active field's maximum; the panel is built once.
TEST_F(FeedbackPanels, MappingPanelIsBuiltOnceAndAddRaisesTheActiveMaximum) {
  source_call rec = build(src_mapping);
  gui_window* const first = rec.panel;
  const wt_int_cb_def* active = nullptr;
  const wt_text_line_def* count = nullptr;
  const wt_text_menu_def* menu = nullptr;
  for (const gui_widget* n : widgets_of(first)) {
    if (n->type == wt_int_cb) active = static_cast<const wt_int_cb_def*>(n->def);
    if (n->type == wt_text_line) count = static_cast<const wt_text_line_def*>(n->def);
    if (n->type == wt_text_menu) menu = static_cast<const wt_text_menu_def*>(n->def);
  }
  // All three defs are dereferenced below, so the test stops here if the panel lacks one of them.
  ASSERT_TRUE(active && count && menu);
  EXPECT_EQ(active->get, mapping_get_active);
  EXPECT_EQ(active->set, mapping_set_active);
  EXPECT_EQ(menu->on_click, mapping_gui_menu);
  // A fresh panel has a maximum of 1, as the table test expects, so two adds take it from 1 to 2
  // to 3.
  menu->on_click(0);
  menu->on_click(0);
  EXPECT_EQ(active->max, 3);
  uint8_t force = 0;
  EXPECT_STREQ(count->get_text(count->user, &force), "003#02#~169~count");
  active->set(2);
  EXPECT_EQ(active->get(), 2);
  // With the pointer cleared, the second build has to hand back the existing window itself. The
  // entry is called directly because build() would attach again.
  rec.panel = nullptr;
  src_mapping(MSG_BUILD_GUI, &rec);
  EXPECT_EQ(rec.panel, first);
  // Still 3: the repeated build message must not put the maximum back to 1.
  EXPECT_EQ(active->max, 3);
}

}  // namespace
