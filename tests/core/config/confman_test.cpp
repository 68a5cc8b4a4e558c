/*
 * Runs list files through the whole path: texts are packed into a data pack in a scratch folder,
 * opened through a list descriptor and read row by row into variables that the column tables point
 * at. Those tables and descriptors are global, so a test first sets the destinations, then opens,
 * reads and closes. A row overwrites just the fields it parses; whatever it does not reach keeps
 * the value of the row before, and many of the expected values rest on that. Saving goes the other
 * way, with a callback filling the variables for each row.
 */
#include "core/config/confman.h"

#include <string>

#include "core/config/ini.h"
#include "tests/core/base/pack_fixture.h"

namespace {

using namespace pack_test;

class confman : public scratch {
 protected:
  // The base goes first, as it enters the empty folder and resets the pack and log state.
  void SetUp() override {
    scratch::SetUp();
    confman_reset();
    ini_reset();
  }
  void TearDown() override {
    // Undone in reverse: the list state is reset before the base resets the packs and removes the
    // folder.
    confman_reset();
    ini_reset();
    scratch::TearDown();
  }
  // Packs the list texts under their names and opens the pack.
  void pack_lists(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<pack_item> items;
    for (const auto& f : files) items.push_back({f.first, bytes_of(f.second), PACK_FORM_PACKED});
    // The pack lies in the current folder, which is the scratch folder; the empty argument to
    // datapack_open finds it there.
    write_file("lumenvortex.dat", build(items));
    ASSERT_EQ(datapack_open(""), 0);
  }
};

// The shader list's variables.
struct shader_row {
  uint8_t key = 0;
  char file1[260] = {};
  int32_t param[4] = {};
};

// Ties the columns to r in list order: key, file name, four numbers. The global table keeps these
// addresses, so r must live as long as rows are read.
void point(shader_row* r) {
  confman_shaders_cols[0].dest = &r->key;
  confman_shaders_cols[1].dest = r->file1;
  for (int i = 0; i < 4; i++) confman_shaders_cols[2 + i].dest = &r->param[i];
}

// A line that is empty or stops early still counts as a row and returns 1. So the eight lines
// before the '#' give eight rows, and the repeated entries below are values carried over from
// earlier lines.
TEST_F(confman, ShaderRows) {
  const std::string long_name(259, 'n');
  pack_lists({{"lumenvortex\\shaders\\list.txt",
               "A Wave.GLSL 1 -2 3 4\r\n"
               "\n"                        // assigns nothing
               "b edge.glsl 700 -700 0 0\n"  // clamped to the column range
               "c x.glsl z 9 9 9\n"        // a letter stops the row at param1
               "7 y.glsl 1 1 1 1\n"        // a digit is no key
               "qq y.glsl 1 1 1 1\n"
               "q " + long_name + " 5\n"
               "r " + long_name + "n 6\n"  // 260 characters do not fit
               "# the list ends here\n"
               "s after.glsl 1 1 1 1\n"}});
  shader_row r;
  point(&r);
  ASSERT_EQ(confman_open(&confman_shaders), 1);
  struct expect {
    uint8_t key;
    std::string file1;
    int32_t p0, p1;
  };
  // The keys come out in upper case and the file names in lower case. The c line sets key and file
  // but keeps 512 and -512 from the b line. The q line ends after its first number, so p1 is still
  // -512. The r line sets its key, then its name needs 261 bytes with the terminator, so the older
  // name and the 5 remain.
  const expect rows[] = {
      {'A', "wave.glsl", 1, -2},  {'A', "wave.glsl", 1, -2},  {'B', "edge.glsl", 512, -512},
      {'C', "x.glsl", 512, -512}, {'C', "x.glsl", 512, -512}, {'C', "x.glsl", 512, -512},
      {'Q', long_name, 5, -512},  {'R', long_name, 5, -512},
  };
  for (const expect& e : rows) {
    ASSERT_EQ(confman_read_row(&confman_shaders, confman_shaders_cols), 1);
    EXPECT_EQ(r.key, e.key);
    EXPECT_EQ(std::string(r.file1), e.file1);
    EXPECT_EQ(r.param[0], e.p0);
    EXPECT_EQ(r.param[1], e.p1);
  }
  EXPECT_EQ(confman_read_row(&confman_shaders, confman_shaders_cols), 0);
  // The read that met the end of the list is not counted.
  EXPECT_EQ(confman_shaders.rows, 8);
  confman_close(&confman_shaders);
  EXPECT_EQ(confman_shaders.buffer, nullptr);
}

TEST_F(confman, CommentOnTheThirdLineGivesTwoRows) {
  pack_lists({{"lumenvortex\\shaders\\list.txt", "a a 1 1 1 1\nb b 2 2 2 2\n;c c 3 3 3 3\nd d 4 4 4 4"}});
  shader_row r;
  point(&r);
  ASSERT_EQ(confman_open(&confman_shaders), 1);
  EXPECT_EQ(confman_read_row(&confman_shaders, confman_shaders_cols), 1);
  EXPECT_EQ(confman_read_row(&confman_shaders, confman_shaders_cols), 1);
  EXPECT_EQ(confman_read_row(&confman_shaders, confman_shaders_cols), 0);
  // The failing read stored nothing: the key is still that of the second row, not 'C'.
  EXPECT_EQ(r.key, 'B');
}

// A list delivers at most 64 rows. Numbers 0 to 63 arrive, then the read returns 0 as at a normal
// end, and the last six lines are never seen.
TEST_F(confman, SeventyRowsDeliverSixtyFour) {
  std::string text;
  for (int i = 0; i < 70; i++) text += "k f" + std::to_string(i) + " " + std::to_string(i) + " 0 0 0\n";
  pack_lists({{"lumenvortex\\shaders\\list.txt", text}});
  shader_row r;
  point(&r);
  ASSERT_EQ(confman_open(&confman_shaders), 1);
  int rows = 0;
  while (confman_read_row(&confman_shaders, confman_shaders_cols)) rows++;
  EXPECT_EQ(rows, 64);
  EXPECT_EQ(r.param[0], 63);
}

struct timeline_row {
  char preset[128] = {};
  int32_t time = 0;
  uint8_t xfade = 0;
  int32_t xfade_time = 0;
  char xfade_type[16] = {};
  uint8_t active = 0;
};

// The void pointers drop the types, so the order here must match the column order exactly, or a
// number would be stored into a text.
void point(timeline_row* r) {
  void* dests[] = {r->preset, &r->time, &r->xfade, &r->xfade_time, r->xfade_type, &r->active};
  for (int i = 0; i < 6; i++) confman_timeline_cols[i].dest = dests[i];
}

// The second line sets preset, time and xfade, then meets the empty field, so 250, "fade" and 1
// stay from the first line. The third fails in its first column and changes nothing. The fourth
// stops at the 600-character type, which leaves active at 1 although the line ends in 0.
TEST_F(confman, DoubleSpaceAndOverlongFieldEndTheRow) {
  pack_lists({{"timeline.lvd",
               "intro 1000 1 250 fade 1\n"
               "Verse 2000 0  500 cross 0\n"             // the empty field ends the row
               + std::string(900, 'p') + " 3000 1 1 x 1\n"  // too long for preset
               "outro 4000 1 100 " + std::string(600, 't') + " 0\n"}});
  timeline_row r;
  point(&r);
  ASSERT_EQ(confman_open(&confman_timeline), 1);
  ASSERT_EQ(confman_read_row(&confman_timeline, confman_timeline_cols), 1);
  ASSERT_EQ(confman_read_row(&confman_timeline, confman_timeline_cols), 1);
  EXPECT_STREQ(r.preset, "verse");
  EXPECT_EQ(r.time, 2000);
  EXPECT_EQ(r.xfade, 0);
  EXPECT_EQ(r.xfade_time, 250);
  EXPECT_STREQ(r.xfade_type, "fade");
  EXPECT_EQ(r.active, 1);
  ASSERT_EQ(confman_read_row(&confman_timeline, confman_timeline_cols), 1);
  EXPECT_STREQ(r.preset, "verse");
  EXPECT_EQ(r.time, 2000);
  ASSERT_EQ(confman_read_row(&confman_timeline, confman_timeline_cols), 1);
  EXPECT_STREQ(r.preset, "outro");
  EXPECT_EQ(r.xfade_time, 100);
  EXPECT_STREQ(r.xfade_type, "fade");
  EXPECT_EQ(r.active, 1);
  EXPECT_EQ(confman_read_row(&confman_timeline, confman_timeline_cols), 0);
}

// A number is cut to its low byte before it is clamped. A low byte of 0 counts as a number only if
// the text starts with '0', so "256" ends its row at once and the key stays 'A', while "0" in the
// last line really stores 0.
TEST_F(confman, ByteColumnsTakeTheLowEightBits) {
  uint8_t bank = 5, key = 0;
  char file[260] = {};
  confman_swfplay_cols[0].dest = &bank;
  confman_swfplay_cols[1].dest = &key;
  confman_swfplay_cols[2].dest = file;
  pack_lists({{"swfplay\\list.txt", "300 a one.swf ffffff\n256 b two.swf 0\n0 c \"three four.swf\" 0\n"}});
  ASSERT_EQ(confman_open(&confman_swfplay), 1);
  ASSERT_EQ(confman_read_row(&confman_swfplay, confman_swfplay_cols), 1);
  EXPECT_EQ(bank, 9);  // 300 & 255 = 44, clamped to 9
  EXPECT_EQ(key, 'A');
  ASSERT_EQ(confman_read_row(&confman_swfplay, confman_swfplay_cols), 1);
  EXPECT_EQ(bank, 9);  // 256 & 255 = 0 without a leading '0': not a number
  EXPECT_EQ(key, 'A');
  ASSERT_EQ(confman_read_row(&confman_swfplay, confman_swfplay_cols), 1);
  EXPECT_EQ(bank, 0);
  EXPECT_STREQ(file, "three four.swf");
}

TEST_F(confman, QuotesOnlyOutsideTheFirstColumn) {
  char file1[260] = {}, file2[260] = {};
  confman_pe_offset_cols[0].dest = file1;
  confman_pe_offset_cols[1].dest = file2;
  pack_lists({{"lumenvortex\\posteffects\\offset\\list.txt", "a.tga \"b c.tga\"\n\"d e.tga\" f.tga\n"}});
  ASSERT_EQ(confman_open(&confman_pe_offset), 1);
  ASSERT_EQ(confman_read_row(&confman_pe_offset, confman_pe_offset_cols), 1);
  EXPECT_STREQ(file1, "a.tga");
  EXPECT_STREQ(file2, "b c.tga");
  ASSERT_EQ(confman_read_row(&confman_pe_offset, confman_pe_offset_cols), 1);
  // In the first column a quote is an ordinary character, so the space splits the name: the two
  // halves fill both columns and f.tga is left over.
  EXPECT_STREQ(file1, "\"d");
  EXPECT_STREQ(file2, "e.tga\"");
  // The same rules without a descriptor.
  EXPECT_EQ(confman_parse_row("x.tga \"y z.tga\"", confman_pe_offset_cols), 1);
  EXPECT_STREQ(file2, "y z.tga");
}

// The ini key is tried first, and a file that can't be opened is logged before the default name is
// used. When both fail, the open returns 0, and reading or closing the descriptor is still
// allowed.
TEST_F(confman, KeyFileFallsBackToTheDefault) {
  uint8_t bank = 0;
  confman_swfplay_cols[0].dest = &bank;
  pack_lists({{"swfplay\\list.txt", "3\n"}});
  ini_add_line("swfplay_list=missing.txt");
  ASSERT_EQ(confman_open(&confman_swfplay), 1);
  // Counted before the second open, which runs with the same ini key still set.
  EXPECT_EQ(count_logged("SWFPLAY: can't open config: swfplay\\missing.txt defined by 'swfplay_list'"), 1);
  ASSERT_EQ(confman_read_row(&confman_swfplay, confman_swfplay_cols), 1);
  EXPECT_EQ(bank, 3);
  confman_close(&confman_swfplay);

  // Replaces the default name in the global descriptor, so that the fallback fails as well.
  confman_swfplay.file = "gone.txt";
  EXPECT_EQ(confman_open(&confman_swfplay), 0);
  EXPECT_EQ(count_logged("SWFPLAY: can't open default config: swfplay\\gone.txt"), 1);
  EXPECT_EQ(confman_read_row(&confman_swfplay, confman_swfplay_cols), 0);
  confman_close(&confman_swfplay);  // also after a failed open
}

// Chosen for the edges of the fields: the largest 32-bit time, a full byte of 255, a negative fade
// time and zeros.
const timeline_row saved_rows[] = {
    {"intro", 0, 1, 2000, "cross", 1},
    {"verse", 65000, 0, 0, "cut", 0},
    {"outro", 2147483647, 255, -5, "fade", 1},
};
// The callback is given just a row number, so the variables to fill are reached through this
// pointer. It must be set before confman_save is called.
timeline_row* fill_target = nullptr;
void fill_saved(int32_t row) { *fill_target = saved_rows[row]; }

// Saving writes a loose file below dat, while the list is read from a pack here, so the saved file
// is packed in between. The bytes are compared too, which pins the single spaces and the "\r\n"
// line ends.
TEST_F(confman, SavedTimelineReadsBackThroughAPack) {
  timeline_row r;
  point(&r);
  fill_target = &r;
  std::filesystem::create_directory("dat");
  EXPECT_TRUE(confman_save(&confman_timeline, confman_timeline_cols, 3, fill_saved));
  const std::vector<uint8_t> saved = read_file("dat/timeline.lvd");
  EXPECT_EQ(std::string(saved.begin(), saved.end()),
            "intro 0 1 2000 cross 1\r\nverse 65000 0 0 cut 0\r\noutro 2147483647 255 -5 fade 1\r\n");

  std::vector<pack_list_line> lines = {{"timeline.lvd", "dat/timeline.lvd", PACK_FORM_PACKED}};
  std::string error;
  ASSERT_TRUE(pack_write_file(lines, "lumenvortex.dat", "", &error)) << error;
  ASSERT_EQ(datapack_open(""), 0);
  ASSERT_EQ(confman_open(&confman_timeline), 1);
  // After saving, r still holds the last row, so the first read has to replace its fields for the
  // comparison to hold.
  for (const timeline_row& want : saved_rows) {
    ASSERT_EQ(confman_read_row(&confman_timeline, confman_timeline_cols), 1);
    EXPECT_STREQ(r.preset, want.preset);
    EXPECT_EQ(r.time, want.time);
    EXPECT_EQ(r.xfade, want.xfade);
    EXPECT_EQ(r.xfade_time, want.xfade_time);
    EXPECT_STREQ(r.xfade_type, want.xfade_type);
    EXPECT_EQ(r.active, want.active);
  }
  EXPECT_EQ(confman_read_row(&confman_timeline, confman_timeline_cols), 0);
}

TEST_F(confman, SaveThatCannotCreateItsFileIsLoggedAndReported) {
  // A plain file named dat makes the path below it impossible to create, whatever rights the test
  // runs with.
  write_file("dat", "a file where the folder should be");
  timeline_row r;
  point(&r);
  fill_target = &r;
  EXPECT_FALSE(confman_save(&confman_timeline, confman_timeline_cols, 1, fill_saved));
  EXPECT_EQ(count_logged("confman: error saving config TIMELINE to file timeline.lvd"), 1);
}

}  // namespace
