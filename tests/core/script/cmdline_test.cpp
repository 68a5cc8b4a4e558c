/*
 * Checks how command text turns into timed records and how a key's line is found in a text. The
 * queueing tests hand rec_queue_line a running time, which it moves on, and compare both that time
 * and the rows left in the list. The loading tests pass whole texts through rec_load_text, with
 * and without a filter that rewrites each line first.
 */
#include "core/script/cmdline.h"

#include <cstring>

#include "tests/core/script/script_fixture.h"

namespace {

class CmdLine : public ScriptTest {};

TEST_F(CmdLine, QueuesOneLine) {
  struct {
    const char* line;
    int base;
    int time_after;
    std::vector<rec_row> rows;
  } cases[] = {
      {"mixer,fader1,64", -1, 1000, {{1000, "mixer", "fader1,64", 0}}},
      {"  MIXER , Fader1 ", -1, 1000, {{1000, "mixer", " fader1", 0}}},
      {"00:00:02.000, mixer ,fader1", -1, 2000, {{2000, "mixer", "fader1", 0}}},
      {"00:00:02.000, mixer ,fader1", 5000, 7000, {{7000, "mixer", "fader1", 0}}},
      {"00:00:02.000,nop", -1, 2000, {{2000, "nop", "-", 0}}},
      {"+250,nop", -1, 1250, {{1250, "nop", "-", 0}}},
      {"+$beat,nop,1", -1, 1480, {{1480, "nop", "1", 0}}},
      {"+-$beat,nop", -1, 520, {{520, "nop", "-", 0}}},
      {"+250", -1, 1250, {}},  // a relative time alone only moves the time
      {"# comment", -1, 1000, {}},
      {"; x,y", -1, 1000, {}},
      {"   ", -1, 1000, {}},
      {"$define,x,5", -1, 1000, {{1000, "$define", "x,5", 0}}},
  };
  for (auto& c : cases) {
    records_clear();
    define_add("beat", 480);
    // A base of -1 leaves an absolute time as written; otherwise the base is added, so 2000 on
    // base 5000 gives 7000. Relative times count from t instead: +-$beat gives 1000 - 480 = 520.
    rec_insert_base = c.base;
    int32_t t = 1000;
    std::string line = c.line;
    EXPECT_EQ(rec_queue_line(&t, line.data(), 0), 1);
    EXPECT_EQ(t, c.time_after) << c.line;
    EXPECT_EQ(list_rows(), c.rows) << c.line;
  }
  EXPECT_EQ(define_value("$x"), 0);  // defined only when the interpreter plays it
}

TEST_F(CmdLine, QueuesACommandList) {
  int32_t t = 1000;
  // The +100 moves the time for what follows, and the empty command between the two semicolons
  // ends the list, so c is not queued.
  char line[] = "A,1; +100,b,2 ;;c";
  EXPECT_EQ(rec_queue_line(&t, line, 1), 1);
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{1000, "a", "1", 0}, {1100, "b", "2", 0}}));
  EXPECT_EQ(t, 1100);
  char comment[] = ";a;b";
  rec_queue_line(&t, comment, 1);
  EXPECT_EQ(list_rows().size(), 2u);
}

TEST_F(CmdLine, LoadTextStartsAtTheRecordClock) {
  rec_clock = 3000;
  rec_load_text("a\n+100,b\n# c\n\n00:00:01.000,d\nEOF", nullptr, nullptr);
  // Rows come back in time order. EOF has no time of its own and takes the 1000 set by the line
  // before it.
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{
                             {1000, "d", "-", 0}, {1000, "eof", "-", 0}, {3000, "a", "-", 0}, {3100, "b", "-", 0}}));
}

TEST_F(CmdLine, LoadTextThroughAFilter) {
  auto upper_to_prefixed = [](char* out, int32_t size, const char* line, void* ctx) {
    std::snprintf(out, size, "  %s%s  ", static_cast<const char*>(ctx), line);
  };
  rec_load_text("a,1\nb", const_cast<char*>("X_"), upper_to_prefixed);
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{0, "x_a", "1", 0}, {0, "x_b", "-", 0}}));
}

TEST_F(CmdLine, FindKey) {
  const char* text = "# preset\nsrc,s1,noise\nMIDI_NOTE,x,60\nmidi_note,y,61\n";
  char out[REC_FILTER_MAX];
  // The first matching line wins, hence 60 and not 61. The text is matched in lower case but the
  // key is taken as given, so an upper-case key finds nothing.
  EXPECT_EQ(script_find_key(text, "midi_note", out, nullptr, nullptr), 1);
  EXPECT_STREQ(out, "midi_note,x,60");
  EXPECT_EQ(script_find_key(text, "MIDI_NOTE", out, nullptr, nullptr), 0);
  EXPECT_EQ(script_find_key("", "midi_note", out, nullptr, nullptr), 0);
}

}  // namespace
