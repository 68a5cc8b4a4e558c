/*
 * Pins down how the key/value store parses lines, answers lookups, removes keys and handles its
 * limits. Tests feed raw lines through ini_add_line, then query by key or inspect rows by index.
 * The store outlives a single test, so the fixture empties it and the log before and after, and
 * the table-driven tests reset it between cases.
 */
#include "core/config/ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/log.h"
#include "tests/support/log_capture.h"

namespace {
class Ini : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_reset();
    log_reset();
  }
  void TearDown() override {
    ini_reset();
    log_reset();
  }
};

// A line is split at its first '=', so "a=b=c" gives key "a" and value "b=c". Both halves lose
// their outer spaces and are lowercased. A comment mark counts only in the first column, which is
// why " #x" becomes a key.
TEST_F(Ini, LineGrammar) {
  struct {
    const char* line;
    const char* key;
    const char* value;
  } cases[] = {
      {"fastquit", "fastquit", ""},
      {"res_x=1280", "res_x", "1280"},
      {" Timeline = Timeline-pelja.lvd ", "timeline", "timeline-pelja.lvd"},
      {"a=b=c", "a", "b=c"},
      {"=x", "", "x"},
      {" #x", "#x", ""},
      {"   ", "", ""},
      {"key\t=v", "key\t", "v"},     // only spaces are trimmed
      {"Fps_Max=60", "fps_max", "60"},
      {"k=Dat\\Pics\r", "k", "dat\\pics\r"},  // a line end left on the line stays
  };
  for (auto& c : cases) {
    ini_reset();
    ini_add_line(c.line);
    ASSERT_EQ(ini_count(), 1) << '"' << c.line << '"';
    EXPECT_STREQ(ini_row_at(0)->key, c.key) << '"' << c.line << '"';
    EXPECT_STREQ(ini_row_at(0)->value, c.value) << '"' << c.line << '"';
  }
  ini_reset();
  // Unlike the line of three spaces above, which makes a row with an empty key, these add no row.
  for (const char* line : {"", "#fastquit", ";res_x=1", "#", ";"}) ini_add_line(line);
  EXPECT_EQ(ini_count(), 0);
}

TEST_F(Ini, EmptyStoreAnswersWithDefaults) {
  EXPECT_EQ(ini_has("fps_max"), 0);
  EXPECT_STREQ(ini_get_str("fps_max"), "");
  EXPECT_EQ(ini_get_bool("fps_max"), 0);
  EXPECT_EQ(ini_value_is("fps_max", ""), 0);
  EXPECT_EQ(ini_get_int("fps_max"), -1);
  EXPECT_EQ(ini_get_int_clamped("fps_max", 1, 99), -1);
  EXPECT_EQ(ini_get_int_clamped("fps_max", 5, 2), -1);  // no clamping when absent
  EXPECT_EQ(ini_is_number("fps_max"), 0);
}

// Stored text was lowercased when added, but the text passed to a lookup is not, so asking for
// "Fps_Max" or "INT" misses.
TEST_F(Ini, KeysAndValuesCompareExactly) {
  ini_add_line("Fps_Max=60");
  ini_add_line("bpm_sync=INT");
  ini_add_line("fastquit");
  EXPECT_EQ(ini_has("Fps_Max"), 0);
  EXPECT_EQ(ini_has("fps_max"), 1);
  EXPECT_EQ(ini_value_is("bpm_sync", "INT"), 0);
  EXPECT_EQ(ini_value_is("bpm_sync", "int"), 1);
  // A flag: present, but not true for ini_get_bool.
  EXPECT_EQ(ini_has("fastquit"), 1);
  EXPECT_EQ(ini_get_bool("fastquit"), 0);
  EXPECT_EQ(ini_get_bool("bpm_sync"), 1);
}

// ini_is_number accepts digits only: "+7" reads as 7 yet is no number, while an empty value passes
// because it holds no other character. 99999999999 does not fit an int, so it reads as 2147483647
// and clamps to 99.
TEST_F(Ini, IntegerReadsConvertLikeAtoi) {
  struct {
    const char* line;
    int value, clamped;  // clamped to 1..99
    int is_number;
  } cases[] = {
      {"n=12ab", 12, 12, 0},   {"n=abc", 0, 1, 0},      {"n=", 0, 1, 1},
      {"n= -5", -5, 1, 0},     {"n=0", 0, 1, 1},        {"n=500", 500, 99, 1},
      {"n=+7", 7, 7, 0},       {"n=99999999999", 2147483647, 99, 1},
  };
  for (auto& c : cases) {
    // The first row with a key answers, so without this each later case would read "12ab" again.
    ini_reset();
    ini_add_line(c.line);
    EXPECT_EQ(ini_get_int("n"), c.value) << c.line;
    EXPECT_EQ(ini_get_int_clamped("n", 1, 99), c.clamped) << c.line;
    EXPECT_EQ(ini_is_number("n"), c.is_number) << c.line;
  }
}

// Removing blanks the key of the first matching row and keeps the row itself, so the count stays 2
// and row indexes do not shift.
TEST_F(Ini, RemoveUncoversTheLaterRow) {
  ini_add_line("log=1");
  ini_add_line("log=2");
  EXPECT_EQ(ini_get_int("log"), 1);
  ini_remove("log");
  EXPECT_EQ(ini_get_int("log"), 2);
  ini_remove("log");
  EXPECT_EQ(ini_get_int("log"), -1);
  ini_remove("log");  // absent: nothing happens
  EXPECT_EQ(ini_count(), 2);
  EXPECT_STREQ(ini_row_at(0)->key, "");
  EXPECT_STREQ(ini_row_at(0)->value, "1");  // the value stays
}

TEST_F(Ini, RefusesThe261stRow) {
  log_capture cap;
  for (int i = 0; i < INI_MAX_ROWS; ++i) ini_add_line(("k" + std::to_string(i) + "=" + std::to_string(i)).c_str());
  EXPECT_TRUE(cap.messages().empty());
  ini_add_line("late=1");
  EXPECT_EQ(ini_count(), INI_MAX_ROWS);
  EXPECT_EQ(ini_has("late"), 0);
  EXPECT_EQ(ini_get_int("k259"), 259);
  EXPECT_EQ(cap.messages(), std::vector<std::string>{"INI FULL [late=1]"});
}

TEST_F(Ini, CutsKeyAndValueAt63Characters) {
  // The long row is the last of the table, so an overlong copy runs past it.
  for (int i = 0; i < INI_MAX_ROWS - 2; ++i) ini_add_line("filler");
  std::string key(100, 'K'), value(300, 'v');
  ini_add_line((key + "=" + value).c_str());
  // The first 63 characters are 62 letters and the blank; trimming after the cut leaves 62.
  ini_add_line(("short=" + std::string(62, 'a') + " tail").c_str());  // the cut lands on a blank
  std::string k63(63, 'k');
  EXPECT_EQ(ini_has(k63.c_str()), 1);
  EXPECT_STREQ(ini_get_str(k63.c_str()), std::string(63, 'v').c_str());
  EXPECT_STREQ(ini_get_str("short"), std::string(62, 'a').c_str());
}

// A removed row is still logged, with nothing between "INI: " and the blank before its value.
TEST_F(Ini, DumpLogsEveryRow) {
  ini_add_line("fastquit");
  ini_add_line("res_x=1280");
  ini_remove("res_x");
  log_capture cap;
  ini_dump();
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"INI: fastquit ", "INI:  1280"}));
}
}  // namespace
