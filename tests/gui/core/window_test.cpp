/*
 * Tests the window core with recording widgets: rec_handler turns an action into a string such as
 * 1A@2,1 (action 1, widget A, published cell 2,1), and the tests compare whole lists, so order and
 * omissions count as much as content. build() makes two overlapping windows that stay hidden until
 * a test shows them; passes, direct calls and pointer() then drive them, and the window hooks
 * write to the same list. The list, input record, capture flag and published cell are globals, so
 * a test clears calls after its preparation and before the step it checks.
 */
#include <string>

#include "gui/core/markup.h"
#include "gui_fixture.h"

namespace {

// A recording widget: every action is noted with the published cell,
// window size and pointer; on input it may start or end a capture.
struct rec_def {
  const char* name;
  int32_t value;
  int32_t capture;  // input: 1 sets gui_capture, -1 clears it
};
std::vector<std::string> calls;

void rec_handler(uint8_t action, gui_widget* node) {
  rec_def* d = static_cast<rec_def*>(node->def);
  std::string s = std::to_string(action) + d->name;
  if (action == WA_INPUT) {
    s += "@" + std::to_string(gui_in.x) + "," + std::to_string(gui_in.y);
    // Zero leaves gui_capture alone, so a widget holding the capture keeps it over further events
    // until its definition says -1.
    if (d->capture) gui_capture = d->capture > 0;
  } else {
    s += "@" + std::to_string(gui_cell_x) + "," + std::to_string(gui_cell_y);
  }
  // Counts in the definition, not in node->copy: a cloned window keeps its own count only if the
  // pass loads the copy into the definition first and stores it back afterwards.
  if (action == WA_UPDATE) d->value++;
  calls.push_back(s);
}
uint32_t rec_size(const gui_widget*) { return sizeof(rec_def); }
void pre() { calls.push_back("pre"); }
void post() { calls.push_back("post"); }

}  // namespace

class Windows : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    calls.clear();
    widget_type_register(wt_custom, rec_handler, rec_size);
    widget_type_register(wt_keys, rec_handler, rec_size);
  }
  void TearDown() override {
    for (gui_window* w : {&a, &b, &c}) {
      for (gui_widget* n = w->widgets; n;) {
        // Read before the node is freed, since n->next is gone after that.
        gui_widget* next = n->next;
        std::free(n->copy);
        std::free(n);
        n = next;
      }
      std::free(w->title);
      *w = gui_window{};
    }
    GuiTest::TearDown();
  }
  // Window a at (2, 1) 6 x 4 with widgets A (0,0), B (3,2) and keys K;
  // window b at (4, 2) 6 x 4 with C (1,1).
  void build() {
    // With cells of 8 pixels, a covers pixels 16..63 by 8..39 and b 32..79 by 16..47, so a pointer
    // at 40,24 is in both.
    gui_window_create(&a, "a", 2, 1, 6, 4);
    gui_window_register(&a);
    const gui_placement table[] = {{wt_custom, 0, 0, &da},
                                   {wt_custom, 3, 2, &db},
                                   {wt_keys, 1, 1, &dk},
                                   {wt_none, 0, 0, nullptr},
                                   {GUI_PLACEMENT_END, 0, 0, nullptr}};
    gui_window_add_table(&a, table);
    gui_window_create(&b, "b", 4, 2, 6, 4);
    gui_window_register(&b);
    gui_window_add_widget(&b, 1, 1, &dc, wt_custom);
  }
  void pointer(int x, int y, int left = 0) {
    // A fresh record, so that no button or event of an earlier call carries over.
    gui_in = gui_input_record{};
    gui_in.x = x;
    gui_in.y = y;
    gui_in.left = left;
    gui_input();
  }
  gui_window a{}, b{}, c{};
  rec_def da{"A", 0, 0}, db{"B", 0, 0}, dk{"K", 0, 0}, dc{"C", 0, 0};
};

TEST_F(Windows, HiddenWindowsGetNoPassButDirectOperationsStillAct) {
  build();
  gui_window_hooks(&a, pre, post);
  gui_update_all();
  // 20,12 lies inside a, so only its being hidden keeps the input away.
  pointer(20, 12);
  EXPECT_TRUE(calls.empty());
  gui_window_update(&a);
  EXPECT_EQ(calls, (std::vector<std::string>{"1A@2,1", "1B@5,3", "1K@3,2"}));
  calls.clear();
  gui_widget_hide(&a, &db);
  gui_widget_hide(&a, &db);  // already hidden: hooks only
  gui_widget_show(&a, &db);
  // The hide and the show that reach the widget run the pre hook and the action but not the post
  // hook; the hide with nothing to do runs both hooks.
  EXPECT_EQ(calls, (std::vector<std::string>{"pre", "3B@5,3", "pre", "post", "pre", "0B@5,3"}));
  calls.clear();
  // Not registered: nothing.
  gui_window_create(&c, "c", 0, 0, 1, 1);
  gui_widget_hide(&c, &db);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Windows, DisabledWidgetsGetNoDrawUpdateOrInputButLayoutAndFree) {
  build();
  gui_widget_hide(&a, &da);
  calls.clear();
  gui_window_show(&a);
  gui_update_all();
  // Just inside a, whose corner is at pixel 16,8. B starts at pixel 40,24 and K at 24,16, so they
  // see -23,-15 and -7,-7: input goes to enabled widgets even when the pointer is not over them.
  pointer(17, 9);
  gui_window_layout(&a);
  gui_window_free(&a);
  EXPECT_EQ(calls, (std::vector<std::string>{"0B@5,3", "0K@3,2", "1B@5,3", "1K@3,2", "2B@-23,-15",
                                             "2K@-7,-7", "4A@0,0", "4B@0,0", "4K@0,0", "5A@0,0", "5B@0,0",
                                             "5K@0,0"}));
  // The state a pass published is put back.
  EXPECT_EQ(gui_cell_x, 0);
  EXPECT_EQ(gui_win_w, 20);
}

TEST_F(Windows, ClonedWindowsKeepTheirValuesInTheirCopies) {
  build();
  gui_window_clone(&a);
  ASSERT_EQ(a.widgets->copy_size, int32_t(sizeof(rec_def)));
  gui_window_create(&c, "c", 4, 2, 6, 4);  // c shares A's definition
  gui_window_register(&c);
  gui_window_add_widget(&c, 0, 0, &da, wt_custom);
  // Set only while c is cloned, so c's copy starts at 100 and a's at 0 although both widgets share
  // da.
  da.value = 100;
  gui_window_clone(&c);
  da.value = 0;
  gui_window_show(&a);
  gui_window_show(&c);
  gui_update_all();
  gui_update_all();
  // Two passes add 2 to each copy on its own: 0 to 2 here, 100 to 102 in c.
  EXPECT_EQ(static_cast<rec_def*>(a.widgets->copy)->value, 2);
  EXPECT_EQ(static_cast<rec_def*>(c.widgets->copy)->value, 102);
  EXPECT_EQ(da.value, 102);  // the last window's values
}

TEST_F(Windows, HideBlanksOnlyWindowsAtTheTopLeft) {
  struct row {
    int x, y;
    bool blanked;
  };
  // Column 20 of row 0 is the last that is blanked; one column or one row further, the printed
  // text stays.
  for (const row& r : {row{20, 0, true}, row{21, 0, false}, row{0, 1, false}}) {
    start(400, 96);
    gui_window w{};
    gui_window_create(&w, "w", r.x, r.y, 2, 2);
    gui_markup_print(r.x, r.y, "xx");
    gui_window_show(&w);
    gui_window_hide(&w);
    EXPECT_EQ(w.shown, 0);
    EXPECT_EQ(gui_cells.chars[cell(r.x, r.y)] == 255, r.blanked) << r.x << "," << r.y;
    std::free(w.title);
  }
}

TEST_F(Windows, CreateKeepsHooksAndClonedFlag) {
  gui_window_hooks(&a, pre, post);
  a.cloned = 1;
  gui_window_create(&a, "again", 1, 1, 2, 2);
  EXPECT_EQ(a.pre_hook, &pre);
  EXPECT_EQ(a.post_hook, &post);
  EXPECT_EQ(a.cloned, 1);
  EXPECT_STREQ(a.title, "again");
  a.cloned = 0;
}

TEST_F(Windows, PointerRouteReachesEveryWindowUnderItUntilACapture) {
  build();
  gui_window_hooks(&a, pre, post);
  gui_window_show(&a);
  gui_window_show(&b);
  calls.clear();
  gui_in.x = 11;
  gui_in.y = 13;
  // Odd values for the published state, to show below that an input pass puts them back.
  gui_cell_x = 7;
  gui_win_h = 9;
  pointer(0, 0);  // outside both
  EXPECT_TRUE(calls.empty());
  pointer(40, 24);  // in both
  // Coordinates are relative to each widget's own pixel corner: A at 16,8 gives 24,16, while B and
  // C both start at 40,24 and give 0,0.
  EXPECT_EQ(calls, (std::vector<std::string>{"pre", "2A@24,16", "2B@0,0", "2K@16,8", "post", "2C@0,0"}));
  EXPECT_EQ(chain_calls, (std::vector<std::string>{"get0", "put0", "get0", "put0"}));
  EXPECT_EQ(gui_in.x, 40);
  EXPECT_EQ(gui_cell_x, 7);
  EXPECT_EQ(gui_win_h, 9);

  // B captures: the pass ends, and later events go to B alone, relative.
  db.capture = 1;
  calls.clear();
  pointer(40, 24, 1);
  // K and the whole of window b are skipped once B captures, but a's post hook still runs.
  EXPECT_EQ(calls, (std::vector<std::string>{"pre", "2A@24,16", "2B@0,0", "post"}));
  // B's absolute pixel column, (2 + 3) * 8.
  EXPECT_EQ(gui_capture_widget.widget.x, 40);
  EXPECT_EQ(gui_capture_widget.window, &a);
  calls.clear();
  db.capture = 0;
  // Outside both windows; the captured widget still gets it, as 2 - 40 = -38 and 150 - 24 = 126.
  pointer(2, 150, 1);
  pointer(39, 20, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"pre", "2B@-38,126", "post", "pre", "2B@-1,-4", "post"}));
  EXPECT_EQ(gui_cell_x, 7);
  db.capture = -1;  // released
  pointer(39, 20);
  EXPECT_EQ(gui_capture, 0);
}

TEST_F(Windows, KeysReachKeyWidgetsUnlessTheKeyboardIsGrabbed) {
  build();
  gui_window_show(&a);
  gui_window_show(&b);
  calls.clear();
  gui_in = gui_input_record{};
  gui_in.event = 1;
  gui_in.x = 40;
  gui_in.y = 24;
  gui_input();
  b.shown = 0;
  gui_input();
  gui_in.event = 3;
  gui_input();
  // Key events keep the raw pointer position and go to the wt_keys widget alone, whether or not b
  // is shown.
  EXPECT_EQ(calls, (std::vector<std::string>{"2K@40,24", "2K@40,24", "2K@40,24"}));
  calls.clear();
  gui_text_capture = 1;
  gui_in.event = 1;
  gui_input();
  // With gui_text_capture set, the same event takes the pointer route: every widget of a, with
  // relative coordinates. C is missing because b is hidden by now.
  EXPECT_EQ(calls, (std::vector<std::string>{"2A@24,16", "2B@0,0", "2K@16,8"}));
}

TEST_F(Windows, EmbeddedInputPassIsRelativeToTheParentWidget) {
  build();
  b.shown = 1;
  gui_window_hooks(&b, pre, post);
  gui_cell_x = 10;
  gui_cell_y = 5;
  gui_in.x = 12;
  gui_in.y = 9;
  gui_window_mouse(&b);
  // The pointer counts from the parent's corner, so b's own position plays no part: C at cell 1,1
  // sees 12 - 8 = 4 and 9 - 8 = 1. Only the post hook runs on this path.
  EXPECT_EQ(calls, (std::vector<std::string>{"2C@4,1", "post"}));
  EXPECT_EQ(gui_cell_x, 10);
  EXPECT_EQ(gui_in.x, 12);
  dc.capture = 1;
  gui_capture_recorded = 0;
  gui_window_mouse(&b);
  // The recorded place is absolute: parent cell 10 plus C's cell 1, times 8.
  EXPECT_EQ(gui_capture_widget.widget.x, 88);
  EXPECT_EQ(gui_capture_widget.window, &b);
  gui_capture = 0;
}

TEST_F(Windows, DispatcherIgnoresInertAndUnknownTypes) {
  rec_def d{"X", 0, 0};
  for (int32_t type : {int32_t(wt_none), int32_t(wt_bar), 42, -1, 1000}) {
    gui_widget n{type, 0, 0, 1, &d, nullptr, 0, nullptr};
    for (uint8_t action = 0; action < 6; action++) widget_dispatch(action, &n);
    EXPECT_EQ(widget_def_size(&n), 0u) << type;
  }
  // Registering a handler for wt_none must not make it active.
  widget_type_register(wt_none, rec_handler, rec_size);
  gui_widget n{wt_none, 0, 0, 1, &d, nullptr, 0, nullptr};
  widget_dispatch(WA_DRAW, &n);
  EXPECT_TRUE(calls.empty());
  EXPECT_STREQ(widget_types[wt_cycle_pair].name, "wt_cycle_pair");
  // The table has one entry past the last type, with a null name.
  EXPECT_EQ(widget_types[WIDGET_TYPES].name, nullptr);
}

TEST_F(Windows, PointerSetClampsAndHitIsInclusive) {
  start(1024, 768);
  gui_pointer_set(-5, 5000);
  // Clamped to the screen: 0 at the low end, 768 - 1 at the high end.
  EXPECT_EQ(gui_pointer_x, 0);
  EXPECT_EQ(gui_pointer_y, 767);
  struct row {
    int x, y, hit;
  };
  // Both corners belong to the rectangle, so 7 hits and 8 misses.
  for (const row& r : {row{0, 0, 1}, row{7, 7, 1}, row{8, 0, 0}, row{-1, 0, 0}, row{0, 8, 0}}) {
    gui_in.x = r.x;
    gui_in.y = r.y;
    EXPECT_EQ(gui_hit(0, 0, 7, 7), r.hit) << r.x << "," << r.y;
  }
}
