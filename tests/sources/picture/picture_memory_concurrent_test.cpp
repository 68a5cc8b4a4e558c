// A picture list that asks for more picture memory than the ceiling leaves:
// the pictures that fit are kept, the rest are refused and logged as on an
// exhausted heap, the source draws with what it kept, and its reset gives
// every held byte back; the same when the start-up's helpers decode the
// list's pictures first. A file the ceiling refused is not read again for
// the list's later lines.
#include <algorithm>

#include "sources/picture/twister.h"
#include "sources/production/tavrel.h"
#include "tests/gfx/support/pictures.h"
#include "tests/sources/picture/counting_readers.h"
#include "tests/sources/picture/source_fixture.h"
#include "tests/sources/picture/test_rows.h"

namespace {

using namespace src_test;

class PictureMemory : public SourceTest {
 protected:
  // The start-up loads the logo screen's module and the fader maps too,
  // which the fixture's resets leave loaded: a fresh start whose held
  // picture bytes are the source's alone.
  void fresh() {
    tavrel_reset();
    finish();
    faders_free();
    start(W, H);
    items.clear();
  }
};


// A kept line holds more than the source's own buffers, so whichever the
// source asks for first, the third picture is the first refused.
struct list_case {
  const char* source;
  int32_t side;           // the list's pictures: side x side, 32-bit
  int64_t kept_bytes;     // what one kept line holds (noise fits it to the frame)
  int64_t peak_extra;     // held for a moment beside the kept lines while one loads
  const char* refused;    // the refusal's message for each picture past the ceiling
  const char* own_error;  // the source's own message after it, or null
};

TEST_F(PictureMemory, AListPastTheCeilingKeepsWhatFitsAndGivesItAllBackOnReset) {
  const list_case cases[] = {
      {"alfapic", 64, 64 * 64 * 4, 0, "ALLOC_MEM ERROR [size:16384]", "error loading alfapic picture alfapic\\%s"},
      // Noise fits an 8 x 8 picture to the 64-column frame: 64 x 64 pixels.
      {"noise", 8, 64 * 64 * 4, 8 * 8 * 4, "ALLOC_MEM ERROR [size:16384]", nullptr},
  };
  // Four pictures a, b, c, d in the source's pack folder and its list naming
  // them; the held bytes before the load.
  auto fresh = [&](const list_case& c, const char* list) {
    // The start-up loads the logo screen's module and the fader maps too,
    // which the fixture's resets leave loaded.
    tavrel_reset();
    finish();
    faders_free();
    start(W, H);
    items.clear();
    const std::string folder = c.source;
    for (int tag = 1; tag <= 4; ++tag)
      pack_tga(folder + "\\" + char('a' + tag - 1) + ".tga", c.side, c.side, true,
               [tag](int32_t, int32_t) { return uint32_t(tag) * 0x102030u | OPAQUE; });
    pack_text(folder + "\\list.txt", list);
    open_pack();
    return picture_pixels_held();
  };
  for (const list_case& c : cases) {
    // What the source holds with the first two lines alone.
    int64_t rest = fresh(c, "a.tga\nb.tga\n");
    load({c.source});
    ASSERT_EQ(imgcache_count(), 2) << c.source;
    const int64_t two = picture_pixels_held() - rest;
    for (const bool helper : {false, true}) {
      SCOPED_TRACE(std::string(c.source) + (helper ? " with the helpers" : ""));
      rest = fresh(c, "a.tga\nb.tga\nc.tga\nd.tga\n");
      // Room too for a fader map's fit, which holds a frame-sized map twice
      // for a moment.
      picture_pixels_set_ceiling(rest + two + c.peak_extra + W * H + 64);
      if (helper) sources_early_start();
      load({c.source});
      EXPECT_EQ(imgcache_count(), 2);
      EXPECT_EQ(picture_pixels_held(), rest + two);
      const std::vector<std::string> log = log_messages();
      EXPECT_EQ(std::count(log.begin(), log.end(), c.refused), 2);
      for (const char* refused : {"c.tga", "d.tga"}) {
        const std::string name = std::string(c.source) + "\\" + refused;
        EXPECT_EQ(logged("FILEREAD ERROR: " + name), c.own_error != nullptr) << name;
        if (c.own_error) {
          char own_line[96];
          std::snprintf(own_line, sizeof own_line, c.own_error, refused);
          EXPECT_TRUE(logged(own_line)) << name;
        }
      }
      attach(1, c.source);
      rec_clock = 5000;
      render(1);
      // Alfapic shows picture a as it is; noise smears it over the frame before.
      if (c.own_error)
        EXPECT_EQ(at(1, 0, 0) & RGB, 0x102030u);
      else
        EXPECT_NE(at(1, 0, 0), 0xD0001u);

      imgcache_reset();
      alfapic_reset();
      noise_reset();
      decks_reset();
      EXPECT_EQ(picture_pixels_held(), rest);
    }
  }
}

// A file past the ceiling named on many lines of a list: the first line
// reads it and is refused, and each later one is refused again, logged as
// the first, without the file being read, whether the start-up's helper
// decodes the list beside the load or not; picblur's browse lines and GIF
// records alike. A file that fails any other way is read for every line as
// before.
TEST_F(PictureMemory, AFileTheCeilingRefusedIsReadOnceHoweverManyLinesNameIt) {
  struct refused_case {
    const char* what;
    const char* source;
    const char* list;  // the list file in the pack
    const char* line;  // a line naming the file
    std::function<void(PictureMemory*)> file;
    bool helper;
    bool ceiling;  // false: the file is broken, never refused by the ceiling
    // Room for a fader map's fit, which holds a frame-sized map twice for a
    // moment, and less than any of the files.
    int64_t room = 2 * W * H + 64;
  };
  auto tga_of = [](const char* name, int32_t side) {
    return [name, side](PictureMemory* t) {
      t->pack_tga(name, side, side, true, [](int32_t x, int32_t y) { return place(x, y, 7) | OPAQUE; });
    };
  };
  const refused_case cases[] = {
      {"a picture list's line", "alfapic", "alfapic\\list.txt", "big.tga", tga_of("alfapic\\big.tga", 64), false,
       true},
      {"with the helper", "alfapic", "alfapic\\list.txt", "big.tga", tga_of("alfapic\\big.tga", 64), true, true},
      {"a broken file", "alfapic", "alfapic\\list.txt", "bad.tga",
       [](PictureMemory* t) { t->items.push_back({"alfapic\\bad.tga", {0, 0, 2, 0, 0}, PACK_FORM_PACKED}); },
       true, false},
      {"a texture", "twister", "twister\\list.txt", "t.tga", tga_of("twister\\t.tga", TWISTER_TEXTURE_SIZE), false,
       true},
      {"a picture as it is", "noise", "noise\\list.txt", "big.tga", tga_of("noise\\big.tga", 128), true, true},
      {"a picture's fit to the frame", "noise", "noise\\list.txt", "small.tga", tga_of("noise\\small.tga", 8), true,
       true},
      // The 16,384-byte fit fits alone, not beside the 256 bytes read for it.
      {"a fit with room for itself alone", "noise", "noise\\list.txt", "small.tga", tga_of("noise\\small.tga", 8),
       false, true, 64 * 64 * 4 + 128},
      {"a picblur line", "picblur", "pictures\\list.txt", "p big.tga", tga_of("pictures\\big.tga", 64), true, true},
      {"a picblur GIF", "picblur", "pictures\\list.txt", "g g.gif",
       [](PictureMemory* t) { t->dat_gif("pictures/g.gif", 96, 96, 3); }, false, true},
      {"a picblur browse line", "picblur", "pictures\\list.txt", "f <browse> f",
       [](PictureMemory* t) {
         t->dat_file("pictures/f/a.jpg", fixture::jpeg(W, H, JCS_RGB, 3, {0x40, 0x80, 0xC0}));
       },
       false, true},
  };
  constexpr int LINES = 40;
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The files read by a load of a list naming the file on n lines, and
    // the refusals it logged.
    auto load_lines = [&](int n) {
      fresh();
      std::string list;
      for (int k = 0; k < n; ++k) list += std::string(c.line) + "\n";
      pack_text(c.list, list);
      c.file(this);
      open_pack();
      if (std::string(c.source) == "twister") use_test_rows();
      picture_pixels_set_ceiling(picture_pixels_held() + c.room);
      asset_set_picture_readers(&counting_readers);
      ini_add_line((std::string("source_") + c.source).c_str());
      if (c.helper) sources_early_start();
      const int64_t before = files_read();
      sources_init();
      const std::vector<std::string> log = log_messages();
      const int64_t refusals = std::count_if(log.begin(), log.end(), [](const std::string& m) {
        return m.rfind("ALLOC_MEM ERROR", 0) == 0;
      });
      return std::pair{files_read() - before, refusals};
    };
    // The start-up reads and refuses a few things of its own besides.
    const auto [once, refused_once] = load_lines(1);
    const auto [many, refused_many] = load_lines(LINES);
    EXPECT_EQ(many - once, c.ceiling ? 0 : LINES - 1);
    EXPECT_EQ(refused_many - refused_once, c.ceiling ? LINES - 1 : 0);
    fresh();
  }
}

}  // namespace
