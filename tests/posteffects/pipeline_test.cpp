// The pipeline order and the services of the post-effect windows.
#include "tests/posteffects/pfx_fixture.h"

namespace {

using Pipeline = pfx_fixture;

std::vector<uint32_t> order_of(const posteffect_settings& s) { return {s.pipeline, s.pipeline + PFX_EFFECTS}; }

std::vector<uint32_t> table_order() {
  std::vector<uint32_t> v(PFX_EFFECTS);
  for (int i = 0; i < PFX_EFFECTS; ++i) v[i] = uint32_t(i);
  return v;
}

TEST_F(Pipeline, SortFollowsTheDiagramsY) {
  gui_active = 1;
  pfx_deck_defaults(0);
  posteffect_settings s = pfx.pfx_template;
  // A shuffled start. The multiplier must share no factor with PFX_EFFECTS, or some effects would
  // be listed twice and others not at all.
  for (int i = 0; i < PFX_EFFECTS; ++i) s.pipeline[i] = uint32_t((i * 7) % PFX_EFFECTS);
  pipeline_sort(0, &s);
  EXPECT_EQ(order_of(s), table_order());  // default places: table order
  // Dragged above effect 1 (y 5): effect 50 now runs second.
  s.pipeline_pos[50].y = 2;
  pipeline_sort(0, &s);
  // Effect 50 moves into place 1 and effects 1 to 49 each shift one later; from 51 on the places
  // stay as they were.
  EXPECT_EQ(s.pipeline[0], 0u);
  EXPECT_EQ(s.pipeline[1], 50u);
  EXPECT_EQ(s.pipeline[2], 1u);
  EXPECT_EQ(s.pipeline[51], 51u);
}

TEST_F(Pipeline, EqualYKeepsTableOrder) {
  posteffect_settings s;
  pfx_settings_defaults(&s, 640, 480);  // every place (0, 0)
  for (int i = 0; i < PFX_EFFECTS; ++i) s.pipeline[i] = uint32_t(PFX_EFFECTS - 1 - i);
  pipeline_sort(3, &s);
  EXPECT_EQ(order_of(s), table_order());
  // Effects 4 and 10 tie at -1, above the zeros, and still come out in table order. The two
  // overwritten slots held effects 0 and 5, so 4 and 10 are still in the list.
  s.pipeline_pos[10].y = s.pipeline_pos[4].y = -1;
  s.pipeline[0] = 999;  // names no effect: last
  s.pipeline[5] = 999;
  pipeline_sort(3, &s);
  EXPECT_EQ(s.pipeline[0], 4u);
  EXPECT_EQ(s.pipeline[1], 10u);
  EXPECT_EQ(s.pipeline[58], 999u);
  EXPECT_EQ(s.pipeline[59], 999u);
}

TEST_F(Pipeline, GuiRangesStartValuesAndCounts) {
  // Start values, before this test calls pfx_gui_ranges: 319 is half of 640 less one, while the
  // call below gives the full width less one.
  EXPECT_EQ(pfx_gui_range.zoom2x_x_max, 319);
  EXPECT_EQ(pfx_gui_range.zoom2x_y_max, 239);
  EXPECT_EQ(pfx_gui_range.position_x_max, 639);
  EXPECT_EQ(pfx_gui_range.position_y_max, 479);
  EXPECT_EQ(pfx_gui_range.offset_map_max, 0);
  EXPECT_EQ(pfx_gui_range.font_face_items, 0);
  EXPECT_EQ(pfx_gui_range.grad_map_max, 0);
  EXPECT_EQ(pfx_gui_range.overlay_pic_max, 0);
  gfx_frame_width = 1280;
  gfx_frame_height = 720;
  pfx_gui_ranges();  // no counts: those maxima stay
  EXPECT_EQ(pfx_gui_range.zoom2x_x_max, 1279);
  EXPECT_EQ(pfx_gui_range.position_y_max, 719);
  EXPECT_EQ(pfx_gui_range.offset_map_max, 0);
  EXPECT_EQ(pfx_gui_range.font_face_items, 0);
  pfx.pfx_offset_map_count = 3;
  pfx.pfx_font_count = 2;
  pfx.pfx_overlay_count = 40;
  pfx_svc.fader_map_count = [] { return 12; };
  pfx_gui_ranges();
  // Index maxima are the count less one, 3 giving 2 and 40 giving 39, but font_face_items is the
  // count itself.
  EXPECT_EQ(pfx_gui_range.offset_map_max, 2);
  EXPECT_EQ(pfx_gui_range.font_face_items, 2);
  EXPECT_EQ(pfx_gui_range.grad_map_max, 11);
  EXPECT_EQ(pfx_gui_range.overlay_pic_max, 39);
  pfx.pfx_offset_map_count = 0;
  pfx_gui_ranges();
  // A count back at 0 keeps the last maximum instead of giving -1.
  EXPECT_EQ(pfx_gui_range.offset_map_max, 2);
}

TEST_F(Pipeline, ComboLabelIsTheNameInFontZero) {
  // The same position is rendered twice, so the second, longer name needs the label sized anew.
  for (const char* name : {"DARK WAVES", "A VERY LONG COMBO NAME THAT IS WIDER THAN ITS CELL"}) {
    combo_entry& c = pfx.combo_table[12];
    std::strcpy(c.name, name);
    combo_label_render(12);
    int32_t w = 0, h = 0;
    font_text_size(&w, &h, 0, "%s", name);
    ASSERT_EQ(c.label.type, PIC_8BIT);
    EXPECT_EQ(c.label.width, w);
    EXPECT_EQ(c.label.height, 7);
    // other counts pixels that are neither 0 nor 255: the label holds no shades.
    int lit = 0, other = 0;
    for (int i = 0; i < w * 7; ++i) {
      lit += c.label.pixels[i] == 255;
      other += c.label.pixels[i] != 255 && c.label.pixels[i] != 0;
    }
    EXPECT_GT(lit, 0);
    EXPECT_EQ(other, 0);
  }
  combo_label_render(COMBO_POSITIONS);  // outside the table: nothing
}

}  // namespace
