// Preset activation, scene fades and the "PRESETS" window.
#include "gfx/text/font.h"
#include "mixer/control/midi_map.h"
#include "tests/gui/windows/presets_fixture.h"

namespace {

using rows = std::vector<rec_row>;

// Helpers for tests that click in the presets window and read its pixels back. Clicks are given in
// window cells of 8 pixels and turned into GUI pixels, grid cells are found by their index, and
// labels are compared as whole pictures. The window is not built in a SetUp, because each test
// first fills the banks and then calls presets_window_create itself.
class Presets : public WindowsTest {
 protected:
  static constexpr int WX = 129, WY = 5;  // the window's cell
  // Top-left pixel of grid cell i.
  static int cell_px(int i) { return WX * 8 + 7 + i % 8 * 46; }
  // Eight cells make a row and start 46 pixels apart, so the 40-pixel pictures leave a gap of 6.
  // Integer division gives the row: cell 9 is in column 1 of row 1, at x 1032 + 7 + 46 = 1085 and
  // y 56 + 3 + 46 = 105.
  static int cell_py(int i) { return (WY + 2) * 8 + 3 + i / 8 * 46; }
  // A click on the text of the widget at window cell (col, row).
  void click_cell(int col, int row, int dx = 2) { click_at((WX + col) * 8 + dx, (WY + row) * 8 + 3); }
  // The label picture as font 0 prints text at (0, 1) with value 255.
  static std::vector<uint8_t> label_of(const char* text) {
    picture p{};
    // The size has to equal that of the window's own label, as the vectors are compared whole and
    // a different length already fails.
    EXPECT_TRUE(gfx_picture_alloc8(&p, 246, 8));
    font_printf_pic(&p, 255, 0, 1, 0, "%s", text);
    std::vector<uint8_t> out(p.pixels, p.pixels + 246 * 8);
    free_loaded(&p);
    return out;
  }
  // Copies the label as it is now, so a later activation does not change the result. The builder
  // must have run, since the picture has no pixels before that.
  static std::vector<uint8_t> label() {
    const picture& p = preset_fade_settings.last_label;
    return std::vector<uint8_t>(p.pixels, p.pixels + size_t(p.width) * p.height);
  }
};

TEST_F(Presets, SettingsStayZeroUntilTheBuilderGivesThemTheirDefaults) {
  // A reference, so the checks below read what the builder and the click have written since.
  const preset_fade_block& f = preset_fade_settings;
  EXPECT_EQ(f.autochange_time, 0);
  EXPECT_EQ(f.fade_param, 0);
  EXPECT_EQ(f.last_label.pixels, nullptr);
  presets_window_create();
  EXPECT_EQ(f.autochange_on, 0);
  EXPECT_EQ(f.autochange_time, 1000);
  EXPECT_EQ(f.fade_time, 1000);
  EXPECT_EQ(f.fade_param, 10);
  EXPECT_EQ(f.autochange_last, -1);
  EXPECT_EQ(f.fade_kind, 0);
  EXPECT_EQ(label(), label_of("no preset"));

  // Switching the automatic change on restarts it.
  preset_fade_settings.autochange_elapsed = 700;
  // Both values differ from the restart values 0 and -1, so the click must really write them.
  preset_fade_settings.autochange_last = 4;
  frames(1);
  click_cell(1, 49);
  EXPECT_EQ(f.autochange_on, 1);
  EXPECT_EQ(f.autochange_elapsed, 0);
  EXPECT_EQ(f.autochange_last, -1);
}

TEST_F(Presets, ActivationMakesTheScriptDueAndRecordsTheSceneFade) {
  preset(2, 7, "a.lvs");
  presets_window_create();
  struct row {
    uint8_t kind;
    uint8_t fade_on;
    int32_t due;
    rows recorded;
  };
  // The due time follows the kind and not fade_on: at clock 2000, kind 1 is due at once, while
  // kind 5 is due at 2500, later by half the default fade time of 1000. Only fade_on adds a
  // record, whose arguments are the fade time, the kind's word and the fade parameter, here 1000
  // and 10 from the builder.
  const row cases[] = {
      {5, 0, 2500, {}},
      {1, 0, 2000, {}},
      {1, 1, 2000, {{2000, "fx_scene_fade", "1000,adds,10", 0}}},
      {5, 1, 2500, {{2000, "fx_scene_fade", "1000,motion,10", 0}}},
  };
  for (const row& c : cases) {
    records_reset();
    rec_clock = 2000;
    // Cleared for each case, so a script left by the case before cannot satisfy the checks.
    preset_pending = {};
    preset_fade_settings.fade_kind = c.kind;
    preset_fade_settings.fade_on = c.fade_on;
    preset_activate(2, 7);
    EXPECT_EQ(preset_pending.due_ms, c.due) << int(c.kind);
    // Compares addresses, not text: the pending script is the bank entry's own string, so that
    // string has to outlive the wait.
    EXPECT_EQ(preset_pending.script, preset_banks[2].entries[7].script);
    EXPECT_EQ(records(), c.recorded) << int(c.kind) << " " << int(c.fade_on);
  }
  EXPECT_STREQ(pst.preset_last.name, "a.lvs");
  EXPECT_EQ(pst.preset_last.bank, 2);
  EXPECT_EQ(pst.preset_last.slot, 7);
  EXPECT_EQ(label(), label_of("a.lvs"));
}

TEST_F(Presets, AnUnusedSlotOrAnUnknownNoteChangesNothing) {
  preset(0, 3, "noted.lvs", 61);
  presets_window_create();
  // With the fade on, a wrongly accepted activation would also leave a record, which the empty
  // list below rules out.
  preset_fade_settings.fade_on = 1;
  preset_activate(0, 4);
  preset_activate_note(60);
  EXPECT_EQ(preset_pending.script, nullptr);
  EXPECT_EQ(pst.preset_last.name, nullptr);
  EXPECT_EQ(label(), label_of("no preset"));
  EXPECT_TRUE(records().empty());

  preset_activate_note(61);
  EXPECT_STREQ(pst.preset_last.name, "noted.lvs");
  EXPECT_EQ(records().size(), 1u);

  // The MIDI mapper's notes arrive here.
  preset_pending = {};
  midi_map_svc.preset_note_input(61);
  EXPECT_NE(preset_pending.script, nullptr);
}

TEST_F(Presets, ReplaceAndUpdateWaitForAnActivation) {
  preset(0, 0, "bank0.lvs");
  preset(3, 9, "bank3.lvs");
  // Packs again with a timeline file added, before timeline_init, so that entry 0 exists for the
  // replace button to change.
  pack({{"timeline.lvd", "x.lvs 1000 0 0 cross 1\n"}});
  timeline_init();
  presets_window_create();
  tl.timeline_selected = 0;
  frames(1);

  log_capture cap;
  click_cell(18, 52);  // replace
  click_cell(28, 52);  // update
  EXPECT_STREQ(tl.timeline[0].name, "x.lvs");
  EXPECT_EQ(state_snap_request, 0);
  EXPECT_TRUE(cap.has("presets: replace needs an activated preset"));
  EXPECT_TRUE(cap.has("presets: update needs an activated preset"));

  // The automatic change fires bank 3 while the grid shows bank 0.
  preset_activate(3, 9);
  // The page still shows bank 0, so the bank 3 stored below can only come from the last
  // activation.
  ASSERT_EQ(pst.presets_page, 0);
  click_cell(18, 52);
  EXPECT_EQ(tl.timeline[0].bank, 3);
  EXPECT_EQ(tl.timeline[0].slot, 9);
  EXPECT_STREQ(tl.timeline[0].name, "bank3.lvs");
  click_cell(28, 52);
  EXPECT_EQ(state_snap_request, 1);
  EXPECT_STREQ(state_snap_name, "bank3.lvs");
}

TEST_F(Presets, TheMidiSelectorNamesNotesAndStoresNoneAs255) {
  presets_window_create();
  const int col = WX + 37 + 2, row = WY + 52;  // the item's text
  struct shown {
    int32_t stored;
    const char* text;
  };
  // Twelve notes make an octave and numbering starts at -2: 60 / 12 = 5 gives octave 3, and 127 is
  // 10 octaves and 7 semitones, hence g 8.
  const shown cases[] = {{60, "c  3"}, {61, "c# 3"}, {0, "c -2"}, {127, "g  8"}, {255, "none"}};
  for (const shown& c : cases) {
    mixer.midi_note = c.stored;
    frames(1);
    EXPECT_EQ(glyphs(col, row, 4), c.text) << c.stored;
  }
  // Stepping on from 127 gives "none", stored as 255; on again wraps to 0.
  mixer.midi_note = 127;
  frames(1);
  const int w = 4;  // "g  8"
  // The step control sits behind the text, so its x depends on the text's length: 1328 + 32 + 20 =
  // 1380. The word "none" is also four cells long, which is why the second click can use the same
  // place.
  click_at((WX + 37) * 8 + 8 * w + 20, row * 8 + 3);
  EXPECT_EQ(mixer.midi_note, 255);
  frames(1);
  EXPECT_EQ(glyphs(col, row, 4), "none");
  click_at((WX + 37) * 8 + 8 * w + 20, row * 8 + 3);
  EXPECT_EQ(mixer.midi_note, 0);
}

TEST_F(Presets, GridCellsShowEmptySlotsThumbnailsPlaceholdersMarksAndTheHover) {
  preset(0, 1, "thumb.lvs", PRESET_NO_NOTE, 0x00336699);
  preset(0, 2, "plain.lvs");
  preset(0, 3, "marked.lvs", PRESET_NO_NOTE, 0x00336699);
  preset_banks[0].entries[3].autochange = 1;
  presets_window_create();
  frames(3);

  // The empty slot 0 as the pattern fill draws it alone.
  std::vector<uint32_t> empty(40 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) empty[y * 40 + x] = px(cell_px(0) + x, cell_py(0) + y);
  // Wiped first, so the pixels compared below come from the pattern fill and not from the window's
  // earlier drawing.
  std::fill(pixels.begin(), pixels.end(), 0);
  gui_fill_pattern(cell_px(0), cell_py(0), 40, 40, 10);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(empty[y * 40 + x], px(cell_px(0) + x, cell_py(0) + y)) << x << "," << y;

  frames(0);
  // The wipe also removed the drawn grid, and cells are not repainted on every frame, so a refresh
  // is requested before the next checks.
  scene_fade_gui_refresh();
  frames(1);
  EXPECT_EQ(px(cell_px(1) + 20, cell_py(1) + 20) & 0xFFFFFF, 0x336699u);
  // The placeholder's diagonal, and the overlay's badge over the thumbnail
  // with its key colour see-through.
  EXPECT_EQ(px(cell_px(2) + 10, cell_py(2) + 10) & 0xFFFFFF, 0x6060A0u);
  EXPECT_EQ(px(cell_px(3) + 33, cell_py(3) + 5) & 0xFFFFFF, 0xFFC000u);
  EXPECT_EQ(px(cell_px(3) + 20, cell_py(3) + 20) & 0xFFFFFF, 0x336699u);

  // The hovered cell gets two white frames.
  gui_in = gui_input_record{};
  // Only a position and no button, so the cell is hovered without being activated.
  gui_in.x = cell_px(1) + 20;
  gui_in.y = cell_py(1) + 20;
  gui_input();
  frames(1);
  EXPECT_EQ(px(cell_px(1), cell_py(1) + 20) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(px(cell_px(1) + 1, cell_py(1) + 20) & 0xFFFFFF, 0xFFFFFFu);
  // The third pixel is the thumbnail again, so the two frames take up exactly the outer two pixels
  // on this side.
  EXPECT_EQ(px(cell_px(1) + 2, cell_py(1) + 20) & 0xFFFFFF, 0x336699u);
}

TEST_F(Presets, TheRefreshAndThePageRepaintEveryCell) {
  preset(0, 0, "a.lvs", PRESET_NO_NOTE, 0x00112233);
  preset(1, 0, "b.lvs", PRESET_NO_NOTE, 0x00445566);
  presets_window_create();
  frames(3);
  ASSERT_EQ(px(cell_px(0) + 20, cell_py(0) + 20) & 0xFFFFFF, 0x112233u);

  // A new thumbnail shows once the state writer's refresh runs.
  auto* t = reinterpret_cast<uint32_t*>(preset_banks[0].entries[0].thumbnail.pixels);
  // The pixels are overwritten in place, 40 x 40 = 1600 of them, which the grid does not notice by
  // itself: two more frames still show the old colour.
  std::fill(t, t + 1600, 0x00778899u);
  frames(2);
  EXPECT_EQ(px(cell_px(0) + 20, cell_py(0) + 20) & 0xFFFFFF, 0x112233u);
  scene_fade_gui_refresh();
  frames(1);
  EXPECT_EQ(px(cell_px(0) + 20, cell_py(0) + 20) & 0xFFFFFF, 0x778899u);

  // PAGE 2: its selector steps right of "PAGE ~1~" (six cells).
  click_at((WX + 36) * 8 + 8 * 6 + 20, (WY + 49) * 8 + 3);
  EXPECT_EQ(pst.presets_page, 1);
  // One frame is enough here without a refresh call, as the page change itself repaints the cells.
  frames(1);
  EXPECT_EQ(px(cell_px(0) + 20, cell_py(0) + 20) & 0xFFFFFF, 0x445566u);
}

TEST_F(Presets, GridClicksActivateAddTimelineEntriesAndToggleTheAutomaticChange) {
  preset(0, 5, "five.lvs");
  presets_window_create();
  frames(3);
  timeline_cursor = 5000;
  click_at(cell_px(5) + 10, cell_py(5) + 10);
  EXPECT_STREQ(pst.preset_last.name, "five.lvs");
  EXPECT_EQ(tl.timeline_count, 0);
  // With timeline_mode still 0, neither the click nor a note of a known preset adds an entry.
  timeline_rec_note("five.lvs");
  EXPECT_EQ(tl.timeline_count, 0);

  preset_fade_settings.timeline_mode = 1;
  click_at(cell_px(5) + 10, cell_py(5) + 10);
  timeline_rec_note("five.lvs");
  timeline_rec_note("none.lvs");
  // The click adds the first entry at the cursor's 5000 and the note of five.lvs the second;
  // none.lvs matches no preset and adds nothing.
  ASSERT_EQ(tl.timeline_count, 2);
  EXPECT_EQ(tl.timeline[0].time, 5000);
  EXPECT_STREQ(tl.timeline[1].name, "five.lvs");

  click_at(cell_px(5) + 10, cell_py(5) + 10, true);
  EXPECT_EQ(preset_autochange_flag(0, 5), 1);
  click_at(cell_px(5) + 10, cell_py(5) + 10, true);
  EXPECT_EQ(preset_autochange_flag(0, 5), 0);
}

}  // namespace
