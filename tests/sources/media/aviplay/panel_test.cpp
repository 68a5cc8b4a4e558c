/*
 * Drives the panel's functions without a window. The tests set up the template deck, call the
 * click, set and step functions, and read back the text, lit state or pixel position that the
 * panel would show. Attaching the source in SetUp prepares the template, and play() opens a clip
 * in it, which takes a reference in the shared clip table.
 */
#include "sources/media/aviplay/panel.h"

#include "tests/sources/media/aviplay/source_fixture.h"

namespace aviplay_test {
namespace {

class AviPanel : public AviSource {
 protected:
  // The template stands for the panel's deck, as during a panel pass.
  aviplay_state& deck() { return aviplay.templ; }
  source_call call() {
    source_call rec;
    rec.state = &aviplay.templ;
    return rec;
  }
  void SetUp() override {
    AviSource::SetUp();
    source_call rec;
    src_aviplay(MSG_ATTACH, &rec);
  }
  void TearDown() override {
    source_call rec = call();
    // Gives the clip back while its table entry still exists, so it comes before the base
    // TearDown.
    avi_clip_release(&rec);
    AviSource::TearDown();
  }
  void play(int32_t i) {
    source_call rec = call();
    avi_clip_open(&rec, i);
  }
  static std::string text(void (*fn)(char*)) {
    char b[AVIPLAY_PANEL_TEXT];
    fn(b);
    return b;
  }
};

TEST_F(AviPanel, WithoutClip) {
  EXPECT_EQ(text(aviplay_panel_title), "~181~no video            ");
  EXPECT_EQ(text(aviplay_panel_timecode), "-- : -- : -- . ---");
  EXPECT_EQ(aviplay_transport_lit(7), 1);
  EXPECT_EQ(aviplay_transport_lit(3), 0);
  int32_t s, e;
  EXPECT_FALSE(aviplay_bar_span(&s, &e));
  EXPECT_EQ(aviplay_handle_pos(0, 160), -1);
  aviplay_transport_click(3);
  // Without a clip there is no table entry to change, so this call has to return without using the
  // deck's index.
  aviplay_clip_flag_set(1, 0);
  EXPECT_EQ(deck().direction, 0);
}

TEST_F(AviPanel, TitleAndTimecode) {
  const int32_t i = clip("c.avi", 200000);
  std::snprintf(avi_clip_table[i].name, 32, "a name longer than twenty");
  play(i);
  EXPECT_EQ(text(aviplay_panel_title), "~181~a name longer than t");
  // The rate is cut to a whole number before dividing: 29.97 counts as 29, so frame 3000 is 3000 /
  // 29 = 103.448 s, shown as 1 minute 43.448.
  const struct {
    double fps;
    int32_t frame;
    const char* shown;
  } cases[] = {{25, 90000, "01 : 00 : 00 . 000"}, {25, 37, "00 : 00 : 01 . 480"}, {29.97, 3000, "00 : 01 : 43 . 448"},
               {0.5, 3, "00 : 00 : 03 . 000"}};  // below 1 frame a second: 1
  for (const auto& t : cases) {
    avi_clip_table[i].fps = t.fps;
    deck().frame = t.frame;
    EXPECT_EQ(text(aviplay_panel_timecode), t.shown) << t.fps;
  }
}

TEST_F(AviPanel, KeyboardCellsOfTheBank) {
  const int32_t q1 = clip("q1.avi"), q2 = clip("q2.avi"), l = clip("l.avi"), other = clip("o.avi");
  avi_clip_table[q1].key = avi_clip_table[q2].key = 'Q';
  avi_clip_table[l].key = 'L';
  avi_clip_table[other].key = 'W';
  avi_clip_table[other].bank = 1;
  play(l);
  aviplay_keyboard_update();
  const aviplay_panel_slot& s = aviplay_panel.slot[0];
  EXPECT_EQ(s.cells[0], q2);  // the later clip of a key wins
  EXPECT_EQ(s.cells[18], l);
  EXPECT_EQ(s.cells[1], -1);
  EXPECT_EQ(s.current_cell, 18);
  aviplay_cell_click(0);
  // The click changes only the deck; the cells and the current cell follow at the next update.
  aviplay_keyboard_update();
  EXPECT_EQ(deck().clip, q2);
  EXPECT_EQ(s.current_cell, 0);
  deck().bank = 1;
  aviplay_keyboard_update();
  EXPECT_EQ(s.cells[1], other);
  EXPECT_EQ(s.cells[0], -1);
  // The deck still plays q2, but that clip belongs to bank 0, so no cell of bank 1 is current.
  EXPECT_EQ(s.current_cell, -1);

  // Cells count ten to a row, 36 pixels wide and 27 high, with rows 1 and 2 shifted right by 7 and
  // 28. L is cell 18, at 8 x 36 + 7 = 295; Z starts at 20, so no letter has cell 19.
  const struct {
    char key;
    int32_t cell, x, y;
  } places[] = {{'Q', 0, 0, 0}, {'P', 9, 324, 0}, {'A', 10, 7, 27}, {'L', 18, 295, 27}, {'Z', 20, 28, 54},
                {'M', 26, 244, 54}, {'?', -1, 0, 0}};
  for (const auto& p : places) {
    EXPECT_EQ(aviplay_cell_of(p.key), p.cell) << p.key;
    if (p.cell < 0) continue;
    int32_t x, y;
    aviplay_cell_place(p.cell, &x, &y);
    EXPECT_EQ(x, p.x) << p.key;
    EXPECT_EQ(y, p.y) << p.key;
  }
}

TEST_F(AviPanel, BankControls) {
  deck().bank = 99;
  aviplay_bank_step(1);
  EXPECT_EQ(deck().bank, 0);
  aviplay_bank_step(-1);
  EXPECT_EQ(deck().bank, 99);
  deck().bank = 37;
  EXPECT_EQ(aviplay_bank_tens(), 3);
  aviplay_bank_tens_set(5);
  EXPECT_EQ(deck().bank, 57);
  EXPECT_EQ(aviplay_bank_unit_lit(7), 1);
  aviplay_bank_unit_click(2);
  EXPECT_EQ(deck().bank, 52);
  // A bank a state line put past 99 keeps, and the selector shows 90+.
  deck().bank = 250;
  EXPECT_EQ(aviplay_bank_tens(), 9);
  EXPECT_EQ(deck().bank, 250);
}

TEST_F(AviPanel, ScratchPad) {
  // Columns 60 to 67 and rows 48 to 80 are dead zones. Beyond them a column counts 2 and a row 1:
  // x 127 gives (127 - 67) x 2 = 120, y 20 gives 20 - 48 = -28. The shown place is worked back
  // from these values, so x 127 returns as 64 + 120 / 2 = 124, while a row outside its zone
  // returns exactly.
  const struct {
    int32_t x, y;
    int32_t forward, backward, offset;
    int32_t shown_x, shown_y;
  } cases[] = {
      {127, 0, 120, 0, -48, 124, 0}, {64, 48, 0, 0, 0, 64, 64},   {67, 80, 0, 0, 0, 64, 64},
      {68, 81, 2, 0, 1, 65, 81},     {63, 47, 0, 0, -1, 64, 47},  {60, 64, 0, 0, 0, 64, 64},
      {59, 127, 0, 2, 47, 63, 127},  {0, 20, 0, 120, -28, 4, 20},
  };
  for (const auto& t : cases) {
    aviplay_pad_set(t.x, t.y);
    EXPECT_EQ(deck().rewind_forward, t.forward) << t.x;
    EXPECT_EQ(deck().rewind_backward, t.backward) << t.x;
    EXPECT_EQ(deck().frame_offset, t.offset) << t.y;
    EXPECT_EQ(aviplay_pad_x(), t.shown_x) << t.x;
    EXPECT_EQ(aviplay_pad_y(), t.shown_y) << t.y;
  }
}

TEST_F(AviPanel, TransportButtons) {
  const int32_t i = clip("c.avi", 100);
  play(i);
  deck().frame = 40;
  rec_clock_store(900);
  aviplay_transport_click(0);
  EXPECT_EQ(deck().rewind_backward, 500);
  aviplay_transport_click(1);
  EXPECT_EQ((std::pair{deck().rewind_forward, deck().rewind_backward}), (std::pair{250, 0}));
  EXPECT_EQ(aviplay_transport_lit(1), 1);
  aviplay_transport_click(2);
  // Starting play takes the present clock and frame as the new base, so playback goes on from
  // frame 40 without a jump.
  EXPECT_EQ((std::tuple{deck().direction, deck().time_base, deck().base_frame}), (std::tuple{1, 900, 40}));
  EXPECT_EQ(aviplay_transport_lit(2), 1);
  aviplay_transport_click(4);
  EXPECT_EQ(deck().scratch_pos, 40);
  EXPECT_EQ(aviplay_transport_lit(2), 0);
  aviplay_transport_click(5);
  EXPECT_EQ(deck().scratch_step, -1);
  // Reading the lit state uses it up: the step button shows for four reads after a click.
  for (int k = 0; k < 4; k++) EXPECT_EQ(aviplay_transport_lit(5), 1);
  EXPECT_EQ(aviplay_transport_lit(5), 0);
  aviplay_transport_click(8);  // loop start at the position
  EXPECT_EQ(deck().frame_start, 40);
  deck().frame = 41;
  aviplay_transport_click(9);  // not more than 1 above the start
  EXPECT_EQ(deck().frame_end, 99);
  deck().frame = 60;
  aviplay_transport_click(9);
  EXPECT_EQ(deck().frame_end, 60);
  EXPECT_EQ(aviplay_transport_lit(9), 1);
  aviplay_transport_click(7);
  EXPECT_EQ(deck().clip, -1);
  EXPECT_EQ(avi_clip_table[i].references, 0);
  EXPECT_EQ(deck().scratch_mode, 0);
  EXPECT_EQ(aviplay_transport_lit(7), 1);
}

TEST_F(AviPanel, PositionBarAndHandles) {
  const int32_t i = clip("c.avi", 161);
  play(i);
  deck().frame_start = 10;
  deck().frame_end = 100;
  int32_t s, e;
  ASSERT_TRUE(aviplay_bar_span(&s, &e));
  // Positions 0 to 160 spread over pixels 0 to 159, rounded down: 10 x 159 / 160 = 9 and 100 x 159
  // / 160 = 99.
  EXPECT_EQ((std::pair{s, e}), (std::pair{9, 99}));
  deck().frame = 50;
  EXPECT_EQ(aviplay_handle_pos(0, 160), 49);
  aviplay_handle_set(0, 80, 160);  // frame 80 of 160
  EXPECT_EQ(deck().frame, 80);
  aviplay_handle_set(0, 150, 160);  // past the loop end: no move
  EXPECT_EQ(deck().frame, 80);
  aviplay_handle_set(2, 20, 160);  // held at the position
  EXPECT_EQ(deck().frame_end, 80);
  aviplay_handle_set(1, 120, 160);  // held at the position, not below the end
  EXPECT_EQ(deck().frame_start, 10);
  aviplay_handle_set(1, 30, 160);
  EXPECT_EQ(deck().frame_start, 30);
  deck().scratch_mode = 1;
  aviplay_handle_set(0, 70, 160);
  // In scratch mode the handle sets a step relative to the present frame, 80, and does not move
  // the deck itself.
  EXPECT_EQ(deck().scratch_step, 70 - 80);
  deck().scratch_step = 0;
  aviplay_panel_wheel(40, 30, -3);
  EXPECT_EQ(deck().scratch_step, -3);
  aviplay_panel_wheel(85, 30, 5);
  EXPECT_EQ(deck().scratch_step, -3);

  // A trimmed length of one frame divides by one.
  avi_clip_table[i].start_frame = 160;
  // Opening the clip again works out the trimmed length: 161 frames from start frame 160 leave 1.
  play(i);
  EXPECT_EQ(deck().trim_length, 1);
  ASSERT_TRUE(aviplay_bar_span(&s, &e));
  EXPECT_EQ(aviplay_handle_pos(0, 160), 0);
  aviplay_handle_set(0, 159, 160);
}

TEST_F(AviPanel, ClipFlagsActOnTheShownClip) {
  const int32_t i = clip("c.avi", 100);
  play(i);
  aviplay_clip_flag_set(0, 1);
  aviplay_clip_flag_set(1, 0);
  // The flags live in the clip's table entry, not in the deck, so decks playing the same clip
  // share them.
  EXPECT_EQ(avi_clip_table[i].pingpong, 1);
  EXPECT_EQ(avi_clip_table[i].loop, 0);
  EXPECT_EQ(aviplay_clip_flag(0), 1);
  EXPECT_EQ(aviplay_clip_flag(1), 0);
}

}  // namespace
}  // namespace aviplay_test
