// Owner-drawn, picture, hook, key and child-window widgets.
#include "tests/gui/widgets/widget_fixture.h"

namespace {

using OwnerWidgets = WidgetTest;

// The draw only loads the counter; the updates call the pixel callback and count it down. Four
// updates give two calls, so the countdown ends by itself.
TEST_F(OwnerWidgets, CustomRunsItsPixelCountdownAfterEachDraw) {
  wt_custom_def d{0, [](int32_t x, int32_t y, wt_custom_def*) {
                    calls.push_back("px " + std::to_string(x) + "," + std::to_string(y));
                  },
                  nullptr, nullptr, 0};
  add(&d, wt_custom);
  show();
  EXPECT_EQ(d.pixel_redraw, gui_redraw_frames);
  for (int i = 0; i < 4; i++) update();
  EXPECT_EQ(calls, (std::vector<std::string>{"px 16,8", "px 16,8"}));
  // A negative counter runs on every update.
  calls.clear();
  d.pixel_redraw = -1;
  for (int i = 0; i < 5; i++) update();
  EXPECT_EQ(calls.size(), 5u);
}

// The first "cells" entry comes from the draw, which also drops the 5 asked for, and the second
// from the single redraw asked for later. The callbacks get the widget's own place, cell (2, 1) or
// pixel (16, 8), and not the pointer's.
TEST_F(OwnerWidgets, CustomCellCallbackOnDrawAndWhileAsked) {
  wt_custom_def d{0, nullptr,
                  [](int32_t c, int32_t r, wt_custom_def*) {
                    calls.push_back("cells " + std::to_string(c) + "," + std::to_string(r));
                  },
                  [](int32_t x, int32_t y, wt_custom_def*) {
                    calls.push_back("in " + std::to_string(x) + "," + std::to_string(y));
                  },
                  5};
  add(&d, wt_custom);
  show();  // clears the asked redraws
  update();
  d.cell_redraw = 1;
  update();
  update();
  pointer(100, 50, false);  // every input pass, wherever the pointer is in the window
  EXPECT_EQ(calls, (std::vector<std::string>{"cells 2,1", "cells 2,1", "in 16,8"}));
}

TEST_F(OwnerWidgets, HookGetsOnlyTheBitsOfItsMask) {
  // A lambda passed as a plain function pointer cannot capture a local, but it can use a static
  // one.
  static std::vector<uint32_t> bits;
  bits.clear();
  wt_hook_def d{6, [](uint32_t b) { bits.push_back(b); }};
  gui_widget* n = add(&d, wt_hook);
  for (uint8_t a = WA_DRAW; a <= WA_FREE; a++) widget_dispatch(a, n);
  // A second update after the full round shows which bit is its own: the trailing 2.
  widget_dispatch(WA_UPDATE, n);
  EXPECT_EQ(bits, (std::vector<uint32_t>{2, 4, 2}));
}

TEST_F(OwnerWidgets, KeysTakeTheGrabOnlyWhenAsked) {
  wt_keys_def free_keys{[] { calls.push_back("keys"); }, 0};
  add(&free_keys, wt_keys);
  // Without the grab flag, show and hide must leave gui_text_capture as they found it, whether it
  // was 0 or 1.
  for (uint8_t held : {0, 1}) {
    gui_text_capture = held;
    show();
    gui_widget_hide(&win_, &free_keys);
    EXPECT_EQ(gui_text_capture, held);
    gui_widget_show(&win_, &free_keys);
  }
  gui_text_capture = 0;
  wt_keys_def grab_keys{[] { calls.push_back("grab"); }, 1};
  add(&grab_keys, wt_keys, 0, 0);
  show();
  EXPECT_EQ(gui_text_capture, 1);
  gui_widget_hide(&win_, &grab_keys);
  EXPECT_EQ(gui_text_capture, 0);
  // A key event reaches the enabled key widgets of shown windows.
  calls.clear();
  // The hidden grab_keys must stay silent, so only "keys" is recorded.
  gui_in = gui_input_record{};
  gui_in.event = 1;
  gui_input();
  EXPECT_EQ(calls, std::vector<std::string>{"keys"});
}

TEST_F(OwnerWidgets, WindowWithoutChildIgnoresAllAndShowsTheChildOnceSet) {
  wt_window_def d{nullptr};
  gui_widget* n = add(&d, wt_window);
  // With a null child each action has to return without touching it.
  for (uint8_t a = WA_DRAW; a <= WA_FREE; a++) widget_dispatch(a, n);

  gui_window child{};
  gui_window_create(&child, "CHILD", 30, 30, 1, 1);
  wt_label_def label{"kid"};
  gui_window_add_widget(&child, 1, 0, &label, wt_label);
  static int hooks;
  hooks = 0;
  // Adding 1 and 100 keeps the two hooks apart in one sum: 101 means each ran once, 202 twice.
  gui_window_hooks(&child, [] { hooks += 1; }, [] { hooks += 100; });
  d.child = &child;
  show();
  EXPECT_EQ(glyphs(1, 0, 3), "kid");
  EXPECT_EQ(child.x, WX);
  EXPECT_EQ(child.y, WY);
  EXPECT_EQ(child.w, win_.w);
  EXPECT_EQ(child.shown, 1);
  EXPECT_EQ(hooks, 101);
  widget_dispatch(WA_LAYOUT, n);  // places the child and runs its hooks only
  EXPECT_EQ(hooks, 202);
  gui_widget_hide(&win_, &d);
  EXPECT_EQ(child.shown, 0);
  // The test owns the child's heap blocks; the label is its only widget, so freeing the list head
  // frees the whole list.
  std::free(child.widgets);
  std::free(child.title);
}

TEST_F(OwnerWidgets, PictureDrawsWhileItsCountdownRunsAndSkipsNoPicture) {
  wt_picture_def d{nullptr, "", nullptr, [](wt_picture_def*) { calls.push_back("upd"); }, 0};
  add(&d, wt_picture);
  show();
  update();  // no picture: nothing drawn, the countdown still runs
  EXPECT_EQ(d.redraw, gui_redraw_frames - 1);

  std::vector<uint32_t> px(16 * 8, 0x00ABCDEF);
  picture pic{};
  pic.type = PIC_32BIT;
  pic.width = 16;
  pic.height = 8;
  pic.pixels = reinterpret_cast<uint8_t*>(px.data());
  d.pic = &pic;
  show();
  // Drops the marks made by the show, so that only those of the updates are counted.
  dirty.clear();
  for (int i = 0; i < 4; i++) update();
  EXPECT_EQ(this->px(WX * 8, WY * 8), 0x00ABCDEFu);
  EXPECT_EQ(dirty.size(), size_t(gui_redraw_frames));
  // One update before the picture was set and four after it: the callback runs even when nothing
  // is drawn.
  EXPECT_EQ(calls.size(), 5u);
}

}  // namespace
