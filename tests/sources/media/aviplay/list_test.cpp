/*
 * Feeds single list lines and whole list files to the parser and checks the clip table they leave,
 * along with the log, the list hash and the ini settings. Lines go straight to the line parser,
 * files through an opened asset as in a real load. The clip table, the placement of automatic
 * lines and the hash are global and carry over between reads, so tests that start over reset them
 * by hand first.
 */
#include "sources/media/aviplay/list.h"

#include <fcntl.h>

#include "plat/fs.h"
#include "tests/sources/media/aviplay/aviplay_fixture.h"

namespace aviplay_test {
namespace {

class AviList : public Aviplay {
 protected:
  void line(const std::string& l) { aviplay_list_line(l.c_str(), nullptr, aviplay_keys); }
  // Needs at least one clip: an empty table would give index -1.
  const avi_clip& last() { return avi_clip_table[avi_clip_count - 1]; }
  // Reads text as a list file.
  void read(const std::string& text) {
    touch("list.txt", text);
    asset_file list = asset_open((dir_ + "/list.txt").c_str());
    // A failed open leaves only this helper, since ASSERT returns from the function it stands in;
    // the calling test runs on.
    ASSERT_GE(list.fd, 0);
    aviplay_list_read(&list);
    asset_close(&list);
  }
};

TEST_F(AviList, ClipLinesWithTheirOptions) {
  std::filesystem::create_directories(dir_ + "/dat/aviplay/clips");
  touch("dat/aviplay/clips/a.avi");
  touch("dat/aviplay/beach.avi");
  line("3 q clips/a.avi noloop name=Intro midi_note=60 start_time=00:01:00.500 deinterlace even_field zoom_all");
  ASSERT_EQ(avi_clip_count, 1);
  const avi_clip& a = last();
  EXPECT_EQ(a.bank, 3);
  EXPECT_EQ(a.key, 'Q');
  // Only the added folder has backslashes; the slash written in the line stays.
  EXPECT_STREQ(a.path, "dat\\aviplay\\clips/a.avi");
  EXPECT_STREQ(a.thumbnail_path, "dat\\aviplay\\clips/a.avi.tga");
  EXPECT_EQ(a.loop, 0);
  EXPECT_STREQ(a.name, "intro");
  EXPECT_EQ(a.midi_note, 60);
  EXPECT_EQ(a.midi, 60);  // "midi_note=" begins with "midi" and has '='
  // 1 minute and 0.5 seconds in milliseconds: 60000 + 500.
  EXPECT_EQ(a.start_time, 60500);
  EXPECT_EQ(a.end_time, -1);
  EXPECT_EQ((std::vector<int>{a.deinterlace, a.field, a.zoom_all, a.nostretch, a.preload}),
            (std::vector<int>{1, 1, 1, 0, 0}));
  EXPECT_EQ(aviplay_bank_counts[3], 1);

  line("7 w beach.avi preload sound=s.wav group=g1");
  EXPECT_STREQ(last().name, "beach");
  EXPECT_EQ(last().preload, 1);
  EXPECT_EQ(last().has_sound, 1);
  EXPECT_STREQ(last().sound, "dat\\aviplay\\s.wav");
  EXPECT_STREQ(last().group, "g1");

  // Values are cut to fit their fields.
  const std::string n31(31, 'n'), n32(32, 'n');
  line("1 e beach.avi name=" + n31);
  EXPECT_EQ(std::string(last().name), n31);
  line("1 r beach.avi name=" + n32 + " next=" + n32);
  EXPECT_EQ(std::string(last().name), n31);
  EXPECT_EQ(std::string(last().next), n31);
  const std::string s127 = std::string(115, 's'), s128 = std::string(116, 's');  // 12 + 115 = 127
  line("1 t beach.avi sound=" + s127);
  EXPECT_EQ(std::string(last().sound), "dat\\aviplay\\" + s127);
  line("1 y beach.avi sound=" + s128 + " name=" + std::string(300, 'z'));
  EXPECT_EQ(std::string(last().sound), "dat\\aviplay\\" + s127);
  EXPECT_EQ(std::string(last().name), std::string(31, 'z'));
  EXPECT_TRUE(logged.empty());
}

TEST_F(AviList, LinesThatAddNothing) {
  // The file exists, so the two bank cases can fail only by their bank number.
  touch("dat/aviplay/ab.avi");
  touch("dat/aviplay/abc");
  struct Case {
    const char* text;
    const char* line;  // logged, or null
  } cases[] = {
      {"3 q gone.avi", "AVIPLAY: aviplay\\gone.avi does not exists!"},
      {"150 q ab.avi", "AVIPLAY: bank 150 out of range"},
      {"-1 q ab.avi", "AVIPLAY: bank -1 out of range"},
      {"3 q", nullptr},  // no file
  };
  for (const Case& c : cases) {
    logged.clear();
    line(c.text);
    EXPECT_EQ(avi_clip_count, 0) << c.text;
    EXPECT_EQ(logged, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.text;
  }
  // A name of up to four characters is kept whole.
  line("2 a abc");
  ASSERT_EQ(avi_clip_count, 1);
  EXPECT_STREQ(last().name, "abc");
}

TEST_F(AviList, AutomaticPlacementOnBanks) {
  touch("dat/aviplay/x.avi");
  struct Case {
    // Numbers out of range still end in a bank from 0 to 99: into_bank takes 150 to 50 and -3 to
    // 0, while bank_free holds 250 at 99.
    const char* directive;
    int bank;
  } cases[] = {{"into_bank=150", 50}, {"into_bank=-3", 0}, {"bank_free=250", 99}};
  for (const Case& c : cases) {
    avi_clip_reset();
    aviplay_list_reset();
    line(c.directive);
    EXPECT_EQ(avi_clip_count, 0);
    line("_ _ x.avi");
    ASSERT_EQ(avi_clip_count, 1) << c.directive;
    EXPECT_EQ(last().bank, c.bank) << c.directive;
    EXPECT_EQ(last().key, 'Q');
  }

  avi_clip_reset();
  aviplay_list_reset();
  line("5 w x.avi");  // taken by hand: automatic lines skip it
  line("bank_free=5");
  // A bank has 26 keys and W is taken, so 25 of these lines fill bank 5 as entries 1 to 25; the
  // other two go on to bank 6, starting at Q again.
  for (int k = 0; k < 27; k++) line("_ _ x.avi");
  ASSERT_EQ(avi_clip_count, 28);
  EXPECT_EQ(avi_clip_table[1].key, 'Q');
  EXPECT_EQ(avi_clip_table[2].key, 'E');
  EXPECT_EQ(avi_clip_table[25].key, 'M');
  EXPECT_EQ(avi_clip_table[25].bank, 5);
  EXPECT_EQ(avi_clip_table[26].bank, 6);
  EXPECT_EQ(avi_clip_table[26].key, 'Q');

  // A full fill bank drops automatic lines.
  line("into_bank=5");
  line("_ _ x.avi");
  // Unlike bank_free, into_bank does not move on to the next bank when the keys run out.
  EXPECT_EQ(avi_clip_count, 28);
}

// A wildcard line searches the folder once for all its matches.
TEST_F(AviList, AWildcardSearchesOnce) {
  // 30 matches are more than one bank's 26 keys, so the single search has to serve a change of
  // bank too. Numbers from 100 keep name order equal to number order.
  for (int k = 0; k < 30; ++k) touch("dat/aviplay/c" + std::to_string(100 + k) + ".avi");
  const int64_t searches = fs_dir_searches;
  read("_ _ *.avi\n");
  EXPECT_EQ(fs_dir_searches - searches, 1);
  ASSERT_EQ(avi_clip_count, 30);
  EXPECT_STREQ(avi_clip_table[29].path, "dat\\aviplay\\c129.avi");
}

TEST_F(AviList, ReadingWildcardsCommentsAndHash) {
  for (const char* f : {"c.avi", "a.avi", "b.avi", "b.txt"}) touch(std::string("dat/aviplay/") + f);
  // The manual line for a.avi lies inside the block comment, and the text after its end mark is
  // dropped too; otherwise there would be a fourth clip. The files were made out of order, yet the
  // matches arrive sorted by name.
  read("# note\n/* block\n3 q a.avi\n*/ end\n_ _ *.avi preload\n");
  ASSERT_EQ(avi_clip_count, 3);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(avi_clip_table[i].path, std::string("dat\\aviplay\\") + char('a' + i) + ".avi");
    EXPECT_EQ(avi_clip_table[i].preload, 1);
    EXPECT_EQ(avi_clip_table[i].key, aviplay_keys[i]);
  }

  struct Case {
    const char* text;
    uint32_t hash;
  } hashes[] = {{"abc", 0x03F51077u}, {"abc\n", 0x03F51077u}};
  for (const Case& c : hashes) {
    // Cleared so that nothing hashed by an earlier read enters the result. Both texts then give
    // one value, as a final line break does not count.
    aviplay_list_hash = 0;
    read(c.text);
    EXPECT_EQ(aviplay_list_hash, c.hash) << c.text;
  }
  // Comments count: one changed character changes the hash.
  aviplay_list_hash = 0;
  read("# x\nabc\n");
  const uint32_t h1 = aviplay_list_hash;
  aviplay_list_hash = 0;
  read("# y\nabc\n");
  EXPECT_NE(aviplay_list_hash, h1);

  // Long lines and quoted files with blanks stay inside their buffers.
  touch("dat/aviplay/my clip.avi");
  avi_clip_reset();
  read(std::string(4000, 'z') + "\n4 t \"my clip.avi\" name=" + std::string(200, 'k') + "\n");
  ASSERT_EQ(avi_clip_count, 1);
  EXPECT_STREQ(last().path, "dat\\aviplay\\my clip.avi");
  EXPECT_EQ(std::string(last().name), std::string(31, 'k'));
}

TEST_F(AviList, FullPathsKeepTheirCase) {
  std::filesystem::create_directories(dir_ + "/Clips");
  touch("Clips/Mixed.AVI");
  // A full path gets neither the dat\aviplay folder in front nor lower case, since a changed case
  // would miss the file where the file system tells cases apart.
  line("1 q " + dir_ + "/Clips/Mixed.AVI");
  ASSERT_EQ(avi_clip_count, 1);
  EXPECT_EQ(std::string(last().path), dir_ + "/Clips/Mixed.AVI");
  read("_ _ " + dir_ + "/Clips/*.AVI\n");
  // The table was not reset, so the match is added behind the first clip.
  ASSERT_EQ(avi_clip_count, 2);
  EXPECT_EQ(std::string(last().path), dir_ + "/Clips/Mixed.AVI");
}

TEST_F(AviList, LoadingReadsBothListsAndTheSettings) {
  touch("dat/aviplay/a.avi");
  touch("dat/aviplay/hd.txt", "1 q a.avi\n");
  touch("dat/aviplay/list.txt", "2 w a.avi\n");
  // With no settings only list.txt is read. An HD list is read before it, so bank 1 precedes bank
  // 2. A list set to none is skipped without a log line, a missing one is logged and the other
  // still loads. The fade time of 9000 is held at 5000.
  struct Case {
    std::vector<std::string> ini;
    std::vector<int> banks;
    std::vector<std::string> lines;
    int xfd, xfd_ms, bank_start;
  } cases[] = {
      {{}, {2}, {}, 0, 1000, 0},
      {{"aviplay_hd_list=hd.txt", "aviplay_xfd=", "aviplay_xfd_time=9000", "aviplay_bank_start=7"},
       {1, 2},
       {"AVIPLAY loading HD list aviplay\\hd.txt"},
       1, 5000, 7},
      {{"aviplay_hd_list=<none>", "aviplay_list=<none>"}, {}, {}, 0, 1000, 0},
      {{"aviplay_list=gone.txt"}, {}, {"AVIPLAY_LIST file aviplay\\gone.txt NOT found!"}, 0, 1000, 0},
      {{"aviplay_hd_list=gone.txt"},
       {2},
       {"AVIPLAY loading HD list aviplay\\gone.txt", "AVIPLAY_HD_LIST file aviplay\\gone.txt NOT found!"},
       0, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini.empty() ? "defaults" : c.ini[0]);
    ini_reset();
    aviplay_list_reset();
    logged.clear();
    for (const std::string& l : c.ini) ini_add_line(l.c_str());
    aviplay_load();
    std::vector<int> banks;
    for (int i = 0; i < avi_clip_count; i++) banks.push_back(avi_clip_table[i].bank);
    EXPECT_EQ(banks, c.banks);
    EXPECT_EQ(logged, c.lines);
    EXPECT_EQ(aviplay_xfd_flag, c.xfd);
    EXPECT_EQ(aviplay_xfd_ms, c.xfd_ms);
    EXPECT_EQ(aviplay_bank_start_value, c.bank_start);
  }
}

TEST_F(AviList, AFullTableStopsReadingAndHashing) {
  touch("dat/aviplay/a.avi");
  std::string text;
  // The remainder keeps the bank below 100 for any table size; many clips may share one bank and
  // key.
  for (int i = 0; i < AVI_CLIPS; i++) text += std::to_string(i % 100) + " q a.avi\n";
  read(text + "# after\n");
  EXPECT_EQ(avi_clip_count, AVI_CLIPS);
  const uint32_t full = aviplay_list_hash;
  aviplay_list_hash = 0;
  // Without this the second read would meet a table that is already full. Equal hashes then show
  // that the comment after the last clip was not hashed, although comments count while there is
  // room.
  avi_clip_reset();
  read(text);
  EXPECT_EQ(aviplay_list_hash, full);
}

}  // namespace
}  // namespace aviplay_test
