// Picblur's table and the picture ceiling: lines naming one file share what
// was decoded for it (a picture or a GIF record, in a plain or a "noload"
// bank), a GIF record's rows are held against the ceiling like pictures, and
// a list past the ceiling keeps what fits and still draws it through work
// pictures kept outside the ceiling. "Load" lines and browse lines share a
// file an entry holds too, and a browse changes the browsing line alone.
// "Load" lines read a file the ceiling refused once while the room its read
// needs is not there and the file is the same; a browsed file whose path
// its field cuts is nobody's to share.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/tables.h"
#include "sources/picture/picblur.h"
#include "sources/production/tavrel.h"
#include "tests/gfx/support/pictures.h"
#include "tests/sources/picture/counting_readers.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

class PicblurShared : public SourceTest {
 protected:
  static picblur_state& st(int d) { return *state<picblur_state>(d); }
  // A fresh start whose held picture bytes are picblur's alone (the
  // start-up loads the logo screen's module and the fader maps too, which
  // the fixture's resets leave); the bytes held before the load.
  int64_t fresh() {
    tavrel_reset();
    finish();
    faders_free();
    start(W, H);
    bilinear_weights_init();  // as the graphics library has before the sources load
    items.clear();
    return picture_pixels_held();
  }
  void tga_of(const std::string& name, int32_t w, int32_t h, uint32_t colour) {
    pack_tga(name, w, h, true, [colour](int32_t, int32_t) { return colour | OPAQUE; });
  }
  // Deck d's frame for entry i drawn once over an empty trail.
  std::vector<uint32_t> drawn(int d, int32_t i) {
    picblur_select(&st(d), i);
    uint32_t* kept = *slot_frame(FRAME_ROLE_KEEP, d);
    std::fill(kept, kept + size_t(W) * H, 0u);
    render(d);
    return std::vector<uint32_t>(out_ptr[d], out_ptr[d] + size_t(W) * H);
  }
  int log_count(const std::string& m) const {
    const std::vector<std::string> log = log_messages();
    return int(std::count(log.begin(), log.end(), m));
  }
};

// One picture (c) and one GIF (k) named on many lines of plain and "noload"
// banks, the "noload" bank first, beside pictures and GIFs of the main list
// named once or twice: the load holds what a list naming each file once
// holds, every line shows its file's pixels (a GIF's frames made once for
// the decks on any of its lines), each keeps its own hotkey and bank, and
// the reset gives every byte back once.
TEST_F(PicblurShared, LinesNamingOneFileShareWhatWasDecodedForIt) {
  struct held_now {
    int64_t rest, pixels;
    int32_t cached;
  };
  auto load_list = [&](const std::string& main, const std::string& bank) {
    const int64_t rest = fresh();
    tga_of("pictures\\a.tga", 16, 12, 0x102030u);
    tga_of("pictures\\b.tga", 16, 12, 0x405060u);
    tga_of("pictures\\n\\c.tga", 20, 16, 0x708090u);
    dat_gif("pictures/g.gif", 8, 8, 3);
    dat_gif("pictures/h.gif", 16, 16, 2);
    dat_gif("pictures/n/k.gif", 12, 12, 4);
    pack_text("pictures\\n\\list.txt", bank);
    pack_text("pictures\\list.txt", main);
    open_pack();
    ini_add_line("source_picblur");
    sources_early_start();
    sources_init();
    return held_now{rest, picture_pixels_held() - rest, imgcache_count()};
  };
  const held_now once = load_list("a a.tga\nb b.tga\ng g.gif\nh h.gif\nbank,2,n\n", "c c.tga\nk k.gif\n");
  // The GIF records' rows are held with the pictures.
  EXPECT_GE(once.pixels, (16 * 12 + 16 * 12 + 20 * 16) * 4 + 8 * 8 * 3 + 16 * 16 * 2 + 12 * 12 * 4);

  const held_now many = load_list("a a.tga\ng g.gif\nb b.tga\nA A.TGA\nG g.gif\nh h.gif\n"
                                  "bank,1,n,noload\nbank,2,n\nbank,3,n,noload\n",
                                  "c c.tga\nk k.gif\nx c.tga\ny k.gif\n");
  EXPECT_EQ(many.pixels, once.pixels);
  EXPECT_EQ(many.cached, once.cached);

  // Each line's own hotkey, bank and name; the file its pixels come from.
  struct line {
    char hotkey;
    int32_t bank;
    const char* name;
    const char* file;
  };
  const line lines[] = {
      {'A', 0, "a.tga", "pictures\\a.tga"},     {'G', 0, "g.gif", "pictures\\g.gif"},
      {'B', 0, "b.tga", "pictures\\b.tga"},     {'A', 0, "a.tga", "pictures\\a.tga"},
      {'G', 0, "g.gif", "pictures\\g.gif"},     {'H', 0, "h.gif", "pictures\\h.gif"},
      {'C', 1, "c.tga", "pictures\\n\\c.tga"},  {'K', 1, "k.gif", "pictures\\n\\k.gif"},
      {'X', 1, "c.tga", "pictures\\n\\c.tga"},  {'Y', 1, "k.gif", "pictures\\n\\k.gif"},
      {'C', 2, "c.tga", "pictures\\n\\c.tga"},  {'K', 2, "k.gif", "pictures\\n\\k.gif"},
      {'X', 2, "c.tga", "pictures\\n\\c.tga"},  {'Y', 2, "k.gif", "pictures\\n\\k.gif"},
      {'C', 3, "c.tga", "pictures\\n\\c.tga"},  {'K', 3, "k.gif", "pictures\\n\\k.gif"},
      {'X', 3, "c.tga", "pictures\\n\\c.tga"},  {'Y', 3, "k.gif", "pictures\\n\\k.gif"},
  };
  ASSERT_EQ(picblur.count, int32_t(std::size(lines)));
  attach(1, "picblur");
  attach(2, "picblur");
  std::vector<std::pair<std::string, std::vector<uint32_t>>> first;  // each file's frame at its first line
  for (int32_t i = 0; i < picblur.count; ++i) {
    const line& l = lines[i];
    SCOPED_TRACE(l.file + std::string(" at line ") + std::to_string(i));
    const picblur_entry& e = picblur.entries[i];
    EXPECT_EQ(e.hotkey, uint8_t(l.hotkey));
    EXPECT_EQ(e.bank, l.bank);
    EXPECT_STREQ(e.name, l.name);
    const picblur_entry* shown = picblur_pixels_of(i);
    EXPECT_TRUE(asset_lower_name(shown->path) == asset_lower_name(l.file)) << shown->path;
    const std::vector<uint32_t> f = drawn(1, i);
    EXPECT_TRUE(std::any_of(f.begin(), f.end(), [](uint32_t v) { return v != 0; }));
    for (const auto& [file, frame] : first) EXPECT_EQ(frame == f, file == l.file) << file;
    if (std::none_of(first.begin(), first.end(), [&](const auto& p) { return p.first == l.file; }))
      first.emplace_back(l.file, f);
  }
  // Two decks on two lines of k.gif hold one set of frames.
  drawn(1, 7);
  drawn(2, 15);
  const picblur_entry* k = picblur_pixels_of(7);
  EXPECT_EQ(picblur_pixels_of(15), k);
  EXPECT_EQ(k->users.load(), 2);
  EXPECT_EQ(k->frame_count, 4);
  EXPECT_EQ(picblur.entries[15].frames, nullptr);
  slot_clear(1);
  slot_clear(2);
  EXPECT_EQ(k->users.load(), 0);
  EXPECT_EQ(k->frames, nullptr);

  imgcache_reset();
  picblur_reset();
  EXPECT_EQ(picture_pixels_held(), many.rest);
}

// Browse lines of one folder and "load" lines naming its first file (and a
// GIF) hold what one line of each holds, and every line draws the file's
// picture with its own hotkey and alias; browsing one line, one that shares
// or the one the others share, changes that line alone, and the reset gives
// every byte back once.
TEST_F(PicblurShared, LoadAndBrowseLinesShareAFileAndABrowseChangesItsLineAlone) {
  constexpr int LINES = 100;
  struct held_now {
    int64_t rest, pixels;
    int32_t cached;
  };
  auto load_lines = [&](int n) {
    const int64_t rest = fresh();
    ini_add_line("picblur_dir=d");
    dat_file("pictures/d/f/a.jpg", fixture::jpeg(W, H, JCS_RGB, 3, {0x20, 0x90, 0x40}));
    dat_file("pictures/d/f/b.jpg", fixture::jpeg(W, H, JCS_RGB, 3, {0xC0, 0x30, 0x60}));
    dat_gif("pictures/d/g.gif", 8, 8, 3);
    std::string list;
    for (int k = 0; k < n; ++k) list += "f <browse> f\n";
    pack_text("pictures\\d\\list.txt", list);
    open_pack();
    load({"picblur"});
    attach(1, "picblur");
    attach(2, "picblur");
    for (int k = 0; k < n; ++k) {
      apply(1, "load,k" + std::to_string(k) + " pictures\\d\\f\\A.JPG name=a" + std::to_string(k));
      apply(1, "load,g pictures\\d\\g.gif");
    }
    return held_now{rest, picture_pixels_held() - rest, imgcache_count()};
  };
  const held_now once = load_lines(1);
  const held_now many = load_lines(LINES);
  EXPECT_EQ(many.pixels, once.pixels);
  EXPECT_EQ(many.cached, once.cached);
  ASSERT_EQ(picblur.count, 3 * LINES);
  const picblur_entry* gif = picblur_pixels_of(LINES + 1);
  for (int k = 0; k < LINES; ++k) {
    const picblur_entry& e = picblur.entries[LINES + 2 * k];
    EXPECT_EQ(e.hotkey, 'K');
    EXPECT_EQ(std::string(e.alias), "a" + std::to_string(k));
    EXPECT_EQ(picblur_pixels_of(LINES + 2 * k + 1), gif);
  }
  apply(1, "pic,a57");
  EXPECT_EQ(st(1).pic, LINES + 2 * 57);

  // Every line of the file draws its picture.
  auto showing = [&](const std::vector<uint32_t>& f) {
    std::vector<int32_t> lines;
    for (int32_t i = 0; i < picblur.count; ++i)
      if (i < LINES || i % 2 == 0)
        if (drawn(2, i) == f) lines.push_back(i);
    return lines;
  };
  const std::vector<uint32_t> a = drawn(1, 0);
  EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](uint32_t v) { return v != 0; }));
  std::vector<int32_t> of_a;
  for (int32_t i = 0; i < picblur.count; ++i)
    if (i < LINES || i % 2 == 0) of_a.push_back(i);
  EXPECT_EQ(showing(a), of_a);

  // A browse on a line that shares, then on the one the others share.
  for (const int32_t line : {37, 0}) {
    SCOPED_TRACE("browsing line " + std::to_string(line));
    picblur_select(&st(1), line);
    picblur_browse(&st(1), 1);
    const std::vector<uint32_t> b = drawn(1, line);
    EXPECT_NE(b, a);
    of_a.erase(std::find(of_a.begin(), of_a.end(), line));
    EXPECT_EQ(showing(a), of_a);
  }
  EXPECT_EQ(drawn(1, 37), drawn(2, 0));
  slot_clear(1);
  slot_clear(2);
  imgcache_reset();
  picblur_reset();
  EXPECT_EQ(picture_pixels_held(), many.rest);
}

// Distinct GIFs past a lowered ceiling: the records' rows that fit are kept,
// the others refused as a picture is (logged, the line skipped) and the load
// goes on to the lines after them; the reset gives the rows back.
TEST_F(PicblurShared, GifRowsPastTheCeilingAreRefusedAndTheLoadGoesOn) {
  const int64_t rest = fresh();
  for (const char* g : {"g1", "g2", "g3"}) dat_gif(std::string("pictures/") + g + ".gif", 64, 64, 3);
  tga_of("pictures\\p.tga", 8, 8, 0x102030u);
  pack_text("pictures\\list.txt", "a g1.gif\nb g2.gif\nc g3.gif\nd p.tga\n");
  open_pack();
  // One record's rows and the picture, and less than a record more.
  picture_pixels_set_ceiling(rest + 3 * 64 * 64 + 8 * 8 * 4 + 64 * 64 / 2);
  load({"picblur"});
  ASSERT_EQ(picblur.count, 2);
  EXPECT_STREQ(picblur.entries[0].name, "g1.gif");
  EXPECT_STREQ(picblur.entries[1].name, "p.tga");
  EXPECT_EQ(log_count("ALLOC_MEM ERROR [size:4096]"), 2);
  EXPECT_EQ(picture_pixels_held(), rest + 3 * 64 * 64 + 8 * 8 * 4);
  imgcache_reset();
  picblur_reset();
  EXPECT_EQ(picture_pixels_held(), rest);
}

// A list past the ceiling keeps the pictures that fit, and its work pictures,
// sized after them, are there to draw them: an entry narrower than the frame
// is fitted to it and drawn with its own pixels.
TEST_F(PicblurShared, AListPastTheCeilingStillDrawsWhatItKept) {
  // The narrow picture and the first n frame-sized ones; the bytes held
  // before the load.
  auto fill = [&](int n) {
    const int64_t rest = fresh();
    tga_of("pictures\\narrow.tga", W / 2, H, 0xC08040u);
    std::string list = "n narrow.tga\n";
    for (int k = 0; k < n; ++k) {
      tga_of("pictures\\f" + std::to_string(k) + ".tga", W, H, 0x010101u * uint32_t(k + 1));
      list += "f f" + std::to_string(k) + ".tga\n";
    }
    pack_text("pictures\\list.txt", list);
    open_pack();
    return rest;
  };
  int64_t rest = fill(4);
  load({"picblur"});
  const int64_t five = picture_pixels_held() - rest;
  // Room for what the load holds with five entries, and less than a sixth.
  rest = fill(10);
  picture_pixels_set_ceiling(rest + five + W * H * 4 - 1);
  load({"picblur"});
  EXPECT_EQ(picblur.count, 5);
  EXPECT_EQ(log_count("ALLOC_MEM ERROR [size:12288]"), 6);
  for (const picture& p : picblur.work) EXPECT_NE(p.pixels, nullptr);
  attach(1, "picblur");
  const std::vector<uint32_t> f = drawn(1, 0);
  // Drawn once over an empty trail: 126 / 256 of the picture's colour.
  for (const size_t at : {size_t(0), f.size() / 2, f.size() - 1}) {
    EXPECT_NEAR(int(f[at] >> 16 & 0xFF), 0xC0 * 126 / 256, 2) << at;
    EXPECT_NEAR(int(f[at] >> 8 & 0xFF), 0x80 * 126 / 256, 2) << at;
    EXPECT_NEAR(int(f[at] & 0xFF), 0x40 * 126 / 256, 2) << at;
  }
}

// "Load" lines of a GIF in the data folder and a picture in the pack, each
// refused by the ceiling, over another source's picture and small ones.
class PicblurRefused : public PicblurShared {
 protected:
  static constexpr const char* GIF_LINE = "load,g pictures\\g.gif";
  static constexpr const char* TGA_LINE = "load,b pictures\\big.tga";
  // The GIF's three 4,096-byte images, the second refused; the picture's
  // 16,384 bytes.
  static constexpr const char* GIF_REFUSAL = "ALLOC_MEM ERROR [size:4096]";
  static constexpr const char* TGA_REFUSAL = "ALLOC_MEM ERROR [size:16384]";
  static constexpr int64_t ROOM = 4500;  // the GIF's first image fits
  picture other{};                       // 8,192 bytes
  std::vector<picture> smalls;           // 16 bytes each
  int32_t entries = 0;

  void SetUp() override {
    PicblurShared::SetUp();
    fresh();
    dat_gif("pictures/g.gif", 64, 64, 3);
    tga_of("pictures\\big.tga", 64, 64, 0x204060u);
    pack_text("pictures\\list.txt", "");
    open_pack();
    load({"picblur"});
    attach(1, "picblur");
    ASSERT_TRUE(gfx_picture_alloc32(&other, 32, 64));
    smalls.resize(200);
    for (picture& p : smalls) ASSERT_TRUE(gfx_picture_alloc32(&p, 2, 2));
    picture_pixels_set_ceiling(picture_pixels_held() + ROOM);
    asset_set_picture_readers(&counting_readers);
    entries = picblur.count;
  }
  void TearDown() override {
    for (picture& p : smalls)
      if (p.pixels) free_loaded(&p);
    if (other.pixels) free_loaded(&other);
    smalls.clear();
    other = picture{};
    PicblurShared::TearDown();
  }
  // The files line read, and whether it added an entry.
  std::pair<int64_t, bool> line(const char* l) {
    const int64_t before = files_read();
    const int32_t count = picblur.count;
    apply(1, l);
    return {files_read() - before, picblur.count > count};
  }
};

// 200 lines of each file, a small picture released before each: each file
// is read for its first line alone, while every line is refused and logged
// as the first was.
TEST_F(PicblurRefused, SmallReleasesLeaveARefusedFileUnread) {
  // A GIF's read counts its block arrays' growths, the same every read.
  int64_t gif_reads = 0, tga_reads = 0, gif_once = 0, tga_once = 0;
  for (picture& p : smalls) {
    free_loaded(&p);
    p.pixels = nullptr;
    gif_reads += line(GIF_LINE).first;
    tga_reads += line(TGA_LINE).first;
    if (&p == &smalls[0]) gif_once = gif_reads, tga_once = tga_reads;
  }
  EXPECT_GT(gif_once, 0);
  EXPECT_GT(tga_once, 0);
  EXPECT_EQ(gif_reads, gif_once);
  EXPECT_EQ(tga_reads, tga_once);
  EXPECT_EQ(log_count(GIF_REFUSAL), 200);
  EXPECT_EQ(log_count(TGA_REFUSAL), 200);
  EXPECT_EQ(picblur.count, entries);
}

// After two lines of each file, what makes room or changes the file lets
// the next line read it and load it (the GIF in every case); a file whose
// read still needs more room than there is stays refused unread.
TEST_F(PicblurRefused, ALineReadsARefusedFileOnceItsCauseIsGone) {
  enum class lift { release, raise, replace };
  struct cause_case {
    const char* what;
    lift how;
    bool tga_loads;
    int32_t gif_w, tga_w;  // the widths loaded
  };
  const cause_case cases[] = {
      {"a release with room for the GIF alone", lift::release, false, 64, 0},
      {"the ceiling raised past both", lift::raise, true, 64, 64},
      {"both files replaced by smaller ones", lift::replace, true, 8, 8},
  };
  for (const cause_case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    for (int k = 0; k < 2; ++k)
      for (const char* l : {GIF_LINE, TGA_LINE}) {
        const auto [reads, added] = line(l);
        EXPECT_EQ(reads > 0, k == 0) << l;
        EXPECT_FALSE(added) << l;
      }
    if (c.how == lift::replace) {
      dat_gif("pictures/g.gif", 8, 8, 1);
      for (pack_item& i : items)
        if (i.name == "pictures\\big.tga") i.bytes = tga(8, 8, true, [](int32_t, int32_t) { return OPAQUE; });
      open_pack();
    } else if (c.how == lift::raise) {
      picture_pixels_set_ceiling(picture_pixels_ceiling() + (1 << 20));
    } else {
      free_loaded(&other);
      other.pixels = nullptr;
    }
    const auto gif = line(GIF_LINE), big = line(TGA_LINE);
    EXPECT_GT(gif.first, 0);
    EXPECT_TRUE(gif.second);
    EXPECT_EQ(big.first > 0, c.tga_loads);
    EXPECT_EQ(big.second, c.tga_loads);
    EXPECT_EQ(log_count(TGA_REFUSAL), c.tga_loads ? 2 : 3);
    ASSERT_EQ(picblur.count, entries + 1 + int32_t(c.tga_loads));
    const picblur_entry& g = picblur.entries[entries];
    ASSERT_NE(g.gif, nullptr);
    EXPECT_EQ(g.pic.width, c.gif_w);
    if (c.tga_loads) {
      const picblur_entry& b = picblur.entries[entries + 1];
      ASSERT_NE(b.pic.pixels, nullptr);
      EXPECT_EQ(b.pic.width, c.tga_w);
    }
  }
}

// A browse line whose files' paths are longer than the entry's path field,
// and a file whose whole name is such a path cut to the field: a "load"
// line or a list line naming that file shows it, and the browse line shows
// its own files, whichever came first, before and after a browse.
TEST_F(PicblurShared, ABrowsedFileWhosePathIsCutSharesWithNoFileOfTheCutName) {
  // "pictures\d\" and the folder take 119 characters, its file's path 131;
  // cut to 127 it is the folder's "pic.tga".
  const std::string folder(108, 'f');
  const std::string cut = "pictures\\d\\" + folder + "\\pic.tga";
  ASSERT_EQ(cut.size(), sizeof(picblur_entry::path) - 1);
  struct order_case {
    const char* what;
    std::string list;
    std::vector<int32_t> tga;  // the entries showing the TGA; the others show the JPEG
  };
  const order_case cases[] = {
      {"the browse line first", "f <browse> " + folder + "\n", {1}},
      {"the list line first", "t " + folder + "\\pic.tga\nf <browse> " + folder + "\n", {0, 2}},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    ini_add_line("picblur_dir=d");
    for (const char* file : {"/pic.tga.jpg", "/pic.tga.b.jpg"})
      dat_file("pictures/d/" + folder + file, fixture::jpeg(W, H, JCS_RGB, 3, {0x40, 0x80, 0xC0}));
    tga_of(cut, 8, 6, 0x305070u);
    pack_text("pictures\\d\\list.txt", c.list);
    open_pack();
    load({"picblur"});
    attach(1, "picblur");
    apply(1, "load,l " + cut);
    ASSERT_EQ(picblur.count, int32_t(std::count(c.list.begin(), c.list.end(), '\n')) + 1);
    for (int32_t i = 0; i < picblur.count; ++i) {
      const bool tga = std::count(c.tga.begin(), c.tga.end(), i) > 0;
      const picture& p = picblur_pixels_of(i)->pic;
      SCOPED_TRACE("entry " + std::to_string(i));
      ASSERT_NE(p.pixels, nullptr);
      EXPECT_EQ(p.width, tga ? 8 : W);
      EXPECT_EQ(p.height, tga ? 6 : H);
    }
    const int32_t browse = c.tga[0] == 0 ? 1 : 0;
    picblur_select(&st(1), browse);
    picblur_browse(&st(1), 1);
    ASSERT_EQ(picblur_take(&st(1)), 1);
    const picture& p = picblur_pixels_of(browse)->pic;
    EXPECT_EQ(p.width, W);
    EXPECT_EQ(p.height, H);
    slot_clear(1);
  }
}

}  // namespace
