#include "gfx/files/tga.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gfx/files/readers.h"
#include "tests/gfx/files/by_name.h"
#include "tests/gfx/support/scratch.h"
#include "tests/support/log_capture.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes tga_file(uint8_t type, int w, int h, uint8_t depth, const bytes& body, const bytes& id = {},
               int map_entries = 0) {
  bytes f(TGA_HEADER_BYTES);
  tga_header_fill(f.data(), type, w, h, depth);
  f[0] = uint8_t(id.size());
  if (map_entries) {
    f[1] = 1;
    f[5] = uint8_t(map_entries);
    f[6] = uint8_t(map_entries >> 8);
    f[7] = 24;
  }
  f.insert(f.end(), id.begin(), id.end());
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

class Tga : public ::testing::Test {
 protected:
  void SetUp() override { core_services_reset(); }
  void TearDown() override { core_services_reset(); }
  static void drop(picture& p) {
    std::free(p.pixels);
    std::free(p.palette_planes);
    std::free(p.palette_rgb);
    p = picture{};
  }
  static uint32_t px(const picture& p, int i) { return reinterpret_cast<const uint32_t*>(p.pixels)[i]; }
};

TEST_F(Tga, TrueColourRowsAndAlpha) {
  scratch_dir dir("tga_rgb");
  // File rows bottom-up: A B (bottom), C D (top).
  bytes body24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  bytes body32 = {1, 2, 3, 40, 4, 5, 6, 50, 7, 8, 9, 60, 10, 11, 12, 70};
  scratch_dir::write("a24.tga", tga_file(2, 2, 2, 24, body24));
  scratch_dir::write("a32.tga", tga_file(2, 2, 2, 32, body32, {'h', 'i', '!'}));
  picture p{};
  ASSERT_EQ(tga_read("a24.tga", 0, &p), 0);
  EXPECT_EQ(p.type, PIC_32BIT);
  EXPECT_EQ(p.alpha_mode, 0);
  EXPECT_EQ(px(p, 0), 0xFF090807u);  // C
  EXPECT_EQ(px(p, 1), 0xFF0C0B0Au);  // D
  EXPECT_EQ(px(p, 2), 0xFF030201u);  // A
  EXPECT_EQ(px(p, 3), 0xFF060504u);  // B
  drop(p);
  // The image ID is skipped.
  ASSERT_EQ(tga_read("a32.tga", 0, &p), 0);
  EXPECT_EQ(p.alpha_mode, 2);
  EXPECT_EQ(px(p, 0), 0x3C090807u);
  EXPECT_EQ(px(p, 3), 0x32060504u);
  drop(p);
  // A TGA that ends a larger file.
  bytes big(100, 0xAB);
  bytes tail = tga_file(2, 2, 2, 24, body24);
  big.insert(big.end(), tail.begin(), tail.end());
  scratch_dir::write("big.bin", big);
  ASSERT_EQ(tga_read("big.bin", int32_t(tail.size()), &p), 0);
  EXPECT_EQ(px(p, 2), 0xFF030201u);
  drop(p);
  ASSERT_EQ(tga_read_header("big.bin", int32_t(tail.size()), &p), 0);
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.type, PIC_32BIT);
  EXPECT_EQ(p.pixels, nullptr);
}

TEST_F(Tga, ColourMappedFilesInvertTheirIndexes) {
  scratch_dir dir("tga_map");
  bytes map(768, 0);
  map[0] = 10, map[1] = 20, map[2] = 30;           // colour 0: b, g, r
  map[3 * 200] = 1, map[3 * 200 + 1] = 2, map[3 * 200 + 2] = 3;
  bytes body = map;
  bytes idx = {7, 200, 0, 1};  // bottom row 7 200, top row 0 1
  body.insert(body.end(), idx.begin(), idx.end());
  scratch_dir::write("m.tga", tga_file(1, 2, 2, 8, body, {}, 256));
  picture p{};
  ASSERT_EQ(tga_read("m.tga", 0, &p), 0);
  EXPECT_EQ(p.type, PIC_8BIT);
  EXPECT_EQ(bytes(p.pixels, p.pixels + 4), (bytes{255, 254, 248, 55}));
  ASSERT_NE(p.palette_rgb, nullptr);
  EXPECT_EQ(bytes(p.palette_rgb + 255 * 3, p.palette_rgb + 768), (bytes{30, 20, 10}));
  EXPECT_EQ(bytes(p.palette_rgb + 55 * 3, p.palette_rgb + 56 * 3), (bytes{3, 2, 1}));
  EXPECT_EQ(p.palette_planes[255], 10);  // blue plane
  EXPECT_EQ(p.palette_planes[256 + 255], 20);
  EXPECT_EQ(p.palette_planes[512 + 255], 30);
  drop(p);
}

// A colour map may begin at another index than 0: index i is map entry
// i - first, and an index outside the map is black. The same from a file and
// from memory.
TEST_F(Tga, ColourMapsBeginAtTheirFirstEntry) {
  scratch_dir dir("tga_map_first");
  bytes body = {10, 20, 30, 11, 21, 31, 12, 22, 32};  // entries 39, 40, 41: b, g, r
  const bytes idx = {39, 40, 41, 7, 42, 255};  // one row
  body.insert(body.end(), idx.begin(), idx.end());
  bytes file = tga_file(1, 6, 1, 8, body, {}, 3);
  file[3] = 39;  // the first entry's index
  scratch_dir::write("m.tga", file);
  picture from_file{}, from_memory{};
  ASSERT_EQ(tga_read("m.tga", 0, &from_file), 0);
  ASSERT_EQ(tga_decode(file.data(), int64_t(file.size()), &from_memory, false), 0);
  for (const picture* p : {&from_file, &from_memory}) {
    ASSERT_NE(p->palette_rgb, nullptr);
    const bytes want[] = {{30, 20, 10}, {31, 21, 11}, {32, 22, 12}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int x = 0; x < 6; ++x) {
      const int at = p->pixels[x];
      EXPECT_EQ(at, 255 - idx[size_t(x)]);
      EXPECT_EQ(bytes(p->palette_rgb + at * 3, p->palette_rgb + at * 3 + 3), want[x]) << x;
      EXPECT_EQ((bytes{p->palette_planes[512 + at], p->palette_planes[256 + at], p->palette_planes[at]}), want[x]) << x;
    }
  }
  drop(from_file);
  drop(from_memory);
}

TEST_F(Tga, WriterSizesAndRoundTrips) {
  scratch_dir dir("tga_write");
  uint32_t rgb[6] = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0x01020304u, 0xFFFFFFFFu, 0};
  ASSERT_EQ(tga_write("w32.tga", rgb, 3, 2, PIC_32BIT, 0), 0);
  bytes f = scratch_dir::read("w32.tga");
  ASSERT_EQ(f.size(), 18u + 3 * 2 * 3);
  EXPECT_EQ(f[2], 2);
  EXPECT_EQ(f[16], 24);
  EXPECT_EQ(f[17], 0);  // bottom-up, as every file the writer saved
  picture p{};
  ASSERT_EQ(tga_read("w32.tga", 0, &p), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(px(p, i), rgb[i] | 0xFF000000u);
  drop(p);

  uint8_t grey[6] = {0, 50, 100, 150, 200, 250};
  ASSERT_EQ(tga_write("w8.tga", grey, 2, 3, PIC_8BIT, 1), 0);  // into dat/
  f = scratch_dir::read("dat/w8.tga");
  ASSERT_EQ(f.size(), 18u + 6);
  EXPECT_EQ(f[2], 3);
  EXPECT_EQ(f[16], 8);
  ASSERT_EQ(tga_read("dat\\w8.tga", 0, &p), 0);
  EXPECT_EQ(p.type, PIC_8BIT);
  EXPECT_EQ(bytes(p.pixels, p.pixels + 6), bytes(grey, grey + 6));
  drop(p);
  // A shorter picture over an existing file truncates it.
  ASSERT_EQ(tga_write("w32.tga", grey, 1, 1, PIC_8BIT, 0), 0);
  EXPECT_EQ(scratch_dir::read("w32.tga").size(), 19u);
}

TEST_F(Tga, IndexedWriterScalesTheSixBitPalette) {
  scratch_dir dir("tga_idx");
  uint8_t pal[768] = {};
  pal[0] = 63, pal[1] = 32, pal[2] = 0;
  uint8_t idx[4] = {0, 1, 2, 3};
  ASSERT_EQ(tga_write_indexed("i.tga", idx, 2, 2, pal), 0);
  bytes f = scratch_dir::read("i.tga");
  ASSERT_EQ(f.size(), 18u + 768 + 4);
  EXPECT_EQ(bytes(f.begin() + 18, f.begin() + 21), (bytes{0, 128, 252}));
  EXPECT_EQ(f[17], 8);
  picture p{};
  ASSERT_EQ(tga_read("i.tga", 0, &p), 0);  // engine-written files read back
  EXPECT_EQ(bytes(p.pixels, p.pixels + 4), (bytes{255, 254, 253, 252}));
  EXPECT_EQ(bytes(p.palette_rgb + 255 * 3, p.palette_rgb + 768), (bytes{252, 128, 0}));
  drop(p);
}

TEST_F(Tga, BadFilesFail) {
  scratch_dir dir("tga_bad");
  bytes px24(2 * 2 * 3, 9);
  struct {
    const char* name;
    bytes file;
  } cases[] = {
      {"short.tga", [] { bytes f = tga_file(2, 2, 2, 24, bytes(11, 9)); return f; }()},
      {"header.tga", bytes(10, 0)},
      {"rle.tga", tga_file(10, 2, 2, 24, px24)},
      {"depth16.tga", tga_file(2, 2, 2, 16, px24)},
      {"huge.tga", tga_file(2, 65535, 65535, 32, px24)},
      {"nomap.tga", tga_file(1, 2, 2, 8, bytes(4, 0))},
      {"shortmap.tga", tga_file(1, 2, 2, 8, bytes(300, 0), {}, 256)},
      {"empty.tga", tga_file(2, 0, 2, 24, px24)},
  };
  for (auto& c : cases) {
    scratch_dir::write(c.name, c.file);
    picture p{};
    EXPECT_EQ(tga_read(c.name, 0, &p), -1) << c.name;
    EXPECT_EQ(p.pixels, nullptr) << c.name;
  }
  picture p{};
  EXPECT_EQ(tga_read("missing.tga", 0, &p), -1);
  EXPECT_EQ(tga_read_header("missing.tga", 0, &p), -1);
  EXPECT_EQ(tga_read_header("header.tga", 0, &p), -1);
  EXPECT_EQ(tga_read("rle.tga", 1000, &p), -1);  // offset beyond the file
}

TEST_F(Tga, WriteFailuresAreReported) {
  scratch_dir dir("tga_wfail");
  uint8_t grey[4] = {};
  struct {
    const char* path;
    int in_dat;
  } cases[] = {{"nofolder/x.tga", 1}, {"/dev/full", 0}};
  for (auto& c : cases) {
    log_capture cap;
    EXPECT_EQ(tga_write(c.path, grey, 2, 2, PIC_8BIT, c.in_dat), 1) << c.path;
    EXPECT_EQ(cap.messages(), std::vector<std::string>{std::string("error saving ") + c.path});
  }
  log_capture cap;
  uint8_t pal[768] = {};
  EXPECT_EQ(tga_write_indexed("nofolder\\i.tga", grey, 2, 2, pal), 1);
  EXPECT_TRUE(cap.has("error saving nofolder\\i.tga"));
}

// Programs store a TGA's rows from the top or the bottom, and each row from
// the left or the right, and say which in the descriptor's origin bits
// (0x20 top, 0x10 right): every such file is the same picture, from the data
// folder and from the pack, and its header names the same size.
TEST_F(Tga, OriginBitsPlaceTheRowsAndColumns) {
  scratch_dir dir("tga_origin");
  pic_readers_connect();
  // Each stored row's pixels in the other order, the right-to-left bit set.
  auto mirrored = [](bytes f, int bytes_per_pixel) {
    const int w = f[12] | f[13] << 8, h = f[14] | f[15] << 8;
    for (int r = 0; r < h; ++r)
      for (int a = 0, b = w - 1; a < b; ++a, --b)
        for (int k = 0; k < bytes_per_pixel; ++k)
          std::swap(f[size_t(TGA_HEADER_BYTES + (r * w + a) * bytes_per_pixel + k)],
                    f[size_t(TGA_HEADER_BYTES + (r * w + b) * bytes_per_pixel + k)]);
    f[17] ^= 0x10;
    return f;
  };
  auto top_down = [](bytes f) {
    f[17] |= 0x20;
    return f;
  };
  const bytes bottom = by_name::fixture("tga-origin-bottom-4x2.tga");
  const bytes top = by_name::fixture("tga-origin-top-4x2.tga");
  const std::vector<uint32_t> colours = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu,   // red green blue white
                                         0xFF000000u, 0xFF808080u, 0xFFFFFF00u, 0xFF00FFFFu};  // black grey yellow cyan
  const bytes grey = tga_file(3, 3, 2, 8, {1, 2, 3, 4, 5, 6});
  const std::vector<uint32_t> grey_rows = {4, 5, 6, 1, 2, 3};
  struct {
    const char* name;
    bytes file;
    const std::vector<uint32_t>& want;
  } cases[] = {
      {"bottom.tga", bottom, colours},
      {"top.tga", top, colours},
      {"bottom_mirrored.tga", mirrored(bottom, 3), colours},
      {"top_mirrored.tga", mirrored(top, 3), colours},
      {"grey_top.tga", top_down(tga_file(3, 3, 2, 8, {4, 5, 6, 1, 2, 3})), grey_rows},
      {"grey_mirrored.tga", mirrored(grey, 1), grey_rows},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto from : {by_name::FOLDER, by_name::PACK}) {
      SCOPED_TRACE(from == by_name::FOLDER ? "folder" : "pack");
      picture p{};
      ASSERT_EQ(by_name::load(from, c.name, c.file, &p), 0);
      EXPECT_EQ(by_name::pixels(p), c.want);
      free_loaded(&p);
    }
    picture head{};
    ASSERT_EQ(tga_read_header((std::string("dat/") + c.name).c_str(), 0, &head), 0);
    EXPECT_EQ(head.width * head.height, int(c.want.size()));
    EXPECT_EQ(head.height, 2);
  }
}

// A grey TGA of 16 bits holds grey and alpha pairs and reads as its grey;
// grey files of other depths are refused, as any file the reader cannot
// read, on both roads.
TEST_F(Tga, GreyFilesOfSixteenBitsReadAsTheirGrey) {
  scratch_dir dir("tga_grey16");
  pic_readers_connect();
  for (auto from : {by_name::FOLDER, by_name::PACK}) {
    SCOPED_TRACE(from == by_name::FOLDER ? "folder" : "pack");
    picture p{};
    ASSERT_EQ(by_name::load(from, "ga.tga", by_name::fixture("tga-grey-alpha-16bit-4x2.tga"), &p), 0);
    EXPECT_EQ(p.type, PIC_8BIT);
    EXPECT_EQ(by_name::pixels(p), (std::vector<uint32_t>{10, 60, 110, 160, 200, 220, 240, 250}));
    free_loaded(&p);
    for (int depth : {24, 32, 1}) {
      SCOPED_TRACE(depth);
      const std::string name = "grey" + std::to_string(depth) + ".tga";
      log_capture cap;
      p = picture{};
      EXPECT_EQ(by_name::load(from, name.c_str(), tga_file(3, 2, 2, uint8_t(depth), bytes(16, 7)), &p), 1);
      EXPECT_EQ(p.pixels, nullptr);
      EXPECT_TRUE(cap.has("FILEREAD ERROR: " + name));
    }
  }
}

}  // namespace
