// The ceiling on picture pixels: allocations and loads past it fail as on an
// exhausted heap, the held bytes follow the blocks exactly, and the memory
// figure counts on as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "gfx/files/readers.h"
#include "gfx/picture.h"
#include "gfx/picture_shares.h"
#include "gfx/raster/resample.h"
#include "plat/memory.h"
#include "tests/gfx/support/scratch.h"
#include "tests/support/log_capture.h"

namespace {

class PictureCeiling : public ::testing::Test {
 protected:
  void SetUp() override {
    core_services_reset();
    bilinear_weights_init();
    pic_readers_connect();
  }
  void TearDown() override { core_services_reset(); }
  static void release(picture& p) {
    if (p.pixels) free_loaded(&p);
    p.pixels = nullptr;
  }
  // A w x h 32-bit TGA file in "dat/".
  static void tga32(const std::string& name, int32_t w, int32_t h) {
    std::vector<uint8_t> b(18, 0);
    b[2] = 2, b[12] = uint8_t(w), b[14] = uint8_t(h), b[16] = 32, b[17] = 8;
    b.resize(b.size() + size_t(w) * h * 4, 0x7F);
    scratch_dir::write("dat/" + name, b);
  }
};

TEST_F(PictureCeiling, TheDefaultIsHalfThePhysicalMemoryAndResetRestoresIt) {
  ASSERT_GT(memory_physical(), 0u);
  EXPECT_EQ(picture_pixels_ceiling(), int64_t(memory_physical() / 2));
  picture_pixels_set_ceiling(10);
  alloc_reset();
  EXPECT_EQ(picture_pixels_ceiling(), int64_t(memory_physical() / 2));
}

TEST_F(PictureCeiling, AllocationsPastItFailAsOnAnExhaustedHeap) {
  log_capture cap;
  picture_pixels_set_ceiling(3072);
  picture a{}, b{}, c{};
  ASSERT_EQ(gfx_picture_alloc32(&a, 16, 16), 1);  // 1,024 bytes
  ASSERT_EQ(gfx_picture_alloc8(&b, 32, 64), 1);   // 2,048: the ceiling reached, not passed
  EXPECT_EQ(picture_pixels_held(), 3072);
  EXPECT_EQ(gfx_picture_alloc8(&c, 1, 1), 0);
  EXPECT_EQ(c.pixels, nullptr);
  EXPECT_EQ(c.type, PIC_8BIT);  // sized and typed, as a failed allocation leaves a record
  EXPECT_EQ(c.width, 1);
  EXPECT_EQ(alloc_error.load(), 1);
  EXPECT_EQ(cap.messages(), std::vector<std::string>{"ALLOC_MEM ERROR [size:1]"});
  // A fit or a conversion that needs more leaves the picture as it was.
  EXPECT_EQ(gfx_picture_fit_to(&a, 16, 16, 32, 32), 0);
  gfx_picture_to_rgb(&b);
  EXPECT_EQ(a.width + b.type, 16 + PIC_8BIT);
  EXPECT_EQ(picture_pixels_held(), 3072);
  EXPECT_EQ(gfx_image_bytes.load(), 3072);  // failures add nothing to the figure

  release(b);  // released pixels make room
  EXPECT_EQ(picture_pixels_held(), 1024);
  EXPECT_EQ(gfx_picture_alloc8(&c, 32, 64), 1);
  release(a);
  release(c);
  EXPECT_EQ(picture_pixels_held(), 0);
  EXPECT_EQ(gfx_image_bytes.load(), 0);
}

TEST_F(PictureCeiling, ALoadPastItFailsAsAReaderOutOfMemoryAndFreesWhatItRead) {
  scratch_dir dir("picture_ceiling");
  tga32("p.tga", 4, 4);  // 64 bytes
  picture_pixels_set_ceiling(100);
  picture p{}, q{}, r{};
  ASSERT_EQ(load_picture("p.tga", &p, -1, -1), 0);
  EXPECT_EQ(picture_pixels_held(), 64);
  log_capture cap;
  EXPECT_EQ(load_picture("p.tga", &q, -1, -1), 1);
  EXPECT_EQ(q.pixels, nullptr);
  EXPECT_EQ(alloc_error.load(), 0);  // the loader clears it after its message, as for any failed read
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Datapack picture not found: p.tga", "ALLOC_MEM ERROR [size:64]",
                                                      "FILEREAD ERROR: p.tga"}));
  // A resampled load holds the resampled pixels only; the read is released.
  picture_pixels_set_ceiling(1000);
  ASSERT_EQ(load_picture("p.tga", &r, 2, 2), 0);
  EXPECT_EQ(picture_pixels_held(), 64 + 16);
  EXPECT_EQ(gfx_image_bytes.load(), 64 + 16);
  release(p);
  release(r);
  EXPECT_EQ(picture_pixels_held(), 0);
}

// A picture of the data folder the ceiling refused to a line, with something
// changed or not before the next line: the line reads the file again only
// when the room has grown to what the read needs or the file changed, and
// else refuses it unread, logged as the ceiling logged it.
TEST_F(PictureCeiling, ARefusalHoldsWhileItsCauseHolds) {
  enum class change { none, small_release, raise, rewrite };
  const struct {
    const char* what;
    change how;
    bool reads;  // and loads
  } rows[] = {
      {"nothing", change::none, false},
      {"a release that leaves less room than the read needs", change::small_release, false},
      {"the ceiling raised past the need", change::raise, true},
      {"the file rewritten smaller", change::rewrite, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir dir("picture_refusal");
    tga32("p.tga", 8, 8);  // 256 bytes
    picture small{};
    ASSERT_EQ(gfx_picture_alloc8(&small, 8, 8), 1);
    picture_pixels_set_ceiling(picture_pixels_held() + 100);
    ceiling_refusals refused;
    int reads = 0;
    auto line = [&] {
      picture p{};
      const bool ok = ceiling_load(&refused, "P.TGA", [&] { return ++reads, load_picture("p.tga", &p, -1, -1) == 0; });
      release(p);
      return ok;
    };
    EXPECT_FALSE(line());
    EXPECT_FALSE(line());
    EXPECT_EQ(reads, 1);
    if (r.how == change::small_release) release(small);
    if (r.how == change::raise) picture_pixels_set_ceiling(picture_pixels_ceiling() + 256);
    if (r.how == change::rewrite) tga32("p.tga", 4, 4);
    log_capture cap;
    EXPECT_EQ(line(), r.reads);
    EXPECT_EQ(reads, r.reads ? 2 : 1);
    if (!r.reads) {
      EXPECT_EQ(cap.messages(), std::vector<std::string>{"ALLOC_MEM ERROR [size:256]"});
    }
    release(small);
    alloc_reset();
  }
}

// The held bytes follow each block as it was held: a record resized after
// its allocation, or pixels the count never held, do not move them.
TEST_F(PictureCeiling, ReleasesSubtractWhatEachBlockWasHeldFor) {
  picture p{};
  ASSERT_EQ(gfx_picture_alloc32(&p, 8, 8), 1);
  p.height = 2;  // drawn as a strip from now on
  free_loaded(&p);
  p.pixels = nullptr;
  EXPECT_EQ(picture_pixels_held(), 0);
  picture plain{PIC_32BIT, 4, 4, static_cast<uint8_t*>(std::calloc(64, 1)), nullptr, nullptr, 0};
  ASSERT_EQ(gfx_picture_alloc8(&p, 10, 1), 1);
  free_loaded(&plain);
  EXPECT_EQ(picture_pixels_held(), 10);
  release(p);
}

}  // namespace
