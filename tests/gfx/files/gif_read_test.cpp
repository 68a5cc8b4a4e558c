/*
 * Builds GIF streams byte by byte, decodes them in memory into a gif_record and checks the result,
 * for sound streams as well as faulty, cut or oversized ones. The two table tests pass each stream
 * through gif_from_bytes, hand the record to a small check function and then delete it. Other
 * tests watch how the arrays grow and when an image is given rows. The last three read through a
 * path, stop after the first image, and read while allocations fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/alloc.h"
#include "gfx/files/gif.h"
#include "tests/gfx/files/gif_stream.h"

namespace {

using check_fn = std::function<void(const gif_record*)>;

struct read_case {
  const char* name;
  std::vector<uint8_t> bytes;
  check_fn check;
};

std::vector<int> repeat(int code, int n) { return std::vector<int>(static_cast<size_t>(n), code); }

std::vector<int> cat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A failed ASSERT returns only from the function it stands in. One inside a check therefore leaves
// just the lambda: gif_delete still runs, and the loop goes on to the next case. The check borrows
// the record and must not free it.
void run(const read_case& c) {
  SCOPED_TRACE(c.name);
  gif_record* rec = gif_from_bytes(c.bytes);
  ASSERT_NE(rec, nullptr);
  c.check(rec);
  gif_delete(rec);
}

// Gives null for an index past the last block, and also for an extension block, whose image
// pointer is null.
const gif_image* image_at(const gif_record* rec, int i) {
  if (i >= rec->block_count) return nullptr;
  return rec->blocks[i]->image;
}

// A 3 x 1370 image, code size 2, that fills the code table without ever
// sending a clear code: 4,092 literal codes of 1 (every row 1 1 1), then one
// table code 6 ("1 1") per further row.
std::vector<uint8_t> full_table_stream() {
  // At code size 2, clear is 4 and end is 5, so the first string the table gains is 6. The
  // literals fill 4,092 / 3 = 1,364 rows, and the 6 table codes serve the other 6 of the 1,370.
  return gif_stream()
      .head(3, 1370, 2)
      .image(0, 0, 3, 1370)
      .add(lzw_codes(2, cat({repeat(1, 4092), repeat(6, 6)})))
      .u8(0x3B)
      .b;
}

TEST(GifRead, MainPaths) {
  // Sixteen codes without a clear take 3 codes of 3 bits, 8 of 4 and 5 of 5: 66 bits, so 9 bytes.
  // With code size, length byte and terminator that makes 12, and dropping 9 leaves the size, a
  // length of 9 and one data byte.
  std::vector<uint8_t> cut = gif_stream().head(4, 4, 2).image(0, 0, 4, 4).add(lzw_codes(2, repeat(3, 16))).b;
  // Nine data bytes; keeping only the first leaves codes of 3 bits for the
  // first three pixels (the third one's top bit lost, which is 0 for 3).
  cut.resize(cut.size() - 9);
  std::vector<read_case> cases = {
      {"any version is read", gif_stream().head(1, 1, 0, "GIFxyz").u8(0x3B).b,
       [](const gif_record* r) {
         EXPECT_STREQ(r->signature, "GIFxyz");
         EXPECT_EQ(r->screen->width, 1);
       }},
      {"89a keeps its signature", gif_stream().head(1, 1, 1).u8(0x3B).b,
       [](const gif_record* r) {
         EXPECT_STREQ(r->signature, "GIF89a");
         // One palette bit means 2 entries of four bytes each: the spare byte, then red, green and
         // blue.
         EXPECT_EQ(r->screen->palette->count, 2);
         EXPECT_EQ(r->screen->palette->entries[0], 255);  // spare byte
       }},
      {"no global palette gives an empty palette", gif_stream().head(2, 2).u8(0x3B).b,
       [](const gif_record* r) {
         ASSERT_NE(r->screen->palette, nullptr);
         EXPECT_EQ(r->screen->palette->count, 0);
         EXPECT_EQ(r->screen->has_global_palette, 0);
         EXPECT_EQ(r->screen->color_resolution, 8);
       }},
      {"interlaced rows come out in display order",
       gif_stream()
           .head(1, 10, 4)
           .image(0, 0, 1, 10, 0x40)
           .add(lzw_codes(4, {16, 0, 8, 4, 2, 6, 1, 3, 5, 7, 9, 17}))
           .u8(0x3B)
           .b,
       [](const gif_record* r) {
         ASSERT_EQ(r->block_count, 1);
         const gif_image* img = image_at(r, 0);
         EXPECT_EQ(img->interlaced, 1);
         // Each pixel's value is its display row. The data sends rows 0 and 8, then 4, then 2 and
         // 6, then the odd ones, so rows stored as they arrive would give 0, 8, 4 and so on.
         EXPECT_EQ(image_pixels(img), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
       }},
      {"a full table decodes up to there, then one code a row", full_table_stream(),
       [](const gif_record* r) {
         const gif_image* img = image_at(r, 0);
         ASSERT_NE(img, nullptr);
         for (int y = 0; y < 1364; ++y)
           ASSERT_EQ(std::vector<uint8_t>(img->rows[y], img->rows[y] + 3), (std::vector<uint8_t>{1, 1, 1})) << y;
         for (int y = 1364; y < 1370; ++y)
           ASSERT_EQ(std::vector<uint8_t>(img->rows[y], img->rows[y] + 3), (std::vector<uint8_t>{1, 1, 0})) << y;
       }},
      {"an end code with one pixel left ends the row normally",
       gif_stream()
           .head(3, 2, 2)
           .image(0, 0, 3, 2)
           .add(lzw_codes(2, {4, 1, 1, 5, 2, 2, 2, 5}))
           .comment("after")
           .u8(0x3B)
           .b,
       [](const gif_record* r) {
         ASSERT_EQ(r->block_count, 2);
         // The end code after 1 1 closes row 0 with its last pixel at 0, and decoding goes on with
         // 2 2 2 in row 1 instead of stopping for the whole image.
         EXPECT_EQ(image_pixels(image_at(r, 0)), (std::vector<uint8_t>{1, 1, 0, 2, 2, 2}));
         EXPECT_EQ(r->blocks[1]->extension->label, 0xFE);
       }},
      {"a file cut inside an image keeps zeros from the cut", cut,
       [](const gif_record* r) {
         ASSERT_EQ(r->block_count, 1);
         std::vector<uint8_t> px = image_pixels(image_at(r, 0));
         ASSERT_EQ(px.size(), 16u);
         EXPECT_EQ(px[0], 3);
         EXPECT_EQ(px[1], 3);
         EXPECT_EQ(px[2], 3);
         for (size_t i = 3; i < 16; ++i) EXPECT_EQ(px[i], 0) << i;
       }},
      {"signature and screen alone give no blocks", gif_stream().head(5, 5, 1).b,
       [](const gif_record* r) {
         EXPECT_EQ(r->block_count, 0);
         EXPECT_EQ(r->blocks, nullptr);
       }},
      {"extensions keep label and sub-blocks in order",
       gif_stream().head(1, 1).control(7, 300).comment("hi").u8(0x3B).b,
       [](const gif_record* r) {
         ASSERT_EQ(r->block_count, 2);
         const gif_extension* gce = r->blocks[0]->extension;
         ASSERT_EQ(gce->count, 1);
         EXPECT_EQ(gce->label, 0xF9);
         // Flags with the transparent bit set, the delay in little-endian order (300 = 1 * 256 +
         // 44, so 44 then 1), and the transparent index 7.
         EXPECT_EQ(std::vector<uint8_t>(gce->blocks[0]->bytes, gce->blocks[0]->bytes + 4),
                   (std::vector<uint8_t>{1, 44, 1, 7}));
         EXPECT_EQ(r->blocks[0]->image, nullptr);
         EXPECT_EQ(std::string(reinterpret_cast<char*>(r->blocks[1]->extension->blocks[0]->bytes), 2), "hi");
       }},
  };
  for (const auto& c : cases) run(c);
}

// Faulty and hostile streams: each must read cleanly (ASan/UBSan) and keep
// what is sound.
TEST(GifRead, BadInput) {
  // The same 12 bytes of image data as in MainPaths, cut by 3: the terminator and two data bytes
  // go, so the length byte promises 9 where 7 follow.
  std::vector<uint8_t> cut_sub = gif_stream().head(4, 4, 2).image(0, 0, 4, 4).add(lzw_codes(2, repeat(3, 16))).b;
  cut_sub.resize(cut_sub.size() - 3);  // inside the only data sub-block
  std::vector<read_case> cases = {
      {"code size 0", gif_stream().head(2, 1, 1).image(0, 0, 2, 1).add(lzw_codes(0, {1, 0, 0, 2})).u8(0x3B).b,
       [](const gif_record* r) {
         ASSERT_EQ(r->block_count, 1);
         EXPECT_EQ(image_pixels(image_at(r, 0)), (std::vector<uint8_t>{0, 0}));
       }},
      {"code size 1", gif_stream().head(3, 1, 1).image(0, 0, 3, 1).add(lzw_codes(1, {2, 1, 0, 1, 3})).u8(0x3B).b,
       [](const gif_record* r) { EXPECT_EQ(image_pixels(image_at(r, 0)), (std::vector<uint8_t>{1, 0, 1})); }},
      {"code size 9", gif_stream().head(2, 2, 1).image(0, 0, 2, 2).add(lzw_codes(9, {256, 1, 1, 1, 1})).comment("x").u8(0x3B).b,
       [](const gif_record* r) {
         ASSERT_EQ(r->block_count, 2);  // data skipped, the comment still read
         // The rows exist and stay zero, while the sub-blocks are still walked to their
         // terminator. Without that walk, data bytes would be taken for block introducers and the
         // comment could be lost.
         EXPECT_EQ(image_pixels(image_at(r, 0)), (std::vector<uint8_t>{0, 0, 0, 0}));
       }},
      {"code size 12", gif_stream().head(2, 2, 1).image(0, 0, 2, 2).u8(12).u8(3).u8(0xFF).u8(0xFF).u8(0xFF).u8(0).comment("x").u8(0x3B).b,
       [](const gif_record* r) {
         ASSERT_EQ(r->block_count, 2);
         EXPECT_EQ(image_pixels(image_at(r, 0)), (std::vector<uint8_t>{0, 0, 0, 0}));
       }},
      {"code size 255", gif_stream().head(2, 2, 1).image(0, 0, 2, 2).u8(255).u8(2).u8(0xFF).u8(0xFF).u8(0).comment("x").u8(0x3B).b,
       [](const gif_record* r) { ASSERT_EQ(r->block_count, 2); }},
      {"image and screen of 65535 x 65535",
       gif_stream().head(65535, 65535, 1).image(0, 0, 65535, 65535).add(lzw_codes(2, {4, 1, 1, 5})).comment("x").u8(0x3B).b,
       [](const gif_record* r) {
         EXPECT_EQ(r->screen->width, 65535);
         ASSERT_EQ(r->block_count, 2);
         EXPECT_EQ(image_at(r, 0)->width, 65535);
         EXPECT_EQ(image_at(r, 0)->rows, nullptr);  // too large to hold
       }},
      {"a zero-size image followed by more blocks",
       gif_stream().head(2, 2, 1).image(0, 0, 0, 5).u8(2).u8(2).u8(0x2C).u8(0x21).u8(0).comment("x").u8(0x3B).b,
       [](const gif_record* r) {
         // The two data bytes are 0x2C and 0x21, the introducers of an image and an extension. If
         // the data of an image without pixels were not skipped as a sub-block, they could start
         // false blocks.
         ASSERT_EQ(r->block_count, 2);
         EXPECT_EQ(image_at(r, 0)->rows, nullptr);
         EXPECT_EQ(r->blocks[1]->extension->label, 0xFE);
       }},
      {"cut inside the global palette", gif_stream().text("GIF89a").u16(2).u16(2).u8(0xF2).u8(0).u8(0).u8(9).u8(9).b,
       [](const gif_record* r) {
         // 0xF2 announces 2^3 = 8 entries, but only 2 of their 24 bytes follow. The count keeps
         // the announced size; red and green of entry 0 are 9, and its blue, entries[3], is the
         // first byte missing.
         ASSERT_EQ(r->screen->palette->count, 8);
         EXPECT_EQ(r->screen->palette->entries[1], 9);
         EXPECT_EQ(r->screen->palette->entries[3], 0);
         EXPECT_EQ(r->block_count, 0);
       }},
      {"cut inside a local palette", gif_stream().head(2, 2).image(0, 0, 2, 2, 0x81).u8(1).u8(2).b,
       [](const gif_record* r) {
         ASSERT_EQ(r->block_count, 1);
         EXPECT_EQ(image_at(r, 0)->palette->count, 4);
         EXPECT_EQ(image_at(r, 0)->rows, nullptr);  // no byte left for its data
       }},
      {"cut inside a data sub-block", cut_sub,
       [](const gif_record* r) {
         ASSERT_EQ(r->block_count, 1);
         EXPECT_EQ(image_pixels(image_at(r, 0)).size(), 16u);
       }},
      {"cut inside an extension", gif_stream().head(1, 1).u8(0x21).u8(0xFE).u8(10).text("abc").b,
       [](const gif_record* r) {
         ASSERT_EQ(r->block_count, 1);
         const gif_bytes* sub = r->blocks[0]->extension->blocks[0];
         // The declared length of 10 is kept although only 3 bytes are present, and the first
         // missing one reads as 0.
         ASSERT_EQ(sub->length, 10);
         EXPECT_EQ(sub->bytes[2], 'c');
         EXPECT_EQ(sub->bytes[3], 0);
       }},
      {"an introducer of 0 ends reading", gif_stream().head(1, 1).comment("a").u8(0).comment("b").u8(0x3B).b,
       [](const gif_record* r) { EXPECT_EQ(r->block_count, 1); }},
      {"an undefined code before any string",
       gif_stream().head(2, 2, 2).image(0, 0, 2, 2).add(lzw_codes(2, {4, 7, 7, 7, 7})).u8(0x3B).b,
       [](const gif_record* r) { EXPECT_EQ(image_pixels(image_at(r, 0)), (std::vector<uint8_t>{0, 0, 0, 0})); }},
  };
  for (const auto& c : cases) run(c);
}

// Any number of blocks and sub-blocks is valid GIF, and reading them is
// linear in the file: the arrays that hold them double, so their growths
// follow the logarithm of the count. Every sub-block keeps its own byte.
TEST(GifRead, ManyBlocksGrowTheirArraysByDoubling) {
  struct many_case {
    const char* name;
    int32_t subs;      // one-byte sub-blocks of a single comment
    int32_t comments;  // empty comments
  } cases[] = {{"49,000 one-byte sub-blocks", 49000, 0}, {"33,000 empty comments", 0, 33000}};
  for (const many_case& c : cases) {
    SCOPED_TRACE(c.name);
    gif_stream s;
    s.head(1, 1);
    if (c.subs) {
      s.u8(0x21).u8(0xFE);
      for (int32_t i = 0; i < c.subs; ++i) s.u8(1).u8(i & 0xFF);
      s.u8(0);
    }
    for (int32_t i = 0; i < c.comments; ++i) s.u8(0x21).u8(0xFE).u8(0);
    const std::vector<uint8_t> bytes = s.u8(0x3B).b;
    // The counter is not reset here, so the growths of this read are the difference between two
    // samples.
    const int64_t before = gif_array_growths;
    gif_record* rec = gif_from_bytes(bytes);
    const int64_t grown = gif_array_growths - before;
    ASSERT_NE(rec, nullptr);
    // All sub-blocks belong to one comment, hence 1 block. For the bound below, 49,000 has a bit
    // width of 16, which allows 17 growths: reaching 65,536 slots from 4 takes 15, and the block
    // array adds 1.
    const int32_t blocks = c.subs ? 1 : c.comments;
    ASSERT_EQ(rec->block_count, blocks);
    // Both arrays start at 4 slots: one growth each, then one a doubling.
    EXPECT_LE(grown, std::bit_width(static_cast<uint32_t>(std::max(blocks, c.subs))) + 1);
    if (c.subs) {
      const gif_extension* ext = rec->blocks[0]->extension;
      ASSERT_EQ(ext->count, c.subs);
      for (int32_t i = 0; i < c.subs; ++i) {
        ASSERT_EQ(ext->blocks[i]->length, 1);
        ASSERT_EQ(ext->blocks[i]->bytes[0], i & 0xFF) << i;
      }
    } else {
      EXPECT_EQ(rec->blocks[blocks - 1]->extension->label, 0xFE);
      EXPECT_EQ(rec->blocks[blocks - 1]->extension->count, 0);
    }
    gif_delete(rec);
  }
}

// An image's data of n bytes: the codes clear, 1, end (two bytes at code
// size 2), then zeros, in sub-blocks of 255.
std::vector<uint8_t> data_of(size_t n) {
  const std::vector<uint8_t> codes = lzw_codes(2, {4, 1, 5});
  // lzw_codes returns the code size, a length of 2, two data bytes and the terminator. Taking two
  // off the front and one off the end leaves the bare codes, which resize pads with zeros. An n
  // below 2 would cut into the end code.
  std::vector<uint8_t> bytes(codes.begin() + 2, codes.end() - 1);
  bytes.resize(n);
  gif_stream out;
  out.u8(2);
  for (size_t i = 0; i < n; i += 255) {
    const size_t len = std::min<size_t>(n - i, 255);
    out.u8(static_cast<int>(len));
    for (size_t j = i; j < i + len; ++j) out.u8(bytes[j]);
  }
  return out.u8(0).b;
}

// Data a file lacks decodes as zeros, so rows are only given to an image
// whose pixels its own data could carry: 8,192 pixels in 3 bytes. What
// follows the image, however long, does not count.
TEST(GifRead, ImagesKeepRowsOnlyForWhatTheirDataCouldCarry) {
  // The cases sit around the limit of n * 8,192 / 3 pixels. Two bytes allow 5,461 but not 5,462;
  // 128 x 128 = 16,384 needs exactly 6 bytes; 301 bytes allow 821,930, so 4096 x 200 = 819,200
  // passes and 4096 x 201 = 823,296 does not.
  struct size_case {
    int width, height;
    size_t data;
    bool rows;
  } cases[] = {{5461, 1, 2, true},  {5462, 1, 2, false},      {128, 128, 6, true},    {128, 128, 5, false},
               {1, 16384, 6, true}, {16384, 16384, 2, false}, {4096, 200, 301, true}, {4096, 201, 301, false}};
  std::string after(250, 'x');
  for (const size_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " in " + std::to_string(c.data));
    gif_stream s;
    s.head(1, 1, 1).image(0, 0, c.width, c.height).add(data_of(c.data));
    for (int i = 0; i < 8; ++i) s.comment(after.c_str());  // 2 KB the image cannot use
    gif_record* rec = gif_from_bytes(s.u8(0x3B).b);
    ASSERT_EQ(rec->block_count, 9);
    const gif_image* img = image_at(rec, 0);
    EXPECT_EQ(img->width, c.width);
    if (c.rows) {
      ASSERT_NE(img->rows, nullptr);
      EXPECT_EQ(img->rows[0][0], 1);
      EXPECT_EQ(img->rows[c.height - 1][c.width - 1], 0);
    } else {
      EXPECT_EQ(img->rows, nullptr);
    }
    gif_delete(rec);
  }
}

// Many images without data, each naming a size the bytes after it could carry,
// ahead of a large image whose data does carry its pixels: only the last is
// given rows, so the rows of a file keep within what its bytes can carry
// however many images it has. The empty images have code size 9, whose rows
// would never be written.
TEST(GifRead, ImagesWithoutDataGetNoRowsBesideOneThatDecodes) {
  constexpr int side = 2048;
  std::vector<int> codes = {4, 1};  // clear, then one pixel of 1
  // Each code names the string the table is about to gain: the previous string plus its first
  // pixel. Runs of 1, 2, 3 and so on up to 2,896 pixels add up to 4,194,856, just over the
  // 4,194,304 needed. The last of them is code 2,900, so the table of 4,096 does not fill and
  // needs no second clear.
  for (int64_t made = 1, code = 6; made < int64_t{side} * side; made += code - 4, ++code)
    codes.push_back(static_cast<int>(code));  // each one pixel longer than the one before
  codes.push_back(5);
  gif_stream s;
  s.head(side, side, 1);
  // Each of these asks for 1,048,576 pixels, which 384 bytes could carry, but its own data is a
  // bare terminator. Judged by the bytes left in the file instead, they could all be given rows.
  for (int i = 0; i < 128; ++i) s.image(0, 0, 1024, 1024).u8(9).u8(0);
  std::vector<uint8_t> bytes = s.image(0, 0, side, side).add(lzw_codes(2, codes)).u8(0x3B).b;

  gif_record* rec = gif_from_bytes(bytes);
  ASSERT_EQ(rec->block_count, 129);
  int64_t given = 0;
  int32_t empty_with_rows = 0;
  for (int i = 0; i < 129; ++i) {
    const gif_image* img = image_at(rec, i);
    if (!img->rows) continue;
    given += int64_t{img->width} * img->height;
    if (i < 128) empty_with_rows++;
  }
  EXPECT_EQ(empty_with_rows, 0);
  // The limit of 8,192 pixels in 3 bytes, cross-multiplied to stay in integers. The large image
  // alone needs 4,194,304 * 3 / 8,192 = 1,536 bytes.
  EXPECT_LE(given * 3, static_cast<int64_t>(bytes.size()) * 8192);
  const gif_image* big = image_at(rec, 128);
  ASSERT_NE(big->rows, nullptr);
  const std::vector<uint8_t> px = image_pixels(big);
  EXPECT_EQ(std::count(px.begin(), px.end(), 1), int64_t{side} * side);
  gif_delete(rec);
}

// A whole file gives a record, while a file shorter than the six-byte signature and a path that
// does not exist both give null.
TEST(GifRead, FileEntryPoint) {
  char dir[] = "/tmp/lv_gif_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string good = std::string(dir) + "/a.gif";
  std::string bad = std::string(dir) + "/b.gif";
  std::vector<uint8_t> bytes = gif_stream().head(1, 1).comment("a").u8(0x3B).b;
  FILE* f = std::fopen(good.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  f = std::fopen(bad.c_str(), "wb");
  std::fputs("GI", f);
  std::fclose(f);

  gif_record* rec = gif_read_file(good.c_str());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->block_count, 1);
  gif_delete(rec);
  EXPECT_EQ(gif_read_file(bad.c_str()), nullptr);
  EXPECT_EQ(gif_read_file((std::string(dir) + "/missing.gif").c_str()), nullptr);
  unlink(good.c_str());
  unlink(bad.c_str());
  rmdir(dir);
}

// Reading stops once the first image is in: the comment before it is kept, which makes 2 blocks,
// and the second image is left unread.
TEST(GifRead, FirstImageOnly) {
  std::vector<uint8_t> bytes = gif_stream()
                                   .head(1, 1, 1)
                                   .comment("a")
                                   .image(0, 0, 1, 1)
                                   .add(lzw_codes(2, {4, 1, 5}))
                                   .image(0, 0, 1, 1)
                                   .add(lzw_codes(2, {4, 0, 5}))
                                   .u8(0x3B)
                                   .b;
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  gif_record* rec = gif_new();
  gif_read_first_image(f, rec);
  std::fclose(f);
  EXPECT_EQ(rec->block_count, 2);
  gif_delete(rec);
}

// Wherever an allocation fails, the read has to leave a record that gif_delete can take. How many
// of the stream's two blocks survive is left open, as that depends on where the failure falls.
TEST(GifRead, OutOfMemoryEndsCleanly) {
  std::vector<uint8_t> bytes =
      gif_stream().head(2, 2, 1).comment("a").image(0, 0, 2, 2).add(lzw_codes(2, {4, 1, 1, 1, 1, 5})).u8(0x3B).b;
  for (int failures : {1, 2, 3, 1000}) {
    alloc_reset();
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    gif_record* rec = gif_new();
    ASSERT_NE(rec, nullptr);
    // Armed only once the record exists, so that the failures fall on gif_read and not on gif_new.
    alloc_fail_next(failures);
    gif_read(f, rec);
    std::fclose(f);
    EXPECT_LE(rec->block_count, 2);
    gif_delete(rec);
  }
  alloc_reset();
}

}  // namespace
