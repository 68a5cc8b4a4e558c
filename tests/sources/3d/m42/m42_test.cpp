// The m42 source's entry: its registry row, the set-up of the template, the
// event file and its replay into the channel table, and the letter keys.
#include <climits>

#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "tests/sources/3d/m42/m42_fixture.h"

namespace {

using namespace m42_test;

TEST_F(M42Full, AttachBuildsThePathAndFreesEveryRecord) {
  rec_clock = 1234;
  ready();
  const int row = row_of("m42");
  EXPECT_EQ(source_rows[row].state, SOURCE_LOADED);
  EXPECT_EQ(source_rows[row].state_size, sizeof(m42_state));
  EXPECT_EQ(source_rows[row].default_state, &m42.templ);
  EXPECT_EQ(deck_slots[0].fixed_tick, 1);
  const m42_state& s = st();
  EXPECT_EQ(s.path_count, 5461);
  EXPECT_EQ(s.path_total, 5461);
  EXPECT_EQ(s.centre_x, 320);
  EXPECT_EQ(s.centre_y, 240);
  EXPECT_EQ(s.start_ms, 1234);
  EXPECT_EQ(s.steps, 0);
  // The centre, then each quarter's midpoints depth first, 1,365 a quarter.
  const std::pair<int, m42_point> points[] = {
      {0, {320, 240}}, {1, {160, 120}}, {2, {80, 60}}, {3, {40, 30}}, {1366, {480, 360}}, {2731, {480, 120}},
      {4096, {160, 360}}, {5460, {5, 476}}};
  for (const auto& [i, p] : points) {
    EXPECT_EQ(m42.path[i].x, p.x) << i;
    EXPECT_EQ(m42.path[i].y, p.y) << i;
  }
  EXPECT_EQ(m42.path[5461].x, 0);
  for (const m42_target& t : s.targets) EXPECT_EQ(t.t, 255);
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(s.bubble_y[k], -1);
    EXPECT_EQ(s.ring_age[k], -1);
  }
  for (const m42_drift_pulse& p : s.drift_pulses) EXPECT_EQ(p.x, -1);
  for (const m42_web& w : s.webs) EXPECT_EQ(w.active, 0);
}

TEST_F(M42Test, AttachClearsTheFlagsAndKeepsTheValuesOfEveryChannel) {
  ready();
  m42.channels[5] = {1, 1, 7, 9};
  m42.path_cursor = 77;
  attach(1, "m42");
  EXPECT_EQ(m42.channels[5].start, 0);
  EXPECT_EQ(m42.channels[5].shown, 0);
  EXPECT_EQ(m42.channels[5].value_c, 7);
  EXPECT_EQ(m42.channels[5].value_d, 9);
  EXPECT_EQ(m42.path_cursor, 77);
}

TEST_F(M42Test, DueEventsApplyInFileOrderAndTheCursorNeverGoesBack) {
  event_file({{0, 20, 1, 1, 1, 2},
              {0, 200, 1, 1, 5, 5},  // outside the table: skipped
              {0, -1, 1, 1, 5, 5},
              {10, 20, 0, 1, 3, 4},  // the last one for a channel wins
              {100, 21, 1, 0, 6, 6}});
  rec_clock = 1000;
  ready();
  rec_clock = 900;  // behind the attach: nothing is due
  render(0);
  EXPECT_EQ(m42.event_cursor, 0);
  rec_clock = 1050;
  render(0);
  EXPECT_EQ(m42.event_cursor, 4);
  EXPECT_EQ(m42.channels[20].start, 0);
  EXPECT_EQ(m42.channels[20].shown, 1);
  EXPECT_EQ(m42.channels[20].value_c, 3);
  EXPECT_EQ(m42.channels[20].value_d, 4);
  EXPECT_EQ(m42.channels[21].shown, 0);
  EXPECT_EQ(m42.channels[63].value_c, 0);
  // A second attach does not rewind: the next event is due 100 ms after it.
  rec_clock = 5000;
  attach(0, "m42");
  rec_clock = 5099;
  render(0);
  EXPECT_EQ(m42.event_cursor, 4);
  // Then the zero records after the file's five follow at once; they land
  // on channel 0, which is never drawn.
  rec_clock = 5100;
  render(0);
  EXPECT_EQ(m42.event_cursor, M42_EVENTS);
  EXPECT_EQ(m42.channels[21].start, 1);
  EXPECT_EQ(m42.channels[21].value_d, 6);
  EXPECT_EQ(lit(), 0);
}

TEST_F(M42Test, AnEventWithoutStartShowsAChannelAgainWithoutRestartingIt) {
  event_file({{0, 1, 1, 1, 0, 0}, {100, 1, 0, 0, 0, 0}, {200, 1, 0, 1, 0, 0}});
  ready();
  frame();
  EXPECT_EQ(m42.path_flash, 31);
  const int32_t cursor = m42.path_cursor;
  EXPECT_GT(lit(), 0);
  rec_clock = 100;  // hidden: the runner does not move
  frame();
  EXPECT_EQ(lit(), 0);
  EXPECT_EQ(m42.path_cursor, cursor);
  rec_clock = 200;
  frame();
  EXPECT_EQ(m42.path_flash, 30);
  EXPECT_EQ(m42.path_cursor, cursor + 1);
  EXPECT_GT(lit(), 0);
}

TEST_F(M42Test, AHiddenChannelKeepsItsStart) {
  event_file({{0, 3, 1, 0, 0, 0}});
  ready();
  frame();
  EXPECT_EQ(m42.channels[3].start, 1);
  EXPECT_EQ(lit(), 0);
}

// A short file fills the records it holds; a pack entry is read no further
// than its own end.
TEST_F(M42Test, AShortOrMissingFileLeavesTheRestZeroAndKeysStillStartFigures) {
  for (const bool in_pack : {false, true}) {
    SCOPED_TRACE(in_pack);
    m42_reset();
    std::vector<uint8_t> b = event_bytes({{0, 30, 1, 1, 1, 1}, {0, 31, 1, 1, 1, 1}, {0, 32, 1, 1, 1, 1},
                                          {0, 33, 1, 1, 1, 1}, {0x7FFFFFFF, 34, 1, 1, 1, 1}});
    b.resize(100);
    if (in_pack) {
      std::filesystem::remove_all("dat");
      items = {{"demos\\m42\\inst.dat", b, PACK_FORM_PLAIN}, {"next.bin", std::vector<uint8_t>(64, 0x55),
                                                               PACK_FORM_PLAIN}};
      open_pack();
    } else {
      dat_file("demos/m42/inst.dat", b);
    }
    m42_load();
    EXPECT_EQ(m42.events[3].channel, 33);
    EXPECT_EQ(m42.events[4].time, 0x7FFFFFFF);
    EXPECT_EQ(m42.events[4].channel, 0);
    const m42_event zero{};
    for (int i = 5; i < M42_EVENTS; ++i) ASSERT_EQ(std::memcmp(&m42.events[i], &zero, 24), 0) << i;
  }
  std::filesystem::remove_all("dat");
  datapack_reset();
  ready();
  EXPECT_EQ(m42.events[0].channel, 0);
  key(0, 'B');
  frame();
  EXPECT_GT(lit(), 0);
}

// A key-down of a letter without Ctrl starts channel letter - 'A'.
TEST_F(M42Test, LetterKeysStartTheirChannels) {
  ready();
  crt_srand(7);
  const int32_t value_c = crt_rand() % 96;
  crt_srand(7);
  m42.channels[1].value_d = 5;
  key(0, 'B');
  EXPECT_EQ(m42.channels[1].start, 1);
  EXPECT_EQ(m42.channels[1].shown, 1);
  EXPECT_EQ(m42.channels[1].value_c, value_c);
  EXPECT_EQ(m42.channels[1].value_d, 0);
  key(0, 'Z');
  EXPECT_EQ(m42.channels[25].shown, 1);

  struct blocked {
    const char* what;
    int32_t type;
    char key;
    uint8_t ctrl, lctrl, rctrl;
  };
  for (const blocked& c : {blocked{"ctrl", 2, 'C', 1, 1, 0}, blocked{"right ctrl alone", 2, 'C', 0, 0, 1},
                           blocked{"left ctrl alone", 2, 'C', 0, 1, 0}, blocked{"key up", 1, 'C', 0, 0, 0},
                           blocked{"digit", 2, '1', 0, 0, 0}, blocked{"lower case", 2, 'c', 0, 0, 0}}) {
    SCOPED_TRACE(c.what);
    std::memset(m42.channels, 0, sizeof m42.channels);
    input.type = c.type;
    input.key = c.key;
    input.ctrl = c.ctrl, input.lctrl = c.lctrl, input.rctrl = c.rctrl;
    source_call rec;
    slot_call(0, MSG_INPUT, &rec);
    input_state_reset();
    for (const m42_channel& ch : m42.channels) ASSERT_EQ(ch.shown, 0);
  }
}

TEST_F(M42Test, KeysOfChannelsThatAreNeverDrawnShowNothing) {
  ready();
  for (const char k : {'A', 'E', 'L', 'O', 'Z'}) key(0, k);
  frame();
  EXPECT_EQ(lit(), 0);
  EXPECT_EQ(m42.channels[4].shown, 1);
  EXPECT_EQ(m42.channels[4].start, 1);  // never drawn, so never consumed
}

TEST_F(M42Test, TheTimeStepAddsOne) {
  ready();
  step(0, 0);
  EXPECT_EQ(st().steps, 1);
  step(0, 255);
  EXPECT_EQ(st().steps, 256);
  // Every message reports the template, known or not.
  const source_call rec = call(src_m42, MSG_SWAP);
  EXPECT_EQ(rec.default_state, &m42.templ);
  EXPECT_EQ(rec.state_size, sizeof(m42_state));
}

// The walk draws channels 5, 1, 2, 3, 10, 6, 9, 7, 8, 13 and 12 in this
// order and clears each drawn channel's start.
TEST_F(M42Test, TheRenderDrawsTheChannelsInTheirOrder) {
  ready();
  for (const char k : {'M', 'B', 'F'}) key(0, k);
  record_draws();
  frame();
  ASSERT_EQ(draws.size(), 159u + 300u + 1u + 27 * 4 + 4);
  EXPECT_TRUE(draws[0].colour(116, 0, 145));
  EXPECT_TRUE(draws[158].colour(116, 0, 145));
  EXPECT_TRUE(draws[159].colour(186, 0, 0));
  EXPECT_TRUE(draws[458].colour(186, 0, 0));
  EXPECT_TRUE(draws[459].colour(255, 255, 255));
  for (const int c : {1, 5, 12}) {
    EXPECT_EQ(m42.channels[c].start, 0) << c;
    EXPECT_EQ(m42.channels[c].shown, 1) << c;
  }
}

TEST_F(M42Test, AllElevenFiguresDrawAtOnce) {
  ready();
  for (const char k : {'B', 'C', 'D', 'F', 'G', 'H', 'I', 'J', 'K', 'M', 'N'}) key(0, k);
  frame();
  EXPECT_GT(lit(), 200);
  for (const int c : {1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13}) EXPECT_EQ(m42.channels[c].start, 0) << c;
}

// Sunburst arms whose end lies far outside the frame stop where they leave
// it for good; the frame is the same as with a merely long arm.
TEST_F(M42Test, AHugeSunburstEndsAndDrawsWhatALongOneDraws) {
  ready();
  std::vector<uint32_t> frames[3];
  const int32_t value_d[3] = {10000, INT_MAX, 0};
  for (int k = 0; k < 3; ++k) {
    m42.burst_level = m42.burst_count = 0;
    m42.channels[7] = {1, 1, 0, value_d[k]};
    crt_srand(17);
    frame();
    frames[k] = frame_of();
  }
  EXPECT_EQ(frames[0], frames[1]);
  EXPECT_NE(frames[0], frames[2]);
}

}  // namespace
