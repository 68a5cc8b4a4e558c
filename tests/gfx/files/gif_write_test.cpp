/*
 * Writes records as GIF and checks the output at three levels: exact bytes, the LZW codes inside
 * the image data, and the pixels that come back from our reader and from stb_image. Most tests
 * start from one_image, turn the record into bytes with gif_to_bytes, then find the image data at
 * a fixed offset or decode the whole file again. The implementation of stb_image is compiled here
 * as well, behind stb_first_frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/crt.h"
#include "gfx/files/gif.h"
#include "tests/gfx/files/gif_stream.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

// Asks for 4 components whatever the file holds, hence 4 bytes a pixel. The pixels are copied out
// so that stb's own buffer can be freed here.
std::vector<uint8_t> stb_first_frame(const std::vector<uint8_t>& file, int* w, int* h) {
  int comp = 0;
  unsigned char* px = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), w, h, &comp, 4);
  if (!px) return {};
  std::vector<uint8_t> out(px, px + static_cast<size_t>(*w) * *h * 4);
  stbi_image_free(px);
  return out;
}

namespace {

// A record with one image of the given pixels and a grey global palette of
// 2^bits entries.
gif_record* one_image(int width, int height, int bits, const std::vector<uint8_t>& pixels, bool local = false) {
  // The record ends up owning the block, the image and the palette, so one gif_delete frees them
  // all. The new palette goes to either the image or the screen, and the one it replaces is
  // deleted first.
  gif_record* rec = gif_new();
  gif_screen* s = rec->screen;
  s->width = width;
  s->height = height;
  s->color_resolution = 8;
  s->palette_bits = bits;
  gif_palette* pal = gif_new_palette(1 << bits);
  // Spreads the greys over 0 to 255 and skips the spare byte of each entry: 2 bits give 0, 85, 170
  // and 255. It needs bits of at least 1, since a single entry would divide by zero.
  for (int i = 0; i < pal->count; ++i) std::memset(pal->entries + i * 4 + 1, (i * 255) / (pal->count - 1), 3);
  gif_block* b = gif_new_block();
  b->introducer = GIF_INTRO_IMAGE;
  b->image = gif_new_image();
  gif_image* img = b->image;
  img->width = width;
  img->height = height;
  if (local) {
    img->has_local_palette = 1;
    img->palette_bits = bits;
    gif_delete_palette(img->palette);
    img->palette = pal;
  } else {
    s->has_global_palette = 1;
    gif_delete_palette(s->palette);
    s->palette = pal;
  }
  gif_image_alloc_rows(img);
  // One copy fills the image because its rows lie back to back from rows[0].
  std::memcpy(img->rows[0], pixels.data(), pixels.size());
  gif_append_block(rec, b);
  return rec;
}

// The image data of the first image: from the code size byte to the
// terminator.
std::vector<uint8_t> image_data(const std::vector<uint8_t>& file, size_t palette_bytes) {
  // 6 bytes of signature, 7 of screen and 10 of image descriptor with its introducer. This holds
  // only when the image is the first block.
  size_t at = 13 + palette_bytes + 10;
  std::vector<uint8_t> out{file[at]};
  size_t p = at + 1;
  while (file[p] != 0) {
    out.insert(out.end(), file.begin() + static_cast<long>(p), file.begin() + static_cast<long>(p + file[p] + 1));
    p += file[p] + 1;
  }
  out.push_back(0);
  return out;
}

// Unpacks the codes of one image's data with the decoder's width rule.
std::vector<int> unpack_codes(const std::vector<uint8_t>& data, std::vector<int>* widths) {
  int size = data[0];
  std::vector<uint8_t> bytes;
  for (size_t p = 1; data[p] != 0; p += data[p] + 1) bytes.insert(bytes.end(), &data[p + 1], &data[p + 1] + data[p]);
  int clear = 1 << size, end = clear + 1;
  int next = clear + 2, width = size + 1, limit = 1 << width;
  size_t bit = 0;
  std::vector<int> codes;
  while (bit + static_cast<size_t>(width) <= bytes.size() * 8) {
    int c = 0;
    for (int i = 0; i < width; ++i, ++bit) c |= ((bytes[bit / 8] >> (bit % 8)) & 1) << i;
    codes.push_back(c);
    if (widths) widths->push_back(width);
    if (c == end) break;
    // The width grows after the code that takes next past the limit. At size 2, next is 6 after a
    // clear, so three codes have 3 bits and the fourth has 4. The clear is handled afterwards so
    // that its reset wins over a widening.
    if (++next > limit && width < 12) {
      limit <<= 1;
      width++;
    }
    if (c == clear) {
      next = clear + 2;
      width = size + 1;
      limit = 1 << width;
    }
  }
  return codes;
}

TEST(GifWrite, OneBitPaletteUsesCodeSizeTwo) {
  gif_record* rec = one_image(6, 1, 1, std::vector<uint8_t>(6, 0), true);
  std::vector<uint8_t> file = gif_to_bytes(rec);
  // Screen flags: no global palette, colour resolution 8, palette bits 1.
  EXPECT_EQ(file[10], 0x70);
  EXPECT_EQ(file[13], 0x2C);
  EXPECT_EQ(file[22], 0x80);  // local palette, one palette bit
  // 0x84 0x5F read from the lowest bit gives 4 (clear), 0, 6, 7 in 3 bits each and 5 (end) in 4
  // bits. Code 6 is two zeros and 7 is three, so 1 + 2 + 3 makes the 6 pixels.
  EXPECT_EQ(image_data(file, 6), (std::vector<uint8_t>{0x02, 0x02, 0x84, 0x5F, 0x00}));
  EXPECT_EQ(file.back(), 0x3B);
  gif_delete(rec);
}

TEST(GifWrite, CodeSizeCoversPalettesAndPixels) {
  // An image without a local palette has palette bits 0: its pixels decide.
  struct row {
    int bits;
    bool local;
    uint8_t largest;
    int code_size;
  };
  // In turn: the minimum of 2, a local palette wider than the pixels need, a pixel of 7 that needs
  // 3 bits beside a 1-bit palette, a pixel of 200 that needs 8, and a global palette of 8 bits
  // that does not count.
  const row rows[] = {{1, true, 0, 2}, {3, true, 1, 3}, {1, true, 7, 3}, {1, false, 200, 8}, {8, false, 0, 2}};
  for (const auto& r : rows) {
    gif_record* rec = one_image(2, 1, r.bits, {0, r.largest}, r.local);
    std::vector<uint8_t> file = gif_to_bytes(rec);
    // The palette sits before or after the descriptor: same offset.
    EXPECT_EQ(file[13 + 3 * (1 << r.bits) + 10], r.code_size) << r.bits << " " << int(r.largest);
    gif_record* back = gif_from_bytes(file);
    EXPECT_EQ(image_pixels(back->blocks[0]->image), (std::vector<uint8_t>{0, r.largest}));
    gif_delete(back);
    gif_delete(rec);
  }
}

TEST(GifWrite, ClearsBeforeTheTableFillsAndNeverWidensPastTwelve) {
  // Random 8-bit pixels give a new string at almost every pixel.
  crt_srand(7);
  std::vector<uint8_t> px(200 * 200);
  for (auto& p : px) p = static_cast<uint8_t>(crt_rand() & 0xFF);
  gif_record* rec = one_image(200, 200, 8, px);
  std::vector<uint8_t> file = gif_to_bytes(rec);
  std::vector<int> widths;
  std::vector<int> codes = unpack_codes(image_data(file, 768), &widths);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), 256);
  EXPECT_EQ(codes.back(), 257);
  int clears = 0;
  size_t since_clear = 0;
  // Starts at 1 because the stream opens with a clear, which has no codes before it to count.
  for (size_t i = 1; i < codes.size(); ++i) {
    EXPECT_LE(widths[i], 12);
    if (codes[i] == 256) {
      // 258 .. 4094 handed out: 3,837 codes after the first, then the clear.
      EXPECT_EQ(since_clear, 3838u);
      since_clear = 0;
      clears++;
    } else {
      since_clear++;
    }
  }
  // At one pixel a code, 40,000 pixels would bring 10 clears (40,000 / 3,838). Repeated pairs
  // lower that a little, so the bound is loose.
  EXPECT_GT(clears, 5);
  gif_delete(rec);
}

TEST(GifWrite, RecordLayouts) {
  gif_record* rec = gif_new();
  rec->screen->width = 300;
  rec->screen->height = 2;
  rec->screen->color_resolution = 4;
  rec->screen->palette_bits = 1;
  rec->screen->has_global_palette = 1;
  gif_delete_palette(rec->screen->palette);
  rec->screen->palette = gif_new_palette(2);
  rec->screen->palette->entries[5] = 0xAB;  // entry 1 red
  // Width 300 is 0x012C, low byte first. The flags 0xB0 are 0x80 for the global palette, 4 - 1 = 3
  // in bits 4 to 6, and palette bits 1 stored as 0.
  EXPECT_EQ(gif_to_bytes(rec), (std::vector<uint8_t>{'G', 'I', 'F', '8', '7', 'a', 0x2C, 0x01, 2, 0, 0xB0, 0, 0, 0, 0, 0,
                                                     0xAB, 0, 0, 0x3B}));
  // An extension with a missing sub-block writes 0 in its place.
  gif_block* b = gif_new_block();
  b->introducer = GIF_INTRO_EXTENSION;
  b->extension = static_cast<gif_extension*>(std::calloc(1, sizeof(gif_extension)));
  b->extension->label = 0xFE;
  b->extension->count = 2;
  b->extension->blocks = static_cast<gif_bytes**>(std::calloc(2, sizeof(gif_bytes*)));
  b->extension->blocks[1] = gif_new_bytes(1);
  b->extension->blocks[1]->bytes[0] = 'z';
  gif_append_block(rec, b);
  std::vector<uint8_t> file = gif_to_bytes(rec);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 19, file.end()),
            (std::vector<uint8_t>{0x21, 0xFE, 0x00, 0x01, 'z', 0x00, 0x3B}));
  gif_delete(rec);
}

TEST(GifWrite, RoundTripsThroughOurReaderAndStb) {
  struct size {
    int w, h;
    bool interlaced;
  };
  const size sizes[] = {{1, 1, false}, {7, 3, false}, {64, 48, true}, {257, 13, false}, {320, 240, false}};
  crt_srand(99);
  for (const auto& sz : sizes) {
    SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
    std::vector<uint8_t> px(static_cast<size_t>(sz.w) * sz.h);
    for (auto& p : px) p = static_cast<uint8_t>(crt_rand() & 0xFF);
    gif_record* rec = one_image(sz.w, sz.h, 8, px);
    rec->blocks[0]->image->interlaced = sz.interlaced;
    std::vector<uint8_t> file = gif_to_bytes(rec);

    gif_record* back = gif_from_bytes(file);
    ASSERT_EQ(back->block_count, 1);
    EXPECT_EQ(image_pixels(back->blocks[0]->image), px);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(gif_to_bytes(back), file);
    gif_delete(back);

    int w = 0, h = 0;
    std::vector<uint8_t> rgba = stb_first_frame(file, &w, &h);
    ASSERT_EQ(w, sz.w);
    ASSERT_EQ(h, sz.h);
    const uint8_t* pal = rec->screen->palette->entries;
    for (size_t i = 0; i < px.size(); ++i) {
      // Comparing red is enough, as the palette is grey. The pointer belongs to rec, which is
      // therefore deleted only after this loop.
      ASSERT_EQ(rgba[i * 4], pal[px[i] * 4 + 1]) << i;
      ASSERT_EQ(rgba[i * 4 + 3], 255) << i;
    }
    gif_delete(rec);
  }
}

TEST(GifWrite, FileFailuresAreReported) {
  gif_record* rec = one_image(4, 4, 2, std::vector<uint8_t>(16, 1));
  EXPECT_EQ(gif_write_file("/nonexistent-folder/x.gif", rec), 0);
  // /dev/full can be opened but refuses the data, so this failure shows only when buffered bytes
  // are written out.
  EXPECT_EQ(gif_write_file("/dev/full", rec), 0);
  char dir[] = "/tmp/lv_gifw_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/ok.gif";
  EXPECT_EQ(gif_write_file(path.c_str(), rec), 1);
  EXPECT_EQ(read_whole(path), gif_to_bytes(rec));
  // A null record counts as success and leaves the file empty, replacing what the call before had
  // written.
  EXPECT_EQ(gif_write_file(path.c_str(), nullptr), 1);
  EXPECT_TRUE(read_whole(path).empty());
  unlink(path.c_str());
  rmdir(dir);
  gif_delete(rec);
}

}  // namespace
