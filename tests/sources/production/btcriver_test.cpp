// The btcriver source: parsing and spreading the data, the notes on the
// fake note output, deck roles and the logo flash, fading places, levels,
// missing and hostile data, the panel, and a run beside the strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "gui/core/widget.h"
#include "gui/widgets/widgets.h"
#include "sources/production/strings.h"
#include "tests/sources/production/btcriver_fixture.h"

namespace {

using river_test::k_hex_f;
using river_test::note;
using river_test::river_line;
using river_test::RiverTest;

TEST_F(RiverTest, LinesGivePlacesAndValues) {
  const struct {
    std::string line;
    int32_t time_s, value7, value9, x, y, x8;
  } rows[] = {
      {river_line("100", k_hex_f, "250000000"), 100, 250000000, 0, 353, 193, 17},
      {river_line("7", std::string(64, '0'), "5", "", "-3"), 7, 5, -3, 1, 1, 0},
      {river_line("999999999999", "ff", "-999999999999"), INT32_MAX, INT32_MIN, 0, 163, 1, 163 * 49 % 640},
      {"", 0, 0, 0, 1 + -48 * 528 % 640, 1 + -48 * 528 % 480, 0},  // every character missing counts as '0'
  };
  for (const auto& r : rows) {
    river_row row{};
    std::string line = r.line;
    if (!line.empty()) line.pop_back();
    river_parse_line(line.c_str(), &row);
    EXPECT_EQ(row.time_s, r.time_s) << r.line;
    EXPECT_EQ(row.value7, r.value7) << r.line;
    EXPECT_EQ(row.value9, r.value9) << r.line;
    EXPECT_EQ(row.x, r.line.empty() ? 1 : r.x) << r.line;
    EXPECT_EQ(row.y, r.line.empty() ? 1 : r.y) << r.line;
    EXPECT_EQ(row.x8, r.x8) << r.line;
    EXPECT_EQ(row.offset_ms, 0);
  }
}

TEST_F(RiverTest, RowsStopAtTheTable) {
  std::string csv;
  for (int i = 0; i < RIVER_ROWS + 1; ++i) csv += std::to_string(i) + ",0\n";
  ready(csv);
  EXPECT_EQ(river.river_row_count, RIVER_ROWS);
  EXPECT_EQ(river.river_rows[RIVER_ROWS - 1].time_s, RIVER_ROWS - 1);
}

TEST_F(RiverTest, EqualSecondsAreSpread) {
  const struct {
    std::vector<int32_t> seconds;
    std::vector<int32_t> offsets;
  } rows[] = {
      {{100, 100, 100, 101}, {0, 326, 659, 0}},
      {{5, 9, 9}, {0, 0, 493}},                            // the last run: over one second
      {{0, 0, 3000000}, {0, 1499999993, 0}},               // a span of 35 days: 64-bit products
      {{1}, {0}},
  };
  for (const auto& r : rows) {
    river.river_row_count = 0;
    river_row table[8] = {};
    river.river_rows = table;
    for (int32_t s : r.seconds) table[river.river_row_count++].time_s = s;
    river_spread_times();
    for (size_t i = 0; i < r.offsets.size(); ++i) EXPECT_EQ(table[i].offset_ms, r.offsets[i]) << i;
    river.river_rows = nullptr;
  }
}

TEST_F(RiverTest, SpreadRowsAreDrawnInTheirFrames) {
  std::string csv;
  for (const char* s : {"100", "100", "100", "101"}) csv += river_line(s, k_hex_f, "250000000");
  ready(csv);
  attach(0, "btcriver");
  const int32_t start = rec_clock;
  int32_t first[4] = {-1, -1, -1, -1};
  for (int f = 1; f <= 102; ++f) {
    rec_clock = start + 10 * f;
    render(0);
    for (int i = 0; i < 4; ++i)
      if (first[i] < 0 && river.river_rows[i].born_ms) first[i] = river.river_rows[i].born_ms - start;
  }
  const int32_t born[4] = {10, 330, 660, 1010};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first[i], born[i]) << i;
}

TEST_F(RiverTest, DeckRightStrikesNotes) {
  ready(river_line("100", k_hex_f, "250000000"));
  attach(2, "btcriver");
  rec_clock += 1;
  render(2);
  EXPECT_EQ(notes(), (std::vector<note>{{0x99, 36, 45}, {0x90, 68, 5}, {0x99, 43, 71}, {0x80, 68, 0}, {0x90, 62, 31}}));
  // Melodic off after more than 50 ms, drums after more than 600 ms (the
  // single row is due again every frame: its notes follow).
  const int32_t struck = rec_clock;
  river.river_row_count = 0;  // nothing more becomes due
  rec_clock = struck + 50;
  render(2);
  EXPECT_TRUE(notes().empty());
  rec_clock = struck + 51;
  render(2);
  EXPECT_EQ(notes(), (std::vector<note>{{0x80, 62, 0}}));
  rec_clock = struck + 600;
  render(2);
  EXPECT_TRUE(notes().empty());
  rec_clock = struck + 601;
  render(2);
  EXPECT_EQ(notes(), (std::vector<note>{{0x89, 36, 80}, {0x89, 43, 80}}));
}

TEST_F(RiverTest, DrumVelocitiesAndTheBusyFallback) {
  ready(river_line("1", k_hex_f, "0"));
  attach(2, "btcriver");
  river_state s = st(2);
  river_play_drum(&s, 0, 99);
  EXPECT_EQ(notes(), (std::vector<note>{{0x99, 36, 102}, {0x90, 63, 62}}));
  std::fill(std::begin(s.drum_on_ms), std::end(s.drum_on_ms), rec_clock);
  const river_state before = s;
  river_play_drum(&s, 0, 50);
  EXPECT_EQ(notes(), (std::vector<note>{{0x89, 36, 80}, {0x99, 36, 80}}));
  EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);  // the melodic note is left alone
  // Negative values keep every data byte below 128.
  river_state n = st(2);
  river_play_drum(&n, 0, -400);
  EXPECT_EQ(notes(), (std::vector<note>{{0x99, 36, 0}, {0x90, 60, 0}}));
}

TEST_F(RiverTest, DeckRolesAndTheLogoFlash) {
  ready(river_line("1", k_hex_f, "250000000"));
  const int32_t start = rec_clock;
  for (int d : {0, 1, 3}) attach(d, "btcriver");
  for (int32_t t : {1, 500, 1000}) {
    rec_clock = start + t;
    for (int d : {0, 1, 3}) render(d);
  }
  EXPECT_TRUE(notes().empty());
  EXPECT_EQ(px(1, 0, 0), 0u);
  rec_clock = start + 1001;
  for (int d : {0, 1, 3}) render(d);
  EXPECT_EQ(notes(), (std::vector<note>{{0x99, 49, 103}, {0x90, 68, 127}}));
  EXPECT_EQ(px(1, 0, 0), 0x646464u);  // grey 200 added at 128
  EXPECT_EQ(px(0, 0, 0), 0u);
  EXPECT_EQ(px(3, 0, 0), 0u);
  const int32_t gap = st(1).next_logo_ms - rec_clock;
  EXPECT_GE(gap, 5000);
  EXPECT_LE(gap, 332670);
  rec_clock += 1;
  render(1);
  EXPECT_EQ(px(1, 0, 0), 0u);  // one frame only
}

TEST_F(RiverTest, MissingLogoStillSounds) {
  ready(river_line("1", k_hex_f, "0"), false);
  EXPECT_TRUE(logged("Datapack picture not found: btcriver\\logo.tga"));
  attach(1, "btcriver");
  rec_clock += 1001;
  render(1);
  EXPECT_EQ(px(1, 0, 0), 0u);
  EXPECT_EQ(notes(), (std::vector<note>{{0x99, 49, 103}, {0x90, 68, 127}}));
}

TEST_F(RiverTest, ItemsFadeDriftAndHoldTheirBirthBeforeIt) {
  ready(river_line("1", k_hex_f, "250000000", "1", "800000000") + river_line("9", k_hex_f, "0"));
  attach(0, "btcriver");
  const int32_t born = rec_clock + 1;
  rec_clock = born;
  render(0);
  EXPECT_EQ(st(0).active[0], 0);
  EXPECT_GT(px(0, 353, 193) & 0xFF, 0xF0u);  // the disc at 255
  EXPECT_NE(px(0, 299, 193), 0u);         // the second pair: 353 - 17 / 4 - 50
  rec_clock = born + 2500;  // alpha 32, 25 pixels on
  render(0);
  const uint32_t half = px(0, 353 + 25, 193);
  EXPECT_GT(half & 0xFF, 10u);  // faded to a quarter of the birth's 64
  EXPECT_LT(half & 0xFF, 0x80u);
  EXPECT_EQ(px(0, 353 + 25 + 12, 193), 0u);  // past the disc of radius 8 and the ring of 50's inside
  EXPECT_NE(px(0, 299 - 25, 193), 0u);
  // A clock set back before the birth (a loop's next pass) leaves the row
  // where it was born at its birth's alpha, instead of drifting it the other
  // way at a wrapped alpha; past the birth it fades on again.
  for (int32_t back : {30000, 9000, 1}) {
    rec_clock = born - back;
    render(0);
    EXPECT_EQ(st(0).active[0], 0) << back;
    const uint32_t at_birth = px(0, 353, 193);
    EXPECT_GT(at_birth & 0xFF, 10u) << back;  // the birth's alpha of 64
    EXPECT_LT(at_birth & 0xFF, 0x80u) << back;
  }
  rec_clock = born + 2500;
  render(0);
  EXPECT_EQ(px(0, 353 + 25, 193), half);
  rec_clock = born + 4999;
  render(0);
  EXPECT_EQ(st(0).active[0], 0);
  rec_clock = born + 5000;
  render(0);
  EXPECT_EQ(st(0).active[0], -1);
}

TEST_F(RiverTest, OneRowFillsEveryPlace) {
  ready(river_line("1", k_hex_f, "250000000"));
  attach(0, "btcriver");
  for (int f = 1; f <= 200; ++f) {
    rec_clock += 40;
    render(0);
  }
  for (int32_t p : st(0).active) EXPECT_EQ(p, 0);  // renewed every frame, never freed
  EXPECT_EQ(river.river_rows[0].born_ms, rec_clock);
}

TEST_F(RiverTest, RowDueAgainTakesASecondPlace) {
  ready(river_line("1", k_hex_f, "250000000") + river_line("2", k_hex_f, "0"));
  attach(0, "btcriver");
  for (int32_t t : {1, 1001, 1002}) {
    rec_clock += t - (t == 1 ? 0 : 0);
    render(0);
  }
  // Row 0 at 1, row 1 after 1,000 ms and the new pass's row 0 in the frame after.
  EXPECT_EQ(st(0).active[0], 0);
  EXPECT_EQ(st(0).active[1], 1);
  EXPECT_EQ(st(0).active[2], 0);
}

TEST_F(RiverTest, LevelsFromLinesKeysAndEncoders) {
  ready(river_line("1", k_hex_f, "0"));
  attach(0, "btcriver");
  const struct {
    const char* line;
    int32_t red, green, blue;
  } rows[] = {
      {"red,300", 255, 0, 0}, {"red_level,-5", 0, 0, 0}, {"green_level,77", 0, 77, 0},
      {"blue,12", 0, 77, 12}, {"alpha,9", 0, 77, 12},    {"reds,9", 0, 77, 12},
  };
  for (const auto& r : rows) {
    apply(0, r.line);
    EXPECT_EQ(st(0).red_level, r.red) << r.line;
    EXPECT_EQ(st(0).green_level, r.green) << r.line;
    EXPECT_EQ(st(0).blue_level, r.blue) << r.line;
  }
  EXPECT_EQ(write(0), (std::vector<std::string>{"red_level,0", "green_level,77", "blue_level,12"}));
  key(0, 'W');
  EXPECT_EQ(river.river_template.red_level, 64);
  EXPECT_EQ(st(0).red_level, 0);  // the showing slot keeps its own
  key(0, 'B');
  EXPECT_EQ(river.river_template.blue_level, 255);
  key(0, 'G', 1);  // with Ctrl: nothing
  EXPECT_EQ(river.river_template.green_level, 0);
  key(0, 'P');
  encoder(0, 0, 3);
  EXPECT_EQ(river.river_template.red_level, 64 + 24);
  encoder(0, 1, -2, 1);
  EXPECT_EQ(river.river_template.green_level, -32);  // not clamped
  encoder(1, 2, 5);  // another deck's bank
  EXPECT_EQ(river.river_template.blue_level, 255);
}

TEST_F(RiverTest, MissingDataSkipsTheSource) {
  pack_text("other.txt", "x");
  open_pack();
  load({"btcriver"});
  EXPECT_TRUE(logged("Datapack file not found: btcriver\\data.csv"));
  EXPECT_TRUE(logged("source > btcriver < skipping due to error"));
}

TEST_F(RiverTest, FailedRowTableSkipsTheSource) {
  pack_text("btcriver\\data.csv", river_line("1", k_hex_f, "0"));
  open_pack();
  source_call rec;
  alloc_fail_next(1);
  src_btcriver(MSG_LOAD, &rec);
  EXPECT_EQ(rec.error, 1);
  EXPECT_EQ(river.river_rows, nullptr);
}

TEST_F(RiverTest, HostileDataParsesAndPlays) {
  std::string csv;
  csv += std::string(3000, '7') + "\n";                                         // one line cut in two
  csv += river_line("5", std::string(200, 'z'), std::string(200, '9'), std::string(200, 'q'), "-850000000");
  csv += river_line("-6", "f", "-250000000", "", "-999999999999");
  csv += ",,,,,,,,,,,,,,,,,,,,,,,\n\n";
  ready(csv);
  EXPECT_EQ(river.river_row_count, 6);
  attach(2, "btcriver");
  for (int f = 1; f <= 100; ++f) {
    rec_clock += 50;
    render(2);
  }
  const std::vector<note> sent = notes();
  EXPECT_FALSE(sent.empty());
  for (const note& n : sent) {
    EXPECT_GE(n[0], 0x80);
    EXPECT_LT(n[1], 0x80);
    EXPECT_LT(n[2], 0x80);
  }
}

TEST_F(RiverTest, PanelBindsTheTemplateLevels) {
  ready(river_line("1", k_hex_f, "0"));
  source_call rec;
  src_btcriver(MSG_BUILD_GUI, &rec);
  ASSERT_NE(rec.panel, nullptr);
  EXPECT_STREQ(rec.panel->title, "BLACK");
  const struct {
    int32_t type, x, y;
    const int32_t* field;
    const char* label;
  } want[] = {
      {wt_custom, 0, 0, nullptr, nullptr},
      {wt_bar, 1, 0, &river.river_template.red_level, "  r"},
      {wt_bar, 7, 0, &river.river_template.green_level, "  g"},
      {wt_bar, 13, 0, &river.river_template.blue_level, "  b"},
  };
  size_t i = 0;
  for (const gui_widget* n = rec.panel->widgets; n; n = n->next, ++i) {
    ASSERT_LT(i, std::size(want));
    EXPECT_EQ(n->type, want[i].type) << i;
    EXPECT_EQ(n->x, want[i].x) << i;
    EXPECT_EQ(n->y, want[i].y) << i;
    if (n->type != wt_bar) continue;
    const auto* bar = static_cast<const wt_bar_def*>(n->def);
    EXPECT_EQ(bar->value, want[i].field) << i;
    EXPECT_STREQ(bar->label, want[i].label) << i;
    EXPECT_EQ(bar->min, 0);
    EXPECT_EQ(bar->max, 255);
  }
  EXPECT_EQ(i, std::size(want));
}

// Both sources in one run: strings in deck down, the river in deck right,
// 30 seconds of show time; one row a second strikes its notes each second.
TEST_F(RiverTest, ShowBesideTheStrings) {
  std::string csv;
  for (int s = 0; s < 40; ++s) csv += river_line(std::to_string(1000 + s), k_hex_f, "250000000");
  pack_text("btcriver\\data.csv", csv);
  open_pack();
  load({"strings", "btcriver"});
  attach(0, "strings");
  attach(2, "btcriver");
  int drums = 0;
  const int32_t start = rec_clock;
  for (int f = 1; f <= 300; ++f) {
    rec_clock = start + 100 * f;
    render(0);
    render(2);
    for (const note& n : notes()) drums += n[0] == 0x99;
  }
  EXPECT_EQ(drums, 2 * 30);  // rows due at 0, 1,000 .. 29,000 ms: two drums each
  strings_reset();
}

}  // namespace
