#include "core/script/records.h"

#include <sys/stat.h>

#include "core/base/datapack.h"
#include "tests/core/script/script_fixture.h"
#include "tests/support/log_capture.h"

namespace {

class Records : public ScriptTest {};

class RecordsFile : public ScratchScriptTest {};

TEST_F(Records, AddKeepsTimeOrderWithEqualTimesBehind) {
  record_add(100, "a", "1", 0);
  record_add(50, "b", nullptr, 0);
  record_add(100, "c", "3", 1);
  record_add(100, "d", "4", 0);
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{
                             {50, "b", "-", 0}, {100, "a", "1", 0}, {100, "c", "3", 1}, {100, "d", "4", 0}}));
  record_add(10, "e", "5", 0);
  EXPECT_EQ(rec_first.time, 10);
  EXPECT_STREQ(rec_first.cmd, "e");
  EXPECT_EQ(rec_first.prev, nullptr);
  EXPECT_EQ(list_rows().size(), 5u);
  EXPECT_EQ(std::get<1>(list_rows()[1]), "b");
}

// Placement in a list a records text left out of order, mixed with
// releases, against the plain rule: behind the last record of a time not
// later than the new one.
TEST_F(Records, AddInAnOutOfOrderListGoesBehindTheLastRecordNotLater) {
  std::vector<rec_row> model;
  auto model_add = [&model](int time, const std::string& cmd) {
    size_t at = model.size();
    while (at > 0 && std::get<0>(model[at - 1]) > time) --at;
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), rec_row{time, cmd, "-", 0});
  };
  records_load_text("00:00:05.000,a\n00:00:01.000,b\n00:00:09.000,c\n00:00:03.000,d\n00:00:09.000,e");
  model = {{5000, "a", "-", 0}, {1000, "b", "-", 0}, {9000, "c", "-", 0}, {3000, "d", "-", 0}, {9000, "e", "-", 0}};
  uint32_t seed = 7;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int time = static_cast<int>((seed >> 8) % 11) * 1000;
    const std::string cmd = "r" + std::to_string(i);
    if (i % 97 == 96) {  // a release drops the index
      records_cut_after(9500);
      size_t keep = 0;
      while (keep < model.size() && std::get<0>(model[keep]) <= 9500) ++keep;
      model.resize(keep);
    } else {
      record_add(time, cmd.c_str(), nullptr, 0);
      model_add(time, cmd);
    }
    ASSERT_EQ(list_rows(), model) << "after step " << i;
  }
}

// Records placed into a long out-of-order list do not each walk back past
// every later record.
TEST_F(Records, AddIntoAnOutOfOrderListDoesNotWalkTheList) {
  constexpr int late = 4000, early = 4000;
  std::string text = "00:00:02.000,a\n00:00:01.000,b\n99:00:00.000,late\n";
  for (int i = 1; i < late; ++i) text += "+0,late\n";
  records_load_text(text.c_str());
  const int64_t before = records_add_steps();
  for (int i = 0; i < early; ++i) record_add(1000 + i, "early", nullptr, 0);
  EXPECT_LT(records_add_steps() - before, 4 * (late + early));
  const std::vector<rec_row> rows = list_rows();
  ASSERT_EQ(rows.size(), size_t{2 + late + early});
  EXPECT_EQ(std::get<1>(rows[2]), "early");
  EXPECT_EQ(std::get<0>(rows[1 + early]), 1000 + early - 1);
  EXPECT_EQ(std::get<1>(rows[2 + early]), "late");
  // The index holds an entry for every time placed (the soak counts them
  // with the records) and goes when records are released.
  EXPECT_GE(records_index_entries(), early);
  EXPECT_LE(records_index_entries(), int64_t(rows.size()));
  records_cut_after(0);
  EXPECT_EQ(records_index_entries(), 0);
}

// A record's family is linked through its records, wherever they lie: one
// its play adds before every record moves the first block's record, and
// played again, dropped or looked up by serial, the family and the held
// records follow the move.
TEST_F(Records, AFamilyFollowsTheFirstBlocksMove) {
  event_record* parent = record_place(1000, "insert", "a", 0);
  ASSERT_EQ(parent, &rec_first);
  const uint32_t serial = records_hold(parent);
  {
    const records_adding_as by(parent);
    record_add(1000, "x", "behind", 0);
    record_add(500, "y", "first", 0);  // rec_first's record moves into a heap block
  }
  event_record* moved = records_held(serial);
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, &rec_first);
  EXPECT_STREQ(moved->cmd, "insert");
  EXPECT_STREQ(rec_first.cmd, "y");
  EXPECT_EQ(records_up(&rec_first), moved);
  records_skip_until(2000);
  EXPECT_EQ(records_rearm_queued(moved), 2);
  for (const rec_row& r : list_rows()) {
    if (std::get<1>(r) != "insert") {
      EXPECT_EQ(std::get<3>(r), 0) << std::get<1>(r);
    }
  }
  records_drop_queued(moved);
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{500, "nop", "-", 1}, {1000, "insert", "a", 1}}));
  EXPECT_EQ(records_rearm_queued(moved), 0);
  EXPECT_EQ(records_up(&rec_first), nullptr);
}

// A firing played again by two jumps in a row, before the script it
// inserts has played in between: the line that script queues later takes
// back the place its first copy had among the records of its time, before
// the record another play added there after it.
TEST_F(Records, AFamilyQueuedAnewTwiceKeepsItsLaterRecordsPlaces) {
  const uint32_t line = records_hold(record_place(1000, "trigger", "time,...", 0));
  auto fire = [line] {
    const records_adding_as by(records_held(line));
    return records_hold(record_place(1000, "insert", "n", 0));
  };
  auto play_insert = [](uint32_t insert) {
    const records_adding_as by(records_held(insert));
    record_add(3000, "source", "first", 0);
  };
  play_insert(fire());
  {
    const records_adding_as by(record_place(2000, "cmd", "other", 0));
    record_add(3000, "source", "second", 0);
  }
  records_drop_queued(records_held(line));
  fire();
  records_drop_queued(records_held(line));
  play_insert(fire());
  std::vector<std::string> at_3000;
  for (const rec_row& r : list_rows())
    if (std::get<0>(r) == 3000) at_3000.push_back(std::get<2>(r));
  EXPECT_EQ(at_3000, (std::vector<std::string>{"first", "second"}));
}

// The scripts a jump looks up by time, in list order and backward, in a
// list that rises in time (an index) and in one a records text left out of
// order (a walk of the list): the same records either way.
TEST_F(Records, ScriptsByTimeInListOrder) {
  const auto seen = [](int64_t lo, int64_t hi, bool backward) {
    std::string out;
    records_scripts_each(lo, hi, backward, [&out](event_record* r) {
      out += std::string(r->args) + " ";
      return true;
    });
    return out;
  };
  records_load_text("00:00:01.000,insert,a\n00:00:02.000,insert+,b\n00:00:02.000,log,c\n00:00:02.000,insert_rand,d\n");
  record_add(3000, "insert", "e", 0);
  EXPECT_EQ(seen(1000, 3000, false), "a b d ");
  EXPECT_EQ(seen(2000, 4000, true), "e d b ");
  records_load_text("00:00:03.000,insert,e\n00:00:01.000,insert,a\n00:00:02.000,insert+,b\n");
  EXPECT_EQ(seen(1000, 3000, false), "a b ");
  EXPECT_EQ(seen(INT32_MIN, int64_t{INT32_MAX} + 1, true), "b a e ");
}

TEST_F(Records, ReadsRecordsText) {
  const std::string a200(200, 'a');
  struct {
    std::string text;
    std::vector<rec_row> rows;
  } cases[] = {
      {"00:01:02.003,mixer,fader1,64", {{62003, "mixer", "fader1,64", 0}}},
      {"MIXER,Fader1", {{0, "mixer", "fader1", 0}}},
      {"00:00:01.000,a\n+500,nop\nb", {{1000, "a", "-", 0}, {1500, "nop", "-", 0}, {1500, "b", "-", 0}}},
      {"00:00:07.000\n", {{0, "00:00:07.000", "-", 0}}},
      {"# note\n\n; x,y\n   \nz", {{0, "z", "-", 0}}},
      {"a,1\r\nb\r\n", {{0, "a", "1", 0}, {0, "b", "-", 0}}},
      {"00:00:01.000, mixer ,x", {{1000, " mixer ", "x", 0}}},
      {"nop\nEOF", {{0, "nop", "-", 0}, {0, "eof", "-", 0}}},
      {a200, {{0, std::string(127, 'a'), "-", 0}, {0, std::string(73, 'a'), "-", 0}}},
      {"00:00:01.000,a\n+250\nb", {{1000, "a", "-", 0}, {1250, "b", "-", 0}}},
      // times wrap around at 32 bits instead of overflowing
      {"+2147483647\n+2,a\n\xff\xff:\xff\xff:\xff\xff.\xff\xff\xff,b",
       {{-2147483647, "a", "-", 0}, {-253814615, "b", "-", 0}}},
      {"$define,beat,480\n+$beat,nop\n$define, beat ,10\n+$beat,x",
       {{0, "$define", "beat,480", 1}, {480, "nop", "-", 0}, {480, "$define", " beat ,10", 1},
        {960, "x", "-", 0}}},
  };
  for (auto& c : cases) {
    records_reset();
    EXPECT_EQ(records_load_text(c.text.c_str()), 1);
    EXPECT_EQ(list_rows(), c.rows) << c.text;
  }
}

TEST_F(Records, LoadEmptiesTheListButKeepsMacros) {
  records_load_text("$define,x,5\na\nb");
  records_load_text("+$x,c");
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{5, "c", "-", 0}}));
}

TEST_F(Records, DefineValues) {
  define_add("beat", 480);
  define_add("beat", 7);  // takes a row, changes nothing
  struct {
    const char* text;
    int value;
  } cases[] = {{"$beat", 480}, {"+$beat", 480}, {"-$beat", -480}, {"$none", 0}, {"12x", 12},
               {"-7", -7},     {"+7", 7},       {"", 0},           {"beat", 0}, {"--$beat", 0}};
  for (auto& c : cases) EXPECT_EQ(define_value(c.text), c.value) << c.text;
  EXPECT_EQ(define_value_clamped("$beat", 0, 100), 100);
  EXPECT_EQ(define_value_clamped("-$beat", 0, 100), 0);
  EXPECT_EQ(define_value_clamped("50", 0, 100), 50);
  define_add("min", -2147483647 - 1);
  EXPECT_EQ(define_value("-$min"), -2147483647 - 1);  // wraps, as a 32-bit negation does
  EXPECT_EQ(define_exists("$beat"), 1);
  EXPECT_EQ(define_exists("beat"), 0);
}

TEST_F(Records, DefineTableHoldsLongNamesAndStopsAt128Rows) {
  const std::string longname(80, 'm');
  define_add(longname.c_str(), 33);
  EXPECT_EQ(define_value(("$" + longname).c_str()), 33);
  EXPECT_EQ(define_value(("$" + longname.substr(0, 62)).c_str()), 0);
  for (int i = 1; i < DEFINE_ROWS; ++i) define_add(("n" + std::to_string(i)).c_str(), i);
  EXPECT_EQ(define_value("$n127"), 127);
  define_add("late", 5);
  EXPECT_EQ(define_value("$late"), 0);
  EXPECT_EQ(define_exists("$late"), 0);
}

TEST_F(Records, TimeStamps) {
  char out[REC_STAMP_SIZE];
  struct {
    int ms;
    const char* text;
  } cases[] = {{0, "00:00:00.000"}, {62003, "00:01:02.003"}, {86399999, "23:59:59.999"},
               {90000000, "25:00:00.000"}, {360000000, "100:00:00.000"}};
  for (auto& c : cases) {
    rec_time_format(out, c.ms);
    EXPECT_STREQ(out, c.text);
  }
  EXPECT_EQ(rec_is_time_stamp("00:01:02.003"), 1);
  EXPECT_EQ(rec_is_time_stamp("ab:cd:ef.ghi"), 1);  // digits are not tested
  EXPECT_EQ(rec_is_time_stamp("00:01:02.00"), 0);
  EXPECT_EQ(rec_is_time_stamp("100:00:00.000"), 0);
  EXPECT_EQ(rec_time_parse("00:01:02.003"), 62003);
  EXPECT_EQ(rec_time_parse("00:00:0a.000"), 49000);  // 'a' counts as 49
  EXPECT_EQ(rec_time_parse("00:02"), 120000);         // missing places read as '0'
}

TEST_F(RecordsFile, SaveWritesEveryRecordAndEof) {
  records_save("rec.lvt");
  EXPECT_EQ(read_text("dat/rec.lvt"), "EOF");

  const std::string long_args(120, 'x');
  record_add(62003, "mixer", "fader1,64", 1);
  record_add(70000, "nop", nullptr, 0);
  record_add(360000000, "late", long_args.c_str(), 0);
  records_save("rec.lvt");
  EXPECT_EQ(read_text("dat/rec001.lvt"),
            "00:01:02.003,mixer,fader1,64\r\n00:01:10.000,nop\r\n100:00:00.000,late," + long_args + "\r\nEOF");
  struct stat st{};
  ASSERT_EQ(::stat("dat/rec001.lvt", &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(read_text("dat/rec.lvt"), "EOF");  // the first file stays as it was

  // Read back: the hundred-hour stamp is no longer a time stamp, and the
  // 139-character line comes back as 127 characters and the rest.
  records_load_text(read_text("dat/rec001.lvt").c_str());
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{62003, "mixer", "fader1,64", 0},
                                               {70000, "nop", "-", 0},
                                               {70000, "100:00:00.000", "late," + long_args.substr(0, 108), 0},
                                               {70000, long_args.substr(0, 12), "-", 0},
                                               {70000, "eof", "-", 0}}));
}

TEST_F(RecordsFile, SaveFailureIsReported) {
  log_capture cap;
  records_save("no_such_folder\\rec.lvt");
  EXPECT_TRUE(cap.has("error saving records to no_such_folder\\rec.lvt"));
}

TEST_F(Records, CutAfter) {
  struct {
    int t;
    std::vector<int> left;
  } cases[] = {{5, {}}, {30, {10, 20, 30}}, {99, {10, 20, 30}}, {15, {10}}, {20, {10, 20}}};
  for (auto& c : cases) {
    records_reset();
    for (int t : {10, 20, 30}) record_add(t, "x", "1", 0);
    records_cut_after(c.t);
    std::vector<int> times;
    for (auto& r : list_rows()) times.push_back(std::get<0>(r));
    EXPECT_EQ(times, c.left) << "cut after " << c.t;
    record_add(25, "y", nullptr, 0);  // the list goes on working
    EXPECT_EQ(list_rows().size(), c.left.size() + 1);
  }
}

TEST_F(Records, FindCmd) {
  EXPECT_EQ(records_find_cmd("start"), -1);
  records_load_text("a\n00:00:02.000,start\n00:00:03.000,start");
  EXPECT_EQ(records_find_cmd("start"), 2000);
  EXPECT_EQ(records_find_cmd("sta"), -1);
}

// Lists are given as (time, done) pairs; the result as the done flags (a
// skip passes records over without marking them).
TEST_F(Records, DoneFlagPasses) {
  using pairs = std::vector<std::pair<int, int>>;
  struct {
    const char* op;
    int t;
    pairs list;
    std::vector<int> done;
  } cases[] = {
      {"skip", 20, {{10, 0}, {20, 0}, {30, 0}}, {1, 1, 0}},
      {"skip", 5, {{10, 0}, {20, 1}}, {0, 1}},
      {"rearm", 20, {{10, 1}, {20, 1}, {30, 1}}, {1, 0, 0}},
      {"rearm", 40, {{10, 1}, {30, 0}}, {1, 0}},
  };
  for (auto& c : cases) {
    records_reset();
    for (auto& [t, d] : c.list) record_add(t, "x", nullptr, static_cast<uint8_t>(d));
    if (std::string(c.op) == "skip") records_skip_until(c.t);
    else records_rearm_from(c.t);
    std::vector<int> done;
    for (const event_record* r = &rec_first; r != rec_head; r = r->next) done.push_back(records_is_done(r));
    EXPECT_EQ(done, c.done) << c.op << " " << c.t;
  }
}

TEST_F(Records, PurgeDoneAndDropNodes) {
  using pairs = std::vector<std::pair<int, int>>;
  struct {
    pairs list;
    std::vector<int> left;
  } cases[] = {
      {{{10, 1}, {20, 1}, {30, 0}, {40, 1}}, {10, 30, 40}},
      {{{10, 0}, {20, 1}, {30, 1}}, {10, 20, 30}},
      {{{10, 1}, {20, 1}, {30, 1}}, {10}},
      {{{10, 1}, {20, 0}}, {10, 20}},
  };
  for (auto& c : cases) {
    records_reset();
    for (auto& [t, d] : c.list) record_add(t, "x", nullptr, static_cast<uint8_t>(d));
    records_purge_done();
    std::vector<int> times;
    for (auto& r : list_rows()) times.push_back(std::get<0>(r));
    EXPECT_EQ(times, c.left);
  }
  records_drop_nodes();
  EXPECT_EQ(rec_head, &rec_first);
  EXPECT_EQ(rec_first.time, 10);  // fields kept
  record_add(5, "n", "1", 0);
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{5, "n", "1", 0}}));
}

TEST_F(Records, NoRecordStopsAddingButNotLoading) {
  rec_norecord = 1;
  record_add(10, "x", nullptr, 1);
  EXPECT_EQ(rec_head, &rec_first);
  records_load_text("a\nb");
  EXPECT_EQ(list_rows().size(), 2u);
}

TEST_F(Records, AllocationFailureStopsRecording) {
  for (int t : {10, 20, 30}) record_add(t, "x", "1", 0);
  const auto before = list_rows();
  log_capture cap;
  for (int t : {40, 15, 5}) {  // at the head, in the middle, before the first
    rec_enabled = 1;
    alloc_fail_next(1);
    record_add(t, "y", "2", 0);
    EXPECT_EQ(rec_enabled, 0);
    EXPECT_EQ(list_rows(), before);
  }
  EXPECT_TRUE(cap.has("Record ALLOC ERROR - stopping event recording"));
  record_add(50, "z", nullptr, 0);  // stays off
  EXPECT_EQ(list_rows(), before);
}

TEST_F(Records, MissingReplayEntryGivesEmptyList) {
  datapack_reset();
  record_add(10, "x", nullptr, 0);
  EXPECT_EQ(records_load("replay.lvt"), 0);
  EXPECT_EQ(rec_head, &rec_first);
}

}  // namespace
