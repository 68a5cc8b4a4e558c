// The option pages: the row widgets, the layout in columns and boxes, the
// page backdrop, the report box on page 4, and the whole screen from the
// configuration to a saved file.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/runstate.h"
#include "core/config/ini.h"
#include "core/input/midi_in.h"
#include "core/input/midi_ports.h"
#include "gui/core/markup.h"
#include "gui/setup/monitor.h"
#include "gui/setup/pages.h"
#include "plat/midi.h"
#include "tests/gui/setup/setup_fixture.h"

namespace {

std::string repeat(const char* s, int n) {
  std::string r;
  for (int i = 0; i < n; i++) r += s;
  return r;
}

// Runs the option pages against a fake MIDI backend, so that ports and names come from the test
// and not from the machine. A test that needs configured values adds its ini lines first and calls
// build() afterwards, because the rows take their on state and value from them; it then finds a
// row by key, its widget by definition, and acts on the screen through clicks, wheel steps and
// keys.
class PagesTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    midi_fake_reset();
    midi_api = &midi_fake;
    midi_ports_reset();
    midi_in_reset();
  }
  void TearDown() override {
    setup_reset();
    // The backend pointer is global, so the real one goes back for the tests that follow.
    midi_api = &midi_rtmidi;
    midi_fake_reset();
    midi_ports_reset();
    midi_in_reset();
    SetupTest::TearDown();
  }
  void build() {
    open_screen();
    setup_pages_build();
    for (int i = 0; i < 3; i++) render();
  }
  // The node holding a definition in a page window.
  static gui_widget* node_of(int page, const void* def) {
    // Nodes are matched by the address of their definition, which is how a test gets from a row's
    // switch_def, field or learn to its place on the page.
    for (gui_widget* n = setup.pages[page].widgets; n; n = n->next)
      if (n->def == def) return n;
    // Null is also a valid answer: the monitor is expected to be absent from page 0.
    return nullptr;
  }
  // The screen pixel of a node's cell plus (dx, dy).
  static void node_pixel(int page, const void* def, int dx, int dy, int* x, int* y) {
    const gui_widget* n = node_of(page, def);
    // A failed assertion leaves only this helper; the caller goes on with its x and y unchanged.
    ASSERT_NE(n, nullptr);
    *x = (setup.pages[page].x + n->x) * 8 + dx;
    *y = (setup.pages[page].y + n->y) * 8 + dy;
  }
  // A positive step raises a number field. The record starts fresh, so no button or key is mixed
  // in.
  void wheel(int x, int y, int steps) {
    gui_in = gui_input_record{};
    gui_in.x = x;
    gui_in.y = y;
    gui_in.wheel = steps;
    gui_input();
  }
  // Searches the tables in order and returns the first match, or null for an unknown key, which
  // most callers use without a check.
  static setup_option* row(const char* key) {
    for (setup_option* t : setup_option_tables)
      if (setup_option* r = setup_option_find(t, key)) return r;
    return nullptr;
  }
};

TEST_F(PagesTest, RowWidgetsFollowTheirKinds) {
  ini_reset();
  ini_add_line("%config=lumenvortex.ini");
  ini_add_line("fps_max=30");
  ini_add_line("midi_mixer_xfade=20");
  build();
  const std::string lead = "#02#~170~";
  struct widget_case {
    const char* key;
    const char* off_label;  // whole label, "" not checked
    int32_t type;           // of the value widget, -1 none
  };
  // A type of -1 marks a plain switch: the label is the whole row and there is no value widget.
  const widget_case cases[] = {
      {"fastquit", "#05#~200~~201~~166~fastquit", -1},
      {"tool_shaders", "#05#~200~~201~~166~tool_shaders", -1},
      {"fps_max", "", wt_int_fmt},
      {"state_dir", "", wt_text_input},
      {"resolution", "", wt_cycle},
      {"display_primary", "", wt_cycle},
      {"source_aviplay", "", wt_cycle_list},
      {"midi_control_device", "", wt_cycle_named},
      {"midi_mixer_xfade", "", wt_int_fmt},
      {"midi_bpm_tap", "", wt_int_fmt},
  };
  for (const widget_case& c : cases) {
    SCOPED_TRACE(c.key);
    setup_option* r = row(c.key);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->switch_def, nullptr);
    // The toggle works on the row's own flag, so a click changes the option without a copying
    // step.
    EXPECT_EQ(r->switch_def->value, &r->on);
    if (*c.off_label) {
      EXPECT_STREQ(r->switch_def->off_text, c.off_label);
    }
    if (c.type < 0) {
      EXPECT_EQ(r->field, nullptr);
    } else {
      ASSERT_NE(r->field, nullptr);
      EXPECT_EQ(r->field_type, c.type);
    }
    // Only the two MIDI controller kinds get a learn indicator; midi_control_device is a MIDI row
    // too but has none.
    EXPECT_EQ(r->learn != nullptr, r->kind == SK_MIDI || r->kind == SK_MIDI_SWITCH);
  }
  // Keys padded by the leader; MIDI keys without "midi_"; 0x40 upper-cases.
  EXPECT_STREQ(row("fps_max")->switch_def->on_text,
               ("#01#~210~~211~#05#~166~fps_max" + lead + repeat("~167~", 24 - 7) + "~212~").c_str());
  // mixer_xfade has 11 characters once midi_ is dropped, so 13 leader glyphs fill the 24 columns.
  EXPECT_STREQ(row("midi_mixer_xfade")->switch_def->off_text,
               ("#05#~200~~201~~166~mixer_xfade" + lead + repeat("~167~", 24 - 11) + "~212~").c_str());
  // This row's table uses a key width of 20, so the 14 characters of the key leave 6 leader
  // glyphs.
  EXPECT_STREQ(row("source_aviplay")->switch_def->off_text,
               ("#05#~200~~201~~166~SOURCE_AVIPLAY" + lead + repeat("~167~", 20 - 14) + "~212~").c_str());

  // The field is an untyped pointer, so this cast is valid only because field_type was checked to
  // be wt_int_fmt above.
  const auto* fps = static_cast<wt_int_fmt_def*>(row("fps_max")->field);
  EXPECT_STREQ(fps->format, "%02d");
  EXPECT_EQ(fps->min, 1);
  EXPECT_EQ(fps->max, 99);
  EXPECT_EQ(*fps->value, 30);
  EXPECT_EQ(row("loader_priority")->value, 3);  // off: its default
  const auto* cc = static_cast<wt_int_fmt_def*>(row("midi_mixer_xfade")->field);
  EXPECT_STREQ(cc->format, "%03d %02x");
  EXPECT_EQ(cc->max, 255);
  EXPECT_EQ(*cc->value, 20);
  // The indicator's definition carries the row's address as an integer; the row must therefore
  // stay where it is as long as the widget is in use.
  EXPECT_EQ(row("midi_mixer_xfade")->learn->user, reinterpret_cast<uintptr_t>(row("midi_mixer_xfade")));

  const auto* res = static_cast<wt_cycle_def*>(row("resolution")->field);
  // Asserted, not just expected, since the names up to index 4 are read next.
  ASSERT_EQ(res->count, 5);
  const choice_item* names = items_behind<choice_item>(res);
  // Colour codes take no cell and a ~n~ code takes one, so each of these names fills nine cells: 1
  // + 7 + 1 here, 8 + 1 for 1024x768, and 1920x1080 needs no filler.
  EXPECT_STREQ(names[0].name, "#0a#~183~#00#640x480#0a#~182~");
  EXPECT_STREQ(names[2].name, "1024x768#0a#~182~");
  EXPECT_STREQ(names[4].name, "1920x1080");
  const auto* cores = static_cast<wt_cycle_def*>(row("render_cores")->field);
  EXPECT_STREQ(items_behind<choice_item>(cores)[0].name, "A");
  const auto* keys = static_cast<wt_cycle_list_def*>(row("source_aviplay")->field);
  EXPECT_EQ(keys->count, 21);
  EXPECT_STREQ(*keys->names[11], "ctrl-f1#0a#~182~");
  // The page shows the field after its label.
  const gui_widget* sw = node_of(0, row("fps_max")->switch_def);
  const gui_widget* field = node_of(0, row("fps_max")->field);
  ASSERT_TRUE(sw && field);
  // The distance is the label's visible length, without the markup. For fps_max that is 3 glyphs,
  // 7 letters, the leader's start, 17 leader glyphs and its end, 29 cells. The on label also has
  // three glyphs before the key, so the field fits behind either state.
  EXPECT_EQ(field->x, sw->x + gui_text_len(row("fps_max")->switch_def->off_text));
  EXPECT_EQ(field->y, sw->y);
}

TEST_F(PagesTest, FieldsKeepTheirRangesAndTexts) {
  const std::string text60(60, 'p');
  ini_reset();
  ini_add_line("%config=lumenvortex.ini");
  ini_add_line(("avi_dir=" + text60).c_str());
  ini_add_line("fps_max=98");
  build();
  int x = 0, y = 0;
  // 4,4 is the middle of the field's first cell.
  node_pixel(0, row("fps_max")->field, 4, 4, &x, &y);
  wheel(x, y, 1);
  EXPECT_EQ(row("fps_max")->value, 99);
  wheel(x, y, 1);
  EXPECT_EQ(row("fps_max")->value, 99);  // the row's maximum
  // A long configured text is kept whole; the field shows part of it.
  const auto* t = static_cast<wt_text_input_def*>(row("avi_dir")->field);
  EXPECT_EQ(std::string(t->text), text60);
  // The text is longer than its window on the page, so the visible width must not be used as the
  // text's length.
  EXPECT_LT(t->visible, 60);
  EXPECT_EQ(std::string(setup_option_text(row("avi_dir"))), text60);
  // An off text row's field holds its default.
  EXPECT_STREQ(static_cast<wt_text_input_def*>(row("timeline")->field)->text, "timeline.lvd");
}

TEST_F(PagesTest, DeviceNamesShowTwentyFiveCharacters) {
  midi_ports.in_count = 1;
  // Input names are put straight into midi_ports, while output names come from the fake backend's
  // port list; the rebuild collects both.
  std::snprintf(midi_ports.in_names[0], MIDI_PORT_NAME, "%s", "abcdefghijklmnopqrstuvwxyz0123");
  midi_fake_ports.out_ports = {"short"};
  setup_midi_names_rebuild();
  // The 30 characters are cut to 25. Shorter names are padded with spaces to the same width, so a
  // name on screen fully covers the one before it.
  EXPECT_STREQ(setup_midi_in_name(0), "abcdefghijklmnopqrstuvwxy");
  EXPECT_STREQ(setup_midi_out_name(0), "short                    ");
  EXPECT_STREQ(setup_midi_in_name(1), "                         ");  // past the list
  EXPECT_STREQ(setup_midi_out_name(-1), "                         ");
  midi_ports.in_count = 0;
  setup_midi_names_rebuild();
  // Without any input, index 0 holds this placeholder instead of a blank name.
  EXPECT_STREQ(setup_midi_in_name(0), "midi not found           ");
  // The lookup ignores case and the padding: the stored name is in lower case with 11 spaces
  // behind it.
  EXPECT_EQ(setup_midi_index(SK_MIDI_IN, "MIDI NOT FOUND"), 0);
}

TEST_F(PagesTest, OverlongLabelsAreCutAndLogged) {
  const std::string key(300, 'k');
  // The row keeps only a pointer to the key's characters, so key has to outlive it.
  setup_option r{0, 1, key.c_str(), SK_INT, nullptr, "%02d,1,5,3", nullptr, nullptr, nullptr, 0, 2, nullptr, 0, 0, 0};
  // The 24 is the key width; a key of 300 characters exceeds it, so no leader glyphs are added at
  // all.
  const setup_layout layout{58, 24};
  log_capture log;
  setup_option_widgets(&r, &layout);
  ASSERT_NE(r.switch_def, nullptr);
  // Cut to 255 characters and a terminator. Uncut, the off label has 19 characters of prefix, 300
  // of key, 9 of leader start and 5 of leader end, 333 in all; the on label's prefix is 4 longer,
  // giving 337.
  EXPECT_EQ(std::strlen(r.switch_def->off_text), 255u);
  EXPECT_EQ(std::strlen(r.switch_def->on_text), 255u);
  // The labels' whole lengths: prefix, key, leader start and end.
  EXPECT_TRUE(log.has("error setup " + key + " 333 337"));
  setup_pages_reset();
}

TEST_F(PagesTest, RowsStayInTheirColumns) {
  build();
  // Columns' first and last cells by page; the monitor fills the third.
  const int first[4][3] = {{1, 61, -1}, {1, 61, -1}, {1, 46, -1}, {1, 46, -1}};
  const int last[4][3] = {{58, 118, -1}, {58, 118, -1}, {44, 89, -1}, {44, 89, -1}};
  for (int p = 0; p < 4; p++) {
    SCOPED_TRACE(p);
    int rows = 0;
    for (const gui_widget* n = setup.pages[p].widgets; n; n = n->next) {
      // A row has exactly one toggle, so counting the toggles counts the rows; fields and other
      // widgets are passed over.
      if (n->type != wt_toggle) continue;
      rows++;
      const int c = n->x < first[p][1] ? 0 : 1;
      EXPECT_GE(n->x, first[p][c]);
      // Checks that the label starts at least 8 cells before the column's last cell, not that the
      // whole row fits.
      EXPECT_LE(n->x + 8, last[p][c]);
      EXPECT_GE(n->y, 2);
      EXPECT_LE(n->y, 77);
    }
    // The number of options on each page; adding or removing an option changes its page's entry.
    const int keys[4] = {65, 55, 66, 33};
    EXPECT_EQ(rows, keys[p]);
    // Boxes stay between the border and the strips.
    setup_box boxes[32];
    const int n = setup_page_boxes(p, boxes, 32);
    EXPECT_GT(n, 0);
    // Pixel columns of the strips between the columns; 0 and 4000 only fill the array and are
    // skipped below.
    const int strips[4][3] = {{478, 4000, 0}, {478, 4000, 0}, {358, 718, 4000}, {358, 718, 4000}};
    for (int b = 0; b < n; b++) {
      const setup_box& box = boxes[b];
      EXPECT_GE(box.x, 4);
      EXPECT_GE(box.y, 4);
      EXPECT_LE(box.y + box.h, 626);
      EXPECT_LE(box.x + box.w, 954);
      for (int s : strips[p]) {
        if (s > 0 && s < 4000) {
          // A strip is 4 pixels wide, so with one at 358 a box may end at 358 or start at 362, but
          // not reach in between.
          EXPECT_TRUE(box.x + box.w <= s || box.x >= s + 4) << box.x << "+" << box.w;
        }
      }
    }
  }
  // The monitor's box on the MIDI pages, titled, with the monitor inside.
  for (int p : {2, 3}) {
    setup_box boxes[32];
    const int n = setup_page_boxes(p, boxes, 32);
    // The monitor's box is the last one returned for a MIDI page.
    const setup_box& monitor = boxes[n - 1];
    EXPECT_TRUE(monitor.titled);
    EXPECT_EQ(monitor.separators, 1);
    EXPECT_LE(monitor.x, 728);
    EXPECT_GE(monitor.x + monitor.w, 728 + 223);
    EXPECT_LE(monitor.y, 40 - 2);
    EXPECT_GE(monitor.y + monitor.h, 40 + 545);
  }
  const gui_widget* m = node_of(2, &setup_monitor_def);
  ASSERT_NE(m, nullptr);
  // The same place in cells as the box test above has in pixels: 91 * 8 = 728 and 5 * 8 = 40.
  EXPECT_EQ(m->x, 91);
  EXPECT_EQ(m->y, 5);
  EXPECT_NE(node_of(3, &setup_monitor_hook), nullptr);
  EXPECT_EQ(node_of(0, &setup_monitor_def), nullptr);
}

TEST_F(PagesTest, BackdropClearsOnceThenDrawsThePage) {
  build();
  // A colour the page does not use, so that a pixel left alone can be told from one painted black.
  std::fill(pixels.begin(), pixels.end(), 0x00123456);
  setup.setup_page_clear = 1;
  // With the clear flag set, this draw only blackens the inside and drops the flag; the strips and
  // boxes come with the next draw.
  setup_page_draw(0, 32, nullptr);
  EXPECT_EQ(setup.setup_page_clear, 0);
  EXPECT_EQ(px(4, 36), 0u);
  EXPECT_EQ(px(955, 599), 0u);
  EXPECT_EQ(px(3, 36), 0x00123456u);   // the border is not drawn
  EXPECT_EQ(px(956, 36), 0x00123456u);
  EXPECT_EQ(px(100, 32 + 572), 0x00123456u);

  setup.setup_page = 2;
  setup_page_draw(0, 32, nullptr);
  // The strips hold pattern 13: drawing it again changes nothing, pattern 11 does.
  const auto strip = [&](int x) {
    std::vector<uint32_t> s;
    for (int y = 32; y < 32 + 630; y++)
      for (int dx = 0; dx < 4; dx++) s.push_back(px(x + dx, y));
    return s;
  };
  for (int x : {0, 358, 718, 954}) {
    const std::vector<uint32_t> drawn = strip(x);
    gui_fill_pattern(x, 32, 4, 630, 13);
    EXPECT_EQ(strip(x), drawn) << x;
  }
  const std::vector<uint32_t> at478 = strip(478);
  gui_fill_pattern(358, 32, 4, 630, 11);
  EXPECT_NE(strip(358), at478);
  // Box outlines in the page's colour.
  setup_box boxes[32];
  ASSERT_GT(setup_page_boxes(2, boxes, 32), 0);
  EXPECT_EQ(px(boxes[0].x + 10, 32 + boxes[0].y), 0x00BEEBFFu);
  EXPECT_EQ(px(boxes[0].x, 32 + boxes[0].y + 10), 0x00BEEBFFu);
  // The left edge is at least two pixels wide.
  EXPECT_EQ(px(boxes[0].x + 1, 32 + boxes[0].y + 10), 0x00BEEBFFu);
}

TEST_F(PagesTest, ReportBoxGrowsFromTheBottom) {
  build();
  // Taken before the page is entered, as the box's age counts from the clock at that moment.
  const int t = rec_clock;
  setup_page_select(4);
  ASSERT_EQ(setup.setup_page, 4);
  const int top = 4;  // the page's first row
  struct step {
    int32_t after;
    int rows;
  };
  // The box gains a row every 40 ms, starting with one: 400 / 40 + 1 = 11 and 2799 / 40 + 1 = 70.
  // At 2800 the sum would be 71, so the height stops at 70.
  for (const step s : {step{0, 1}, step{400, 11}, step{2799, 70}, step{2800, 70}, step{9000, 70}}) {
    SCOPED_TRACE(s.after);
    rec_clock = t + s.after;
    // Zeroed so that the check below sees only what this call asks for: another redraw while the
    // box still grows, none once it is full.
    setup_defs.page_backdrop.cell_redraw = 0;
    setup_page_cells(0, top, nullptr);
    EXPECT_EQ(setup.setup_report_rows, s.rows);
    EXPECT_EQ(setup_defs.page_backdrop.cell_redraw, s.after < 2800 ? gui_redraw_frames : 0);
    const int n = s.rows;
    // The bottom row stays at 70 and the top moves up: one row covers 70 alone, eleven cover
    // 60..70.
    for (int r = 71 - n; r <= 70; r++) {
      EXPECT_EQ(gui_cells.chars[cell(2, top + r)], 147);
      EXPECT_EQ(gui_cells.chars[cell(3, top + r)], '|');
      EXPECT_EQ(gui_cells.chars[cell(116, top + r)], '|');
      EXPECT_EQ(gui_cells.chars[cell(117, top + r)], 147);
    }
    // The row just above the box must not have its frame yet.
    EXPECT_NE(gui_cells.chars[cell(2, top + 70 - n)], 147);
    EXPECT_EQ(gui_cells.colours[cell(50, top + 70)], 0xF7);
  }
  EXPECT_EQ(fg_palette[13], 0x00B02010u);
  // Line i at row 73 + 2i - 70: the header first, its second line blank.
  EXPECT_EQ(row_text(5, top + 3, 11), "*** CONFIG ");
  EXPECT_EQ(row_text(5, top + 7, 2), "* ");

  // Eleven rows open: lines 0..4 at rows 62..70.
  rec_clock = t + 400;
  // Drawing does not blank the page again, so the text of the full box has to be removed by hand
  // before a smaller one is checked.
  gui_fill_char(0, top, 120, 79, ' ', 0);
  setup_page_cells(0, top, nullptr);
  // The first line sits at row 73 - N, here 73 - 11 = 62, and each further line two rows lower.
  EXPECT_EQ(row_text(5, top + 62, 11), "*** CONFIG ");
  EXPECT_EQ(row_text(5, top + 66, 2), "* ");
  EXPECT_EQ(row_text(5, top + 60, 3), "   ");
  // Four rows open: one line (N - 3), at row 69.
  rec_clock = t + 120;
  gui_fill_char(0, top, 120, 79, ' ', 0);
  setup_page_cells(0, top, nullptr);
  // 120 / 40 + 1.
  EXPECT_EQ(setup.setup_report_rows, 4);
  EXPECT_EQ(row_text(5, top + 69, 11), "*** CONFIG ");
  // The second line would fall on row 71, below the box, so it is left out.
  EXPECT_EQ(row_text(5, top + 71, 3), "   ");
  // The page is blanked only on the first draw after entering it.
  gui_fill_char(50, top + 1, 1, 1, 'Q', 0);
  setup_page_cells(0, top, nullptr);
  EXPECT_EQ(gui_cells.chars[cell(50, top + 1)], 'Q');
  setup_page_select(0);
  setup_page_select(4);
  // No draw is called here: entering the page is enough to blank it.
  EXPECT_EQ(gui_cells.chars[cell(50, top + 1)], ' ');
}

TEST_F(PagesTest, TheScreenSavesWhatTheOperatorChanged) {
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the screen opens. Binary mode keeps the line ends as written, which the comparison with the
  // backup relies on.
  std::ofstream("lumenvortex.ini", std::ios::binary) << "fastquit\r\nfps_max=60\r\n";
  ini_reset();
  // The lines are added by hand to match the file, since nothing here reads it.
  ini_add_line("fastquit");
  ini_add_line("fps_max=60");
  ini_add_line("%config=lumenvortex.ini");
  build();
  // Puts the actual save function into the service table, so that the key presses below write a
  // file.
  setup_svc.config_save = config_save;
  EXPECT_EQ(row("fastquit")->on, 1);
  int x = 0, y = 0;
  // 12,4 is in the label's second cell.
  node_pixel(0, row("fastquit")->switch_def, 12, 4, &x, &y);
  click(x, y);
  EXPECT_EQ(row("fastquit")->on, 0);
  node_pixel(0, row("fps_max")->field, 4, 4, &x, &y);
  wheel(x, y, 1);
  EXPECT_EQ(row("fps_max")->value, 61);
  key('S', 0x1F, true);
  key('Y', 0x15);
  render();
  EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
  const std::string file = file_bytes("lumenvortex.ini");
  // An option that was switched off stays in the file as a commented line.
  EXPECT_NE(file.find("\r\n;fastquit\r\n"), std::string::npos);
  // The line end in front makes this match a whole line, so a commented ;fps_max=61 would not
  // pass.
  EXPECT_NE(file.find("\r\nfps_max=61\r\n"), std::string::npos);
  // The backup holds the former file byte for byte.
  EXPECT_EQ(file_bytes("lumenvortex.ini.bak"), "fastquit\r\nfps_max=60\r\n");

  // Alt+F5: the report, its box growing.
  key(0, 0x3F, false, true);
  ASSERT_EQ(setup.setup_page, 4);
  render();
  // The clock has not moved since the page was entered, so the box has its first row only.
  EXPECT_EQ(setup.setup_report_rows, 1);
  rec_clock += 400;
  render();
  EXPECT_EQ(setup.setup_report_rows, 11);
  // The page starts at screen row 4, and a box of eleven rows has its top at page row 71 - 11 =
  // 60.
  EXPECT_EQ(gui_cells.chars[cell(2, 4 + 60)], 147);
  // The engine state is global and would otherwise stay at ENGINE_QUIT for later tests.
  engine_state.store(ENGINE_RUNNING);
}

}  // namespace
