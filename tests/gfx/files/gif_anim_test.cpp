/*
 * Exercises both directions of the GIF code: turning a parsed record into full-screen 32-bit
 * pictures, and building an animation that is written to disk. The reading tests assemble streams
 * by hand, parse them, convert them and compare single pixels. The writing tests call
 * gifanim_begin, then gifanim_add_frame, then gifanim_write, and check the bytes or read the file
 * back. The animation under construction is shared state that is not passed between those calls,
 * so the fixtures reset it before and after each test.
 */
#include "gfx/files/gif_anim.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "gfx/files/quantize.h"
#include "tests/gfx/files/gif_stream.h"
#include "tests/support/log_capture.h"

namespace {

// Owns the converted pictures, so a test body can stop at a failed ASSERT and still have them
// released. A test that converts nothing leaves count at 0 and frames null, which makes the loop
// and the free in TearDown do nothing.
class GifFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_reset();
    log_reset();
    gifanim_reset();
    wu_reset();
  }
  void TearDown() override {
    for (int i = 0; i < count; ++i) release(frames[i]);
    std::free(frames);
    gifanim_reset();
    alloc_reset();
    log_reset();
  }
  // Two steps, because free_loaded leaves the picture struct itself to be freed. The struct comes
  // from the C allocator, so delete would be wrong here.
  static void release(picture* p) {
    free_loaded(p);
    std::free(p);
  }
  // Reads bytes and converts every frame.
  void convert(const std::vector<uint8_t>& bytes) {
    // The record is deleted before any pixel is checked, so the pictures must not point into it.
    // Both members are overwritten without being freed: a test that converts twice has to release
    // the first result itself.
    gif_record* rec = gif_from_bytes(bytes);
    frames = gif_frames_to_pictures(&count, rec);
    gif_delete(rec);
  }
  // Pixels are 0xAARRGGBB values in rows with no padding, so i is y * width + x. On a 100-wide
  // screen, (10, 5) is 510.
  uint32_t px(int frame, int i) const { return reinterpret_cast<const uint32_t*>(frames[frame]->pixels)[i]; }

  picture** frames = nullptr;
  int32_t count = 0;
};

// The grey test palette: entry i is (i, i, i).
constexpr uint32_t grey(int i) { return 0xFF000000u | static_cast<uint32_t>(i) * 0x010101u; }

// A record without images still yields an array, which the caller must free; a null record yields
// null. n starts at 5 to show that the count is overwritten even then.
TEST_F(GifFrames, NoImagesGiveAnEmptyArray) {
  convert(gif_stream().head(4, 4, 2).comment("x").u8(0x3B).b);
  EXPECT_NE(frames, nullptr);
  EXPECT_EQ(count, 0);
  int32_t n = 5;
  EXPECT_EQ(gif_frames_to_pictures(&n, nullptr), nullptr);
  EXPECT_EQ(n, 0);
}

// In lzw_codes(2, ...) code 4 clears the table and code 5 ends the data, so the codes between them
// are plain colour indices 0 to 3. The first image is therefore 2, 1, 3 and the second 1, 1, 0, 1.
TEST_F(GifFrames, TransparencyAndTheExtensionInForce) {
  // 4 x 1 screen; transparent index 1 from the first control extension.
  convert(gif_stream()
              .head(4, 1, 2)
              .control(1)
              .image(0, 0, 3, 1)
              .add(lzw_codes(2, {4, 2, 1, 3, 5}))
              .image(0, 0, 4, 1)  // no extension of its own: index 1 still transparent
              .add(lzw_codes(2, {4, 1, 1, 0, 1, 5}))
              .comment("ends it")
              .image(0, 0, 1, 1)
              .add(lzw_codes(2, {4, 1, 5}))
              .u8(0x3B)
              .b);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(px(0, 0), grey(2));
  EXPECT_EQ(px(0, 1), 0u);  // transparent in the first frame
  EXPECT_EQ(px(0, 2), grey(3));
  EXPECT_EQ(px(0, 3), 0u);  // outside the first image
  // The second frame starts from the first frame's pixels. Its indices 1, 1, 0, 1 change just the
  // third pixel, so the others keep grey(2), 0 and 0.
  EXPECT_EQ(px(1, 0), grey(2));
  EXPECT_EQ(px(1, 1), 0u);
  EXPECT_EQ(px(1, 2), grey(0));
  EXPECT_EQ(px(1, 3), 0u);
  // The comment extension between the images ended the transparency, so index 1 now draws its own
  // grey.
  EXPECT_EQ(px(2, 0), grey(1));
  EXPECT_EQ(frames[0]->type, PIC_32BIT);
  EXPECT_EQ(frames[0]->width, 4);
  EXPECT_EQ(frames[0]->palette_rgb, nullptr);
  // Each canvas is 4 x 1 pixels of 4 bytes, 16 bytes, although the images are of different widths.
  EXPECT_EQ(gfx_image_bytes.load(), 3 * 16);
}

TEST_F(GifFrames, ImagesArePlacedAndClippedOnTheScreen) {
  // Sixteen pixels of index 3 fill the 4 x 4 image. Placed at (98, 98) on a 100 x 100 screen, only
  // its top left 2 x 2 pixels are visible.
  std::vector<int> codes = {4};
  for (int i = 0; i < 16; ++i) codes.push_back(3);
  codes.push_back(5);
  convert(gif_stream()
              .head(100, 100, 2)
              .image(10, 5, 1, 1)
              .add(lzw_codes(2, {4, 3, 5}))
              .image(98, 98, 4, 4)  // reaches past the right and bottom edges
              .add(lzw_codes(2, codes))
              .u8(0x3B)
              .b);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(px(0, 5 * 100 + 10), grey(3));
  EXPECT_EQ(px(0, 5 * 100 + 11), 0u);
  for (int y = 98; y < 100; ++y)
    for (int x = 98; x < 100; ++x) EXPECT_EQ(px(1, y * 100 + x), grey(3));
  // Column 97 is just left of the image and must stay undrawn.
  EXPECT_EQ(px(1, 99 * 100 + 97), 0u);
}

TEST_F(GifFrames, IndicesPastThePaletteAreLeftAlone) {
  // Two-entry global palette; index 3 has no colour.
  convert(gif_stream()
              .head(2, 1, 1)
              .image(0, 0, 2, 1)
              .add(lzw_codes(2, {4, 1, 1, 5}))
              .image(0, 0, 2, 1)
              .add(lzw_codes(2, {4, 3, 0, 5}))
              .u8(0x3B)
              .b);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(px(1, 0), grey(1));  // kept from the first frame
  // Index 0 does have a colour, opaque black, so skipping index 3 does not stop the rest of the
  // row from being drawn.
  EXPECT_EQ(px(1, 1), 0xFF000000u);
}

// Covers three ways to fail: an image without a palette, a canvas that is too large, and a failed
// allocation of the array. Frames finished before the failure are kept and counted.
TEST_F(GifFrames, ConversionStopsAtAnImageItCannotMake) {
  convert(gif_stream()
              .head(2, 1)
              .image(0, 0, 1, 1, 0x80)
              .u8(0).u8(0).u8(0).u8(9).u8(9).u8(9)
              .add(lzw_codes(2, {4, 1, 5}))
              .image(0, 0, 1, 1)  // neither it nor the screen has a palette
              .add(lzw_codes(2, {4, 1, 5}))
              .u8(0x3B)
              .b);
  EXPECT_EQ(count, 1);
  // Flag 0x80 gives the first image its own two-entry palette, six bytes long. Index 1 is its
  // second entry, (9, 9, 9).
  EXPECT_EQ(px(0, 0), 0xFF090909u);

  log_capture cap;
  gif_record* rec = gif_from_bytes(gif_stream().head(65535, 65535, 1).image(0, 0, 1, 1).add(lzw_codes(2, {4, 1, 5})).u8(0x3B).b);
  // Starting from -1 shows that the 0 below was written by the call. A 65535 x 65535 canvas would
  // need about 17 GB, far above the frame bound and more than 32 bits can count.
  int32_t n = -1;
  picture** none = gif_frames_to_pictures(&n, rec);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(cap.has("gif alloc error 65535 65535"));
  std::free(none);
  gif_delete(rec);

  rec = gif_from_bytes(gif_stream().head(1, 1, 1).image(0, 0, 1, 1).add(lzw_codes(2, {4, 1, 5})).u8(0x3B).b);
  alloc_fail_next(1);  // the array
  // With the array itself missing the result is null, unlike a canvas failure, which is reported
  // through the count and the log.
  EXPECT_EQ(gif_frames_to_pictures(&n, rec), nullptr);
  EXPECT_EQ(n, 0);
  gif_delete(rec);
}

// Every frame is a whole canvas of the screen, however little the file
// holds; the frames together stay within their bound.
TEST_F(GifFrames, FramesStayWithinTheirMemoryBound) {
  // 23 bytes naming a 14,338 x 12,385 screen (a 710 MB canvas) and one image.
  const char* hex = "474946383961023861300000002c141414140200e406c5";
  std::vector<uint8_t> tiny;
  // Each pair of hex digits becomes one byte. Sizes are stored low byte first, so 02 38 is 0x3802,
  // or 14338, and 61 30 is 0x3061, or 12385.
  for (const char* p = hex; *p; p += 2) tiny.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  log_capture cap;
  convert(tiny);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(cap.has("gif alloc error 14338 12385"));
  EXPECT_EQ(gfx_image_bytes.load(), 0);

  // 8,192 x 8,192 canvases fill the bound with one frame: the second image
  // makes none, and no memory is taken for it.
  static_assert(int64_t{8192} * 8192 * 4 == GIF_FRAMES_MAX_BYTES);
  // The first conversion made no pictures, so only its array has to go before convert overwrites
  // the pointer.
  std::free(frames);
  frames = nullptr;
  convert(gif_stream()
              .head(8192, 8192, 2)
              .image(1, 0, 1, 1)
              .add(lzw_codes(2, {4, 3, 5}))
              .image(0, 0, 1, 1)
              .add(lzw_codes(2, {4, 2, 5}))
              .u8(0x3B)
              .b);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(px(0, 1), grey(3));
  EXPECT_TRUE(cap.has("gif alloc error 8192 8192"));
  // One canvas is 8192 * 8192 * 4 = 268,435,456 bytes. The total equals the bound exactly, so a
  // frame that just fits is accepted and the refused one adds nothing.
  EXPECT_EQ(gfx_image_bytes.load(), GIF_FRAMES_MAX_BYTES);
}

// What picblur does: read "dat\<name>.gif" and turn it into frames.
TEST_F(GifFrames, ReadFromTheDataFolder) {
  char dir[] = "/tmp/lv_gifdat_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old[PATH_MAX];
  ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  mkdir("dat", 0755);
  std::vector<uint8_t> bytes = gif_stream().head(2, 2, 2).image(0, 0, 2, 2).add(lzw_codes(2, {4, 0, 1, 2, 3, 5})).u8(0x3B).b;
  FILE* f = std::fopen("dat/pic.gif", "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  gif_record* rec = gif_read_file("dat\\pic.gif");
  ASSERT_NE(rec, nullptr);
  frames = gif_frames_to_pictures(&count, rec);
  gif_delete(rec);
  ASSERT_EQ(count, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px(0, i), grey(i));
  // These paths are relative too, so they are removed before the old directory is restored. A
  // folder must be empty before rmdir can remove it.
  unlink("dat/pic.gif");
  rmdir("dat");
  ASSERT_EQ(chdir(old), 0);
  rmdir(dir);
}

// Adds scratch files for the writing tests. The folder is made on the first request for a path, so
// tests that write nothing create none.
class GifAnim : public GifFrames {
 protected:
  std::string temp_path(const char* name) {
    if (dir_.empty()) {
      char d[] = "/tmp/lv_gifanim_XXXXXX";
      dir_ = mkdtemp(d);
    }
    std::string p = dir_ + "/" + name;
    // Recorded before the file exists; unlinking a path that was never written simply fails, and
    // the result is ignored.
    files_.push_back(p);
    return p;
  }
  void TearDown() override {
    // Files go first because rmdir refuses a folder that still has entries. The base TearDown then
    // releases the pictures and the animation.
    for (const auto& p : files_) unlink(p.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
    GifFrames::TearDown();
  }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(GifAnim, FixedPaletteIsBbgggrrr) {
  gif_fixed_palette();
  const gif_palette* pal = gifanim_fixed_palette();
  ASSERT_EQ(pal->count, 256);
  // Red is the low three bits times 32, green the next three times 32, blue the top two times 64.
  // Index 0x49 is 01 001 001 in binary, giving 32, 32, 64. The channels sit at bytes 1 to 3 of
  // each four-byte entry.
  const struct {
    int i, r, g, b;
  } rows[] = {{0, 0, 0, 0}, {7, 224, 0, 0}, {0x38, 0, 224, 0}, {0xC0, 0, 0, 192}, {0xFF, 224, 224, 192}, {0x49, 32, 32, 64}};
  for (const auto& row : rows) {
    EXPECT_EQ(pal->entries[row.i * 4 + 1], row.r) << row.i;
    EXPECT_EQ(pal->entries[row.i * 4 + 2], row.g) << row.i;
    EXPECT_EQ(pal->entries[row.i * 4 + 3], row.b) << row.i;
  }
  gif_fixed_palette();  // replacing it releases the old one (LeakSanitizer)
  EXPECT_NE(gifanim_fixed_palette(), nullptr);
}

TEST_F(GifAnim, TwoFrameFileLayout) {
  ASSERT_NE(gifanim_begin(3, 2, 0), nullptr);
  std::vector<uint32_t> a(6, 0x00FF0000), b(6, 0x000000FF);
  ASSERT_NE(gifanim_add_frame(a.data(), 1000), nullptr);
  ASSERT_NE(gifanim_add_frame(b.data(), 5), nullptr);
  std::string path = temp_path("two.gif");
  ASSERT_EQ(gifanim_write(path.c_str()), 1);
  std::vector<uint8_t> f = read_whole(path);

  // The size is stored low byte first. The top bit of 0x77 is clear, which means no screen
  // palette, so each frame must bring its own.
  const std::vector<uint8_t> head = {'G', 'I', 'F', '8', '7', 'a', 3, 0, 2, 0, 0x77, 0, 0};
  // The header takes 13 bytes and the loop extension 19. Checking the length first keeps the
  // iterator ranges below inside the file.
  ASSERT_GT(f.size(), 13u + 19u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 13), head);
  std::vector<uint8_t> loop = {0x21, 0xFF, 11};
  for (const char* c = "NETSCAPE2.0"; *c; ++c) loop.push_back(static_cast<uint8_t>(*c));
  for (int v : {3, 1, 0, 0, 0}) loop.push_back(static_cast<uint8_t>(v));
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 13, f.begin() + 32), loop);

  size_t at = 32;
  // Delays are stored low byte first: 1000 is 0x03E8, hence E8 then 03.
  const int delays[2][2] = {{0xE8, 0x03}, {5, 0}};
  const uint8_t reds[2] = {255, 0};
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_LT(at + 8 + 10 + 768 + 1, f.size());
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 8),
              (std::vector<uint8_t>{0x21, 0xF9, 4, 0, static_cast<uint8_t>(delays[frame][0]),
                                    static_cast<uint8_t>(delays[frame][1]), 0, 0}));
    // What follows is the image descriptor. Its last byte, 0x87, announces a local palette of
    // 2^(7+1) = 256 colours, which is the 768 bytes skipped further down.
    at += 8;
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 10),
              (std::vector<uint8_t>{0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0x87}));
    at += 10;
    EXPECT_EQ(f[at], reds[frame]);  // local palette entry 0: the frame's one colour
    at += 768;
    EXPECT_EQ(f[at], 8);  // code size
    // The compressed data is a chain of sub-blocks, each a length byte followed by that many
    // bytes, closed by a zero length. The walk hops from length to length, then steps over the
    // zero.
    at++;
    while (f[at] != 0) at += f[at] + 1u;
    at++;
  }
  // Only the trailer byte may remain after the last frame.
  EXPECT_EQ(at + 1, f.size());
  EXPECT_EQ(f.back(), 0x3B);
}

TEST_F(GifAnim, LoopCountsAndDelays) {
  // The count is split low byte first: 258 is 0x0102, so 2 then 1. The ends of the 16-bit range, 0
  // and 65535, are covered as well.
  const struct {
    int loop;
    uint8_t lo, hi;
  } rows[] = {{0, 0, 0}, {65535, 0xFF, 0xFF}, {258, 2, 1}};
  for (const auto& r : rows) {
    gif_record* rec = gifanim_begin(1, 1, r.loop);
    ASSERT_NE(rec, nullptr);
    const gif_bytes* sub = rec->blocks[0]->extension->blocks[1];
    EXPECT_EQ(std::vector<uint8_t>(sub->bytes, sub->bytes + 3), (std::vector<uint8_t>{1, r.lo, r.hi})) << r.loop;
    // Also releases rec and the sub-block it owns, so neither may be used after this.
    gifanim_free();
  }
}

TEST_F(GifAnim, FramesAddedAfterAWriteAreInTheNextWrite) {
  ASSERT_NE(gifanim_begin(2, 2, 0), nullptr);
  std::vector<uint32_t> frame(4, 0x00123456);
  gifanim_add_frame(frame.data(), 10);
  std::string first = temp_path("first.gif"), second = temp_path("second.gif");
  ASSERT_EQ(gifanim_write(first.c_str()), 1);
  gifanim_add_frame(frame.data(), 10);
  ASSERT_EQ(gifanim_write(second.c_str()), 1);
  gif_record* a = gif_read_file(first.c_str());
  gif_record* b = gif_read_file(second.c_str());
  // One block for the loop extension plus two per frame, its control extension and its image: 1 +
  // 2 = 3, then 1 + 4 = 5. Writing leaves the animation open for more frames.
  EXPECT_EQ(a->block_count, 3);
  EXPECT_EQ(b->block_count, 5);
  gif_delete(a);
  gif_delete(b);
}

// With no animation begun, adding a frame gives null, while writing still succeeds and leaves an
// empty file.
TEST_F(GifAnim, WithoutARecordAndOnFailingFiles) {
  std::vector<uint32_t> frame(4, 0);
  EXPECT_EQ(gifanim_add_frame(frame.data(), 1), nullptr);
  std::string empty = temp_path("empty.gif");
  EXPECT_EQ(gifanim_write(empty.c_str()), 1);
  EXPECT_TRUE(read_whole(empty).empty());
  EXPECT_EQ(gifanim_begin(-1, 4, 0), nullptr);

  ASSERT_NE(gifanim_begin(2, 2, 0), nullptr);
  gifanim_add_frame(frame.data(), 1);
  EXPECT_EQ(gifanim_write("/nonexistent-folder/a.gif"), 0);
  // /dev/full opens normally and fails when data is written, so this reaches a different error
  // than the missing folder above.
  EXPECT_EQ(gifanim_write("/dev/full"), 0);
  // Beginning again without a free releases the old animation.
  ASSERT_NE(gifanim_begin(2, 2, 0), nullptr);
  gifanim_free();
  EXPECT_EQ(gifanim_add_frame(frame.data(), 1), nullptr);
}

TEST_F(GifAnim, QuantizerOutOfMemoryGivesABlackFrame) {
  ASSERT_NE(gifanim_begin(2, 2, 0), nullptr);
  std::vector<uint32_t> frame = {0xFFFFFF, 0x808080, 0x123456, 0xFF0000};
  // Fails the first and then the second allocation in the quantizer. Both rounds add to the same
  // animation, so the newest image is in the last block, and a fresh log capture keeps the first
  // message from satisfying the second round.
  for (int which : {1, 2}) {
    log_capture cap;
    wu_fail_allocation(which);
    gif_record* rec = gifanim_add_frame(frame.data(), 1);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(cap.has("Gif quantizer: out of memory"));
    const gif_image* img = rec->blocks[rec->block_count - 1]->image;
    // The frame is still added, with every index 0 and all 256 four-byte palette entries zero.
    EXPECT_EQ(image_pixels(img), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(std::vector<uint8_t>(img->palette->entries, img->palette->entries + 1024), std::vector<uint8_t>(1024, 0));
  }
}

// Three frames of a few colours each: every colour is its own box, so the
// quantized palette holds them exactly; our reader and stb_image agree.
TEST_F(GifAnim, ThreeFrameAnimationReadsBack) {
  const int w = 40, h = 30;
  const uint32_t colours[3][3] = {{0x00FF0000, 0x0000FF00, 0x000000FF},
                                  {0x00FFFFFF, 0x00000000, 0x00808080},
                                  {0x00123456, 0x00ABCDEF, 0x00FEDCBA}};
  ASSERT_NE(gifanim_begin(w, h, 0), nullptr);
  std::vector<std::vector<uint32_t>> shown;
  for (const auto& set : colours) {
    std::vector<uint32_t> frame(static_cast<size_t>(w) * h);
    // The colour changes every 7 pixels and repeats after 21: pixels 0 to 6 take the first, 7 to
    // 13 the second, 14 to 20 the third. As 40 is not a multiple of 7, the stripes shift from row
    // to row.
    for (int i = 0; i < w * h; ++i) frame[i] = set[(i / 7) % 3] | 0xAB000000u;  // alpha is ignored
    ASSERT_NE(gifanim_add_frame(frame.data(), 4), nullptr);
    shown.push_back(frame);
  }
  std::string path = temp_path("three.gif");
  ASSERT_EQ(gifanim_write(path.c_str()), 1);

  gif_record* rec = gif_read_file(path.c_str());
  ASSERT_NE(rec, nullptr);
  frames = gif_frames_to_pictures(&count, rec);
  gif_delete(rec);
  ASSERT_EQ(count, 3);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(px(k, i), shown[k][i] | 0xFF000000u) << k << " " << i;

  int sw = 0, sh = 0;
  // The independent decoder checks the first frame only. It returns bytes in red, green, blue,
  // alpha order, so the channels are shifted out of the 0xAARRGGBB value one by one.
  std::vector<uint8_t> rgba = stb_first_frame(read_whole(path), &sw, &sh);
  ASSERT_EQ(sw, w);
  ASSERT_EQ(sh, h);
  for (int i = 0; i < w * h; ++i) {
    uint32_t c = shown[0][i];
    ASSERT_EQ(rgba[i * 4], (c >> 16) & 0xFF) << i;
    ASSERT_EQ(rgba[i * 4 + 1], (c >> 8) & 0xFF) << i;
    ASSERT_EQ(rgba[i * 4 + 2], c & 0xFF) << i;
  }
}

}  // namespace
