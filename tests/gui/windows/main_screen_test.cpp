// The main screen's preview frame, view pages, pointer markers and the
// redraw of its windows in order.
#include "gui/windows/mixer_windows.h"
#include "gui/windows/pfx_windows.h"
#include "gui/windows/presets.h"
#include "gui/windows/sources_windows.h"
#include "gui/windows/timeline_windows.h"
#include "tests/gui/windows/main_screen_fixture.h"

namespace {

// Keyboard scan codes run on from F1 at 0x3B, so F5 is 0x3F, F6 0x40 and F9 0x43; F12 lies outside
// that run.
constexpr uint8_t SCAN_F5 = 0x3F, SCAN_F12 = 0x58;

// Calls the key handler directly on a fresh record, so nothing from an earlier event carries over.
void key(uint8_t scan, bool shift) {
  gui_in = gui_input_record{};
  gui_in.event = 1;
  gui_in.scan = scan;
  gui_in.shift = shift;
  view_page_keys();
}

using MainScreen = MainScreenTest;

TEST_F(MainScreen, TheSecondTabGivesTheFourWayViewAndItsInterleavedFrame) {
  view_page_select(1);
  EXPECT_EQ(view_mode, 7);
  // Selecting a page raises the hold and the next preview_frame_draw() drops it, as the last line
  // checks.
  EXPECT_EQ(mscr.frame_strip_hold, 1);
  preview_frame_draw(0, 0, &preview_frame_def);
  const uint32_t red = rgb_of(192, 0, 0), green = rgb_of(0, 128, 0), blue = rgb_of(0, 0, 192), white = 0xFFFFFF;
  // The strip right of the preview repeats a 2 x 2 block downwards: green and blue on even rows,
  // red and white on odd ones. Both samples start on an even row.
  for (int y : {10, 200}) {
    EXPECT_EQ(px(641, y), green) << y;
    EXPECT_EQ(px(641, y + 1), red) << y;
    EXPECT_EQ(px(642, y), blue) << y;
    EXPECT_EQ(px(642, y + 1), white) << y;
  }
  // The strip below repeats the block along x, with green and red in even columns, blue and white
  // in odd ones.
  for (int x : {10, 300}) {
    EXPECT_EQ(px(x, 481), green) << x;
    EXPECT_EQ(px(x + 1, 481), blue) << x;
    EXPECT_EQ(px(x, 482), red) << x;
    EXPECT_EQ(px(x + 1, 482), white) << x;
  }
  EXPECT_EQ(mscr.frame_strip_hold, 0);
}

TEST_F(MainScreen, ShiftFKeysPickPagesOnceAndShiftF12HidesTheGui) {
  key(SCAN_F5, true);
  EXPECT_EQ(view_page_tabs.head.selected, 4);
  EXPECT_EQ(view_mode, 1);
  preview_frame_draw(0, 0, &preview_frame_def);
  // Odd and even rows are sampled, so an interleaved frame could not pass as plain red.
  for (int y : {0, 240, 481}) EXPECT_EQ(px(641, y), rgb_of(192, 0, 0));
  EXPECT_EQ(px(642, 482), rgb_of(192, 0, 0));

  // Again, or without Shift: nothing, though the view has moved meanwhile.
  view_mode = 3;
  // The mode was set to 3 by hand, so selecting page 4 again would show as a return to mode 1.
  key(SCAN_F5, true);
  key(0x40, false);
  EXPECT_EQ(view_mode, 3);
  EXPECT_EQ(view_page_tabs.head.selected, 4);

  key(0x43, true);  // Shift+F9 has no page
  EXPECT_EQ(view_page_tabs.head.selected, 4);

  key(SCAN_F12, true);
  EXPECT_EQ(hotkeys_state.gui_hidden, 1);
  // Hiding asks for no redraw; only showing the GUI again does.
  EXPECT_EQ(gui_repaint_frames, 0);
  key(SCAN_F12, true);
  EXPECT_EQ(hotkeys_state.gui_hidden, 0);
  EXPECT_EQ(gui_repaint_frames, gui_redraw_frames);
}

TEST_F(MainScreen, AFrameBeyondTheColourTableIsFramedInBlack) {
  view_mode = 9;
  preview_frame_draw(0, 0, &preview_frame_def);
  EXPECT_EQ(px(641, 100), 0u);
}

// Markers are 11-pixel columns of the strip: channel c in grey level c + 1.
class Markers : public MainScreenTest {
 protected:
  void SetUp() override {
    MainScreenTest::SetUp();
    // Comes after the base SetUp because that runs main_screen_reset(); the letterbox test
    // likewise calls strip() again after its own reset.
    strip();
    for (int c = 0; c < INPUT_CHANNELS; c++) input.chan_x[c] = input.chan_y[c] = 0;
    all_decks = 0;
    std::fill(pixels.begin(), pixels.end(), 0u);
  }
  void strip() {
    ASSERT_TRUE(gfx_picture_alloc32(&mscr.marker_strip, 88, 11));
    auto* p = reinterpret_cast<uint32_t*>(mscr.marker_strip.pixels);
    // i % 88 is the column and dividing by 11 gives the marker: column 25 is marker 2, grey
    // 0x030303. The + 1 keeps channel 0 apart from the black background.
    for (int i = 0; i < 88 * 11; i++) p[i] = 0x010101u * uint32_t(i % 88 / 11 + 1);
  }
  // Top-left corner of the first pixel in channel c's grey.
  std::pair<int, int> marker_at(int c) const {
    // Scans row by row, so the first hit is the marker's corner only if no other marker covers it.
    // A channel that was not drawn gives (-1, -1).
    for (int y = 0; y < MS_H; y++)
      for (int x = 0; x < MS_W; x++)
        if (px(x, y) == 0x010101u * uint32_t(c + 1)) return {x, y};
    return {-1, -1};
  }
};

TEST_F(Markers, TheChannelMarkerFollowsTheLetterboxedPreview) {
  // Markers are 11 pixels wide, so their corner is 5 before the point. Row one: 320 - 5 = 315 and
  // 60 + 180 - 5 = 235. With shift 1 the same point lands 160 columns further right. Portrait: x
  // is 240 * 640 / 480 - 5 = 315, y is 400 * 853 / 640 = 533, then 533 - 187 - 5 = 341.
  struct row {
    int w, h, shift, x, y, mx, my;
  };
  // 640 x 360: preview_h 360, top 60; (320, 180) is the centre. A portrait
  // frame stretches to 853 rows, its top 187 rows above the preview.
  for (const row r : {row{640, 360, 0, 320, 180, 315, 235}, row{640, 360, 1, 320, 180, 475, 235},
                      row{480, 640, 0, 240, 400, 315, 341}}) {
    main_screen_reset();
    strip();
    // A marker left from the previous row would be found first, so the page is blackened again.
    std::fill(pixels.begin(), pixels.end(), 0u);
    gfx_frame_width = r.w;
    gfx_frame_height = r.h;
    gui_shift = r.shift;
    view_mode = 0;
    pointer_region = 1;
    input.chan_x[0] = r.x;
    input.chan_y[0] = r.y;
    preview_pointers_draw(0, 0, &preview_pointers_def);
    const int ph = r.w == 640 ? 360 : 853;
    EXPECT_EQ(preview_height(), ph);
    // The shift rounds down for a negative value: (480 - 853) >> 1 is -187, where a division by 2
    // would give -186.
    EXPECT_EQ(preview_top_row(), (480 - ph) >> 1);
    EXPECT_EQ(marker_at(0), std::make_pair(r.mx, r.my)) << r.w << " " << r.shift;
    // Drawing narrows nothing for later widgets: the clip's right edge is again the GUI's.
    EXPECT_EQ(gui_clip.x2, MS_W - 1);
    EXPECT_EQ(preview_pointers_def.pixel_redraw, gui_redraw_frames);
  }
}

TEST_F(Markers, TheFourWayViewPlacesSixMarkersAndTheDeckColumnFour) {
  gfx_frame_width = 640;
  gfx_frame_height = 480;
  view_mode = 7;
  pointer_region = 1;
  // Each view is half size, so (100, 60) becomes (50, 30), less 5 is (45, 25). Channel 0 is in the
  // bottom right view, 3 bottom left, 4 top left and 5 top right.
  for (int c = 0; c < 6; c++) input.chan_x[c] = 100, input.chan_y[c] = 60;
  input.chan_x[1] = input.chan_x[2] = 600;  // off channel 0's marker
  preview_pointers_draw(0, 0, &preview_pointers_def);
  EXPECT_EQ(marker_at(0), std::make_pair(320 + 45, 240 + 25));
  EXPECT_EQ(marker_at(3), std::make_pair(45, 240 + 25));
  EXPECT_EQ(marker_at(4), std::make_pair(45, 25));
  EXPECT_EQ(marker_at(5), std::make_pair(320 + 45, 25));

  std::fill(pixels.begin(), pixels.end(), 0u);
  pointer_region = 2;
  all_decks = 1;
  // In the deck column the frame is at quarter scale: x 320 becomes 80, less 5 is 75, and y 240
  // becomes the 60 in the formula below.
  for (int c = 3; c <= 6; c++) input.chan_x[c] = 320, input.chan_y[c] = 240;
  preview_pointers_draw(0, 0, &preview_pointers_def);
  // y = 715 + 60 - 360 - 120 (c - 3): channel 6 at the top of the column.
  EXPECT_EQ(marker_at(6), std::make_pair(75, 55));
  EXPECT_EQ(marker_at(3), std::make_pair(75, 415));
  // Region 2 draws no marker for channel 0.
  EXPECT_EQ(marker_at(0), std::make_pair(-1, -1));
}

TEST_F(MainScreen, ADragStartedOnThePreviewKeepsTheCaptureUntilBothButtonsAreUp) {
  gui_window win{};
  // The window spans 128 x 96 cells, the whole GUI, so (900, 700) is still in the window though
  // off the preview.
  gui_window_create(&win, "PREVIEW", 0, 0, 128, 96);
  gui_window_add_widget(&win, 0, 0, &preview_pointers_def, wt_custom);
  gui_window_register(&win);
  gui_window_show(&win);
  auto event = [](int x, int y, bool left, bool right, bool click) {
    gui_in = gui_input_record{};
    gui_in.x = x, gui_in.y = y, gui_in.left = left, gui_in.right = right, gui_in.left_click = click;
    gui_input();
  };
  event(100, 100, true, false, true);
  EXPECT_EQ(gui_capture, 1);
  event(900, 700, true, false, false);  // dragged off the preview
  EXPECT_EQ(gui_capture, 1);
  // Left goes up as right goes down, so one held button of either kind must keep the capture.
  event(900, 700, false, true, false);
  EXPECT_EQ(gui_capture, 1);
  event(900, 700, false, false, false);
  EXPECT_EQ(gui_capture, 0);
  // With a page open the preview takes nothing.
  menu_open = 1;
  // The same press that was captured at the start; only menu_open differs.
  event(100, 100, true, false, true);
  EXPECT_EQ(gui_capture, 0);
  // The window is a registered local, so it is released before it goes out of scope.
  gui_window_release(&win);
}

// Every window of the main screen with one widget that records its title.
class WindowOrder : public MainScreenTest {
 protected:
  void SetUp() override {
    MainScreenTest::SetUp();
    add(&mixer_all_window, "MIXER ALL");
    add(&upbar_window, "UPBAR");
    add(&pst.window, "PRESETS");
    add(&tlw.window, "TIMELINE");
    add(&infoview_window, "INFOVIEW");
    add(&menu_window, "MENU");
    add(&structure_window, "STRUCTURE");
    add(&about_window, "ABOUT");
    for (int d = 0; d < 4; d++) add(&pfxw.decks[d], "PFX" + std::to_string(d));
    for (int s = 0; s < SIDES; s++) {
      for (int d = 0; d < SIDE_DECK_WINDOWS; d++) add(&sources_sides[s].decks[d], "S" + std::to_string(s) + std::to_string(d));
      // Set by hand because this fixture creates the side windows itself; TearDown clears it
      // again.
      sources_sides[s].built = 1;
    }
  }
  void TearDown() override {
    // The windows are globals that outlive the test, while their widgets' definitions belong to
    // defs_, so they are released before the fixture is destroyed.
    for (auto& [win, name] : shown_) gui_window_release(win);
    for (sources_side& s : sources_sides) s.built = 0;
    gui_second_column = 0;
    gui_fx_deck = 0;
    side_deck[0] = side_deck[1] = 0;
    side_source[0] = side_source[1] = -1;
    MainScreenTest::TearDown();
  }
  void add(gui_window* win, const std::string& name) {
    gui_window_create(win, name.c_str(), 0, 0, 4, 4);
    // Held by pointer so that a definition's address, which the window is given and record()
    // reports, stays put when the vector grows. defs_ and shown_ grow together, so one index
    // serves both.
    defs_.push_back(std::make_unique<wt_custom_def>(wt_custom_def{0, nullptr, record, nullptr, 0}));
    gui_window_add_widget(win, 0, 0, defs_.back().get(), wt_custom);
    shown_.push_back({win, name});
  }
  // The widget takes a plain function pointer, so this is static and drawn_ has to be static too.
  static void record(int32_t, int32_t, wt_custom_def* def) { drawn_.push_back(def); }
  // Turns the recorded definitions back into titles and empties the record, so each call reports
  // only what was drawn since the last one.
  std::vector<std::string> order() {
    std::vector<std::string> out;
    for (wt_custom_def* d : drawn_)
      for (size_t i = 0; i < defs_.size(); i++)
        if (defs_[i].get() == d) out.push_back(shown_[i].second);
    drawn_.clear();
    return out;
  }
  std::vector<std::unique_ptr<wt_custom_def>> defs_;
  std::vector<std::pair<gui_window*, std::string>> shown_;
  static inline std::vector<wt_custom_def*> drawn_;
};

TEST_F(WindowOrder, TheMainScreenShowsItsWindowsInOrderUnderTheirFlags) {
  struct row {
    uint8_t second, timeline, menu, structure, about;
    int32_t fx, deck0, deck1;
    std::vector<std::string> want;
  };
  // S04 is side 0, window 4. In the second row deck1 is 5 and window 4 is expected, S14. In the
  // last row fx is 7, beyond the four PFX windows, so none is listed.
  const row rows[] = {
      {0, 0, 0, 0, 0, 0, 0, 1, {"MIXER ALL", "UPBAR", "INFOVIEW", "PFX0", "S00", "S11"}},
      {1, 1, 1, 0, 0, 3, 4, 5, {"MIXER ALL", "UPBAR", "PRESETS", "TIMELINE", "INFOVIEW", "MENU", "PFX3", "S04", "S14"}},
      {0, 0, 0, 1, 0, 2, 3, 2, {"MIXER ALL", "UPBAR", "INFOVIEW", "STRUCTURE", "PFX2", "S03", "S12"}},
      {0, 0, 0, 0, 1, 7, 2, 0, {"MIXER ALL", "UPBAR", "INFOVIEW", "ABOUT", "S02", "S10"}},
  };
  for (const row& r : rows) {
    gui_second_column = r.second;
    gui_timeline_shown = r.timeline;
    menu_open = r.menu, structure_open = r.structure, about_open = r.about;
    gui_fx_deck = r.fx;
    side_deck[0] = r.deck0, side_deck[1] = r.deck1;
    // Any value other than the expected one will do here; it proves that main_windows_show()
    // writes both entries.
    side_source[0] = side_source[1] = 5;
    main_windows_show();
    EXPECT_EQ(order(), r.want);
    EXPECT_EQ(side_source[0], -30584);
    EXPECT_EQ(side_source[1], -30584);
  }
}

}  // namespace
