/*
 * Checks the image cache from the outside: pictures go in with a name and an owner, and come back
 * by name, by position or by leaving out one owner. The fixture owns the pictures while the cache,
 * its byte count and the random generator are shared by the whole process, so each test starts and
 * ends with a reset. Expected pixels are computed here with the same generator or resampler and
 * compared exactly.
 */
#include "gfx/imgcache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/crt.h"
#include "gfx/raster/resample.h"
#include "tests/gfx/support/scratch.h"
#include "tests/support/log_capture.h"

namespace {

class ImgCache : public ::testing::Test {
 protected:
  void SetUp() override {
    core_services_reset();
    imgcache_reset();
  }
  // The cache is emptied before the pictures are freed, so no entry is left pointing at released
  // pixels.
  void TearDown() override {
    imgcache_reset();
    for (auto& p : pics_) free_loaded(&p);
    core_services_reset();
  }
  // Returned pointers hold only while pics_ does not reallocate, so a test may make at most 16
  // pictures. The fill steps by 13, which is odd, so all 256 byte values occur before the pattern
  // repeats.
  picture* make(int w, int h, uint8_t type) {
    pics_.push_back(picture{});
    picture& p = pics_.back();
    EXPECT_EQ(type == PIC_32BIT ? gfx_picture_alloc32(&p, w, h) : gfx_picture_alloc8(&p, w, h), 1);
    for (int i = 0; i < w * h * (type == PIC_32BIT ? 4 : 1); ++i) p.pixels[i] = uint8_t(i * 13 + 5);
    return &p;
  }
  std::vector<picture> pics_ = std::vector<picture>(0);

 public:
  ImgCache() { pics_.reserve(16); }  // the cache keeps pointers into it
};

TEST_F(ImgCache, NoiseOnlyWhenEmpty) {
  crt_srand(7);
  std::vector<uint32_t> want(640 * 480);
  for (auto& v : want) v = uint32_t(crt_rand() % 0xFFFFFF);
  // Seeding again with 7 replays the sequence drawn for want, one number per pixel in memory
  // order.
  crt_srand(7);
  imgcache_init();
  ASSERT_EQ(imgcache_count(), 1);
  EXPECT_STREQ(imgcache_name_of(imgcache_picture(0)), "<generated>");
  EXPECT_EQ(imgcache_count_other("picwave"), 1);
  picture* noise = imgcache_nth_other(0, "picwave");
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(imgcache_count_other("<engine>"), 0);
  EXPECT_EQ(noise->width, 640);
  EXPECT_EQ(noise->height, 480);
  const auto* px = reinterpret_cast<const uint32_t*>(noise->pixels);
  EXPECT_EQ(std::vector<uint32_t>(px, px + want.size()), want);
  for (uint32_t v : want) ASSERT_EQ(v & 0xFFFF8000u, 0u);  // green <= 127, red and alpha 0
  EXPECT_EQ(imgcache_thumb(0)->type, PIC_32BIT);
  imgcache_init();  // not empty: nothing more
  EXPECT_EQ(imgcache_count(), 1);

  imgcache_reset();
  imgcache_add(make(8, 8, PIC_32BIT), "a.tga", "picwave");
  imgcache_init();
  EXPECT_EQ(imgcache_count(), 1);
  EXPECT_EQ(imgcache_find("<generated>"), nullptr);
}

TEST_F(ImgCache, ThumbnailsOfBothKinds) {
  // 100 by 75 shrinks to 32 by 24 at 3.125 to 1, a fractional ratio; the grey picture shrinks at
  // exactly 2 to 1.
  picture* rgb = make(100, 75, PIC_32BIT);
  picture* grey = make(64, 48, PIC_8BIT);
  ASSERT_EQ(imgcache_add(rgb, "pics\\a.tga", "picwave"), 1);
  ASSERT_EQ(imgcache_add(grey, "pics\\m.tga", "picmaze"), 1);
  const picture* t0 = imgcache_thumb(0);
  const picture* t1 = imgcache_thumb(1);
  EXPECT_EQ(t0->type, PIC_32BIT);
  EXPECT_EQ(t1->type, PIC_8BIT);
  EXPECT_EQ(t1->width * t1->height, 768);
  std::vector<uint32_t> want32(768, 0);
  gfx_resample_avg_rgb(want32.data(), 32, 24, reinterpret_cast<const uint32_t*>(rgb->pixels), 100, 75, 100);
  EXPECT_EQ(std::vector<uint32_t>(reinterpret_cast<uint32_t*>(t0->pixels),
                                  reinterpret_cast<uint32_t*>(t0->pixels) + 768), want32);
  std::vector<uint8_t> want8(768);
  gfx_resample_avg8(want8.data(), 32, 24, grey->pixels, 64, 48, 64);
  EXPECT_EQ(std::vector<uint8_t>(t1->pixels, t1->pixels + 768), want8);
  // Entries, copies and thumbnails are counted picture memory.
  int64_t pictures = 100 * 75 * 4 + 64 * 48;
  // Each name and owner counts its terminating zero: 11 for the 10 characters of the path, 8 for
  // the 7 of the owner. The thumbnails add 32 * 24 * 4 = 3072 and 32 * 24 = 768.
  int64_t entries = 2 * int64_t(sizeof(imgcache_entry)) + 11 + 8 + 11 + 8 + 3072 + 768;
  EXPECT_EQ(gfx_image_bytes.load(), pictures + entries);
}

TEST_F(ImgCache, LookupsByNameOwnerAndPosition) {
  picture* a = make(4, 4, PIC_32BIT);
  picture* b = make(4, 4, PIC_32BIT);
  picture* c = make(4, 4, PIC_32BIT);
  imgcache_add(a, "same.tga", "picwave");
  imgcache_add(b, "same.tga", "picmaze");
  imgcache_add(c, "other.tga", "picwave");
  // Of two entries with one name, the first added wins, and case matters.
  EXPECT_EQ(imgcache_find("same.tga"), a);
  EXPECT_EQ(imgcache_find("SAME.tga"), nullptr);
  EXPECT_EQ(imgcache_count_other("picwave"), 1);
  EXPECT_EQ(imgcache_nth_other(0, "picwave"), b);
  EXPECT_EQ(imgcache_nth_other(1, "picwave"), nullptr);
  // Leaving out picmaze gives a, c, so index 1 is c.
  EXPECT_EQ(imgcache_nth_other(1, "picmaze"), c);
  // A position past the end yields the last entry.
  EXPECT_EQ(imgcache_picture(99), c);
  EXPECT_STREQ(imgcache_name_of(b), "same.tga");
  picture stranger{};
  EXPECT_STREQ(imgcache_name_of(&stranger), "unknown");
  log_capture cap;
  imgcache_report_unused();
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"img cache: same.tga is unused",
                                                       "img cache: other.tga is unused"}));
}

TEST_F(ImgCache, FullCacheAndFailedAllocations) {
  picture* p = make(2, 2, PIC_8BIT);
  // Repeats of one picture and name each take a slot.
  for (int i = 0; i < IMGCACHE_MAX; ++i) ASSERT_EQ(imgcache_add(p, "x", "y"), 1);
  EXPECT_EQ(imgcache_add(p, "x", "y"), 0);
  EXPECT_EQ(imgcache_count(), IMGCACHE_MAX);
  imgcache_reset();
  // Taken after the reset, with p's own pixels still counted, so the final comparison shows that
  // neither failure left bytes behind.
  int64_t before = gfx_image_bytes.load();
  alloc_fail_next(1);
  EXPECT_EQ(imgcache_add(p, "x", "y"), 0);
  EXPECT_EQ(imgcache_count(), 0);
  alloc_fail_next(1);
  imgcache_init();
  EXPECT_EQ(imgcache_count(), 0);
  EXPECT_EQ(gfx_image_bytes.load(), before);
}

}  // namespace
