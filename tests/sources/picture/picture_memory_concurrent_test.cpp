// A picture list that asks for more picture memory than the ceiling leaves:
// the pictures that fit are kept, the rest are refused and logged as on an
// exhausted heap, the source draws with what it kept, and its reset gives
// every held byte back; the same when the start-up's helpers decode the
// list's pictures first.
#include <algorithm>

#include "sources/production/tavrel.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

class PictureMemory : public SourceTest {};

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

}  // namespace
