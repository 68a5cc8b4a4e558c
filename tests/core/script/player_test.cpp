#include "core/script/player.h"

#include <random>
#include <set>

#include "tests/core/script/script_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// What the fake interpreter saw: (clock, command, arguments or "-").
using exec_row = std::tuple<int, std::string, std::string>;
struct fake_state {
  int clock = 0;
  std::vector<exec_row> log;
  void (*hook)(event_record* r) = nullptr;  // runs inside exec, after logging
};
fake_state fake;

void fake_exec(event_record* r) {
  fake.log.emplace_back(fake.clock, r->cmd, r->args ? r->args : "-");
  if (fake.hook) fake.hook(r);
}

int32_t fake_trigger(event_record* r) { return std::string(r->cmd) == "trigger"; }

void play(int clock) {
  fake.clock = clock;
  records_play(clock, &fake_trigger, &fake_exec);
}

std::vector<std::string> exec_args() {
  std::vector<std::string> out;
  for (auto& e : fake.log) out.push_back(std::get<2>(e));
  return out;
}

// Pending records as (time, arguments).
std::vector<std::pair<int, std::string>> pending() {
  std::vector<std::pair<int, std::string>> out;
  for (auto& r : list_rows())
    if (!std::get<3>(r)) out.emplace_back(std::get<0>(r), std::get<2>(r));
  return out;
}

class Player : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    fake = fake_state{};
  }
};

TEST_F(Player, CountedSequences) {
  struct {
    int at;
    const char* args;
    std::vector<std::string> now;
    std::vector<std::pair<int, std::string>> later;
  } cases[] = {
      {5000,
       "fader1,{for,0,100,10,1000}",
       {"fader1,0"},
       {{5100, "fader1,10"}, {5200, "fader1,20"}, {5300, "fader1,30"}, {5400, "fader1,40"},
        {5500, "fader1,50"}, {5600, "fader1,60"}, {5700, "fader1,70"}, {5800, "fader1,80"},
        {5900, "fader1,90"}, {6000, "fader1,100"}}},
      {0, "{for,100,0,25,400}", {"100"}, {{100, "75"}, {200, "50"}, {300, "25"}, {400, "0"}}},
      {0, "{for,0,10,3,0}", {"0", "3", "6", "9", "10"}, {}},
      {0, "v{ for , 0 , 3 , 1 , 30 }w", {"v0w"}, {{10, "v1w"}, {20, "v2w"}, {30, "v3w"}}},
      // operands beyond their ranges are clamped: step 512, duration 65536
      {0, "{for,0,20000,9999,99999}", {"0"}, {}},
      // step 0 runs the start value now and only adds the end record
      {0, "{for,0,10,0,100}", {"0"}, {{100, "10"}}},
      // start equal to end runs that value now and adds the end record
      {0, "{for,5,5,1,100}", {"5"}, {{100, "5"}}},
  };
  for (auto& c : cases) {
    records_reset();
    fake = fake_state{};
    record_add(c.at, "mixer", c.args, 0);
    play(c.at);
    EXPECT_EQ(exec_args(), c.now) << c.args;
    if (std::string(c.args) == "{for,0,20000,9999,99999}") {
      auto p = pending();
      ASSERT_EQ(p.size(), 20u);  // 0, 512, ..., 9728 now and later, then 10240
      EXPECT_EQ(p[0], std::make_pair(3276, std::string("512")));
      EXPECT_EQ(p.back(), std::make_pair(65536, std::string("10240")));
      continue;
    }
    EXPECT_EQ(pending(), c.later) << c.args;
  }
}

TEST_F(Player, RandomSequenceStaysBelowEachStep) {
  for (int end : {20, -20}) {
    records_reset();
    fake = fake_state{};
    record_add(0, "x", ("{f0r,0," + std::to_string(end) + ",1,0}").c_str(), 0);
    play(0);
    auto args = exec_args();
    ASSERT_EQ(args.size(), 21u);
    EXPECT_EQ(args[0], "0");
    for (int k = 1; k < 20; ++k) {
      int v = std::stoi(args[k]);
      EXPECT_GE(v, 0);
      EXPECT_LT(v, k);
    }
    EXPECT_EQ(args[20], std::to_string(end));
  }
}

TEST_F(Player, RandomAndStringGroups) {
  define_add("lo", 3);
  struct {
    const char* args;
    const char* out;
  } cases[] = {
      {"{rnd,6,1}", "{rnd,6,1}"},  {"{rnd,0,0}", "0"},       {"a{rnd,600,900}b", "a512b"},
      {"{rnd,-900,-600}", "-512"}, {"{rnd,$lo,$lo}", "3"},   {"{rnd,-$lo,-$lo}", "-3"},
      {"{bad,1,2}", "{bad,1,2}"},  {"}{rnd,1,1}", "}{rnd,1,1}"}, {"{rnd,1,1", "{rnd,1,1"},
      {"a;{rnd,1,2}", "a;{rnd,1,2}"}, {"log,{str,title}!", "log,!"},
  };
  for (auto& c : cases) {
    records_clear();
    fake = fake_state{};
    record_add(0, "x", c.args, 0);
    play(0);
    ASSERT_EQ(fake.log.size(), 1u);
    EXPECT_EQ(std::get<2>(fake.log[0]), c.out) << c.args;
  }
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    records_reset();
    fake = fake_state{};
    record_add(0, "x", "{rnd,1,6}", 0);
    play(0);
    seen.insert(std::get<2>(fake.log.at(0)));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(Player, StringVariables) {
  record_add(0, "log", "{str,title}!", 0);
  str_set("title", "hello");
  record_add(0, "log", "{str,title}!", 0);
  play(0);
  log_capture cap;
  str_set("title", "bye");
  EXPECT_TRUE(cap.has("replac"));
  record_add(0, "log", "<{str,title}>", 0);
  play(0);
  EXPECT_EQ(exec_args(), (std::vector<std::string>{"hello!", "hello!", "<bye>"}));

  for (int i = 1; i < STR_ROWS; ++i) str_set(("v" + std::to_string(i)).c_str(), "x");
  EXPECT_STREQ(str_get("v511"), "x");
  str_set("v512", "x");
  EXPECT_EQ(str_get("v512"), nullptr);
  str_set("title", "full");  // a full table changes nothing, not even a known name
  EXPECT_STREQ(str_get("title"), "bye");
}

TEST_F(Player, OneGroupPerPlay) {
  record_add(0, "x", "{for,0,2,1,0}-{rnd,7,7}", 0);
  play(0);
  EXPECT_EQ(exec_args(), (std::vector<std::string>{"0-{rnd,7,7}", "1-7", "2-7"}));
}

// Thirteen full-range sequences due in one pass add more than its budget.
TEST_F(Player, OnePassAddsAtMostItsBudget) {
  for (int i = 0; i < 13; ++i) record_add(0, "x", "{for,-10240,10240,1,0}", 0);
  log_capture cap;
  play(0);
  EXPECT_TRUE(cap.has("Record ALLOC ERROR - stopping event recording"));
  EXPECT_EQ(rec_enabled, 0);
  EXPECT_EQ(fake.log.size(), size_t(REC_PASS_ADD_MAX) + 13) << "what was added still plays in the pass";
  EXPECT_TRUE(pending().empty());
}

// A sequence whose records carry a further sequence group brings a whole
// sequence with each of its records: the line's records are counted before
// any is added, and past the line's bound recording stops at once.
TEST_F(Player, NestedSequencesAreBoundedBeforeTheyAdd) {
  // The slowest stored input: two full-range groups, over 400 million records.
  record_add(0, "x", "{for,0,10240,1,0}{for,0,10240,1,0}", 0);
  record_add(0, "y", "{for,0,3,1,0}", 0);
  log_capture cap;
  play(0);
  EXPECT_TRUE(cap.has("Record ALLOC ERROR - stopping event recording"));
  EXPECT_EQ(rec_enabled, 0);
  EXPECT_EQ(exec_args(), (std::vector<std::string>{"0{for,0,10240,1,0}", "0"}))
      << "the line runs with its first value; recording is off for the sequence behind it";
  // Small nested groups still expand in full, each in turn.
  records_reset();
  fake = fake_state{};
  record_add(0, "x", "{for,0,2,1,0}-{for,5,6,1,0}", 0);
  play(0);
  EXPECT_EQ(exec_args(), (std::vector<std::string>{"0-{for,5,6,1,0}", "1-5", "2-5", "1-6", "2-6"}));
  EXPECT_EQ(rec_enabled, 1);
}

TEST_F(Player, ExpansionKeepsItsTextLimits) {
  const std::string name(EXPAND_FIELD_MAX, 'n'), value(100, 'v'), a118(118, 'a');
  str_set(name.c_str(), value.c_str());
  struct {
    std::string args, out;
  } cases[] = {
      // The name is read to its 31st character; the text is cut to 79.
      {"<{str," + name + "xyz}>", "<" + value.substr(0, 78)},
      {a118 + "{rnd,1,1}", std::string(79, 'a')},
      // A group that ends past the 127th character is not seen.
      {"aa" + a118 + "{rnd,1,1}", "aa" + a118 + "{rnd,1,1}"},
  };
  for (auto& c : cases) {
    records_clear();
    fake = fake_state{};
    record_add(0, "x", c.args.c_str(), 0);
    play(0);
    ASSERT_EQ(fake.log.size(), 1u);
    EXPECT_EQ(std::get<2>(fake.log[0]), c.out) << c.args;
  }
  records_clear();
  fake = fake_state{};
  record_add(0, "x", (a118.substr(18) + "{for,1,2,1,0}").c_str(), 0);
  play(0);
  EXPECT_EQ(exec_args(), (std::vector<std::string>{std::string(79, 'a'), std::string(79, 'a')}));
}

TEST_F(Player, DueRecordsAndTriggers) {
  record_add(1000, "a", nullptr, 0);
  record_add(1000, "trigger", "x", 0);
  record_add(1001, "b", nullptr, 0);
  record_add(999, "done", nullptr, 1);
  play(1000);
  EXPECT_EQ(fake.log, (std::vector<exec_row>{{1000, "a", "-"}}));
  EXPECT_EQ(pending(), (std::vector<std::pair<int, std::string>>{{1001, "-"}}));
  play(1001);
  play(1001);
  EXPECT_EQ(fake.log.size(), 2u);
  EXPECT_EQ(std::get<1>(fake.log[1]), "b");
}

TEST_F(Player, NoRecordRunsOnlyTheFirstValue) {
  record_add(0, "x", "{for,0,10,1,100}", 0);
  rec_norecord = 1;
  play(100);
  EXPECT_EQ(exec_args(), (std::vector<std::string>{"0"}));
  EXPECT_TRUE(pending().empty());
}

// Commands that change the list while the pass walks it.
TEST_F(Player, CommandsThatReleaseOrAddRecords) {
  struct {
    const char* name;
    void (*hook)(event_record* r);
    std::vector<std::string> ran;
    std::vector<std::string> left;  // commands of the list afterwards
  } cases[] = {
      {"cut below the current record",
       [](event_record* r) {
         if (std::string(r->cmd) == "cut") records_cut_after(5);
       },
       {"w", "cut"},
       {"w"}},
      {"clear and add due records",
       [](event_record* r) {
         if (std::string(r->cmd) != "w") return;
         records_clear();
         record_add(0, "n1", nullptr, 0);
         record_add(0, "n2", nullptr, 0);
       },
       {"w", "n1", "n2"},
       {"n1", "n2"}},
      {"add due records behind",
       [](event_record* r) {
         if (std::string(r->cmd) == "cut") record_add(30, "late", nullptr, 0);
         if (std::string(r->cmd) == "late") record_add(30, "later", nullptr, 0);
         if (std::string(r->cmd) == "later") record_add(0, "early", nullptr, 0);
       },
       {"w", "cut", "y", "z", "late", "later"},
       {"w", "early", "cut", "y", "z", "late", "later"}},  // "early" waits for the next pass
      {"clear, add, then cut again",
       [](event_record* r) {
         if (std::string(r->cmd) != "cut") return;
         records_cut_after(0);
         record_add(5, "n1", nullptr, 0);
         records_clear();
         record_add(5, "n2", nullptr, 0);
       },
       {"w", "cut", "n2"},
       {"n2"}},
      {"purge the done records",
       [](event_record* r) {
         if (std::string(r->cmd) == "cut") records_purge_done();
       },
       {"w", "cut", "y", "z"},
       {"w", "y", "z"}},
      {"drop every record",
       [](event_record* r) {
         if (std::string(r->cmd) == "w") records_drop_nodes();
       },
       {"w"},
       {}},
  };
  for (auto& c : cases) {
    records_reset();
    fake = fake_state{};
    fake.hook = c.hook;
    record_add(0, "w", nullptr, 0);
    record_add(10, "cut", nullptr, 0);
    record_add(20, "y", nullptr, 0);
    record_add(30, "z", nullptr, 0);
    play(30);
    std::vector<std::string> ran, left;
    for (auto& e : fake.log) ran.push_back(std::get<1>(e));
    for (auto& r : list_rows()) left.push_back(std::get<1>(r));
    EXPECT_EQ(ran, c.ran) << c.name;
    EXPECT_EQ(left, c.left) << c.name;
  }
}

// Records of one time play in the order they came, whatever their times
// around them, records added during the pass, a loop back or a records text
// left out of order.
TEST_F(Player, RecordsOfEqualTimesKeepTheirOrder) {
  struct {
    const char* name;
    const char* text;  // a records text, or null for the records added below
    std::vector<std::string> first, again;  // commands of a pass at 100, and after a loop back to 50
  } cases[] = {
      {"added", nullptr, {"p", "a", "b", "c", "e"}, {"early", "a", "b", "d", "c", "e", "e"}},
      {"out of order text",
       "00:00:00.100,a\n00:00:00.050,p\n00:00:00.100,b\n00:00:00.100,e\n00:00:00.200,z\n00:00:00.100,c\n",
       {"a", "p", "b", "e", "c", "e"},
       {"early", "early", "a", "b", "e", "c", "e", "e"}},
  };
  for (auto& c : cases) {
    records_reset();
    fake = fake_state{};
    if (c.text) {
      records_load_text(c.text);
    } else {
      record_add(100, "a", nullptr, 0);
      record_add(50, "p", nullptr, 0);
      record_add(100, "b", nullptr, 0);
      record_add(100, "d", nullptr, 1);  // recorded live
      record_add(100, "c", nullptr, 0);
      record_add(200, "z", nullptr, 0);
    }
    fake.hook = [](event_record* r) {
      if (std::string(r->cmd) == "a" && !r->args) record_add(100, "e", "x", 0);
      if (std::string(r->cmd) == "e") record_add(50, "early", nullptr, 0);
    };
    play(100);
    std::vector<std::string> ran;
    for (auto& e : fake.log) ran.push_back(std::get<1>(e));
    EXPECT_EQ(ran, c.first) << c.name;
    fake.log.clear();
    records_rearm_from(100);  // the loop of the live control
    play(50);
    play(100);
    ran.clear();
    for (auto& e : fake.log) ran.push_back(std::get<1>(e));
    EXPECT_EQ(ran, c.again) << c.name;
  }
}

// A pass looks at the records that are due and the first one that is not,
// not at the records played before it nor at those of the times to come.
TEST_F(Player, APassLooksOnlyAtWhatIsDue) {
  for (int i = 0; i < 1000; ++i) record_add(i, "x", nullptr, 0);
  for (int i = 0; i < 1000; ++i) record_add(5000 + i, "later", nullptr, 0);
  play(999);
  ASSERT_EQ(fake.log.size(), 1000u);
  auto pass_steps = [](int clock) {
    const int64_t before = records_walk_steps();
    play(clock);
    return records_walk_steps() - before;
  };
  EXPECT_LE(pass_steps(1000), 2);  // the last one played, then the first not due
  EXPECT_LE(pass_steps(1001), 1);
  // A sequence spreads its records among the waiting ones; each pass looks
  // at the few that are due.
  record_add(1002, "s", "{for,0,100,1,1000}", 0);
  for (int clock = 1002; clock < 1100; clock += 17) EXPECT_LE(pass_steps(clock), 40) << clock;
  // Live recording adds played records at the clock, ahead of the next
  // pass's start.
  play(1100);
  for (int i = 0; i < 500; ++i) record_add(1100, "live", nullptr, 1);
  EXPECT_LE(pass_steps(1101), 1);
  // A loop back plays again from there.
  records_rearm_from(500);
  fake = fake_state{};
  play(600);
  EXPECT_EQ(fake.log.size(), 101u);
  EXPECT_LE(pass_steps(601), 3);
}

// The records a record's play adds are its family, with those their plays
// add; a sequence's later steps belong to whatever added the record that
// holds it. Played again, a record re-arms its family wherever it lies,
// and the passes after play it in list order; nothing is added twice. A
// jump back inside a walk plays nothing it moved past the new time.
TEST_F(Player, ARecordPlayedAgainReArmsWhatItsPlayAdded) {
  fake.hook = [](event_record* r) {
    if (std::string(r->cmd) == "p") {
      record_add(r->time, "c", "{for,0,2,1,100}", 0);  // steps at 1050 and 1100
      record_add(r->time - 500, "early", nullptr, 0);  // before the walk: the next pass
    }
  };
  record_add(1000, "p", nullptr, 0);
  record_add(1000, "other", nullptr, 0);
  play(2000);
  play(2000);
  const event_record *p = nullptr, *c = nullptr;
  for (const event_record* r = &rec_first; r != rec_head; r = r->next) {
    if (std::string(r->cmd) == "p") p = r;
    if (!c && std::string(r->cmd) == "c") c = r;
  }
  ASSERT_TRUE(p && c);
  EXPECT_EQ(exec_args(), (std::vector<std::string>{"-", "-", "0", "1", "2", "-"}));
  const size_t length = list_rows().size();
  ASSERT_EQ(length, 6u);
  event_record stray{1000, nullptr, nullptr, 1, nullptr, nullptr};  // outside the list
  EXPECT_EQ(records_rearm_queued(&stray), 0);
  EXPECT_EQ(records_rearm_queued(c), 0);  // its steps are p's
  EXPECT_EQ(records_rearm_queued(p), 4);
  EXPECT_EQ(pending(), (std::vector<std::pair<int, std::string>>{
                           {500, "-"}, {1000, "0"}, {1050, "1"}, {1100, "2"}}));
  fake = fake_state{};
  play(2000);
  EXPECT_EQ(exec_args(), (std::vector<std::string>{"-", "0", "1", "2"}));
  EXPECT_EQ(list_rows().size(), length);

  // A jump back to 1050 in the walk of 2000: the records it re-arms at 1050
  // and later wait for the clock.
  fake.hook = [](event_record* r) {
    if (std::string(r->cmd) != "jump") return;
    records_rearm_from(1050);
    records_walk_play_on_at(1050);
  };
  record_add(2000, "jump", nullptr, 0);
  record_add(2000, "after", nullptr, 0);
  fake = fake_state{fake.clock, {}, fake.hook};
  play(2000);
  EXPECT_EQ(exec_args(), (std::vector<std::string>{"-"}));
  play(1060);
  EXPECT_EQ(exec_args(), (std::vector<std::string>{"-", "1"}));
}

// The pass as it was before it learnt where to start and stop: the whole
// list, from rec_first to the write head, each record played unless done
// (or passed over by a skip). The reference of the next test.
void full_walk_play(int32_t clock, rec_trigger_fn trigger_fn, rec_exec_fn exec_fn) {
  if (rec_head == &rec_first || !records_walk_begin()) return;
  for (event_record* r = &rec_first; r != rec_head;) {
    if (records_is_done(r) || r->time > clock) {
      r = r->next;
      continue;
    }
    r = records_play_one(r, trigger_fn, exec_fn);
    clock = records_walk_clock(clock);
  }
  records_walk_end();
}

// A seeded show of additions (due, behind, of the same time, played),
// sequences, loops back, skips, cuts, purges and out-of-order texts, before
// and inside passes. Every choice comes from one generator, so two runs
// stay alike for as long as they play alike.
struct show_state {
  std::mt19937 rng;
  int clock = 0, names = 0;
  std::vector<std::string> ran;
};
show_state show;

int show_pick(int n) { return static_cast<int>(show.rng() % static_cast<unsigned>(n)); }

void show_add(int32_t t, uint8_t done) {
  const char* args[] = {nullptr, "v", "{for,0,6,1,40}", "{for,0,3,1,0}", "{f0r,0,9,2,30}", "a;b"};
  const std::string cmd = "r" + std::to_string(show.names++);
  record_add(t, cmd.c_str(), args[show_pick(6)], done);
}

void show_exec(event_record* r) {
  show.ran.push_back(std::to_string(show.clock) + " " + r->cmd + " " + (r->args ? r->args : "-"));
  switch (show_pick(24)) {
    case 0: show_add(show.clock - show_pick(60), 0); break;  // due, maybe behind
    case 1: show_add(r->time, 0); break;                     // the same time: met in this pass
    case 2: show_add(show.clock + show_pick(80), 0); break;  // maybe due later
    case 3: show_add(r->time - 1 - show_pick(20), 0); break; // behind: the next pass
    case 4: show_add(show.clock, 1); break;                  // recorded live
    case 5: {  // a jump back in the walk
      const int32_t t = show.clock - show_pick(100);
      records_rearm_from(t);
      records_walk_play_on_at(t);
      break;
    }
    case 6: records_skip_until(show.clock + show_pick(50) - 25); break;
    case 7:
      if (show_pick(8) == 0) records_cut_after(show.clock + show_pick(200));
      break;
    default: break;
  }
}

int32_t show_trigger(event_record* r) { return r->cmd[1] == '7'; }

// What plays and the list left, as text rows.
std::vector<std::string> run_show(uint32_t seed, void (*play_fn)(int32_t, rec_trigger_fn, rec_exec_fn)) {
  records_reset();
  crt_srand(seed);
  show = show_state{};
  show.rng.seed(seed);
  for (int step = 0; step < 300; ++step) {
    switch (show_pick(40)) {
      case 0:  // a goto back
        show.clock -= show_pick(300);
        records_rearm_from(show.clock);
        break;
      case 1: show.clock -= show_pick(100); break;  // time going back alone
      case 2: records_skip_until(show.clock + show_pick(100)); break;
      case 3: records_cut_after(show.clock + show_pick(300)); break;
      case 4: records_purge_done(); break;
      case 5:
        records_load_text("00:00:00.300,t0\n00:00:00.100,t1,{for,0,4,1,50}\n$define,k,3\n+20,t2\n"
                          "00:00:00.100,t3\n00:00:00.050,t4\n");
        break;
      case 6: show_add(show.clock + show_pick(400) - 200, show_pick(5) == 0); break;
      default: break;
    }
    for (int k = show_pick(3); k > 0; --k) show_add(show.clock + show_pick(300), show_pick(8) == 0);
    play_fn(show.clock, &show_trigger, &show_exec);
    show.clock += show_pick(40);
  }
  std::vector<std::string> out = std::move(show.ran);
  for (auto& r : list_rows())
    out.push_back(std::to_string(std::get<0>(r)) + " " + std::get<1>(r) + " " + std::get<2>(r) + " " +
                  std::to_string(std::get<3>(r)));
  return out;
}

TEST_F(Player, PlaysInTheOrderOfTheFullWalk) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const auto want = run_show(seed, &full_walk_play);
    const auto got = run_show(seed, [](int32_t clock, rec_trigger_fn t, rec_exec_fn e) { records_play(clock, t, e); });
    ASSERT_GT(want.size(), 300u) << seed;
    EXPECT_EQ(got, want) << "seed " << seed;
  }
}

}  // namespace
