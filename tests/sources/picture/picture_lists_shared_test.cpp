// The picture lists of alfapic, rotozoom, picliner and twister: lines that
// name one file share one picture, decoded once, registered once and freed
// once, while lines naming different files keep their own.
#include <set>
#include <string>

#include "sources/picture/twister.h"
#include "tests/sources/picture/source_fixture.h"
#include "tests/sources/picture/test_rows.h"

namespace {

using namespace src_test;

using PictureListsShared = SourceTest;

// The pixel bytes of the pictures in the cache, each counted once.
int64_t cached_bytes() {
  std::set<const uint8_t*> seen;
  int64_t bytes = 0;
  for (int32_t i = 0; i < imgcache_count(); ++i) {
    const picture* p = imgcache_picture(i);
    if (seen.insert(p->pixels).second) bytes += int64_t(p->width) * p->height * (p->type == PIC_32BIT ? 4 : 1);
  }
  return bytes;
}

// Each list names a.tga on most lines (once in capitals: the pack finds
// names whatever their case) and b.tga on one: every line selects a picture,
// the lines of a.tga the same one, and the list holds what a list naming
// each file once holds, each picture in the cache once. The reset frees each
// once (the sanitizer checks double frees and leaks).
TEST_F(PictureListsShared, LinesNamingOneFileShareItsPicture) {
  struct list_case {
    const char* source;
    const char* select;  // the state line's name that selects a picture (by number but for alfapic's)
    int32_t side;        // the pictures' width and height
  };
  const list_case cases[] = {
      {"alfapic", "pic1", 8},
      {"rotozoom", "p1", 8},
      {"picliner", "photo", 8},
      {"twister", "pic", TWISTER_TEXTURE_SIZE},
  };
  constexpr int LINES = 9;  // b.tga is line 4, A.TGA line 6
  std::string many;
  for (int k = 0; k < LINES; ++k) many += k == 4 ? "b.tga\n" : k == 6 ? "A.TGA\n" : "a.tga\n";
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string folder = std::string(c.source) + "\\";
    const std::vector<uint8_t> a = tga(c.side, c.side, true, [](int32_t, int32_t) { return OPAQUE | 1; });
    const std::vector<uint8_t> b = tga(c.side, c.side, true, [](int32_t, int32_t) { return OPAQUE | 2; });
    // The cache's bytes after the list's load.
    auto load_list = [&](const std::string& list) {
      finish();
      start(W, H);
      items.clear();
      pack_text(folder + "list.txt", list);
      items.push_back({folder + "a.tga", a, PACK_FORM_PACKED});
      items.push_back({folder + "b.tga", b, PACK_FORM_PACKED});
      open_pack();
      if (std::string(c.source) == "twister") use_test_rows();  // no row of its own in the built-in table
      load({c.source});
      return cached_bytes();
    };
    const int64_t distinct = load_list("a.tga\nb.tga\n");
    const int32_t cached = imgcache_count();
    EXPECT_EQ(distinct, 2 * int64_t(c.side) * c.side * 4);
    EXPECT_EQ(load_list(many), distinct);
    EXPECT_EQ(imgcache_count(), cached);
    attach(1, c.source);
    for (int k = 0; k < LINES; ++k) {
      if (std::string(c.source) == "alfapic") {
        if (k) key(1, 'W');
      } else {
        apply(1, std::string(c.select) + "," + std::to_string(k));
      }
      const std::string shown = std::string(c.select) + "," + folder + (k == 4 ? "b.tga" : "a.tga");
      bool found = false;
      for (const std::string& line : write(1)) found = found || line == shown;
      EXPECT_TRUE(found) << "line " << k;
    }
    // A name selects the first line that shows it.
    apply(1, std::string(c.select) + "," + folder + "b.tga");
    apply(1, std::string(c.select) + "," + folder + "a.tga");
    bool first = false;
    for (const std::string& line : write(1)) first = first || line == std::string(c.select) + "," + folder + "a.tga";
    EXPECT_TRUE(first);
  }
}

}  // namespace
