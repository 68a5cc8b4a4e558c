// The timeline ruler: view span and start, ticks and labels, events drawn,
// pointed at, selected and dragged.
#include "gfx/text/font.h"
#include "tests/gui/widgets/widget_fixture.h"

namespace {

// Draws a timeline ruler into the GUI's pixel buffer and checks single pixels, since ticks, labels
// and event pictures do not sit on text cells. The widget reads zoom, scroll and duration through
// pointers to fixture members and reaches its events through callbacks on a static list. A test
// therefore changes those values, then shows and updates the window to see the result. Pointer
// events set the active event or move a dragged one at once, but the picture changes only with the
// next update.
constexpr int32_t W = 194 * 8;
// Pixels filled with BARE before a draw show where nothing was painted. ICON differs from the
// ruler's own colours, so finding it proves that an event was drawn.
constexpr uint32_t BARE = 0x00123456, WHITE = 0xFFFFFF, ORANGE = 0xFFC000, ICON = 0x00ABCDEF;

struct events {
  static inline std::vector<timeline_event> list;
  static int32_t count() { return int32_t(list.size()); }
  static void get(int32_t i, timeline_event* out) { *out = list[size_t(i)]; }
  // Writes the new time back into the list, so the next get() returns it and a drag builds on its
  // own result.
  static void move(int32_t id, int32_t time) {
    calls.push_back("move " + std::to_string(id));
    for (timeline_event& e : list)
      if (e.id == id) e.time = time;
  }
  static void select(timeline_event* e) { calls.push_back("select " + std::to_string(e->id)); }
};

// A ruler of 194 x 8 cells at the widget cell of a GUI wide enough for it.
class Ruler : public WidgetTest {
 protected:
  // B is the first pixel row below the ruler. Labels cover rows B - 6 to B + 1 and so hang two
  // rows below it.
  static constexpr int32_t X0 = WX * 8, Y0 = WY * 8, B = Y0 + 64;

  void SetUp() override {
    WidgetTest::SetUp();
    // The base fixture's GUI is 320 pixels wide, but the ruler ends at 16 + 1552 = 1568, so the
    // GUI and window are set up again at 1600.
    start(1600, 96);
    gui_widgets_register();
    gui_window_create(&win_, "TEST", 0, 0, 200, 12);
    gui_window_register(&win_);
    win_.shown = 1;
    events::list.clear();
    ASSERT_TRUE(gfx_picture_alloc32(&icon_, 8, 8));
    std::fill_n(reinterpret_cast<uint32_t*>(icon_.pixels), 64, ICON);
    ASSERT_TRUE(gfx_picture_alloc8(&reference_, 55, 8));
  }
  void TearDown() override {
    gui_image_free(&def_.label_picture);
    gui_image_free(&icon_);
    gui_image_free(&reference_);
    WidgetTest::TearDown();
  }
  void ruler(int32_t zoom, int32_t scroll, int32_t duration) {
    zoom_ = zoom;
    scroll_ = scroll;
    duration_ = duration;
    add(&def_, wt_timeline);
    show();
    update();
  }
  // Whether the label of text sits at ruler x in the given colour; its
  // first column is left out, where its own tick runs.
  bool label_at(int32_t x, const char* text, uint32_t ink) {
    std::fill_n(reference_.pixels, 55 * 8, 0);
    font_printf_pic(&reference_, 255, 3, 1, 0, "%s", text);
    // An empty reference would match any black area, so a text that printed nothing counts as not
    // found.
    if (std::count(reference_.pixels, reference_.pixels + 55 * 8, 255) == 0) return false;
    for (int32_t r = 0; r < 8; r++)
      for (int32_t c = 1; c < 55; c++)
        if (px(X0 + x + c, B - 6 + r) != (reference_.pixels[r * 55 + c] ? ink : 0)) return false;
    return true;
  }
  // No label reached row B + 1 between ruler x from and to.
  bool bare(int32_t from, int32_t to) const {
    for (int32_t x = from; x <= to; x++)
      if (px(X0 + x, B + 1) != BARE) return false;
    return true;
  }
  bool icon_anywhere() const { return std::find(pixels.begin(), pixels.end(), ICON) != pixels.end(); }
  // Gives the ruler pixel of a time. The 64-bit start keeps the product from overflowing:
  // 2,000,000 ms times 1552 already exceeds 32 signed bits.
  int32_t x_of(int32_t t) const {
    const int64_t start = timeline_view_start(&def_), span = timeline_view_span(&def_);
    return int32_t((t - start) * W / span);
  }

  int32_t zoom_ = 60, scroll_ = 0, duration_ = 600000;
  picture icon_{}, reference_{};
  wt_timeline_def def_{194,         8,
                       &duration_,  &zoom_,
                       &scroll_,    events::count,
                       events::get, events::move,
                       nullptr,     events::select,
                       "^desc^",    0,
                       0,           0,
                       -1,          0,
                       0,           0,
                       {}};
};

TEST_F(Ruler, ViewSpanAndStart) {
  const struct {
    int32_t zoom, scroll, duration, span, start;
  } rows[] = {
      {60, 0, 600000, 94730, 0},
      {0, 0, 600000, W * 60000, 0},
      {60, 1024, 600000, 94730, 300000},
      {16, 1024, 3600000, 355419, 1800000},  // the product leaves 32 bits
      {1000, 2048, 2000000000, 5683, 2000000000},
  };
  for (const auto& r : rows) {
    zoom_ = r.zoom;
    scroll_ = r.scroll;
    duration_ = r.duration;
    EXPECT_EQ(timeline_view_span(&def_), r.span) << r.zoom;
    // The scroll runs from 0 to 2048 over the whole duration: 600000 * 1024 / 2048 = 300000.
    EXPECT_EQ(timeline_view_start(&def_), r.start) << r.scroll << " " << r.duration;
  }
}

TEST_F(Ruler, ZoomChoosesWhichSecondsGetLabels) {
  const struct {
    int32_t zoom;
    int32_t x;  // a label drawn
    const char* text;
    // A label is 55 pixels wide, so the one at 0 ends at 54 and the check starts at 55. The range
    // 0 to -1 checks nothing.
    int32_t bare_from, bare_to;  // no label there
  } rows[] = {
      {20, 163, "00:00:30.000", 55, 162},   // 10 seconds unlabelled
      {60, 163, "00:00:10.000", 218, 326},  // single seconds unlabelled
      {201, 54, "00:00:01.000", 0, -1},
  };
  add(&def_, wt_timeline);
  for (const auto& r : rows) {
    // Labels hang below the ruler, so those of the previous zoom could remain there and spoil the
    // bare check.
    pixels.assign(pixels.size(), BARE);
    zoom_ = r.zoom;
    show();
    update();
    EXPECT_TRUE(label_at(r.x, r.text, WHITE)) << r.zoom;
    EXPECT_TRUE(bare(r.bare_from, r.bare_to)) << r.zoom;
    EXPECT_TRUE(label_at(0, "00:00:00.000", ORANGE)) << r.zoom;
  }
}

TEST_F(Ruler, TicksBackgroundAndAScrolledMinuteAtTheLeftEdge) {
  ruler(60, 1024, 600000);
  EXPECT_TRUE(label_at(0, "00:05:00.000", ORANGE));
  for (int32_t y = B - 16; y <= B - 1; y++) EXPECT_EQ(px(X0, y), ORANGE) << y;
  EXPECT_EQ(px(X0 + 163, B - 4), WHITE);  // 10 seconds
  EXPECT_EQ(px(X0 + 163, B - 13), 0u);
  EXPECT_EQ(px(X0 + 16, B - 12), WHITE);  // a second
  // A second's tick begins at row B - 12 and does not reach below the base line at B - 8, unlike
  // the ten-second tick above.
  EXPECT_EQ(px(X0 + 16, B - 13), 0u);
  EXPECT_EQ(px(X0 + 16, B - 7), 0u);
  EXPECT_EQ(px(X0 + 100, B - 8), WHITE);  // the base line
  EXPECT_EQ(px(X0 - 5, Y0 + 4), 0u);      // the background reaches 5 pixels out
  EXPECT_EQ(px(X0 - 6, Y0 + 4), BARE);
  EXPECT_EQ(px(X0, Y0), 0x202020u);  // the dotted top
  EXPECT_EQ(px(X0 + 1, Y0), 0u);
}

TEST_F(Ruler, LabelNearTheRightEndIsLeftOutButItsTickIsDrawn) {
  ruler(60, 1024, 12000);  // the view starts at 6 s
  EXPECT_TRUE(label_at(884, "00:01:00.000", ORANGE));
  EXPECT_TRUE(label_at(1375, "00:01:30.000", WHITE));
  EXPECT_EQ(px(X0 + 1539, B - 4), WHITE);  // 1:40
  // The 1:30 label ends at 1375 + 54 = 1429. One at 1539 would run to 1593, past the ruler's last
  // pixel 1551, so only its tick appears.
  EXPECT_TRUE(bare(1430, W - 1));
}

TEST_F(Ruler, LongTimelineScrolledHalfWayDrawsItsEvents) {
  events::list = {{1, 1850000, &icon_}};
  ruler(60, 1024, 3600000);
  // 50,000 ms into a span of 94,730 ms over 1,552 pixels.
  EXPECT_EQ(px(X0 + 819, Y0 + 16), ICON);
  EXPECT_EQ(px(X0 + 818, Y0 + 16), 0u);
}

TEST_F(Ruler, EventAtTheEndOfTheSpanIsNeitherDrawnNorFound) {
  events::list = {{5, 94730, &icon_}, {6, 5000, nullptr}};
  ruler(60, 0, 600000);
  EXPECT_FALSE(icon_anywhere());
  pointer(W + 2, 18, false);
  EXPECT_EQ(def_.active, -1);
  // One millisecond earlier the event falls on the last pixel, 1551. It can then be pointed at
  // even from W + 2, since its box reaches beyond the ruler.
  events::list[0].time = 94729;
  show();
  update();
  EXPECT_EQ(px(X0 + W - 1, Y0 + 16), ICON);
  pointer(W + 2, 18, false);
  EXPECT_EQ(def_.active, 5);
}

TEST_F(Ruler, PointingFramesAnEventAfterTheNextRepaint) {
  events::list = {{3, 10000, &icon_}};
  ruler(60, 0, 600000);
  const int32_t x = X0 + 163, y = Y0 + 16;
  EXPECT_EQ(px(x, y), ICON);
  pointer(165, 18, false);
  EXPECT_EQ(def_.active, 3);
  EXPECT_EQ(px(x, y), ICON);
  update();
  EXPECT_EQ(px(x, y), WHITE);
  // The frame is 40 pixels square: white on the edge, black one pixel further in, with the picture
  // visible from the third pixel.
  EXPECT_EQ(px(x + 39, y + 39), WHITE);
  EXPECT_EQ(px(x + 1, y + 1), 0u);
  EXPECT_EQ(px(x + 2, y + 2), ICON);
  pointer(600, 18, false);
  EXPECT_EQ(def_.active, -1);
  update();
  EXPECT_EQ(px(x, y), ICON);
  EXPECT_EQ(px(x + 39, y + 39), 0u);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Ruler, DraggedEventsFollowThePointerAndStopAtTheEdges) {
  events::list = {{7, 10000, &icon_}};
  ruler(60, 0, 600000);
  hold(165, 18, true);
  EXPECT_EQ(calls, std::vector<std::string>{"select 7"});
  ASSERT_EQ(gui_capture, 1);
  // The grab at 165 is two pixels into the event at 163, and the drag keeps that offset: 265 gives
  // 263. The event stops at 0 on the left and 8 pixels before the end on the right.
  const struct { int32_t pointer, x; } moves[] = {{265, 263}, {50, 48}, {W + 10, W - 8}, {W, W - 8}, {-5, 0}, {0, 0}};
  for (const auto& m : moves) {
    hold(m.pointer, 18);
    EXPECT_EQ(x_of(events::list[0].time), m.x) << m.pointer;
  }
  // One select and six moves: a position held at an edge is still reported.
  EXPECT_EQ(calls.size(), 7u);
  pointer(300, 18, false);  // released
  EXPECT_EQ(gui_capture, 0);
  EXPECT_EQ(calls.size(), 7u);
}

TEST_F(Ruler, LabelsAreDrawnAgainAfterAHide) {
  add(&def_, wt_timeline);
  gui_window_layout(&win_);
  ASSERT_NE(def_.label_picture.pixels, nullptr);
  EXPECT_EQ(def_.active, -1);
  show();
  gui_widget_hide(&win_, &def_);
  // Hiding frees the label picture, so the next show has to build it again before labels can
  // appear.
  EXPECT_EQ(def_.label_picture.pixels, nullptr);
  gui_widget_show(&win_, &def_);
  update();
  EXPECT_TRUE(label_at(163, "00:00:10.000", WHITE));
}

}  // namespace
