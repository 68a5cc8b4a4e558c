// The mixer panels, "MIXER ALL" and "INFO LINE" over the real mixer.
#include <cstring>

#include "gui/core/markup.h"
#include "mixer/finish/colour.h"
#include "tests/gui/windows/mixer_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using MixerWindows = MixerWindowsTest;

// ---- layout ----

TEST_F(MixerWindows, NarrowLayoutPutsMasterInTheThirdColumn) {
  // The width of 80 cells is two fader panels of 20 and the master panel of 40, which therefore
  // starts at cell 40.
  build(0);
  EXPECT_EQ(mixer_all_window.w, 80);
  EXPECT_EQ(mixer_all_window.y, ALL_ROW);
  render();
  EXPECT_EQ(mixer_fader_windows[0].x, 0);
  EXPECT_EQ(mixer_fader_windows[1].x, 20);
  EXPECT_EQ(mixer_master_window.x, 40);
  EXPECT_NE(mixer_fader_windows[2].widgets, nullptr);  // built, not shown
  EXPECT_EQ(mixer_fader_windows[2].shown, 0);
  // Panels hold 35, 32, 32 and 56 widgets.
  auto count = [](const gui_window& w) {
    int n = 0;
    for (gui_widget* g = w.widgets; g; g = g->next) n++;
    return n;
  };
  EXPECT_EQ(count(mixer_fader_windows[0]), 35);
  EXPECT_EQ(count(mixer_fader_windows[1]), 32);
  EXPECT_EQ(count(mixer_fader_windows[2]), 32);
  EXPECT_EQ(count(mixer_master_window), 56);

  // The info line: its focus fields moved 20 cells left, the CF3 bar kept.
  std::vector<int> xs;
  // The list order is the two pad fields, the two key fields, then the CF3 bar. Later checks rely
  // on the bar being last.
  for (gui_widget* g = infoline_window.widgets; g; g = g->next) xs.push_back(g->x);
  EXPECT_EQ(xs, (std::vector<int>{96, 105, 115, 124, 85}));
  mixer.cross_fade3 = 0;
  // Pixel 63 is the last of the bar's 64, so a click there gives the full level of 255.
  event(85 * 8 + 63, 95 * 8 + 3, true);  // the right end of the CF3 bar
  EXPECT_EQ(mixer.cross_fade3, 255);
}

TEST_F(MixerWindows, WideLayoutShowsTheThirdFaderAndHidesTheInfoBar) {
  build(1);
  // The third fader panel adds 20 cells, 3 * 20 + 40 = 100, and pushes the master from cell 40 to
  // 60.
  EXPECT_EQ(mixer_all_window.w, 100);
  render();
  EXPECT_EQ(mixer_fader_windows[2].x, 40);
  EXPECT_EQ(mixer_master_window.x, 60);
  EXPECT_EQ(mixer_fader_windows[2].shown, 1);
  std::vector<int> xs, on;
  for (gui_widget* g = infoline_window.widgets; g; g = g->next) {
    xs.push_back(g->x);
    on.push_back(g->enabled);
  }
  EXPECT_EQ(xs, (std::vector<int>{116, 125, 135, 144, 85}));
  // With the third fader panel on screen the bar in the info line is disabled, so a click on the
  // same pixel that set 255 in the narrow layout must leave the 7 alone.
  EXPECT_EQ(on.back(), 0);
  mixer.cross_fade3 = 7;
  event(85 * 8 + 63, 95 * 8 + 3, true);
  EXPECT_EQ(mixer.cross_fade3, 7);
  // The mode line of the third fader sits in its panel.
  EXPECT_EQ(gui_cells.chars[cell(40 + 6, ALL_ROW + 1)], 154);
}

TEST_F(MixerWindows, SecondColumnShiftsTheFocusFields) {
  gui_second_column = 1;
  build(1, true);
  std::vector<int> xs, on;
  for (gui_widget* g = infoline_window.widgets; g; g = g->next) {
    xs.push_back(g->x);
    on.push_back(g->enabled);
  }
  // The second column moves the four focus fields 48 cells right, from 116 to 164 for the first,
  // while the disabled bar stays at 85.
  EXPECT_EQ(xs, (std::vector<int>{164, 173, 183, 192, 85}));
  EXPECT_EQ(on, (std::vector<int>{1, 1, 1, 1, 0}));
}

TEST_F(MixerWindows, PadFieldsHideWhileTheTouchpadIsOff) {
  build(0, false);
  render();
  std::vector<int> on;
  for (gui_widget* g = infoline_window.widgets; g; g = g->next) on.push_back(g->enabled);
  // Only the first two fields depend on the touchpad; the key focus pair and, in this narrow
  // layout, the CF3 bar stay enabled.
  EXPECT_EQ(on, (std::vector<int>{0, 0, 1, 1, 1}));
  uint8_t force = 0;
  EXPECT_STREQ(pad_focus_text(0, &force), "");
  EXPECT_NE(gui_cells.chars[cell(96, 95)], 'P');
  EXPECT_EQ(gui_cells.chars[cell(115, 95)], 'K');
}

TEST_F(MixerWindows, PadFocusNamesTheTarget) {
  touchpad.enabled = 1;
  struct row {
    uint8_t mode;
    int32_t source, effect;
    const char* want;
  };
  // A target of -1 means none. In the rows that name a target its index is the mode less 10, such
  // as 12 with effect 2. When mode 13 has both targets on 3 the text ends in "src", not "pfx", and
  // mode 14 falls through to "undefed".
  const row rows[] = {
      {0, -1, -1, "       "},       {1, -1, -1, "#10#mx1#00#-#20#mx2"}, {9, -1, -1, "#E7#mix#01# #00#MST"},
      {10, 0, -1, "#80#src1#00#    "}, {10, -1, 0, "#80#src1#01#pfx"},   {13, -1, 3, "#F7#mst#01# pfx"},
      {13, 3, 3, "#F7#mst#00# #F7#src"}, {12, -1, 2, "#A0#src3#01#pfx"},  {14, -1, -1, "undefed"},
      {5, -1, 1, "#57#mouse#00#  "},
  };
  uint8_t force = 0;
  for (const row& r : rows) {
    touchpad.mode = r.mode;
    touchpad.source_target = r.source;
    touchpad.effect_target = r.effect;
    EXPECT_STREQ(pad_focus_text(0, &force), r.want) << int(r.mode);
  }
}

// ---- bindings ----

// Every value widget of the four panels and the info line: a wheel step
// over it changes its named parameter alone, and the change recorder then
// writes one "mixer" record of that name.
TEST_F(MixerWindows, WheelStepsChangeExactlyTheBoundParameter) {
  // The wide layout is needed because the rows also point at the third fader's panel, which the
  // narrow one does not show.
  build(1);
  render();
  struct row {
    int col, row;  // panel-relative cell; panel: 0..2 faders, 3 master, 4 info line
    int panel;
    const char* name;
  };
  // Some names occur more than once because several widgets edit one parameter: cross_fade, for
  // example, is reached at cells (2, 9) and (1, 1) of the first panel.
  const row rows[] = {
      {2, 9, 0, "cross_fade"},      {2, 9, 1, "cross_fade2"},     {2, 9, 2, "cross_fade3"},
      {1, 1, 0, "cross_fade"},      {1, 1, 2, "cross_fade3"},     {11, 25, 0, "fader_key_level"},
      {11, 25, 1, "fader2_key_level"}, {1, 16, 0, "fader_map"},   {1, 16, 2, "fader3_map"},
      {1, 17, 0, "fader_rotate_add"}, {1, 17, 1, "fader2_rotate_add"},
      {9, 28, 0, "cross_fade_gen_rand"}, {9, 29, 1, "cross_fade2_gen_sin"}, {9, 30, 2, "cross_fade3_gen_freq"},
      {9, 31, 0, "cross_fade_gen_hold"}, {3, 27, 1, "cross_fade2_gen_sin"}, {1, 27, 2, "cross_fade3_gen_rand"},
      {2, 5, 3, "contrast"},        {22, 5, 3, "brightness"},     {2, 11, 3, "colorize"},
      {22, 11, 3, "colorize_color"}, {2, 17, 3, "blur"},          {22, 17, 3, "time_distort"},
      {27, 14, 3, "time_distort_map"}, {30, 20, 3, "key_down"},   {30, 21, 3, "key_up"},
      {30, 22, 3, "key_color"},     {1, 1, 3, "contrast"},        {21, 13, 3, "time_distort"},
      {21, 19, 3, "key_down"},      {27, 19, 3, "key_color"},     {9, 28, 3, "mouse_gen_rand"},
      {9, 30, 3, "mouse_gen_freq"}, {9, 21, 3, "gen_sin"},        {9, 23, 3, "gen_hold"},
      {5, 19, 3, "gen_freq"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " panel " + std::to_string(r.panel));
    mixer_reset();
    // The recorder's baseline is synced after the reset and before the wheel step, so that the
    // reset itself does not show up as recorded changes.
    mixer_params_sync();
    records_reset();
    std::vector<int32_t> before;
    // The values are kept in table order, so a parameter's offset from mixer_params is also its
    // index in this vector.
    for (mixer_param* p = mixer_params; p->name; p++) before.push_back(*p->value);
    const int col = (r.panel < 3 ? fader_col(r.panel) : master_col()) + r.col;
    wheel_cell(col, ALL_ROW + r.row, 1);
    mixer_param* row = mixer_param_find(r.name);
    ASSERT_NE(row, nullptr);
    // A parameter whose reset value is already its maximum does not move on a step up, so the step
    // is tried downwards instead.
    if (*row->value == before[size_t(row - mixer_params)]) wheel_cell(col, ALL_ROW + r.row, -1);
    int changed = 0;
    // The whole table is scanned, which also catches a widget that changes a second parameter
    // besides its own.
    for (mixer_param* p = mixer_params; p->name; p++)
      if (*p->value != before[size_t(p - mixer_params)]) {
        changed++;
        EXPECT_EQ(p, row) << p->name;
      }
    EXPECT_EQ(changed, 1);
    rec_mixer_changes();
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(std::get<0>(recs[0]), "mixer");
    // A find that may only match at position 0 is a prefix test. The comma keeps "cross_fade" from
    // matching a record of "cross_fade2".
    EXPECT_EQ(std::get<1>(recs[0]).rfind(std::string(r.name) + ",", 0), 0u) << std::get<1>(recs[0]);
    frame();
  }
}

TEST_F(MixerWindows, SwitchesFollowTheirRules) {
  build(1);
  render();
  struct row {
    int panel, col, row;
    int32_t* value;
    int32_t start, shown, after;
    int dx = 1;  // pixel in the widget
  };
  // Each row gives the stored value, the item shown for it and the value after one click. A plain
  // switch treats any non-zero value as on, so 5 shows item 1 and becomes 0. The two sign kinds
  // differ at zero: A shows item 0 and goes to -1, B shows item 1 and goes to 1.
  const row rows[] = {
      {0, 7, 4, &mixer.cross_fade_gen.on, 5, 1, 0},        // switch
      {2, 7, 4, &mixer.cross_fade3_gen.on, 0, 0, 1},
      {0, 7, 6, &mixer.fader_seq_play, 1, 1, 0},            // plain
      {0, 7, 22, &mixer.fader_outline_fade_dir, 0, 0, -1},  // sign A
      {1, 7, 22, &mixer.fader2_outline_fade_dir, -1, 1, 1},
      {0, 13, 17, &mixer.fader_rotate_dir, 0, 1, 1},        // sign B
      {2, 13, 17, &mixer.fader3_rotate_dir, 1, 0, -1},
      {0, 13, 16, &mixer.fader_map_3rd, 0, 0, 1, 41},       // the cycle pair's first, on its glyphs
      {1, 13, 16, &mixer.fader2_rotate_gen, 1, 1, 0},
      {3, 7, 9, &mixer.gray, 0, 0, 1},
      {3, 30, 23, &mixer.key_level_clear, 1, 1, 0},
      {3, 27, 15, &mixer.time_distort_type, 2, 1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.panel) + " " + std::to_string(r.col) + "," + std::to_string(r.row));
    *r.value = r.start;
    // The switch takes its current item from the value during a GUI update, so a frame must pass
    // between storing the value and reading the item.
    frame();
    // The item the switch shows for the start value.
    const gui_window& win = r.panel < 3 ? mixer_fader_windows[r.panel] : mixer_master_window;
    const wt_choice_def* shown = nullptr;
    // The widget is found by its panel-relative cell. A cycle pair holds two choices and the first
    // of them is compared, which is right while its selector has not been clicked.
    for (gui_widget* g = win.widgets; g; g = g->next)
      if (g->x == r.col && g->y == r.row)
        shown = g->type == wt_cycle_pair ? static_cast<wt_cycle_pair_def*>(g->def)->first
                                         : static_cast<wt_choice_def*>(g->def);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->current, r.shown);
    const int col = (r.panel < 3 ? fader_col(r.panel) : master_col()) + r.col;
    click_cell(col, ALL_ROW + r.row, r.dx);
    EXPECT_EQ(*r.value, r.after);
    frame();
  }
  // The word of the cycle pair shows the rotation's generator switch.
  click_cell(fader_col(0) + 13, ALL_ROW + 16);
  // A click at pixel 1 hits the word and only moves the selector; a click at pixel 41 hits the
  // glyphs and toggles the selected value. The fader_map_3rd value left at 1 by the table must
  // survive both clicks.
  EXPECT_EQ(fader_panels[0].map_pair.selector, 1);
  mixer.fader_rotate_gen = 0;
  frame();
  click_cell(fader_col(0) + 13, ALL_ROW + 16, 41);
  EXPECT_EQ(mixer.fader_rotate_gen, 1);
  EXPECT_EQ(mixer.fader_map_3rd, 1);
}

// ---- mix modes ----

TEST_F(MixerWindows, ModeRadioSetsTheFaderAndRecordsIt) {
  build(1);
  render();
  // The radio starts at cell (1, 11) with items five cells wide, four to a row, so an offset of
  // (15, 3) is item 3 * 4 + 3 = 15, the number read back below.
  click_cell(fader_col(0) + 1 + 15, ALL_ROW + 11 + 3);  // "fls"
  EXPECT_STREQ(mixer.fader_mode, "flash");
  // The mode field keeps only the name, while the record also carries the parameter text, as
  // "lumakey,luma".
  click_cell(fader_col(2) + 1 + 0, ALL_ROW + 11 + 1);  // "lum": its parameter text is "luma"
  EXPECT_STREQ(mixer.fader3_mode, "lumakey");
  click_cell(fader_col(1) + 1 + 5, ALL_ROW + 11 + 0);  // "add"
  EXPECT_STREQ(mixer.fader2_mode, "add");
  EXPECT_EQ(records(), (std::vector<rec>{{"fader", "flash"}, {"fader3", "lumakey,luma"}, {"fader2", "add"}}));
  EXPECT_EQ(fader_mode_get(0), 15);
  uint8_t force = 0;
  EXPECT_STREQ(fader_mode_text(2, &force), "~154~#01#LUMAKEY   ");
}

TEST_F(MixerWindows, ModesWithoutAnItemShowTheirLabelOnly) {
  build(0);
  render();
  // This mode has a label but no radio item, so the getter gives -1 and the radio shows nothing as
  // selected.
  fader_set_mode("stripe");
  uint8_t force = 0;
  EXPECT_STREQ(fader_mode_text(0, &force), "~154~#01#STRIPE    ");
  EXPECT_EQ(fader_mode_get(0), -1);
  frame();
  EXPECT_EQ(fader_panels[0].modes.head.shown, -1);
  std::strcpy(mixer.fader2_mode, "nosuch");
  EXPECT_STREQ(fader_mode_text(1, &force), "~154~#01#???");
  EXPECT_EQ(fader_mode_get(1), -1);
  // An item no row carries changes nothing, records nothing.
  fader_mode_set(0, 16);
  EXPECT_STREQ(mixer.fader_mode, "stripe");
  EXPECT_TRUE(records().empty());
  // Every label is ten cells wide.
  for (const gui_mix_mode* m = gui_mix_modes; m->name; m++) EXPECT_EQ(gui_text_len(m->label), 10) << m->name;
}

// ---- fader maps ----

TEST_F(MixerWindows, MapWheelWrapsAroundTheList) {
  build(1);
  render();
  const int tx = fader_col(0) + 15, ty = ALL_ROW + 19;  // the fader-1 thumbnail
  mixer.fader_map = 0;
  // With ten maps the index wraps both ways: 0 - 1 gives 9, 9 + 1 gives 0, and 0 - 23 lands on 7.
  wheel_cell(tx, ty, -1);
  EXPECT_EQ(mixer.fader_map, 9);
  wheel_cell(tx, ty, 1);
  EXPECT_EQ(mixer.fader_map, 0);
  wheel_cell(tx, ty, -23);
  EXPECT_EQ(mixer.fader_map, 7);
  // Four cells and one pixel to the right is pixel 33, just outside a picture 32 pixels wide.
  wheel_cell(tx + 4, ty, 1, 1);  // beside the 32 x 24 picture
  EXPECT_EQ(mixer.fader_map, 7);

  // Fader 1 with fader_map_3rd steps only at the ends of its fade.
  mixer.fader_map_3rd = 1;
  struct row {
    int32_t level, want;
  };
  // The map carries over from row to row: it stays at 7 for level 100, steps to 8 at 0 and to 9 at
  // 255, and stays there at 254.
  for (const row& r : {row{100, 7}, row{0, 8}, row{255, 9}, row{254, 9}}) {
    mixer.cross_fade = r.level;
    wheel_cell(tx, ty, 1);
    EXPECT_EQ(mixer.fader_map, r.want) << r.level;
  }
  mixer.cross_fade2 = 100;
  mixer.fader2_map = 9;
  // The second fader steps at level 100 although fader_map_3rd is on, so that switch holds back
  // the first fader only. From 9 it wraps to 0.
  wheel_cell(fader_col(1) + 15, ty, 1);
  EXPECT_EQ(mixer.fader2_map, 0);
  // The FMAP field stops at the last map.
  mixer.fader_map = 8;
  // The same overshoot on the thumbnail would wrap, as 8 + 5 is 13 and gives 3; the field clamps
  // to 9.
  wheel_cell(fader_col(0) + 1, ALL_ROW + 16, 5);
  EXPECT_EQ(mixer.fader_map, 9);
}

TEST_F(MixerWindows, ThumbnailsFollowTheMapAndTheInvertButton) {
  build(1);
  render();
  // The maps of the fixture are flat greys of 10 * i + 5, 35 for map 3 and 65 for map 6, so equal
  // pixels tell which map was copied. The pointers are tested first because memcmp must not be
  // given null.
  auto shows = [](int f, int map) {
    return fader_thumbs[f].pixels && fadermaps[map].thumb.pixels &&
           std::memcmp(fader_thumbs[f].pixels, fadermaps[map].thumb.pixels, 32 * 24) == 0;
  };
  frame();
  EXPECT_TRUE(shows(0, 0));
  mixer.fader_map = 3;
  mixer.fader3_map = 6;
  frame();
  frame();
  EXPECT_TRUE(shows(0, 3));
  EXPECT_TRUE(shows(2, 6));
  // The first thumbnail's pixels reach the GUI.
  EXPECT_EQ(px(fader_col(0) * 8 + 15 * 8 + 1, (ALL_ROW + 19) * 8 + 1) & 0xFF,
            uint32_t(fadermaps[3].thumb.pixels[32 + 1]));

  // An index past the list keeps the last picture.
  mixer.fader_map = 50;
  frame();
  EXPECT_TRUE(shows(0, 3));

  mixer.fader_map = 3;
  frame();
  click_cell(fader_col(0) + 18, ALL_ROW + 18);
  EXPECT_EQ(mixer.fader_invert, 1);
  // The button marks all three thumbnails as showing no map, which makes the next frame copy them
  // again even though no map index changed.
  for (int32_t shown : fader_thumb_shown) EXPECT_EQ(shown, -1);
  frame();
  EXPECT_EQ(fader_thumb_shown[0], 3);
  EXPECT_EQ(fader_thumb_shown[1], 0);
  EXPECT_EQ(fader_thumb_shown[2], 6);
}

class MixerWindowsNoMaps : public MixerWindowsTest {
 protected:
  // With no maps the fixture packs no list and does not call faders_init, which leaves the map
  // count at 0.
  void SetUp() override { MixerWindowsTest::SetUp(pack_options{0, true, 40}); }
};

TEST_F(MixerWindowsNoMaps, MapControlsAreInertWithoutMaps) {
  ASSERT_EQ(fadermap_count, 0);
  build(1);
  render();
  mixer.fader_map = 0;
  mixer.fader2_map = 0;
  // An empty list has no index to wrap to, so both wheel directions must leave the map at 0.
  wheel_cell(fader_col(0) + 15, ALL_ROW + 19, -1);
  wheel_cell(fader_col(1) + 15, ALL_ROW + 19, 1);
  wheel_cell(fader_col(0) + 1, ALL_ROW + 16, 1);
  wheel_cell(master_col() + 27, ALL_ROW + 14, 1);
  EXPECT_EQ(mixer.fader_map, 0);
  EXPECT_EQ(mixer.fader2_map, 0);
  EXPECT_EQ(mixer.time_distort_map, 0);
  // The last index of an empty list would be -1; the field maximum is held at 0 instead.
  EXPECT_EQ(fader_panels[0].map.max, 0);
  EXPECT_EQ(mixer_master.distort_map.max, 0);
  frame();
  // Nothing was copied into the thumbnails.
  for (int i = 0; i < 32 * 24; i++) ASSERT_EQ(fader_thumbs[0].pixels[i], 0);
}

// ---- wave ----

TEST_F(MixerWindows, WaveTextStepsTheFadersGenerator) {
  build(0);
  render();
  const int col = fader_col(1) + 13, row = ALL_ROW + 29;
  // Four clicks go once round the four shapes and end on the starting value.
  for (int32_t want : {1, 2, 3, 0}) {
    click_cell(col, row);
    EXPECT_EQ(mixer.cross_fade2_gen.wave, want);
    frame();
  }
  // A value past the four shapes is shown as the triangle, but a click counts on from the stored
  // number: (5 + 1) modulo 4 is 2.
  mixer.global_gen.wave = 5;
  frame();
  EXPECT_EQ(gui_cells.chars[cell(master_col() + 13, ALL_ROW + 21)], 't');
  click_cell(master_col() + 13, ALL_ROW + 21);
  EXPECT_EQ(mixer.global_gen.wave, 2);
}

// ---- master ----

TEST_F(MixerWindows, TimeDistortionRadioAndSwitchShareTheType) {
  build(0);
  render();
  const int m = master_col();
  click_cell(m + 27 + 8, ALL_ROW + 13);  // "fm"
  // Type 0 means off, so the stored type is the radio item plus one: "fm" is item 2 and type 3.
  EXPECT_EQ(mixer.time_distort_type, 3);
  frame();
  EXPECT_EQ(mixer_master.distort_on.head.current, 1);
  EXPECT_EQ(mixer_master.distort_types.head.shown, 2);
  click_cell(m + 27, ALL_ROW + 15);  // the on switch
  EXPECT_EQ(mixer.time_distort_type, 0);
  frame();
  EXPECT_EQ(mixer_master.distort_types.head.shown, -1);
  click_cell(m + 27, ALL_ROW + 15);
  // Switching on again starts at type 1; the earlier type 3 is not remembered.
  EXPECT_EQ(mixer.time_distort_type, 1);
  EXPECT_EQ(time_distort_type_get(), 0);
  // The items run from 0 to 2, so 3 is out of range and must change nothing.
  time_distort_type_set(3);
  EXPECT_EQ(mixer.time_distort_type, 1);
}

TEST_F(MixerWindows, BlurRadioSelectsAndRecords) {
  build(1);
  render();
  // The selected name goes into the history at this index, which then moves on by one to 7.
  mixer.blur_history_index = 6;
  click_cell(master_col() + 7, ALL_ROW + 14);  // "hr"
  EXPECT_STREQ(mixer.blur_mode, "horizontal");
  EXPECT_STREQ(mixer.blur_history[6], "horizontal");
  EXPECT_EQ(mixer.blur_history_index, 7);
  EXPECT_EQ(blur_mode_get(), 3);
  EXPECT_EQ(records(), (std::vector<rec>{{"blur", "horizontal"}}));
  std::strcpy(mixer.blur_mode, "smear");
  EXPECT_EQ(blur_mode_get(), -1);
}

TEST_F(MixerWindows, TintBarShowsTheColouriseColour) {
  build(0);
  render();
  const picture& pic = mixer_master.colorize_bar.pic;
  ASSERT_EQ(pic.type, PIC_32BIT);
  ASSERT_EQ(pic.width * pic.height, 40 * 32);
  // The lambda returns a copy, so a result stays valid for comparison after the bar is filled
  // again.
  auto pixels = [&pic] {
    const uint32_t* p = reinterpret_cast<const uint32_t*>(pic.pixels);
    return std::vector<uint32_t>(p, p + pic.width * pic.height);
  };
  mixer.colorize_color = 200;
  mixer.colorize = 127;
  colorize_bar_fill(&mixer_master.colorize_bar);
  const uint8_t* t = colour_wheel[200];
  // A wheel entry is three bytes, packed here from the highest colour byte down. The comparisons
  // mask off the top byte, so its value does not matter.
  const uint32_t want = uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
  for (uint32_t v : pixels()) ASSERT_EQ(v & 0xFFFFFF, want);
  mixer.colorize = 0;
  colorize_bar_fill(&mixer_master.colorize_bar);
  for (uint32_t v : pixels()) ASSERT_EQ(v & 0xFFFFFF, 0x303030u);
  // Half way: the bottom 16 rows lit with the colour faded towards white.
  mixer.colorize = 64;
  colorize_bar_fill(&mixer_master.colorize_bar);
  const auto half = pixels();
  // Half of the 32 rows are lit, counted from the bottom, so row 15 is the last dark one and row
  // 16 the first lit one.
  EXPECT_EQ(half[15 * 40] & 0xFFFFFF, 0x303030u);
  // Each channel moves from white towards the colour by 64 / 127 in integer steps: a channel of 0
  // becomes 255 - 128 = 127, and one of 255 stays 255.
  const uint32_t faded = uint32_t(255 - (255 - t[0]) * 64 / 127) << 16 | uint32_t(255 - (255 - t[1]) * 64 / 127) << 8 |
                         uint32_t(255 - (255 - t[2]) * 64 / 127);
  EXPECT_EQ(half[16 * 40] & 0xFFFFFF, faded);
  // A value past the range keeps the fill inside the picture.
  mixer.colorize = 1000;
  colorize_bar_fill(&mixer_master.colorize_bar);
  mixer.colorize = -5;
  colorize_bar_fill(&mixer_master.colorize_bar);
}

TEST_F(MixerWindows, ColourBarsLightTheValuesRow) {
  build(0);
  render();
  ASSERT_NE(mixer_ccol_picture.pixels, nullptr);
  struct row {
    wt_bar_def* bar;
    const picture* src;
    int32_t value;
    int lit;
  };
  master_panel& m = mixer_master;
  // The lit row counts up from the bottom, one for every 8 values: 128 / 8 = 16 gives row 31 - 16
  // = 15. Values outside 0 to 255 are clamped first, so 999 lights row 0 and -40 row 31.
  const row rows[] = {
      {&m.colour_bar, &mixer_ccol_picture, 0, 31},   {&m.colour_bar, &mixer_ccol_picture, 255, 0},
      {&m.colour_bar, &mixer_ccol_picture, 128, 15}, {&m.colour_bar, &mixer_ccol_picture, 999, 0},
      {&m.colour_bar, &mixer_ccol_picture, -40, 31}, {&m.key_colour_bar, &mixer_keycl_picture, 0, 31},
      {&m.key_colour_bar, &mixer_keycl_picture, 255, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.value);
    *r.bar->value = r.value;
    // The counter is cleared so that the check after the draw can tell whether this bar restarted
    // it.
    m.colorize_bar.redraw = 0;
    r.bar->draw_picture(r.bar);
    const size_t w = size_t(r.src->width) * 4;
    for (int y = 0; y < 32; y++)
      for (size_t i = 0; i < w; i++) {
        const uint8_t s = r.src->pixels[y * w + i];
        // The value's row is copied unchanged, and all other rows have every byte divided by 4.
        ASSERT_EQ(r.bar->pic.pixels[y * w + i], y == r.lit ? s : uint8_t(s / 4)) << y << " " << i;
      }
    // The colour bar restarts the tint bar's redraw; the key bar does not.
    EXPECT_EQ(m.colorize_bar.redraw, r.bar == &m.colour_bar ? gui_redraw_frames : 0);
  }
}

// The fill leaves the bar's picture as it was.
void expect_fill_draws_nothing(wt_bar_def& bar, void (*fill)(wt_bar_def*)) {
  // The bar must already have a 32-bit picture. It is filled with a marker byte, so a single byte
  // written by the fill shows up. A failed ASSERT leaves this helper only, not the test that
  // called it.
  const size_t bytes = size_t(bar.pic.width) * size_t(bar.pic.height) * 4;
  std::memset(bar.pic.pixels, 0x5A, bytes);
  fill(&bar);
  for (size_t i = 0; i < bytes; i++) ASSERT_EQ(bar.pic.pixels[i], 0x5A) << i;
}

class MixerWindowsBadBars : public MixerWindowsTest {
 protected:
  // The first colour-bar picture is packed 24 pixels wide instead of 40, while the key bar's
  // picture keeps its proper size.
  void SetUp() override { MixerWindowsTest::SetUp(pack_options{MAPS, true, 24}); }
};

TEST_F(MixerWindowsBadBars, BarPictureOfAnotherSizeDrawsNothing) {
  // The capture has to exist before the build, because the pictures are loaded and the messages
  // logged while the windows are created.
  log_capture logs;
  build(0);
  EXPECT_TRUE(logs.has("gui mixer: lumenvortex\\gui\\wmix_ccol.tga is not a 40 x 32 32-bit picture"));
  EXPECT_EQ(mixer_ccol_picture.pixels, nullptr);
  ASSERT_NE(mixer_keycl_picture.pixels, nullptr);
  expect_fill_draws_nothing(mixer_master.colour_bar, colorize_color_bar_fill);
  render();
  frame();
}

class MixerWindowsNoBars : public MixerWindowsTest {
 protected:
  // The pack holds neither bar picture, so loading fails outright, unlike the case of a picture
  // with the wrong size.
  void SetUp() override { MixerWindowsTest::SetUp(pack_options{MAPS, false, 40}); }
};

TEST_F(MixerWindowsNoBars, MissingBarPicturesLogAndDrawNothing) {
  log_capture logs;
  build(0);
  EXPECT_TRUE(logs.has("gui mixer: lumenvortex\\gui\\wmix_keycl.tga not loaded"));
  expect_fill_draws_nothing(mixer_master.key_colour_bar, key_color_bar_fill);
  render();
  frame();
}

// ---- focus ----

TEST_F(MixerWindows, KeyFocusStepsAlongTheCycle) {
  build(0);
  render();
  const int col = 124, row = 95;
  uint8_t force = 0;
  deck_focus = 2;
  frame();
  // Starting from 2, the cycle goes 2, 3, 8, 5, so it does not follow the numeric order.
  for (int32_t want : {3, 8, 5}) {
    click_cell(col, row);
    EXPECT_EQ(deck_focus, want);
    frame();
  }
  EXPECT_STREQ((deck_focus = 3, key_focus_text(0, &force)), "#F7#mstr");
  deck_focus = 5;
  frame();
  wheel_cell(col, row, -1);
  EXPECT_EQ(deck_focus, 8);
  // A wheel step of several counts walks the cycle that many places: three on from 8 passes 5 and
  // ends on 7.
  wheel_cell(col, row, 3);
  EXPECT_EQ(deck_focus, 7);

  deck_focus = 4;  // not in the cycle
  frame();
  EXPECT_STREQ(key_focus_text(0, &force), "none");
  // A focus outside the cycle has no neighbour to step to, so the click leaves it where it is.
  click_cell(col, row);
  EXPECT_EQ(deck_focus, 4);

  deck_focus = 0;
  // Caps mode, and text capture below, replace the focus name with their own word and also block
  // the click, so deck_focus stays at 0 in both cases.
  caps_mode = 1;
  frame();
  EXPECT_STREQ(key_focus_text(0, &force), "#C4#TRIG");
  click_cell(col, row);
  EXPECT_EQ(deck_focus, 0);
  caps_mode = 0;
  gui_text_capture = 1;
  EXPECT_STREQ(key_focus_text(0, &force), "#B7#IGUI");
  click_cell(col, row);
  EXPECT_EQ(deck_focus, 0);
}

// ---- backdrop ----

TEST_F(MixerWindows, BackdropDrawsBoxFramesAndLines) {
  for (int shift : {0, 1}) {
    SCOPED_TRACE(shift);
    // The second layout needs a fresh fixture, so the first is taken down and set up again by
    // hand. The framework's own TearDown then ends the second.
    if (shift) {
      TearDown();
      SetUp();
    }
    build(shift);
    render();
    const int x = 0, y = ALL_ROW * 8;
    const uint32_t white = 0xFFFFFF, black = 0;
    auto rgb = [this](int px_, int py) { return px(px_, py) & 0xFFFFFF; };
    // Outlines sit on the last pixel of a panel: 20 * 8 - 1 = 159 for the first and 40 * 8 - 1 =
    // 319 for the second.
    EXPECT_EQ(rgb(x + 159, y + 40), white);  // the first column's right outline
    EXPECT_EQ(rgb(x + 319, y + 240), white);
    // This is the master's first cell in pixels, 60 * 8 or 40 * 8, matching its column in the two
    // layouts.
    const int r = x + (shift ? 480 : 320);  // the master area
    EXPECT_EQ(rgb(r + 319, y + 100), white);  // its outline, black below row 211
    EXPECT_EQ(rgb(r + 319, y + 240), black);
    // Pixel 799 is the right edge of the 100-cell window; the narrow one ends at 639, so no
    // outline may appear there.
    EXPECT_EQ(rgb(x + 799, y + 20) == white, shift == 1);
    EXPECT_EQ(rgb(x + 20, y + 83), white);  // dotted row, step 2
    EXPECT_EQ(rgb(x + 21, y + 83), black);
    EXPECT_EQ(rgb(x + 40, y + 99), white);  // dotted verticals, step 4
    EXPECT_EQ(rgb(x + 40, y + 101), black);
    EXPECT_EQ(rgb(x + 360, y + 99), shift ? white : black);
    EXPECT_EQ(rgb(x + 314, y + 230), black);  // inside the box
    // The pattern bands: tile 0 in the first column, 1 in the second.
    std::vector<uint32_t> got(pixels);
    std::fill(pixels.begin(), pixels.end(), 0u);
    gui_pattern_frame(x + 1, y + 1, 158, 262, 0);
    gui_pattern_frame(x + 160, y + 1, 159, 262, 1);
    for (int py = y + 100; py < y + 116; py++)
      for (int px_ = 0; px_ < 4; px_++) {
        EXPECT_EQ(got[size_t(py) * 1280 + x + 1 + px_], pixels[size_t(py) * 1280 + x + 1 + px_]);
        EXPECT_EQ(got[size_t(py) * 1280 + x + 160 + px_], pixels[size_t(py) * 1280 + x + 160 + px_]);
      }
    // The rendered picture goes back into the buffer, which held only the reference pattern.
    pixels = got;
  }
}

}  // namespace
