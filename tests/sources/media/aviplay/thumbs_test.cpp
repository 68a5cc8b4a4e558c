#include <cstdlib>
#include <filesystem>

#include "core/base/alloc.h"
#include "gfx/files/tga.h"
#include "gfx/raster/thumb.h"
#include "posteffects/kernels/tables.h"
#include "tests/sources/media/aviplay/source_fixture.h"

namespace aviplay_test {
namespace {

constexpr const char* CACHE = "dat/aviplay/list.txt.thumbcache";

class AviThumbs : public AviSource {
 protected:
  void SetUp() override {
    AviSource::SetUp();
    bilinear_weights_init();
    gui_active = 1;
  }
  // Clips of 10 frames, 16 x 12, in dat/aviplay and in the fake.
  void clips(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      touch(std::string("dat/aviplay/") + n);
      avi_fake_clip fc;
      fc.info.width = 16;
      fc.info.height = 12;
      avi_fake_files.clips[std::string("dat\\aviplay\\") + n] = fc;
    }
  }
  void load() {
    avi_fake_files.opens = 0;
    logged.clear();
    source_call rec;
    src_aviplay(MSG_LOAD, &rec);
  }
  bool said(const char* m) const { return std::count(logged.begin(), logged.end(), m) > 0; }
  // A TGA read back (heap pixels), released at the end of the test.
  picture read(const char* path) {
    picture p{};
    if (tga_read(path, 0, &p) == 0) held_.push_back(p.pixels);
    return p;
  }
  void TearDown() override {
    for (uint8_t* p : held_) std::free(p);
    AviSource::TearDown();
  }
  static uint32_t px(const picture& p, int32_t x, int32_t y) {
    return reinterpret_cast<const uint32_t*>(p.pixels)[size_t(y) * p.width + x];
  }
  // The 36 x 27 block from row `top` has the blue bytes of a thumbnail of
  // fake frame n (whose blue bytes are all n).
  static bool block_blue(const picture& p, int32_t top, uint32_t n) {
    std::vector<uint32_t> frame(16 * 12, n);
    picture want{};
    gfx_make_thumb36x27(frame.data(), 16, 12, &want, 1);
    bool same = true;
    for (int32_t y = 0; y < 27; y++)
      for (int32_t x = 0; x < 36; x++)
        same = same && (px(p, x, top + y) & 0xFF) == (px(want, x, y) & 0xFF);
    free_loaded(&want);
    return same;
  }
  std::vector<uint8_t*> held_;
};

TEST_F(AviThumbs, MiddleFramesMakeTheCacheAndAReloadReadsOnlyIt) {
  clips({"a.avi", "b.avi", "c.avi"});
  touch("dat/aviplay/list.txt", "0 q a.avi\n0 w b.avi\n# note\n0 e c.avi\n");
  load();
  ASSERT_EQ(avi_clip_count, 3);
  EXPECT_EQ(avi_fake_files.opens, 3);
  EXPECT_TRUE(said("aviplay: thumb cache saving"));
  for (int32_t i = 0; i < 3; i++) {
    const picture& t = avi_clip_table[i].thumbnail;
    ASSERT_NE(t.pixels, nullptr);
    EXPECT_TRUE(block_blue(t, 0, 5));  // the middle of 10 frames
  }
  EXPECT_EQ(read("dat/aviplay/b.avi.tga").width, 36);
  const picture c = read(CACHE);
  ASSERT_EQ(c.width, 36);
  ASSERT_EQ(c.height, 82);
  const uint32_t h = aviplay_list_hash;
  for (int k = 0; k < 4; k++) EXPECT_EQ(px(c, k, 0) & 0xFFFFFF, (h >> (8 * k)) & 0xFF) << k;
  EXPECT_EQ(px(c, 4, 0) & 0xFFFFFF, 3u);
  for (int32_t x = 5; x < 36; x++) EXPECT_EQ(px(c, x, 0) & 0xFFFFFF, 0u) << x;
  for (int32_t i = 0; i < 3; i++) EXPECT_TRUE(block_blue(c, 1 + 27 * i, 5)) << i;

  // The same list: the cache alone, no clip opened.
  aviplay_thumbs_free();
  load();
  EXPECT_TRUE(said("aviplay: thumb cache loading"));
  EXPECT_FALSE(said("aviplay: thumb cache saving"));
  EXPECT_EQ(avi_fake_files.opens, 0);
  EXPECT_TRUE(block_blue(avi_clip_table[2].thumbnail, 0, 5));

  // A comment changed: the clips' own files, and a new cache.
  touch("dat/aviplay/list.txt", "0 q a.avi\n0 w b.avi\n# notf\n0 e c.avi\n");
  load();
  EXPECT_FALSE(said("aviplay: thumb cache loading"));
  EXPECT_TRUE(said("aviplay: thumb cache saving"));
  EXPECT_EQ(avi_fake_files.opens, 0);
  EXPECT_TRUE(block_blue(avi_clip_table[1].thumbnail, 0, 5));
}

TEST_F(AviThumbs, CachesThatDoNotFitTheTableAreRemade) {
  clips({"a.avi", "b.avi", "c.avi"});
  touch("dat/aviplay/list.txt", "0 q a.avi\n0 w b.avi\n0 e c.avi\n");
  load();
  const uint32_t h = aviplay_list_hash;
  // {count stored, blocks held}: a count its height does not hold, and a
  // matching hash over fewer clips than the table has.
  const std::pair<int32_t, int32_t> cases[] = {{10, 9}, {2, 2}};
  for (const auto& [count, blocks] : cases) {
    SCOPED_TRACE(count);
    std::vector<uint32_t> pic(size_t(36) * (1 + 27 * blocks), 0);
    for (int k = 0; k < 4; k++) pic[size_t(k)] = (h >> (8 * k)) & 0xFF;
    pic[4] = uint32_t(count);
    ASSERT_EQ(tga_write(CACHE, pic.data(), 36, 1 + 27 * blocks, 2, 0), 0);
    load();
    EXPECT_FALSE(said("aviplay: thumb cache loading"));
    EXPECT_TRUE(said("aviplay: thumb cache saving"));
    EXPECT_EQ(read(CACHE).height, 82);
  }
}

TEST_F(AviThumbs, WrongSizedFilesAreRemadeAndBrokenClipsStayBlack) {
  clips({"a.avi", "b.avi"});
  avi_fake_files.clips["dat\\aviplay\\b.avi"].fail_step = AVI_STEP_DECODER;
  std::vector<uint32_t> wrong(40 * 30, 0x123456);
  ASSERT_EQ(tga_write("dat/aviplay/a.avi.tga", wrong.data(), 40, 30, 2, 0), 0);
  touch("dat/aviplay/list.txt", "0 q a.avi\n0 w b.avi\n");
  load();
  EXPECT_EQ(avi_fake_files.opens, 1);
  const picture a = read("dat/aviplay/a.avi.tga");
  EXPECT_EQ(a.width, 36);
  EXPECT_EQ(a.height, 27);
  EXPECT_TRUE(block_blue(a, 0, 5));
  EXPECT_EQ(avi_clip_table[1].thumbnail.pixels, nullptr);
  EXPECT_TRUE(said("AVI dat\\aviplay\\b.avi CORRUPTED ? can't create thumbnail.."));
  EXPECT_FALSE(std::filesystem::exists("dat/aviplay/b.avi.tga"));
  EXPECT_TRUE(block_blue(read(CACHE), 28, 0));
}

// Lines naming one clip file show one thumbnail, held once, whether made,
// read from the cache or regenerated from a deck, and released once (ASan:
// no double free); other clips keep their own.
TEST_F(AviThumbs, LinesNamingOneClipShareItsThumbnail) {
  clips({"a.avi", "b.avi"});
  touch("dat/aviplay/list.txt", "0 q a.avi\n0 w b.avi\n0 e a.avi\n1 q a.avi\n");
  const int64_t thumb = 36 * 27 * 4;
  // Lines 0, 2 and 3 show one picture of frame `blue`, line 1 its own; the
  // list holds `pictures` thumbnails.
  auto shared = [&](uint32_t blue, int64_t pictures) {
    const picture& a = avi_clip_table[0].thumbnail;
    ASSERT_NE(a.pixels, nullptr);
    EXPECT_TRUE(block_blue(a, 0, blue));
    for (int32_t i : {2, 3}) EXPECT_EQ(avi_clip_table[i].thumbnail.pixels, a.pixels) << i;
    ASSERT_NE(avi_clip_table[1].thumbnail.pixels, nullptr);
    EXPECT_NE(avi_clip_table[1].thumbnail.pixels, a.pixels);
    const int64_t held = gfx_image_bytes.load();
    aviplay_thumbs_free();
    EXPECT_EQ(held - gfx_image_bytes.load(), pictures * thumb);
    for (const avi_clip& c : avi_clip_table) EXPECT_EQ(c.thumbnail.pixels, nullptr);
  };
  load();
  ASSERT_EQ(avi_clip_count, 4);
  EXPECT_TRUE(said("aviplay: thumb cache saving"));
  {
    SCOPED_TRACE("made");
    shared(5, 2);
  }
  load();
  EXPECT_TRUE(said("aviplay: thumb cache loading"));
  {
    SCOPED_TRACE("cache");
    shared(5, 2);
  }
  load();
  auto d = fresh();
  key(*d, 'E');
  ASSERT_EQ(d->s.clip, 2);
  d->s.frame = 4;
  key(*d, 'T', LA | LC | SH);
  EXPECT_TRUE(block_blue(read("dat/aviplay/a.avi.tga"), 0, 4));
  {
    SCOPED_TRACE("regenerated");
    shared(4, 2);
  }
  // A frame that cannot be had takes the deck's line's thumbnail only.
  load();
  d->s.frame = 40;
  key(*d, 'T', LA | LC | SH);
  EXPECT_EQ(avi_clip_table[2].thumbnail.pixels, nullptr);
  EXPECT_NE(avi_clip_table[0].thumbnail.pixels, nullptr);
  EXPECT_EQ(avi_clip_table[3].thumbnail.pixels, avi_clip_table[0].thumbnail.pixels);
  const int64_t held = gfx_image_bytes.load();
  aviplay_thumbs_free();
  EXPECT_EQ(held - gfx_image_bytes.load(), 2 * thumb);
  send(*d, MSG_LEAVE);
}

TEST_F(AviThumbs, WithoutTheGuiNothingIsOpenedOrWritten) {
  gui_active = 0;
  clips({"a.avi"});
  touch("dat/aviplay/list.txt", "0 q a.avi\n");
  load();
  EXPECT_EQ(avi_clip_count, 1);
  EXPECT_EQ(avi_fake_files.opens, 0);
  EXPECT_FALSE(std::filesystem::exists(CACHE));
  EXPECT_FALSE(std::filesystem::exists("dat/aviplay/a.avi.tga"));
}

TEST_F(AviThumbs, RegenerationTakesTheDecksFrameOfTheTrimmedClip) {
  gui_active = 0;
  clips({"a.avi"});
  touch("dat/aviplay/list.txt", "0 q a.avi start_frame=2 deinterlace\n");
  load();
  auto d = fresh();
  key(*d, 'Q');
  ASSERT_EQ(d->s.clip, 0);
  d->s.frame = 6;  // fields: frame 3 of the trimmed clip, 5 of the stream
  key(*d, 'T', LA | LC | SH);
  EXPECT_TRUE(block_blue(avi_clip_table[0].thumbnail, 0, 5));
  EXPECT_TRUE(block_blue(read("dat/aviplay/a.avi.tga"), 0, 5));
  d->s.frame = 40;  // past the stream: no thumbnail
  key(*d, 'T', LA | LC | SH);
  EXPECT_EQ(avi_clip_table[0].thumbnail.pixels, nullptr);
  EXPECT_TRUE(said("AVI dat\\aviplay\\a.avi CORRUPTED ? can't create thumbnail.."));
  send(*d, MSG_LEAVE);
}

}  // namespace
}  // namespace aviplay_test
