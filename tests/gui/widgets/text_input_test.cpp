// The text input field: its look, editing through typed-character events,
// the end of editing, and typing through the engine's keyboard routing.
#include <cstring>
#include <deque>

#include "core/base/alloc.h"
#include "core/base/runstate.h"
#include "core/decks/input_state.h"
#include "core/input/pointer.h"
#include "core/input/services.h"
#include "core/input/winmsg.h"
#include "tests/gui/widgets/widget_fixture.h"

namespace {

// Places text fields in the window, starts editing with a click, feeds typed characters and checks
// the text, the cells, the caret and the input grabs. Editing shows in three globals: the pointer
// capture, the text capture and the caret. Enter or Esc drops the pointer capture and the caret at
// once, while the text capture and the done callback wait for the next window update. Widgets hold
// pointers to the definitions, so these live in a deque, which does not move its elements on
// push_back. Only placed fields are listed for TearDown, which frees their undo copies.
class TextInput : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    text_edit_done = 0;
    // The engine's input routing reaches the GUI as the host binds it.
    input_svc.gui_input = gui_input;
    input_svc.gui_pointer_set = gui_pointer_set;
  }
  void TearDown() override {
    input_services_reset();
    for (wt_text_input_def* d : fields_) std::free(d->undo);
    text_edit_done = 0;
    WidgetTest::TearDown();
  }
  // A field "name" (label 4 cells) over text.
  wt_text_input_def* field(
      char* text, int32_t visible, int32_t max_length, void (*done)() = [] { calls.push_back("done"); }) {
    // The colour code in the label takes no cell, so "name" fills cells 0 to 3, the opening glyph
    // is in cell 4 and the text starts in cell 5.
    defs_.push_back({"#2b#name", text, visible, max_length, 0, done, "^HELP^", nullptr, 0, 0});
    return &defs_.back();
  }
  void place(wt_text_input_def* d, int y = WY) {
    fields_.push_back(d);
    add(d, wt_text_input, WX, y);
  }
  // A typed-character event.
  static void type(uint8_t ch, uint8_t scan) {
    gui_in = gui_input_record{};
    gui_in.event = 4;
    gui_in.text_ch = ch;
    gui_in.scan = scan;
    gui_input();
  }
  bool editing() const { return gui_capture == 1 && gui_text_capture == 1 && gui_caret.enabled == 1; }

  std::deque<wt_text_input_def> defs_;
  std::vector<wt_text_input_def*> fields_;
};

TEST_F(TextInput, ShortTextShowsFillerAndTheCaretFollowsIt) {
  char text[32] = "abcdef";
  wt_text_input_def* d = field(text, 13, 20);
  place(d);
  show();
  update();
  EXPECT_EQ(glyphs(0, 0, 4), "name");
  EXPECT_EQ(glyph(4, 0), 208);
  EXPECT_EQ(glyphs(5, 0, 6), "abcdef");
  // Six characters in 13 visible cells leave 13 - 6 = 7 fillers, and the closing glyph stands in
  // cell 5 + 13 = 18.
  EXPECT_EQ(glyphs(11, 0, 7), std::string(7, char(207)));
  EXPECT_EQ(glyph(18, 0), 209);
  EXPECT_EQ(colour(4, 0), 0x0c);
  EXPECT_EQ(colour(5, 0), 0x00);
  EXPECT_EQ(colour(11, 0), 0x0c);
  EXPECT_EQ(colour(18, 0), 0x0c);
  click(8 * 6);
  EXPECT_TRUE(editing());
  EXPECT_EQ(gui_caret.col, WX + 11);
  EXPECT_EQ(gui_caret.row, WY);
  type('g', 0x22);
  update();
  EXPECT_EQ(glyph(11, 0), 'g');
  EXPECT_EQ(gui_caret.col, WX + 12);
  // The second colour set.
  d->colours = 1;
  // The second set adds 0x20 to each colour: 0x0c becomes 0x2c and 0x00 becomes 0x20.
  show();
  update();
  EXPECT_EQ(colour(4, 0), 0x2c);
  EXPECT_EQ(colour(5, 0), 0x20);
}

TEST_F(TextInput, LongTextShowsItsEndBehindAMark) {
  char text[32] = "abcdefgh";
  place(field(text, 5, 20));
  show();
  update();
  EXPECT_EQ(glyph(4, 0), 203);
  // Only the last five of eight characters fit. Glyph 203 replaces the opening 208 to show that
  // text is hidden on the left, and the caret sits on the closing glyph in cell 10.
  EXPECT_EQ(glyphs(5, 0, 5), "defgh");
  EXPECT_EQ(glyph(10, 0), 209);
  click(0);
  EXPECT_EQ(gui_caret.col, WX + 10);
}

TEST_F(TextInput, ClicksOnLabelAndFieldStartEditing) {
  char text[32] = "abc";
  place(field(text, 13, 20));
  show();
  // The click area is 21 cells wide, 168 pixels, and so runs two cells past the closing glyph in
  // cell 18.
  for (const auto& [x, edits] : {std::pair{0, true}, {167, true}, {168, false}, {-1, false}}) {
    // An edit started by the previous click would still hold the pointer, so the grabs are dropped
    // by hand.
    gui_capture = gui_text_capture = 0;
    gui_caret.enabled = 0;
    click(x);
    EXPECT_EQ(editing(), edits) << x;
  }
  gui_capture = gui_text_capture = 0;
  pointer(8, 3, false);  // no click
  EXPECT_FALSE(editing());
}

TEST_F(TextInput, TypingKeepsMarkupOutAndStopsAtTheMaximum) {
  char text[32] = "abc";
  place(field(text, 13, 6));
  show();
  click(40);
  // The rows build on each other: each lists the text after its key. The sixth character fills the
  // field, so 'a' is refused, and a backspace on empty text changes nothing.
  const struct {
    uint8_t ch, scan;
    const char* text;
  } keys[] = {
      {'#', 0x04, "abc"},  {'%', 0x06, "abc"},   {'^', 0x07, "abc"},    {'~', 0x29, "abc"},
      {'1', 0x4F, "abc"},                                                                       // the keypad
      {'D', 0x20, "abcD"}, {' ', 0x39, "abcD "}, {'e', 0x12, "abcD e"}, {'a', 0x1E, "abcD e"},  // full
      {8, 0x0E, "abcD "},  {8, 0x0E, "abcD"},    {8, 0x0E, "abc"},      {8, 0x0E, "ab"},
      {8, 0x0E, "a"},      {8, 0x0E, ""},        {8, 0x0E, ""},
  };
  for (const auto& k : keys) {
    type(k.ch, k.scan);
    EXPECT_STREQ(text, k.text) << int(k.ch);
  }
  EXPECT_TRUE(editing());
}

TEST_F(TextInput, EscRestoresEnterKeepsAndTheNextUpdateEndsTheGrab) {
  char text[32] = "abc";
  place(field(text, 13, 20));
  show();
  click(40);
  type('x', 0x2D);
  type('y', 0x15);
  type(27, 0x01);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(gui_capture, 0);
  EXPECT_EQ(gui_caret.enabled, 0);
  EXPECT_EQ(gui_text_capture, 1);  // until the next update
  EXPECT_TRUE(calls.empty());
  update();
  EXPECT_EQ(gui_text_capture, 0);
  EXPECT_EQ(glyphs(5, 0, 4), std::string("abc") + char(207));
  // A second update must not repeat the callback, so one "done" is expected after two updates.
  update();
  EXPECT_EQ(calls, std::vector<std::string>{"done"});
  click(40);
  type('z', 0x2C);
  type(13, 0x1C);
  EXPECT_STREQ(text, "abcz");
  EXPECT_EQ(gui_capture, 0);
  update();
  EXPECT_EQ(calls, (std::vector<std::string>{"done", "done"}));
}

TEST_F(TextInput, EditingHoldsThePointerAwayFromOtherWidgets) {
  char text[32] = "abc";
  place(field(text, 13, 20));
  wt_button_def b{"press", [] { calls.push_back("button"); }, ""};
  add(&b, wt_button, WX, WY + 3);
  show();
  click(40);
  // The button's click is swallowed while the field holds the capture, and the edit goes on.
  click(3, 8 * 3 + 3);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(editing());
  type(13, 0x1C);
  update();
  click(3, 8 * 3 + 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"done", "button"}));
}

TEST_F(TextInput, TextBeyondTheMaximumAndAMissingUndoAreSafe) {
  char text[32] = "abcdefghij";
  wt_text_input_def* d = field(text, 5, 4);
  place(d);
  show();
  click(40);  // the undo copy takes four characters
  EXPECT_TRUE(editing());
  EXPECT_STREQ(d->undo, "abcd");
  type('x', 0x2D);
  EXPECT_STREQ(text, "abcdefghij");
  type(27, 0x01);
  // Esc writes back the undo copy, which holds four characters.
  EXPECT_STREQ(text, "abcd");
  update();

  char other[8] = "ab";
  wt_text_input_def* e = field(other, 5, 6);
  place(e, WY + 3);
  // The hide and show force a fresh draw, and its undo allocation is the one made to fail. Without
  // an undo copy a click must neither start editing nor leave the pointer captured.
  alloc_fail_next(1);
  gui_widget_hide(&win_, e);
  gui_widget_show(&win_, e);
  ASSERT_EQ(e->undo, nullptr);
  click(3, 8 * 3 + 3);
  EXPECT_FALSE(editing());
  EXPECT_EQ(gui_capture, 0);
  gui_widget_hide(&win_, e);
  gui_widget_show(&win_, e);  // the next draw allocates it
  click(3, 8 * 3 + 3);
  EXPECT_TRUE(editing());
}

// The end of an edit is noted once for all fields, not per field. The first field updated takes
// the note and runs its own callback, even though the second field was edited.
TEST_F(TextInput, FirstFieldUpdatedAfterAnEditCallsItsOwnCallback) {
  char first[8] = "ab", second[8] = "cd";
  place(field(first, 5, 6, [] { calls.push_back("first"); }));
  place(field(second, 5, 6, [] { calls.push_back("second"); }), WY + 2);
  show();
  click(3, 8 * 2 + 3);
  type('e', 0x12);
  type(13, 0x1C);
  EXPECT_STREQ(second, "cde");
  update();
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST_F(TextInput, TypedThroughTheEnginesPointerAndKeyboard) {
  char text[16] = "";
  place(field(text, 13, 15));
  show();
  gui_active = 1;
  interactive_on = 1;
  engine_state = ENGINE_RUNNING;
  // The routing calls through these pointers, so they need targets. The two key handlers leave a
  // note, which shows whether typed keys leak past the field.
  input_svc.slot_call = [](int, uint8_t, source_call*) {};
  input_svc.pfx_deck_call = [](int, uint8_t, source_call*) {};
  input_svc.record_add = [](int32_t, const char*, const char*, uint8_t) {};
  input_svc.fader_mode_input_select = [](int) {};
  input_svc.hotkeys = [] { calls.push_back("hotkeys"); };
  input_svc.tempo_keys = [] { calls.push_back("tempo"); };
  mouse_raw = mouse_raw_record{WX * 8 + 40, WY * 8 + 3, 0, 1, 0, 0};
  mouse_input();
  ASSERT_EQ(gui_text_capture, 1);
  // Shift is held for A and released before B, so the codes 'A' and 'B' have to arrive as "Ab".
  // Enter then ends the edit.
  const key_event keys[] = {{1, 0x2A, 0, 0xA0}, {1, 0x1E, 0, 'A'}, {0, 0x1E, 0, 'A'},  {0, 0x2A, 0, 0xA0},
                            {1, 0x30, 0, 'B'},  {0, 0x30, 0, 'B'}, {1, 0x1C, 0, 0x0D}, {0, 0x1C, 0, 0x0D}};
  std::copy(std::begin(keys), std::end(keys), winmsg.ring);
  winmsg.ring_count = int32_t(std::size(keys));
  keyboard_input();
  EXPECT_STREQ(text, "Ab");
  // No hotkey or tempo handler ran while the field had the keys, and "done" still waits for the
  // update in render().
  EXPECT_TRUE(calls.empty());
  render();
  EXPECT_EQ(gui_text_capture, 0);
  EXPECT_EQ(calls, std::vector<std::string>{"done"});

  // This test sets engine, key and pointer state that the other tests here leave alone, so it
  // clears that state itself.
  input_services_reset();
  input_state_reset();
  keys_reset();
  pointer_reset();
  winmsg_reset();
  mouse_raw = mouse_raw_record{};
  gui_active = 0;
  engine_state = 0;
}

}  // namespace
