// A colour-mapped TGA's picture carries two palettes beside its pixels: the
// sources that load it, a picture list and picblur, free them with it.
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "gfx/files/tga.h"
#include "sources/picture/picblur.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

using PictureRelease = SourceTest;

// A 4 x 2 colour-mapped TGA of 256 map entries.
std::vector<uint8_t> colour_mapped_tga() {
  std::vector<uint8_t> f(TGA_HEADER_BYTES);
  tga_header_fill(f.data(), 1, 4, 2, 8);
  f[1] = 1, f[6] = 1, f[7] = 24;  // a map of 256 entries of 24 bits
  for (int i = 0; i < 256; ++i) f.insert(f.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  for (uint8_t i = 0; i < 8; ++i) f.push_back(uint8_t(i * 30));
  return f;
}

// Nothing left unreachable on the heap (only the sanitizer build can tell).
bool leaks_nothing() {
#if defined(__SANITIZE_ADDRESS__)
  return __lsan_do_recoverable_leak_check() == 0;
#else
  return true;
#endif
}

TEST_F(PictureRelease, ColourMappedPicturesLeaveNothingBehind) {
  struct {
    const char* source;
    const char* list;
    const char* line;
    const char* file;
  } cases[] = {
      {"rotozoom", "rotozoom\\list.txt", "m.tga\n", "rotozoom/m.tga"},
      {"picblur", "pictures\\list.txt", "m m.tga\n", "pictures/m.tga"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    finish();
    start(W, H);
    items.clear();
    dat_file(c.file, colour_mapped_tga());
    pack_text(c.list, c.line);
    open_pack();
    const int64_t before = gfx_image_bytes.load();
    load({c.source});
    EXPECT_GT(gfx_image_bytes.load(), before);  // the picture loaded
    clean();
    EXPECT_TRUE(leaks_nothing());
  }
}

}  // namespace
