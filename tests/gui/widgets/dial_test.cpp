// Dials and pads, and the dials' sweep table.
#include <set>
#include <string>
#include <vector>

#include "tests/gui/widgets/value_fixture.h"

namespace {

using DialWidgets = ValueWidgetTest;

// Checks dials and two-axis pads against the table that gives each dial pixel its position along
// the sweep. The helpers sort pixels into the lit arc, the gap inside the circle and the corners
// outside it, and the tests find their click positions by searching the table rather than by fixed
// coordinates. Clicks set a value, update draws it, and the grey level of each pixel is compared
// with its table entry. Drag, wheel and pad tests run the same steps on a variable-bound widget
// and on a callback one.
int entry(int x, int y) { return knob_angle_table[y * KNOB_SIZE + x]; }
bool inside(int x, int y) { return (x - 11) * (x - 11) + (y - 11) * (y - 11) < 144; }
bool swept(int x, int y) { return entry(x, y) <= KNOB_SWEEP_END && inside(x, y); }

// The pixels of a set reachable from its first one through side or corner
// neighbours.
size_t reachable(const std::set<std::pair<int, int>>& pixels) {
  // An empty set has no first pixel to start from, so it has to be dealt with before begin is
  // read.
  if (pixels.empty()) return 0;
  std::set<std::pair<int, int>> seen{*pixels.begin()};
  std::vector<std::pair<int, int>> todo{*pixels.begin()};
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) {
        const std::pair n{x + dx, y + dy};
        // A pixel is queued just when it is first seen, so the search ends even though neighbours
        // lead back to each other. A result equal to the size of the set means that the set is in
        // one piece.
        if (pixels.count(n) && seen.insert(n).second) todo.push_back(n);
      }
  }
  return seen.size();
}

// Dial pixels as drawn: 0 outside the sweep, 0x40 unlit, 0xff lit.
uint8_t grey(uint32_t px) { return uint8_t(px & 0xff); }

TEST_F(DialWidgets, SweepIsOneConnectedArcLitUpToAClickedPixel) {
  std::set<std::pair<int, int>> arc;
  int gap_inside = 0, lowest = 255, highest = 0;
  for (int y = 0; y < KNOB_SIZE; y++)
    for (int x = 0; x < KNOB_SIZE; x++) {
      if (swept(x, y)) {
        arc.insert({x, y});
        lowest = std::min(lowest, entry(x, y));
        highest = std::max(highest, entry(x, y));
      } else if (inside(x, y)) {
        gap_inside++;
      }
    }
  EXPECT_EQ(reachable(arc), arc.size());
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, KNOB_SWEEP_END);
  // Without a gap inside the circle, the snapping checked further down would have no pixel to
  // click.
  EXPECT_GT(gap_inside, 0);

  // Clicking a swept pixel of a 0..255 dial and drawing the value lights
  // the arc before it, within one step, and the lit part is connected.
  int32_t v = 0;
  wt_knob_def d{"", 0, 255, &v, -1, "", 0, {}};
  add(&d, wt_knob);
  auto pics = layout();
  show();
  for (const auto& [cx, cy] : arc) {
    // The press counts as a click, so the value may jump any distance along the arc; the release
    // then lets the next pixel begin with a new press.
    down(cx, cy);
    release(cx, cy);
    update();
    const int a = entry(cx, cy);
    std::set<std::pair<int, int>> lit;
    for (const auto& [x, y] : arc) {
      const uint8_t g = grey(at(x, y));
      if (g == 0xff) lit.insert({x, y});
      // Entry a - 1 is left unchecked because rounding can cost one step. At the ratio of 255 to
      // 223 used in the drag test, entry 164 gives 187, and 187 converts back to 163.5.
      if (entry(x, y) < a - 1) {
        ASSERT_EQ(g, 0xff) << cx << "," << cy << ": " << x << "," << y;
      }
      if (entry(x, y) >= a) {
        ASSERT_EQ(g, 0x40) << cx << "," << cy << ": " << x << "," << y;
      }
    }
    ASSERT_EQ(reachable(lit), lit.size()) << cx << "," << cy;
  }
}

// Pixels are lit while their entry is below the dial's position, so at the full value those equal
// to KNOB_SWEEP_END stay at 0x40. They are counted so that the check can't pass on a table without
// them.
TEST_F(DialWidgets, FullDialLightsAllButTheLastStep) {
  int32_t v = 255;
  wt_knob_def d{"", 0, 255, &v, -1, "", 0, {}};
  add(&d, wt_knob);
  auto pics = layout();
  show();
  update();
  int last_step = 0;
  for (int y = 0; y < KNOB_SIZE; y++)
    for (int x = 0; x < KNOB_SIZE; x++) {
      const uint8_t want = !swept(x, y) ? 0 : entry(x, y) < KNOB_SWEEP_END ? 0xff : 0x40;
      last_step += want == 0x40;
      ASSERT_EQ(grey(at(x, y)), want) << x << "," << y;
    }
  EXPECT_GT(last_step, 0);
}

TEST_F(DialWidgets, DragStaysOnItsSideOfTheGapAndTheGapSnapsToTheEnds) {
  // Pixels of the sweep worth 187 (a quarter of the range below 250) and
  // 200 on a 0..255 dial, and one in the gap.
  int far_x = -1, far_y = -1, near_x = -1, near_y = -1, gap_x = -1, gap_y = -1;
  // 187 comes from entry 164 (164 * 255 / 223 = 187.5) and 200 from entry 175, both rounded down.
  // When several pixels fit, the last one found is kept.
  for (int y = 0; y < KNOB_SIZE; y++)
    for (int x = 0; x < KNOB_SIZE; x++) {
      const int a = entry(x, y);
      if (a <= KNOB_SWEEP_END && a * 255 / 223 == 187) far_x = x, far_y = y;
      if (a <= KNOB_SWEEP_END && a * 255 / 223 == 200) near_x = x, near_y = y;
      if (a > KNOB_SWEEP_END && inside(x, y)) gap_x = x, gap_y = y;
    }
  // A coordinate still at -1 means that the table has no such pixel, and the steps below would
  // then point outside the dial.
  ASSERT_GE(far_x, 0);
  ASSERT_GE(near_x, 0);
  ASSERT_GE(gap_x, 0);

  int32_t v = 0;
  cb_value::v = 0;
  wt_knob_def k{"", 0, 255, &v, -1, "", 0, {}};
  wt_knob_cb_def c{"", 0, 255, cb_value::get, cb_value::set, -1, "", 0, {}};
  gui_widget* nk = add(&k, wt_knob);
  gui_widget* nc = add(&c, wt_knob_cb);
  struct step {
    int32_t start;
    int x, y;
    bool click;
    int32_t want;
  };
  // Without a click, a move from 250 to 187 is refused because 63 is a quarter of the range, while
  // 200 is only 50 away and is taken. A click lifts that limit. In the gap, 15 snaps to 0 and 241
  // to 255, while 16 and 239 are far enough from the ends to stay.
  const step steps[] = {
      {250, far_x, far_y, false, 250}, {250, far_x, far_y, true, 187}, {250, near_x, near_y, false, 200},
      {15, gap_x, gap_y, false, 0},    {241, gap_x, gap_y, false, 255}, {16, gap_x, gap_y, false, 16},
      {239, gap_x, gap_y, true, 239},
  };
  for (gui_widget* n : {nk, nc}) {
    alone(n);
    for (const step& s : steps) {
      v = cb_value::v = s.start;
      event(s.x, s.y, {true, s.click});
      EXPECT_EQ(gui_capture, 1);
      EXPECT_EQ(n == nk ? v : cb_value::v, s.want) << s.start << " to " << s.x << "," << s.y << " click " << s.click;
      release(s.x, s.y);
      EXPECT_EQ(gui_capture, 0);
    }
  }
  // A drag that leaves the dial pauses there and ends on a release outside.
  alone(nk);
  v = 250;
  event(near_x, near_y, {true, true});
  drag(30, 5);
  EXPECT_EQ(v, 200);
  EXPECT_EQ(gui_capture, 1);
  release(30, 5);
  EXPECT_EQ(gui_capture, 0);
}

// Ranges above 64 step by 4, by 16 with left ctrl and by 1 with left alt, and alt wins when both
// are held. A range of 64 steps by 1 even with ctrl, so 10 becomes 11, while a range of 65 goes
// from 10 to 14. Results are held within the range: 250 plus two steps gives 255.
TEST_F(DialWidgets, WheelStepsByRange) {
  struct row {
    int32_t max, start;
    int wheel;
    bool lctrl, lalt;
    int32_t want;
  };
  const row rows[] = {
      {255, 100, 1, false, false, 104}, {255, 100, 1, true, false, 116}, {255, 100, -1, false, true, 99},
      {255, 100, 1, true, true, 101},   {64, 10, 1, true, false, 11},    {65, 10, 1, false, false, 14},
      {255, 250, 2, false, false, 255}, {255, 3, -1, true, false, 0},
  };
  int32_t v = 0;
  cb_value::v = 0;
  wt_knob_def k{"", 0, 0, &v, -1, "", 0, {}};
  wt_knob_cb_def c{"", 0, 0, cb_value::get, cb_value::set, -1, "", 0, {}};
  gui_widget* nk = add(&k, wt_knob);
  gui_widget* nc = add(&c, wt_knob_cb);
  for (gui_widget* n : {nk, nc}) {
    alone(n);
    for (const row& r : rows) {
      // The widgets read their range from the definition at input time, so rewriting max is enough
      // and nothing has to be added again.
      k.max = c.max = r.max;
      v = cb_value::v = r.start;
      wheel(11, 2, r.wheel, r.lctrl, r.lalt);
      EXPECT_EQ(n == nk ? v : cb_value::v, r.want) << r.max << " from " << r.start << " wheel " << r.wheel;
    }
  }
}

// Storage behind the callback pad: get fills the definition from the statics, and set copies it
// back and records the call. Tests write the statics directly, which leaves no entry in calls.
struct pad_cb {
  static inline int32_t x = 0, y = 0;
  static void get(wt_xy_cb_def* d) {
    d->x = x;
    d->y = y;
  }
  static void set(wt_xy_cb_def* d) {
    x = d->x;
    y = d->y;
    calls.push_back("set " + std::to_string(x) + "," + std::to_string(y));
  }
};

// The pad spreads 128 units over 32 pixel steps, 4 per pixel: column 16 is 0 and row 8 is -64 + 8
// * 4 = -32. The right button sets the defaults 5 and -7, whatever the pointer's position.
TEST_F(DialWidgets, PadCrossAndPointing) {
  int32_t x = 0, y = 0;
  static int backdrops = 0;
  wt_xy_def p{33, 33, -64, 64, -64, 64, 5, -7, &x, &y, -1, -1, "", [](wt_xy_def*) { backdrops++; }, 0, {}};
  wt_xy_cb_def c{33, 33, -64, 64, -64, 64, 5, -7, pad_cb::get, pad_cb::set, "", nullptr, 0, {}, 0, 0, -1, -1};
  gui_widget* np = add(&p, wt_xy);
  gui_widget* nc = add(&c, wt_xy_cb);
  auto pics = layout();
  for (gui_widget* n : {np, nc}) {
    alone(n);
    const bool bound = n == np;
    // References to whichever storage the current pad uses, so that one body checks both.
    int32_t& px = bound ? x : pad_cb::x;
    int32_t& py = bound ? y : pad_cb::y;
    px = py = 0;
    show();
    update();
    // Zero falls on pixel 16 of each axis; the cross is that pixel and four more, each two pixels
    // away, with the pixels between left as background.
    const std::set<std::pair<int, int>> cross = {{16, 16}, {18, 16}, {14, 16}, {16, 14}, {16, 18}};
    for (int r = 0; r < 33; r++)
      for (int q = 0; q < 33; q++) ASSERT_EQ(grey(at(q, r)), cross.count({q, r}) ? 0xff : 0x40) << q << "," << r;
    down(32, 0);
    EXPECT_EQ(gui_capture, 1);
    EXPECT_EQ(px, 64);
    EXPECT_EQ(py, -64);
    drag(40, 40);  // outside: the drag pauses
    EXPECT_EQ(px, 64);
    drag(16, 8);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, -32);
    event(16, 8, {true, false, true});  // both buttons: the right one wins
    EXPECT_EQ(px, 5);
    EXPECT_EQ(py, -7);
    release(40, 40);
    EXPECT_EQ(gui_capture, 0);
    // Outside its ranges the pad shows only the background.
    px = 100;  // 65 still rounds onto the last column
    py = 0;
    update();
    for (int r = 0; r < 33; r++)
      for (int q = 0; q < 33; q++) ASSERT_EQ(grey(at(q, r)), 0x40) << q << "," << r;
  }
  EXPECT_EQ(backdrops, 2);  // before each picture of the bound pad
  EXPECT_EQ(calls.front(), "set 64,-64");
  backdrops = 0;
}

}  // namespace
