// Records files through the data pack: saved into the data folder, packed
// with the pack writer, and loaded and played back.
#include "core/base/asset.h"
#include "tests/core/script/script_fixture.h"

namespace {

using Replay = PackScriptTest;

TEST_F(Replay, SavedRecordsComeBackThroughThePack) {
  // With beat at 480 the mixer line falls at 1000 + 480 = 1480, so the saved list holds a time
  // that was worked out while loading.
  records_load_text("$define,beat,480\n00:00:01.000,src,s1,noise\n+$beat,mixer,fader1,64\nnop\n");
  record_add(90000, "key", "down,65", 1);
  const auto saved = list_rows();
  records_save("rec.lvt");
  EXPECT_EQ(records_load("rec.lvt"), 0);  // the data folder is not read
  EXPECT_EQ(rec_head, &rec_first);

  // The saved text goes into the pack under its bare name, without "dat/", because records_load
  // asks for it by that name.
  open_pack({{"rec.lvt", read_text("dat/rec.lvt")}});
  ASSERT_EQ(records_load("rec.lvt"), 1);
  auto rows = list_rows();
  ASSERT_EQ(rows.size(), saved.size() + 1);
  EXPECT_EQ(rows.back(), rec_row(90000, "eof", "-", 0));
  // Whole rows can't be compared because the done field may differ after loading, so time, command
  // and arguments are checked one by one.
  for (size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(std::get<0>(rows[i]), std::get<0>(saved[i]));
    EXPECT_EQ(std::get<1>(rows[i]), std::get<1>(saved[i]));
    EXPECT_EQ(std::get<2>(rows[i]), std::get<2>(saved[i]));
    EXPECT_EQ(std::get<3>(rows[i]), std::get<1>(saved[i]) == "$define");  // only $define lines come back done
  }
}

// What the fake interpreter saw: (clock, command, arguments or "-").
using exec_row = std::tuple<int, std::string, std::string>;
std::vector<exec_row> g_ran;
int g_clock;
void log_exec(event_record* r) { g_ran.emplace_back(g_clock, r->cmd, r->args ? r->args : "-"); }
int32_t no_trigger(event_record*) { return 0; }

TEST_F(Replay, ShowPlaysOverSuccessiveFrames) {
  open_pack({{"show\\replay.lvt",
              "# opening of the show\r\n"
              "$define,beat,500\r\n"
              "00:00:01.000,SRC,s1,noise\r\n"
              "+$beat,mixer,fader1,{for,0,100,50,1000}\r\n"
              "+$beat,nop\r\n"
              "00:00:03.000,mixer,fader2,64\r\n"
              "EOF"}});
  ASSERT_EQ(records_load("SHOW\\Replay.lvt"), 1);
  g_ran.clear();
  // 1499 and 1500 lie on both sides of the second record at 1000 + 500. The loop goes from 0 to
  // 100 by 50 over 1000 ms, so its values fall at 1500, 2000 and 2500, and 2400 must add nothing.
  for (int clock : {0, 1000, 1499, 1500, 2000, 2400, 2500, 3000, 3500}) {
    g_clock = clock;
    records_play(clock, &no_trigger, &log_exec);
  }
  // Commands arrive in lower case. At 2000 the nop runs before the loop's second value, and eof
  // takes the time of the last record, 3000.
  EXPECT_EQ(g_ran, (std::vector<exec_row>{{1000, "src", "s1,noise"},
                                          {1500, "mixer", "fader1,0"},
                                          {2000, "nop", "-"},
                                          {2000, "mixer", "fader1,50"},
                                          {2500, "mixer", "fader1,100"},
                                          {3000, "mixer", "fader2,64"},
                                          {3000, "eof", "-"}}));
}

}  // namespace
