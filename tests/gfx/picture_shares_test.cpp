// Lines that name one file: the picture a line before read, a file the
// ceiling refused refused again unread, and a copy of its own for a line
// about to write.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "gfx/picture.h"
#include "gfx/picture_shares.h"
#include "tests/support/log_capture.h"

namespace {

class PictureShares : public ::testing::Test {
 protected:
  void SetUp() override { alloc_reset(); }
  void TearDown() override { alloc_reset(); }
};

// Four lines naming "a.tga" in either case and one naming "b.tga", each
// load of a 64-byte picture; the ceiling leaves room for `room` bytes.
TEST_F(PictureShares, OnlyTheCeilingsRefusalIsRemembered) {
  const struct {
    const char* what;
    int64_t room;
    bool file_fault;  // the load fails without asking for memory
    int a_reads, b_reads;
    int refusals_logged;
    picture_take last_a;
  } rows[] = {
      {"fits: one read, shared after", 128, false, 1, 1, 0, picture_take::shared},
      {"refused: one read, refused unread after", 0, false, 1, 1, 5, picture_take::failed},
      {"a file fault: every line reads again", 128, true, 4, 1, 0, picture_take::failed},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    picture_pixels_set_ceiling(picture_pixels_held() + r.room);
    int a_reads = 0, b_reads = 0;
    std::vector<picture> kept;
    picture_shares shares;
    log_capture cap;
    picture_take last = picture_take::read;
    for (const char* name : {"a.tga", "A.TGA", "b.tga", "a.tga", "a.TGA"}) {
      int& reads = name[0] == 'b' ? b_reads : a_reads;
      picture pic{};
      last = picture_shares_take(&shares, name, &pic, [&](picture* p) {
        ++reads;
        return !(r.file_fault && name[0] != 'b') && gfx_picture_alloc8(p, 8, 8) == 1;
      });
      if (last == picture_take::read) {
        picture_shares_add(&shares, name, pic);
        kept.push_back(pic);
      }
      if (last != picture_take::failed) {
        EXPECT_NE(pic.pixels, nullptr);
      }
    }
    EXPECT_EQ(a_reads, r.a_reads);
    EXPECT_EQ(b_reads, r.b_reads);
    EXPECT_EQ(last, r.last_a);
    const std::vector<std::string> lines = cap.messages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ALLOC_MEM ERROR [size:64]"), r.refusals_logged);
    std::vector<picture*> records;
    for (picture& p : kept) records.push_back(&p);
    picture_release_shared(records);
    EXPECT_EQ(picture_pixels_held(), 0);
  }
}

// A copy of its own is the source's pixels in a new block, held and counted
// like a loaded picture; refused, the record is left as it was.
TEST_F(PictureShares, CopyOfItsOwn) {
  picture src{};
  ASSERT_EQ(gfx_picture_alloc32(&src, 3, 2), 1);
  for (int i = 0; i < 24; ++i) src.pixels[i] = uint8_t(i);
  const int64_t held = picture_pixels_held(), image = gfx_image_bytes.load();
  picture copy = src;
  ASSERT_TRUE(picture_copy_pixels(src, &copy));
  EXPECT_NE(copy.pixels, src.pixels);
  EXPECT_EQ(copy.type, PIC_32BIT);
  EXPECT_EQ(copy.width, 3);
  EXPECT_EQ(copy.height, 2);
  EXPECT_EQ(std::vector<uint8_t>(copy.pixels, copy.pixels + 24), std::vector<uint8_t>(src.pixels, src.pixels + 24));
  EXPECT_EQ(picture_pixels_held(), held + 24);
  EXPECT_EQ(gfx_image_bytes.load(), image + 24);
  free_loaded(&copy);

  picture_pixels_set_ceiling(picture_pixels_held() + 23);
  log_capture cap;
  picture left = src;
  EXPECT_FALSE(picture_copy_pixels(src, &left));
  EXPECT_EQ(left.pixels, src.pixels);
  EXPECT_TRUE(cap.has("ALLOC_MEM ERROR [size:24]"));
  free_loaded(&src);
  EXPECT_EQ(picture_pixels_held(), 0);
  EXPECT_EQ(gfx_image_bytes.load(), image - 24);
}

}  // namespace
