// The vuxel grid files: the saved text byte for byte, numbered names, the
// round trip and the reader's cases, bad input and missing files.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/sources/production/vuxel_fixture.h"

namespace {

using namespace vuxel_test;

// Binary mode keeps the carriage returns for the comparison byte by byte. A file that cannot be
// opened gives an empty string, so a missing save shows up as a mismatch.
std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each line has the entry number, then three bytes each for palettes A, B and C with the values
// the attach sets. Entry 32, the renderer's working entry, has no line.
std::string palette_lines() {
  std::string t;
  for (int e = 0; e < 32; ++e) t += "c," + std::to_string(e) + ",255,255,255,128,128,0,255,0,0\r\n";
  return t;
}

void write_load_file(const std::string& text) {
  std::filesystem::create_directories("dat");
  std::ofstream("dat/izoload.dat", std::ios::binary) << text;
}

TEST_F(VuxelTest, SaveWritesPalettesThenEachObjectsCellsInIndexOrder) {
  ready();
  std::filesystem::create_directories("dat");
  grid_of({{3, 4, 0, box(2, 1, 1, 1, 5)}});
  izo_save();
  const std::string first = slurp("dat/izosave.dat");
  // An i line holds x, y, z, the three extents, the colour and the id: box(2, 1, 1, 1, 5) at (3,
  // 4, 0) becomes i,3,4,0,2,1,1,5,0. The object stands on the o line above it, and the shade is
  // not written.
  EXPECT_EQ(first, palette_lines() + "; ---------------- obj 1\r\no,1\r\ni,3,4,0,2,1,1,5,0\r\n");

  // Objects in number order, cells in index order, extents truncated;
  // object 0 and objects above 33 are not saved, nor empty numbers.
  grid_of({{9, 0, 1, box(1.9f, 2, 3, 7, 1, 4, 200)},
           {8, 0, 1, box(1, 1, 1, 33, 31)},
           {255, 255, 255, box(1, 1, 1, 7)},
           {0, 0, 0, box(1, 1, 1, 34)},
           {1, 0, 0, box(1, 1, 1, -2)}});
  vuxel_cell_put(vuxel_index(5, 5, 5), box(4, 4, 4, 0, 3));
  izo_save();
  // izosave.dat exists by now, so this save takes a numbered name. Object 7 comes before 33
  // although (8, 0, 1) has a lower index than (9, 0, 1); the extent 1.9 is written as 1 and the
  // shade 4 is dropped.
  EXPECT_EQ(slurp("dat/izosave001.dat"), palette_lines() +
                                             "; ---------------- obj 7\r\no,7\r\ni,9,0,1,1,2,3,1,200\r\n"
                                             "i,255,255,255,1,1,1,0,0\r\n"
                                             "; ---------------- obj 33\r\no,33\r\ni,8,0,1,1,1,1,31,0\r\n");
  EXPECT_EQ(slurp("dat/izosave.dat"), first);

  grid_of({{0, 0, 0, box(1, 1, 1, 34)}});
  izo_save();
  EXPECT_EQ(slurp("dat/izosave002.dat"), palette_lines());
}

TEST_F(VuxelTest, ASavedFileLoadsBackAsTheGridItWasSavedFrom) {
  ready();
  std::filesystem::create_directories("dat");
  vuxel.templ.palette_a[4][1] = 17, vuxel.templ.palette_c[31][2] = 99;
  vuxel_cell_put(vuxel_index(10, 20, 30), box(2.5f, 3, 4, 2, 7, 9, 42));
  vuxel_cell_put(vuxel_index(255, 0, 200), box(1, 1, 1, 33, 31, 0, 255));
  vuxel_cell_put(vuxel_index(1, 1, 1), box(1, 1, 1, 34));  // not saved
  const auto before = occupied();
  izo_save();
  // A save gets the plain name only while no izosave.dat exists; after an earlier save in this
  // folder the rename would pick up the old file.
  std::filesystem::rename("dat/izosave.dat", "dat/izoload.dat");
  vuxel_cell_put(vuxel_index(7, 7, 7), box(1, 1, 1, 5));
  vuxel.templ.palette_a[4][1] = 0, vuxel.templ.palette_c[31][2] = 0;
  izo_load();
  EXPECT_EQ(vuxel.templ.palette_a[4][1], 17);
  EXPECT_EQ(vuxel.templ.palette_c[31][2], 99);
  const auto after = occupied();
  ASSERT_EQ(after.size(), before.size() - 1);
  size_t k = 0;
  for (const auto& [i, c] : before) {
    // k counts saved cells only, which keeps after[k] the partner of this cell once object 34 has
    // been passed over.
    if (c.obj == 34) continue;
    vuxel_cell want = c;
    // The text does not carry everything: the shade reads back as 0 and the extent 2.5 as 2.
    want.shade = 0;
    want.size_x = float(int32_t(c.size_x));
    EXPECT_EQ(after[k].first, i);
    EXPECT_TRUE(same_cell(after[k].second, want)) << i;
    ++k;
  }
}

TEST_F(VuxelTest, TheReaderTakesLowerCaseTagsUnderAnObjectAndIgnoresTheRest) {
  ready();
  struct read_case {
    const char* what;
    std::string text;
    std::vector<placed_cell> want;
  };
  // Missing fields read as 0, so i,1,2 gives z = 0 and extents of 0. A number ends at the first
  // character that does not fit, so 9x is 9. A line that starts with blanks is not taken as a cell
  // line, so (0, 0, 1) stays empty.
  const read_case cases[] = {
      {"a short cell line", "o,4\r\ni,1,2\r\n", {{1, 2, 0, box(0, 0, 0, 4)}}},
      {"upper-case tags", "C,0,1,1,1,1,1,1,1,1,1\r\nO,3\r\no,3\r\nI,5,5,5,1,1,1,0,0\r\n", {}},
      {"cells before any object", "i,1,1,1,1,1,1,0,0\n", {}},
      {"cells after object 0", "o,2\r\no,0\r\ni,1,1,1,1,1,1,0,0\r\n", {}},
      {"palette lines only", palette_lines(), {}},
      {"comments, blanks and a later line winning",
       "; o,9\r\n\r\no,1\r\ni,0,0,0,1,1,1,0,0\r\n  i,0,0,1\r\no,2\r\ni,0,0,0,3,3,3,4,5\r\n",
       {{0, 0, 0, box(3, 3, 3, 2, 4, 0, 5)}}},
      {"signs and blanks in fields", "o,6\ni, 7,-0,+2,-3,1,1,2,9x\n", {{7, 0, 2, box(-3, 1, 1, 6, 2, 0, 9)}}},
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.what);
    vuxel_cell_put(vuxel_index(9, 9, 9), box(1, 1, 1, 1));  // cleared by every load
    write_load_file(c.text);
    izo_load();
    const auto got = occupied();
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].first, vuxel_index(c.want[k].x, c.want[k].y, c.want[k].z));
      EXPECT_TRUE(same_cell(got[k].second, c.want[k].cell));
    }
  }
  EXPECT_EQ(vuxel.templ.palette_a[0][0], 255);  // "C" changed nothing

  // The entry the pickers show reloads them; others leave them.
  vuxel.templ.palette_index = 3;
  write_load_file("c,2,1,2,3,4,5,6,7,8,9\r\nc,3,10,20,30,40,50,60,300,80,90\r\n");
  izo_load();
  EXPECT_EQ(vuxel.templ.picker_a[0], 10);
  EXPECT_EQ(vuxel.templ.picker_b[2], 60);
  // The value is cut to a byte before the pickers reload, so the picker shows 44 and not 300.
  EXPECT_EQ(vuxel.templ.picker_c[0], 300 & 255);
  EXPECT_EQ(vuxel.templ.palette_b[2][1], 5);
}

TEST_F(VuxelTest, OutOfRangeLinesWriteNothingOutsideTheGridOrThePalettes) {
  ready();
  const vuxel_state templ_before = vuxel.templ;
  // Too large for an int32, it reads as INT32_MAX: out of range as an entry, coordinate or colour,
  // but accepted as an extent or an id.
  const std::string long_field(100, '9');
  // Each coordinate is tested by itself: x = 256 with y = 0 would otherwise give index 256, which
  // is the valid cell (0, 1, 0). Entry 32 is refused although the palettes have that row, because
  // the renderer keeps its working colours there.
  write_load_file("c,32,1,1,1,1,1,1,1,1,1\r\nc,-1,1,1,1,1,1,1,1,1,1\r\nc," + long_field + ",1,1,1,1,1,1,1,1,1\r\n" +
                  "o,1\r\n" + "i,256,0,0,1,1,1,0,0\r\ni,0,-1,0,1,1,1,0,0\r\ni,0,0,300,1,1,1,0,0\r\n" +
                  "i,0,0,0,1,1,1,32,0\r\ni,0,0,0,1,1,1,-1,0\r\ni," + long_field + ",0,0,1,1,1,0,0\r\n" + "i,0,100,0," +
                  long_field + ",1,1,0," + long_field + "\r\n" + "i,1,0,0,1,1,1," + long_field + ",0\r\n");
  izo_load();
  EXPECT_EQ(std::memcmp(&vuxel.templ, &templ_before, sizeof templ_before), 0);
  const auto got = occupied();
  ASSERT_EQ(got.size(), 1u);  // only the long-extent cell at (0, 100, 0)
  EXPECT_EQ(got[0].first, vuxel_index(0, 100, 0));
  EXPECT_EQ(got[0].second.size_x, float(INT32_MAX));
  EXPECT_EQ(got[0].second.id, INT32_MAX);
  render(0);  // a huge box draws clipped
}

TEST_F(VuxelTest, AMissingLoadFileKeepsTheGridAndAnUnwritableFolderSavesNothing) {
  ready();
  const auto before = occupied();
  izo_load();
  const auto after = occupied();
  EXPECT_EQ(after.size(), before.size());

  std::filesystem::remove_all("dat");
  // A plain file takes the folder's name, so nothing below dat can be opened for writing.
  std::ofstream("dat") << "not a folder";
  izo_save();
  EXPECT_EQ(slurp("dat"), "not a folder");
  EXPECT_FALSE(std::filesystem::exists("izosave.dat"));
}

}  // namespace

namespace {

using namespace vuxel_test;

// End to end through the registry and the deck: the seeded slabs on deck 0,
// cells added between frames through the editor, the grid saved and edited
// on, then the copy loaded: grid and picture are the saved ones again.
TEST_F(VuxelTest, ADeckShowsTheSlabsAndASavedGridComesBackFromItsCopy) {
  ready();
  std::filesystem::create_directories("dat");
  render(0);
  int lit = 0;
  for (uint32_t p : frame_of(0)) lit += (p & src_test::RGB) != 0;
  EXPECT_GT(lit, VW * VH / 10);

  // Menu entry 0 makes the preview permanent, so the cells at x = 3 and x = 4 stay when the cursor
  // moves on, each with a height and colour equal to its x.
  for (int32_t x : {3, 4, 5}) {
    vuxel_cursor_set(VUXEL_AXIS_X, x);
    vuxel_cursor_set(VUXEL_AXIS_Y, 200);
    vuxel_cursor_set(VUXEL_AXIS_Z, 20);
    vuxel_brush_set(VUXEL_BRUSH_SZ, x);
    vuxel_brush_set(VUXEL_BRUSH_COL, x);
    vuxel_menu_edit(0);
    render(0);
  }
  vuxel.templ.palette_c[5][1] = 200;
  st() = vuxel.templ;  // the GUI's store into the shown deck
  vuxel_menu_edit(3);
  const auto saved = occupied();
  render(0);
  const std::vector<uint32_t> saved_frame = frame_of(0);

  vuxel_menu_object(2);  // object 1 deleted
  // Changed in the template only: the deck's own state still has 200, so the different picture
  // below comes from the deleted cells.
  vuxel.templ.palette_c[5][1] = 0;
  render(0);
  EXPECT_FALSE(frame_of(0) == saved_frame);

  std::filesystem::rename("dat/izosave.dat", "dat/izoload.dat");
  vuxel_menu_edit(4);
  const auto loaded = occupied();
  ASSERT_EQ(loaded.size(), saved.size());
  for (size_t k = 0; k < saved.size(); ++k) {
    EXPECT_EQ(loaded[k].first, saved[k].first);
    EXPECT_TRUE(same_cell(loaded[k].second, saved[k].second)) << k;
  }
  EXPECT_EQ(vuxel.templ.palette_c[5][1], 200);
  st() = vuxel.templ;
  render(0);
  EXPECT_TRUE(frame_of(0) == saved_frame);
}

}  // namespace
