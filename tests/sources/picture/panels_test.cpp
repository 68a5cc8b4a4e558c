// The panels the picture sources build on message 11: one walk over every
// panel, then the panels' own callbacks on the template state.
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/sources_windows.h"
#include "posteffects/kernels/tables.h"
#include "sources/3d/colours.h"
#include "sources/picture/picblur.h"
#include "tests/sources/picture/panel_cells.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

// Sends the build message to the entry points of twelve picture sources and checks the windows
// that come back. Tests mostly go through build(), which resets the sources, then find a widget by
// type and cell and call its callback directly. They read the result through the pointer the
// widget is bound to, or from the text lines the source writes for its state. The sources own the
// windows and free them on reset, so a widget pointer from one build must not be used after the
// next.
struct panel_row {
  const char* name;
  source_entry entry;
};
// The order matters in two places: the noise test takes entry 1 by index, and row_named falls back
// to entry 0.
const panel_row panel_rows[] = {
    {"black", src_black},     {"noise", src_noise},     {"picwave", src_picwave}, {"picplasma", src_picplasma},
    {"genetron", src_genetron}, {"qd-schm", src_qd_schm}, {"picmaze", src_picmaze}, {"picblock", src_picblock},
    {"mtadist", src_mtadist}, {"alfapic", src_alfapic}, {"render", src_render}, {"picblur", src_picblur},
};

// The state bytes a widget is bound to: address and size of each field.
std::vector<std::pair<const void*, size_t>> bound_fields(const gui_widget* n) {
  const void* d = n->def;
  switch (n->type) {
    case wt_bar: return {{static_cast<const wt_bar_def*>(d)->value, 4}};
    case wt_int: return {{static_cast<const wt_int_def*>(d)->value, 4}};
    // A toggle is bound to a single byte, so it may sit on the last byte of the state, where a
    // 4-byte field would run past the end.
    case wt_toggle: return {{static_cast<const wt_toggle_def*>(d)->value, 1}};
    // wt_cycle: only the render panel's, over the engine's one store point.
    case wt_xy: {
      const auto* p = static_cast<const wt_xy_def*>(d);
      return {{p->x_value, 4}, {p->y_value, 4}};
    }
    case wt_colour: {
      const auto* c = static_cast<const wt_colour_def*>(d);
      return {{c->red, 4}, {c->green, 4}, {c->blue, 4}};
    }
    // With no fields returned, the bounds check in the panel walk has nothing to test for such a
    // widget.
    default: return {};
  }
}

std::vector<gui_widget*> widgets_of(const gui_window* w) {
  std::vector<gui_widget*> v;
  for (gui_widget* n = w->widgets; n; n = n->next) v.push_back(n);
  return v;
}

// The widget placed at a cell, or null.
gui_widget* widget_at(const gui_window* w, int32_t type, int32_t x, int32_t y) {
  for (gui_widget* n : widgets_of(w))
    if (n->type == type && n->x == x && n->y == y) return n;
  return nullptr;
}

// Finds the first line that starts with the name and a comma, and returns the rest: "type,6" gives
// "6". The comma keeps a name from matching a longer one that begins the same way. A missing line
// gives "?", which differs from the values the tests expect.
std::string line_value(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& l : lines)
    if (l.rfind(name + ",", 0) == 0) return l.substr(name.size() + 1);
  return "?";
}

class Panels : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    gui_widgets_register();
    add_pictures();
  }
  void add_pictures() {
    // The old objects go before new ones with the same names p0, p1 and p2 are made, so a repeated
    // call leaves three pictures and not six.
    pictures.clear();
    for (int k = 0; k < 3; ++k)
      pictures.push_back(std::make_unique<cached_picture>(("p" + std::to_string(k)).c_str(), W, H, k));
  }
  void TearDown() override {
    SourceTest::TearDown();  // the source resets free their panels
    // The pictures stay alive until the sources have been reset, because the sources were given
    // them to list.
    pictures.clear();
    widget_types_reset();
    gui_widget_assets_reset();
  }
  // The sources fresh, three frame-sized pictures of another owner in every
  // list (or none), the template at its defaults, then the panels.
  source_call build(const panel_row& row, bool with_pictures = true) {
    clean();
    add_pictures();
    source_call rec = call(row.entry, MSG_ATTACH);
    rec.name = row.name;
    // Leaving this message out is what gives a source its empty list; the picture objects exist in
    // both cases.
    if (with_pictures) row.entry(MSG_ALL_LOADED, &rec);
    // Cleared first, so that a window found here afterwards was put there by the build message.
    rec.panel = rec.panel2 = nullptr;
    row.entry(MSG_BUILD_GUI, &rec);
    return rec;
  }
  // The template's state lines.
  static std::vector<std::string> template_lines(source_entry entry, void* templ) {
    // The line collector is shared by the tests, so lines from an earlier call have to go before
    // this one.
    written.clear();
    source_call rec;
    rec.state = templ;
    rec.write_line = collect_line;
    entry(MSG_WRITE_STATE, &rec);
    return written;
  }
  std::vector<std::unique_ptr<cached_picture>> pictures;
};

TEST_F(Panels, EveryPanelIsAClonedPairOfTheFrameThenWidgetsBoundInsideTheTemplate) {
  for (const panel_row& row : panel_rows) {
    SCOPED_TRACE(row.name);
    const source_call rec = build(row);
    ASSERT_NE(rec.panel, nullptr);
    ASSERT_NE(rec.panel2, nullptr);
    EXPECT_NE(rec.panel, rec.panel2);
    const uint8_t* templ = static_cast<const uint8_t*>(rec.default_state);
    for (const gui_window* w : {rec.panel, rec.panel2}) {
      EXPECT_EQ(w->cloned, 1);
      const std::vector<gui_widget*> n = widgets_of(w);
      ASSERT_GT(n.size(), 1u);
      ASSERT_EQ(n[0]->type, wt_custom);
      EXPECT_EQ(n[0]->x | n[0]->y, 0);
      EXPECT_EQ(static_cast<wt_custom_def*>(n[0]->def)->draw_pixels, gui_panel_backdrop);
      EXPECT_EQ(static_cast<wt_custom_def*>(n[0]->def)->draw_cells, gui_panel_clear);
      for (const gui_widget* k : n) {
        // The panel is 46 x 22 cells, so the last column is 45 and the last row 21. Only a
        // widget's origin is checked here; how far its drawing reaches is left to the cell test
        // below.
        EXPECT_TRUE(k->x >= 0 && k->x <= 45 && k->y >= 0 && k->y <= 21) << k->type << " at " << k->x << "," << k->y;
        for (auto [field, size] : bound_fields(k)) {
          const uint8_t* f = static_cast<const uint8_t*>(field);
          // The whole field has to fit, not just its first byte: a 4-byte field may start at
          // state_size - 4 but not at state_size - 3.
          EXPECT_TRUE(f >= templ && f + size <= templ + rec.state_size) << k->type << " at " << k->x << "," << k->y;
        }
        // Picture numbers reach the last list entry in both windows' own
        // copies, so the bound was there before the layout and the clone.
        if (k->type == wt_int && static_cast<wt_int_def*>(k->def)->min == -4) {
          // Three pictures are numbered 0 to 2, hence the upper bound of 2. A lower bound of -4 is
          // what picks these fields out from other number fields.
          EXPECT_EQ(static_cast<wt_int_def*>(k->copy)->max, 2) << k->x << "," << k->y;
        }
      }
    }
    // The windows own their copies.
    const std::vector<gui_widget*> a = widgets_of(rec.panel), b = widgets_of(rec.panel2);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i]->def, b[i]->def);
      // Not every widget has a copy; two null pointers would compare equal and fail the check
      // below.
      if (a[i]->copy) {
        EXPECT_NE(a[i]->copy, b[i]->copy);
      }
    }
  }
}

// Every panel drawn and updated on a GUI at cell (4, 3): nothing it draws
// leaves the panel's 46 x 22 cells.
TEST_F(Panels, EveryPanelDrawsInsideItsCells) {
  std::vector<uint8_t> font(GUI_FONT_BYTES);
  for (size_t i = 0; i < font.size(); ++i) font[i] = uint8_t(i / 8);
  pack_text("other.txt", "x");
  // The font has to join the items before the pack is opened from them.
  items.push_back({"lumenvortex\\gui\\guidev7.fnt", font, PACK_FORM_PACKED});
  open_pack();
  std::vector<uint32_t> pixels;
  // The GUI start needs the font, so it comes after the pack is open.
  panel_gui_start(pixels);
  for (const panel_row& row : panel_rows) {
    SCOPED_TRACE(row.name);
    expect_panel_inside_cells(build(row).panel);
  }
  clean();  // the panels go while the GUI is still there
  panel_gui_end();
}

TEST_F(Panels, NoiseBarsFollowTheFrameHeight) {
  const source_call rec = build(panel_rows[1]);
  // Reads the windows' copies and not the shared definition, so the limits must have been set from
  // the frame height before the copies were made. One bar is taken from the first window and the
  // other from the second, which covers both.
  const auto* add = static_cast<wt_bar_def*>(widget_at(rec.panel, wt_bar, 1, 0)->copy);
  const auto* addw = static_cast<wt_bar_def*>(widget_at(rec.panel2, wt_bar, 6, 0)->copy);
  EXPECT_EQ(add->max, 4 * H);
  EXPECT_EQ(addw->min, -4 * H);
  EXPECT_EQ(addw->max, 4 * H);
}

// An unknown name does not fail here; it gives the "black" entry.
const panel_row& row_named(const char* name) {
  for (const panel_row& r : panel_rows)
    if (!std::strcmp(r.name, name)) return r;
  return panel_rows[0];
}

template <class D>
D* def_at(const source_call& rec, int32_t type, int32_t x, int32_t y) {
  // Looks in the first window but returns the shared definition, which holds the callbacks and the
  // pointers into the template.
  gui_widget* n = widget_at(rec.panel, type, x, y);
  EXPECT_NE(n, nullptr) << type << " at " << x << "," << y;
  return n ? static_cast<D*>(n->def) : nullptr;
}

// A picture menu and the number field of the picture it steps.
struct step_case {
  const char* source;
  int32_t menu_x, menu_y, field_x, field_y;
  // The results of item 0 from picture 0 and of item 1 from picture 2. In a plain list of three, 0
  // steps back to 2 and 2 steps on to 0. In picplasma the range is -4 to 2, so 0 goes to -1 and 2
  // wraps to -4.
  int32_t prev_from_0, next_from_2;  // with three pictures
};

TEST_F(Panels, PictureMenusStepTheirNumberAndDoNothingWithAnEmptyList) {
  const step_case cases[] = {
      {"picwave", 20, 10, 30, 10, 2, 0},  {"picwave", 20, 11, 30, 11, 2, 0},  {"genetron", 20, 12, 30, 12, 2, 0},
      {"genetron", 20, 13, 30, 13, 2, 0}, {"qd-schm", 20, 10, 30, 10, 2, 0},  {"picmaze", 20, 10, 30, 10, 2, 0},
      {"picmaze", 20, 11, 30, 11, 2, 0},  {"picblock", 20, 10, 20, 11, 2, 0},
      // Steps like its keys, through the decks' frames too.
      {"picplasma", 20, 10, 20, 11, -1, -4},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.menu_y));
    for (bool pictures : {true, false}) {
      const source_call rec = build(row_named(c.source), pictures);
      auto* menu = def_at<wt_text_menu_def>(rec, wt_text_menu, c.menu_x, c.menu_y);
      // The field's value pointer leads into the template, which the menu's callback changes too,
      // so a click shows up through it.
      int32_t* pic = def_at<wt_int_def>(rec, wt_int, c.field_x, c.field_y)->value;
      *pic = 0;
      menu->on_click(0);
      // A negative expected value marks the source that can still step to deck frames when it has
      // no pictures. It skips this branch, and the next line ends its empty-list round without a
      // check.
      if (!pictures && c.prev_from_0 >= 0) {
        EXPECT_EQ(*pic, 0);  // no entry to step to
        menu->on_click(1);
        EXPECT_EQ(*pic, 0);
        continue;
      }
      if (!pictures) continue;
      EXPECT_EQ(*pic, c.prev_from_0);
      *pic = 2;
      menu->on_click(1);
      EXPECT_EQ(*pic, c.next_from_2);
      *pic = 0;
      // A step in the middle of the list, 0 to 1, where nothing wraps.
      menu->on_click(1);
      EXPECT_EQ(*pic, 1);
    }
  }
}

TEST_F(Panels, CallbacksWorkOnTheTemplate) {
  {
    SCOPED_TRACE("noise >r<");
    const source_call rec = build(row_named("noise"));
    int32_t* addw = def_at<wt_bar_def>(rec, wt_bar, 6, 0)->value;
    int32_t* hadd = def_at<wt_bar_def>(rec, wt_bar, 11, 0)->value;
    *addw = 5, *hadd = 7;
    auto* zero = def_at<wt_text_menu_def>(rec, wt_text_menu, 6, 9);
    // Each item clears its own bar: item 0 leaves the 7 of the second bar alone, and item 1 then
    // clears that one.
    zero->on_click(0);
    EXPECT_EQ(*addw, 0);
    EXPECT_EQ(*hadd, 7);
    zero->on_click(1);
    EXPECT_EQ(*hadd, 0);
  }
  {
    SCOPED_TRACE("scheme type 6");
    const source_call rec = build(row_named("qd-schm"));
    def_at<wt_text_menu_def>(rec, wt_text_menu, 20, 12)->on_click(0);  // 0 - 1 wraps to 6
    EXPECT_EQ(line_value(template_lines(src_qd_schm, rec.default_state), "type"), "6");
    EXPECT_EQ(*def_at<wt_bar_def>(rec, wt_bar, 1, 0)->value, 256);
    EXPECT_EQ(*def_at<wt_bar_def>(rec, wt_bar, 6, 0)->value, 4);
    EXPECT_EQ(*def_at<wt_bar_def>(rec, wt_bar, 11, 0)->value, 3);
  }
  {
    SCOPED_TRACE("picmaze type");
    const source_call rec = build(row_named("picmaze"));
    auto* type = def_at<wt_text_menu_def>(rec, wt_text_menu, 20, 12);
    std::string seen;
    // There are two types, and both directions wrap: back from 0 gives 1, back again gives 0,
    // forward gives 1 and forward again 0, so the lines read "1010".
    for (int item : {0, 0, 1, 1}) {
      type->on_click(item);
      seen += line_value(template_lines(src_picmaze, rec.default_state), "type");
    }
    EXPECT_EQ(seen, "1010");
  }
  {
    SCOPED_TRACE("genetron cross");
    const source_call rec = build(row_named("genetron"));
    for (int32_t x : {25, 35}) {
      auto* pad = static_cast<wt_xy_def*>(widget_at(rec.panel2, wt_xy, x, 1)->copy);
      ASSERT_EQ(pad->pic.width, 65);
      // Zeroed first, so that the zeros expected off the cross do not depend on what the layout
      // left in the picture. With 65 pixels a side the middle row and column are 32, with 32
      // pixels on either side.
      std::memset(pad->pic.pixels, 0, 65 * 65);
      pad->backdrop(pad);
      for (int32_t r = 0; r < 65; ++r)
        for (int32_t c = 0; c < 65; ++c)
          ASSERT_EQ(pad->pic.pixels[r * 65 + c], (r == 32 || c == 32) ? 128 : 0) << c << "," << r;
    }
  }
  {
    SCOPED_TRACE("alfapic >r<");
    const source_call rec = build(row_named("alfapic"));
    std::vector<int32_t*> offsets;
    for (int32_t x : {27, 28, 30, 31, 38, 39}) offsets.push_back(def_at<wt_bar_def>(rec, wt_bar, x, 0)->value);
    int32_t* alfa = def_at<wt_bar_def>(rec, wt_bar, 10, 0)->value;
    // Non-zero start values make the clearing visible, and the 77 in the other bar shows that the
    // click touches the six offsets only.
    for (int32_t* o : offsets) *o = 99;
    *alfa = 77;
    def_at<wt_text_menu_def>(rec, wt_text_menu, 27, 9)->on_click(0);
    for (int32_t* o : offsets) EXPECT_EQ(*o, 0);
    EXPECT_EQ(*alfa, 77);
  }
  for (const char* name : {"picwave", "picmaze"}) {
    SCOPED_TRACE(std::string(name) + " col");
    const source_call rec = build(row_named(name));
    // The button takes the first colour and keeps the low byte of each part: 300 - 256 = 44. The 9
    // in the second colour would show up as red if the wrong one were read.
    col1[0] = 1, col1[1] = 2, col1[2] = 300;
    col2[0] = 9;
    def_at<wt_button_def>(rec, wt_button, 43, 21)->on_click();
    const std::vector<std::string> lines = template_lines(row_named(name).entry, rec.default_state);
    EXPECT_EQ(line_value(lines, "col_r") + " " + line_value(lines, "col_g") + " " + line_value(lines, "col_b"),
              "1 2 44");
    // The colours are shared state, so the next source and later tests must not see these values.
    colour_bands_reset();
  }
}

TEST_F(Panels, PreviewHooksShowTheSidesDeckRenderedPlainIntoDeckZerosWorkBuffer) {
  bilinear_weights_init();  // the post-effects' start-up builds it
  load({"black", "render", "picblur"});
  attach(2, "black");
  apply(2, "red,255");
  attach(0, "black");  // deck 0's own state and frame stay as they are
  // Deck 0's work buffer, kept by address so the test can see what a hook renders into it.
  uint32_t* own = *slot_frame(FRAME_ROLE_WORK, 0);
  for (const char* name : {"render", "picblur"}) {
    SCOPED_TRACE(name);
    source_call rec;
    source_rows[row_of(name)].entry(MSG_BUILD_GUI, &rec);
    auto* hook = static_cast<wt_hook_def*>(widget_at(rec.panel, wt_hook, 0, 0)->def);
    auto* shown = static_cast<wt_picture_def*>(widget_at(rec.panel, wt_picture, 1, 0)->def);
    EXPECT_EQ(hook->mask, uint32_t(HOOK_UPDATE));
    // The current side is 1, so the hook has to take deck 2 from side_deck[1]; the 3 on the other
    // side would lead to a deck with nothing attached by this test.
    gui_side = 1, side_deck[0] = 3, side_deck[1] = 2;
    // Filled again for each source, because the first hook leaves red here and the second could
    // otherwise pass without rendering.
    std::fill(own, own + W * H, 0x123456u);
    hook->hook(HOOK_UPDATE);
    ASSERT_NE(shown->pic, nullptr);
    // Width 80 and height 60 in one number: 80 * 100 + 60 = 8060.
    EXPECT_EQ(shown->pic->width * 100 + shown->pic->height, 8060);
    EXPECT_EQ(shown->redraw, gui_redraw_frames);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(shown->pic->pixels);
    // The first and last pixels stand for the whole picture. Red may fall a little short of 0xFF
    // after scaling, but green and blue must be exactly 0.
    for (uint32_t p : {px[0], px[80 * 60 - 1]}) {  // red, scaled (the weights sum to 255 at most)
      EXPECT_GE(p >> 16 & 0xFF, 0xF0u);
      EXPECT_EQ(p & 0xFFFF, 0u);
    }
    EXPECT_EQ(own[0] & 0xFFFFFF, 0xFF0000u);  // the render went into deck 0's work buffer
    // The red frame came from deck 2's state; deck 0's own level is still 0 although its buffer
    // was used.
    EXPECT_EQ(state<int32_t>(0)[0], 0);       // deck 0's red level
    // A tool deck has no preview.
    side_deck[1] = 5;
    hook->hook(HOOK_UPDATE);
    EXPECT_EQ(shown->pic, nullptr);
  }
  // These are globals of the GUI, which the fixture's TearDown does not reset itself.
  gui_side = 0, side_deck[0] = side_deck[1] = 0;
}

TEST_F(Panels, PicblurMenuAndWheelPickTheNearestEntryOfTheBank) {
  const source_call rec = build(row_named("picblur"));
  picblur.count = 6;
  const uint8_t banks[6] = {0, 1, 0, 0, 1, 0};
  // Bank 0 holds entries 0, 2, 3 and 5, and bank 1 holds 1 and 4. With the template on bank 0,
  // stepping has to pass over the other two.
  for (int i = 0; i < 6; ++i) picblur.entries[i].bank = banks[i];
  picblur.templ.pic = 0, picblur.templ.bank = 0;
  auto* menu = def_at<wt_text_menu_def>(rec, wt_text_menu, 12, 1);
  std::vector<int32_t> seen;
  // Unlike the picture menus above, this one stops at the ends: forward from 0 gives 2, 3, 5 and 5
  // again, back gives 3, 2, 0 and 0 again.
  for (int item : {1, 1, 1, 1, 0, 0, 0, 0}) {
    menu->on_click(item);
    seen.push_back(picblur.templ.pic);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 5, 5, 3, 2, 0, 0}));
  auto* thumb = def_at<wt_picture_def>(rec, wt_picture, 1, 0);
  struct wheel_case {
    int32_t x, y, wheel, pic;
  };
  // The cases run in order, each from the entry the last one left, starting at 0. Wheel 2 moves
  // two entries of the bank, 0 to 2 to 3, and -1 goes back to 2. The thumbnail is 80 x 60, so (79,
  // 59) is still inside while x 80 and y 60 are outside and change nothing. Wheel 5 from 2 runs
  // out of entries and stops at 5.
  for (const wheel_case& c : {wheel_case{10, 10, 2, 3}, {79, 59, -1, 2}, {80, 10, 1, 2}, {10, 60, -1, 2},
                              {40, 30, 0, 2}, {40, 30, 5, 5}}) {
    gui_in = gui_input_record{};
    gui_in.x = c.x, gui_in.y = c.y, gui_in.wheel = c.wheel;
    thumb->on_input(thumb);
    EXPECT_EQ(picblur.templ.pic, c.pic) << c.x << "," << c.y << " wheel " << c.wheel;
  }
  gui_in = gui_input_record{};
  // The bank is global and its entries were counted by hand here, so it goes back to empty for
  // later tests.
  picblur.count = 0;
}

}  // namespace
