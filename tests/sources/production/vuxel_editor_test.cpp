// The vuxel editor on the template: cursor and brush previews, picking up,
// the edit, object and move menus, the palette pickers and the panel.
#include <functional>
#include <set>

#include "gui/core/widget.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "tests/sources/production/vuxel_fixture.h"

namespace {

using namespace vuxel_test;

vuxel_state& ed() { return vuxel.templ; }

// The three setters run one after the other, so the brush preview passes through two more cells:
// from (128, 128, 128), cursor_to(5, 6, 7) visits (5, 128, 128) and (5, 6, 128). Each gets its old
// content back when the cursor leaves, which is why the expected lists hold only the last
// position.
void cursor_to(int32_t x, int32_t y, int32_t z) {
  vuxel_cursor_set(VUXEL_AXIS_X, x);
  vuxel_cursor_set(VUXEL_AXIS_Y, y);
  vuxel_cursor_set(VUXEL_AXIS_Z, z);
}

void objects(int32_t src, int32_t dst) { ed().obj_src = src, ed().obj_dst = dst; }

struct edit_case {
  const char* what;
  std::vector<placed_cell> grid;
  std::function<void()> act;
  std::vector<placed_cell> want;  // every occupied cell afterwards, in index order
  std::function<void()> check;    // further expectations on the template, or null
};

// Builds a row at y = 0, z = 0 that starts at x = 0 whatever from is, with ids that tell the cells
// apart. row_of_ids(8, 15, 2, 8) gives x = 0..7 with ids 8..15, which is the upper half of
// row_of_ids(0, 15, 2, 0) after a move by 8.
std::vector<placed_cell> row_of_ids(int32_t from, int32_t to, int32_t obj, int32_t id_shift) {
  std::vector<placed_cell> out;
  for (int32_t x = from; x <= to; ++x) out.push_back({x - from, 0, 0, box(1, 1, 1, obj, 0, 0, x - from + id_shift)});
  return out;
}

TEST_F(VuxelTest, EditorCasesOnTheTemplate) {
  ready();
  // old_cell differs from the template's starting brush in extents, object and colour, so a
  // restored cell and a preview cannot be mistaken for each other.
  const vuxel_cell old_cell = box(2, 2, 2, 3, 4), brush = box(1, 1, 1, 1);
  // Copies wrap on the flat index, moves stop at the border. Copy x+ by 10 from x = 250 gives 260,
  // which is x = 4 one row on; copy z- by 1 from z = 0 gives z = 255. A move y+ leaves the cell at
  // y = 255 where it is. In the z- and z+ case 250 goes to 242 and back and 9 goes to 1 and back,
  // so neither meets the border.
  const edit_case cases[] = {
      {"a cursor move over a cell shows the brush there",
       {{5, 6, 7, old_cell}},
       [] { cursor_to(5, 6, 7); },
       {{5, 6, 7, brush}},
       [&] { EXPECT_TRUE(same_cell(ed().edit_cell, old_cell)); }},
      {"moving on brings the cell back",
       {{5, 6, 7, old_cell}},
       [] { cursor_to(5, 6, 7), vuxel_cursor_set(VUXEL_AXIS_X, 6); },
       {{5, 6, 7, old_cell}, {6, 6, 7, brush}},
       nullptr},
      {"add keeps the brush when the cursor leaves",
       {{5, 6, 7, old_cell}},
       [] { cursor_to(5, 6, 7), vuxel_brush_set(VUXEL_BRUSH_COL, 9), vuxel_menu_edit(0), vuxel_cursor_set(VUXEL_AXIS_X, 6); },
       {{5, 6, 7, box(1, 1, 1, 1, 9)}, {6, 6, 7, box(1, 1, 1, 1, 9)}},
       nullptr},
      {"edit leaves the cell empty when the cursor leaves",
       {{5, 6, 7, old_cell}},
       [] { cursor_to(5, 6, 7), vuxel_menu_edit(2), vuxel_cursor_set(VUXEL_AXIS_X, 6); },
       {{6, 6, 7, brush}},
       nullptr},
      {"brush fields preview at the cursor",
       {},
       [] {
         cursor_to(1, 2, 3);
         const int32_t values[6] = {4, 5, 6, 7, 8, 9};
         // The field number indexes values, so the loop needs the six fields numbered 0 to 5 in
         // the order sx, sy, sz, col, shade, id. The object is not among them and stays 1.
         for (int32_t f = VUXEL_BRUSH_SX; f <= VUXEL_BRUSH_ID; ++f) vuxel_brush_set(f, values[f]);
       },
       {{1, 2, 3, box(4, 5, 6, 1, 7, 8, 9)}},
       nullptr},
      {"del on the last cell empties it and keeps the cursor",
       {{5, 6, 7, box(2, 3, 4, 1, 6, 2, 11)}},
       [] { vuxel_pick_object(1), vuxel_menu_edit(1); },
       {},
       [] {
         EXPECT_EQ(ed().cursor_index, vuxel_index(5, 6, 7));
         EXPECT_EQ(ed().brush_obj, 1);
         EXPECT_EQ(ed().brush_sy, 3);  // from the emptied cell
         EXPECT_EQ(ed().brush_id, 11);
         // Object 0 marks the held cell as empty too, so the deleted cell does not come back when
         // the cursor moves on.
         EXPECT_EQ(ed().edit_cell.obj, 0);
         EXPECT_EQ(ed().item, 0);
       }},
      {"item beyond the count picks up the first cell",
       {{1, 0, 0, box(1, 1, 1, 1, 0, 0, 1)}, {2, 0, 0, box(1, 1, 1, 1, 0, 0, 2)}, {3, 0, 0, box(1, 1, 1, 2, 0, 0, 3)}},
       [] {
         // Items count from 0 within the brush's object. Object 1 has the ids 1 and 2, so item 1
         // is id 2, and item 2 falls back to item 0 instead of reaching id 3, which belongs to
         // object 2.
         vuxel_pick_item(1);
         EXPECT_EQ(ed().brush_id, 2);
         EXPECT_EQ(ed().item, 1);
         vuxel_pick_item(2);
       },
       {{1, 0, 0, box(1, 1, 1, 1, 0, 0, 1)}, {2, 0, 0, box(1, 1, 1, 1, 0, 0, 2)}, {3, 0, 0, box(1, 1, 1, 2, 0, 0, 3)}},
       [] {
         EXPECT_EQ(ed().cursor_x, 1);
         EXPECT_EQ(ed().brush_id, 1);
         EXPECT_EQ(ed().item, 0);
       }},
      {"obj after a move onto an empty spot leaves the preview as the old object",
       {},
       [] { vuxel_cursor_set(VUXEL_AXIS_X, 10), vuxel_pick_object(2); },
       {{10, 128, 128, brush}},
       [] {
         // No cell has object 2, so there is nothing to move to: only the brush's number changes.
         EXPECT_EQ(ed().brush_obj, 2);
         EXPECT_EQ(ed().cursor_x, 10);
       }},
      {"obj picks up the object's first cell",
       {{9, 9, 9, box(3, 1, 1, 4, 2)}, {1, 1, 10, box(5, 1, 1, 4, 3)}},
       [] { vuxel_pick_object(4); },
       {{9, 9, 9, box(3, 1, 1, 4, 2)}, {1, 1, 10, box(5, 1, 1, 4, 3)}},
       [] {
         // The first cell is the one with the lowest index, and z weighs most: (9, 9, 9) is 592137
         // and (1, 1, 10) is 655617, so the larger x and y do not matter.
         EXPECT_EQ(ed().cursor_index, vuxel_index(9, 9, 9));
         EXPECT_EQ(ed().brush_sx, 3);
         EXPECT_EQ(ed().brush_col, 2);
       }},
      {"copy with size 0 is merge",
       {{1, 0, 0, box(1, 1, 1, 2)}, {5, 5, 5, box(1, 1, 1, 2)}, {9, 9, 9, box(1, 1, 1, 4)}},
       [] { objects(2, 3), ed().copy_dist = 0, ed().copy_dir = 1, vuxel_menu_object(0); },
       {{1, 0, 0, box(1, 1, 1, 3)}, {5, 5, 5, box(1, 1, 1, 3)}, {9, 9, 9, box(1, 1, 1, 4)}},
       nullptr},
      {"merge",
       {{1, 0, 0, box(1, 1, 1, 2)}, {5, 5, 5, box(1, 1, 1, 2)}, {9, 9, 9, box(1, 1, 1, 4)}},
       [] { objects(2, 3), vuxel_menu_object(1); },
       {{1, 0, 0, box(1, 1, 1, 3)}, {5, 5, 5, box(1, 1, 1, 3)}, {9, 9, 9, box(1, 1, 1, 4)}},
       nullptr},
      {"copy x+ from x = 250 by 10 lands at x = 4 of the next row",
       {{250, 3, 4, box(2, 1, 1, 2, 5)}},
       [] { objects(2, 5), ed().copy_dist = 10, ed().copy_dir = 1, vuxel_menu_object(0); },
       {{250, 3, 4, box(2, 1, 1, 2, 5)}, {4, 4, 4, box(2, 1, 1, 5, 5)}},
       nullptr},
      {"copy z- from layer 0 wraps to the last layers",
       {{1, 2, 0, box(1, 1, 1, 2)}},
       [] { objects(2, 2), ed().copy_dist = 1, ed().copy_dir = 4, vuxel_menu_object(0); },
       {{1, 2, 0, box(1, 1, 1, 2)}, {1, 2, 255, box(1, 1, 1, 2)}},
       nullptr},
      {"copy onto its own object copies each cell once",
       {{0, 0, 0, box(1, 1, 1, 2, 0, 0, 1)}, {1, 0, 0, box(1, 1, 1, 2, 0, 0, 2)}},
       [] { objects(2, 2), ed().copy_dist = 1, ed().copy_dir = 1, vuxel_menu_object(0); },
       {{0, 0, 0, box(1, 1, 1, 2, 0, 0, 1)}, {1, 0, 0, box(1, 1, 1, 2, 0, 0, 1)}, {2, 0, 0, box(1, 1, 1, 2, 0, 0, 2)}},
       nullptr},
      {"an overlapping copy to another object copies the source as it was",
       {{0, 0, 0, box(1, 1, 1, 2, 0, 0, 1)}, {1, 0, 0, box(1, 1, 1, 2, 0, 0, 2)}},
       [] { objects(2, 3), ed().copy_dist = 1, ed().copy_dir = 1, vuxel_menu_object(0); },
       {{0, 0, 0, box(1, 1, 1, 2, 0, 0, 1)}, {1, 0, 0, box(1, 1, 1, 3, 0, 0, 1)}, {2, 0, 0, box(1, 1, 1, 3, 0, 0, 2)}},
       nullptr},
      {"move x- by 8 keeps x = 0..7 and overwrites them",
       row_of_ids(0, 15, 2, 0),
       [] { objects(2, 1), ed().step8 = 1, vuxel_menu_move(0); },
       row_of_ids(8, 15, 2, 8),
       nullptr},
      {"move y+ onto another object's cell replaces it",
       {{3, 3, 3, box(1, 1, 1, 2, 0, 0, 1)}, {3, 4, 3, box(1, 1, 1, 4, 0, 0, 2)}, {3, 255, 3, box(1, 1, 1, 2)}},
       [] { objects(2, 1), vuxel_menu_move(3); },
       {{3, 4, 3, box(1, 1, 1, 2, 0, 0, 1)}, {3, 255, 3, box(1, 1, 1, 2)}},
       nullptr},
      {"move z- and z+ by 8",
       {{0, 0, 9, box(1, 1, 1, 2)}, {0, 0, 250, box(1, 1, 1, 2, 0, 0, 7)}},
       [] { objects(2, 1), ed().step8 = 1, vuxel_menu_move(4), vuxel_menu_move(5); },
       {{0, 0, 9, box(1, 1, 1, 2)}, {0, 0, 250, box(1, 1, 1, 2, 0, 0, 7)}},
       nullptr},
      {"set col, all, merge and obj-del touch only their object",
       {{1, 1, 1, box(1, 1, 1, 2)}, {2, 2, 2, box(1, 1, 1, 3)}, {4, 4, 4, box(1, 1, 1, 5)}},
       [] {
         // Plain field writes leave the cursor and the grid alone; vuxel_pick_object(2) would move
         // to the object's cell and load the brush from it.
         ed().brush_obj = 2, ed().brush_col = 7, ed().brush_shade = 5;
         vuxel_menu_edit(5), vuxel_menu_edit(6);
         objects(3, 6), vuxel_menu_object(1);
         // The delete goes by obj_src: object 5 disappears, while object 6, which now owns the
         // merged cell at (2, 2, 2), stays.
         objects(5, 6), vuxel_menu_object(2);
       },
       {{1, 1, 1, box(1, 1, 1, 2, 7, 5)}, {2, 2, 2, box(1, 1, 1, 6)}},
       nullptr},
  };
  for (const edit_case& c : cases) {
    SCOPED_TRACE(c.what);
    grid_of(c.grid);
    // Puts the cursor, the brush and the held cell back to their start. Otherwise the first cursor
    // move of a case could write the cell held since the case before into the new grid.
    vuxel_init_template();
    c.act();
    const auto got = occupied();
    // Ends the test on a wrong count, since the loop indexes want by the size of got. The cell
    // under a cursor that has not moved has object 0 and is not counted.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].first, vuxel_index(c.want[k].x, c.want[k].y, c.want[k].z)) << k;
      EXPECT_TRUE(same_cell(got[k].second, c.want[k].cell)) << k;
    }
    if (c.check) c.check();
  }
}

TEST_F(VuxelTest, APickerChangeReachesItsEntryAtTheNextReadOfTheColourField) {
  ready();
  vuxel_palette_select(4);
  EXPECT_EQ(ed().palette_index, 4);
  EXPECT_EQ(ed().picker_b[0], 128);
  ed().picker_a[0] = 1, ed().picker_a[2] = 300, ed().picker_c[1] = 9;
  EXPECT_EQ(ed().palette_a[4][0], 255);  // not yet
  // The getter is what stores the pickers into the selected entry, so it has to run between the
  // picker writes and the palette checks. The pickers hold wider values than the palette bytes:
  // 300 becomes 44 only at this store.
  EXPECT_EQ(vuxel_palette_get(), 4);
  EXPECT_EQ(ed().palette_a[4][0], 1);
  EXPECT_EQ(ed().palette_a[4][2], 300 & 255);
  EXPECT_EQ(ed().palette_c[4][1], 9);
  EXPECT_EQ(ed().palette_a[5][0], 255);
  vuxel_palette_select(5);
  EXPECT_EQ(ed().picker_a[0], 255);
  // Selecting 5 has overwritten the pickers, so the 1 can only come back from the stored entry.
  vuxel_palette_select(4);
  EXPECT_EQ(ed().picker_a[0], 1);
}

class VuxelPanel : public VuxelTest {
 protected:
  void SetUp() override {
    VuxelTest::SetUp();
    gui_widgets_register();
  }
  void TearDown() override {
    // The window has to go while its widget types are still registered, so the base class comes
    // before the two resets.
    VuxelTest::TearDown();  // the reset frees the window
    widget_types_reset();
    gui_widget_assets_reset();
  }
};

TEST_F(VuxelPanel, MessageElevenBuildsOneWindowOfTheFrameAndTwentyFourWidgets) {
  ready();
  // Only its address matters: it gives panel2 a value that is not null and that the build must
  // leave as it is.
  int sentinel = 0;
  source_call rec;
  rec.panel2 = reinterpret_cast<gui_window*>(&sentinel);
  src_vuxel(MSG_BUILD_GUI, &rec);
  ASSERT_EQ(rec.panel, &vuxel.panel.win[0]);
  EXPECT_EQ(rec.panel2, reinterpret_cast<gui_window*>(&sentinel));
  EXPECT_STREQ(rec.panel->title, "BLACK");
  EXPECT_EQ(rec.panel->cloned, 0);
  struct placed {
    int32_t type, x, y;
  };
  const placed want[] = {
      {wt_custom, 0, 0},     {wt_bar_cb, 1, 0},     {wt_bar_cb, 3, 0},     {wt_bar_cb, 5, 0},   {wt_bar_cb, 7, 0},
      {wt_bar_cb, 9, 0},     {wt_bar_cb, 11, 0},    {wt_int_cb, 13, 5},    {wt_int_cb, 13, 6},  {wt_int_cb, 13, 8},
      {wt_text_menu, 13, 1}, {wt_int_cb, 1, 10},    {wt_int_cb, 13, 3},    {wt_int_cb, 21, 3},  {wt_int, 30, 7},
      {wt_int, 38, 7},       {wt_text_menu, 30, 9}, {wt_cycle, 38, 3},     {wt_int, 35, 5},     {wt_text_menu, 34, 14},
      {wt_toggle, 42, 12},   {wt_float, 37, 20},    {wt_colour, 1, 12},    {wt_colour, 7, 12},  {wt_colour, 13, 12},
  };
  size_t k = 0;
  for (const gui_widget* n = rec.panel->widgets; n; n = n->next, ++k) {
    // Stops at a surplus widget before want is read past its end; the count after the loop catches
    // a missing one.
    ASSERT_LT(k, std::size(want));
    EXPECT_EQ(n->type, want[k].type) << k;
    EXPECT_EQ(n->x, want[k].x) << k;
    EXPECT_EQ(n->y, want[k].y) << k;
  }
  EXPECT_EQ(k, std::size(want));
  EXPECT_EQ(static_cast<wt_custom_def*>(rec.panel->widgets->def)->draw_cells, gui_panel_clear);

  // The callbacks reach the template and the grid: the x bar moves the
  // cursor, the obj field picks up, the menus edit.
  const gui_widget* n = rec.panel->widgets->next;
  auto* cursor_bar = static_cast<wt_bar_cb_def*>(n->def);
  EXPECT_EQ(cursor_bar->width, 1);
  EXPECT_EQ(cursor_bar->height, 8);
  cursor_bar->set(40);
  EXPECT_EQ(cursor_bar->get(), 40);
  EXPECT_EQ(cell_at(40, 128, 128).obj, 1);
  // The walk relies on the order of want: from entry 1, the x bar, 12 steps reach entry 13 at (21,
  // 3), and 3 more reach entry 16, the text menu at (30, 9). A widget added in between shifts
  // these counts.
  for (int i = 0; i < 12; ++i) n = n->next;  // the item field
  auto* item_field = static_cast<wt_int_cb_def*>(n->def);
  EXPECT_EQ(item_field->max, 9999);
  for (int i = 0; i < 3; ++i) n = n->next;  // the object menu
  auto* object_menu = static_cast<wt_text_menu_def*>(n->def);
  EXPECT_EQ(object_menu->count, 3);
  ed().obj_src = 1, ed().obj_dst = 1;
  object_menu->on_click(2);  // obj-del: every cell of object 1, the seeded slabs too
  EXPECT_TRUE(occupied().empty());
}

}  // namespace
