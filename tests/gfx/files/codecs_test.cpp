// stb-format, packed and JPEG pictures, with fixtures made here: PNG and BMP
// through stb_image_write, JPEG through libjpeg, pack entries with the pack's
// own masking, scrambling and zlib.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "core/base/pack_format.h"
#include "gfx/files/jpeg.h"
#include "gfx/files/packed.h"
#include "gfx/files/readers.h"
#include "gfx/files/stb.h"
#include "gfx/files/tga.h"
#include "gfx/picture.h"
#include "gfx/raster/resample.h"
#include "tests/gfx/files/by_name.h"
#include "tests/gfx/files/gif_stream.h"
#include "tests/gfx/support/pictures.h"
#include "tests/gfx/support/scratch.h"
#include "tests/support/log_capture.h"
#include "tools/mkpack/pack_writer.h"

namespace {

using bytes = std::vector<uint8_t>;
using fixture::jpeg;
using fixture::png;
using fixture::tga;

// A packed entry: masked size word (image length + size_skew), then the
// scrambled zlib stream; damage flips a byte in the middle of the stream.
bytes packed_entry(const bytes& image, int size_skew = 0, bool damage = false) {
  uLongf clen = compressBound(uLong(image.size()));
  bytes z(clen);
  compress2(z.data(), &clen, image.data(), uLong(image.size()), 9);
  z.resize(clen);
  if (damage) z[z.size() / 2] ^= 0x5A, z[z.size() / 2 + 1] ^= 0xA5;
  pack_descramble(z.data(), int32_t(z.size()));
  bytes e(4);
  pack_put_u32(e.data(), uint32_t(int64_t(image.size()) + size_skew) ^ PACK_LENGTH_MASK);
  e.insert(e.end(), z.begin(), z.end());
  return e;
}

// Writes junk, the entry, more junk; returns the entry's offset from the end.
int32_t write_pack(const char* path, const bytes& entry) {
  bytes f(37, 0xCD);
  f.insert(f.end(), entry.begin(), entry.end());
  f.insert(f.end(), 81, 0xEF);
  scratch_dir::write(path, f);
  return int32_t(entry.size() + 81);
}

// Counts the decodes the reader sets up: the link binds the reader's call
// here, ahead of libjpeg, which the call is passed on to. It also sees the
// memory libjpeg was given for the decode, and can stop the decode there
// (as an error of libjpeg's would) or give it less memory.
int decodes_started = 0;
struct start_hook {
  long memory_given = -1;  // max_memory_to_use at the start
  bool stop = false;
  long starve = 0;  // when not 0, the memory the decode gets instead
};
start_hook hook;

}  // namespace

extern "C" boolean jpeg_start_decompress(j_decompress_ptr cinfo) {
  ++decodes_started;
  hook.memory_given = cinfo->mem->max_memory_to_use;
  if (hook.stop) {
    cinfo->err->msg_code = JERR_NOTIMPL;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
  }
  if (hook.starve) cinfo->mem->max_memory_to_use = hook.starve;
  using start_fn = boolean (*)(j_decompress_ptr);
  return reinterpret_cast<start_fn>(dlsym(RTLD_NEXT, "jpeg_start_decompress"))(cinfo);
}

// Counts the stb decoder's decodes of files held in memory, bound here ahead
// of the decoder's library as the call above is.
int stb_decodes = 0;

extern "C" unsigned char* stbi_load_from_memory(const unsigned char* buffer, int len, int* x, int* y, int* channels,
                                                int desired) {
  ++stb_decodes;
  using load_fn = unsigned char* (*)(const unsigned char*, int, int*, int*, int*, int);
  return reinterpret_cast<load_fn>(dlsym(RTLD_NEXT, "stbi_load_from_memory"))(buffer, len, x, y, channels, desired);
}

namespace {

uint32_t px(const picture& p, int i) { return reinterpret_cast<const uint32_t*>(p.pixels)[i]; }

class Codecs : public ::testing::Test {
 protected:
  void SetUp() override {
    core_services_reset();
    hook = start_hook{};
  }
  void TearDown() override {
    hook = start_hook{};
    std::free(pic.pixels);
    core_services_reset();
  }
  void fresh() {
    std::free(pic.pixels);
    pic = picture{};
  }
  picture pic{};
};

TEST_F(Codecs, StbFilesByChannelCount) {
  scratch_dir dir("stb_files");
  scratch_dir::write("rgb.png", png(2, 1, 3, {10, 20, 30, 40, 50, 60}));
  scratch_dir::write("rgba.png", png(1, 1, 4, {200, 100, 50, 77}));
  scratch_dir::write("grey.png", png(2, 1, 1, {9, 99}));
  scratch_dir::write("ga.png", png(1, 1, 2, {120, 33}));
  bytes bmp_rgb = {1, 2, 3, 4, 5, 6};
  stbi_write_bmp("rgb.bmp", 2, 1, 3, bmp_rgb.data());
  struct {
    const char* name;
    uint8_t type, alpha_mode;
    uint32_t first;
    uint8_t info_alpha;
  } cases[] = {
      {"rgb.png", PIC_32BIT, 2, 0xFF0A141Eu, 0},  // three channels turned to B, G, R like four
      {"rgba.png", PIC_32BIT, 2, 0x4DC86432u, 2},  // red in bits 16..23
      {"grey.png", PIC_8BIT, 0, 9, 0},
      {"ga.png", PIC_32BIT, 2, 0x21787878u, 2},   // grey in B, G, R, alpha kept
      {"rgb.bmp", PIC_32BIT, 2, 0xFF010203u, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    ASSERT_EQ(pic_load_stb(c.name, 0, &pic), 0);
    EXPECT_EQ(pic.type, c.type);
    EXPECT_EQ(pic.alpha_mode, c.alpha_mode);
    EXPECT_EQ(c.type == PIC_8BIT ? pic.pixels[0] : px(pic, 0), c.first);
    picture info{};
    ASSERT_EQ(pic_info_stb(c.name, 0, &info), 0);
    EXPECT_EQ(info.width, pic.width);
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.alpha_mode, c.info_alpha);
  }
  // A picture ending a larger file.
  bytes big(50, 0x11);
  bytes tail = png(1, 1, 4, {200, 100, 50, 77});
  big.insert(big.end(), tail.begin(), tail.end());
  scratch_dir::write("big.bin", big);
  fresh();
  ASSERT_EQ(pic_load_stb("big.bin", int32_t(tail.size()), &pic), 0);
  EXPECT_EQ(px(pic, 0), 0x4DC86432u);
  int w = 0, h = 0, ch = 0;
  EXPECT_EQ(image_info_file("big.bin", &w, &h, &ch, int32_t(tail.size())), 1);
  EXPECT_EQ(ch, 4);
  // Not a picture, or no file.
  scratch_dir::write("junk.png", bytes(64, 0x42));
  fresh();
  EXPECT_EQ(pic_load_stb("junk.png", 0, &pic), -1);
  EXPECT_EQ(pic_load_stb("none.png", 0, &pic), -1);
  EXPECT_EQ(pic_info_stb("none.png", 0, &pic), -1);
  EXPECT_EQ(image_load_file("none.png", &w, &h, &ch, 4, 0), nullptr);
}

TEST_F(Codecs, PackedEntries) {
  scratch_dir dir("packed");
  bytes tga32 = tga(2, 2, 1, 32, {1, 2, 3, 4, 5, 6, 7, 8});
  struct {
    const char* name;
    bytes image;
    bool stb;
    uint8_t type, alpha_mode;
    uint32_t first;
  } cases[] = {
      {"p32.tga", tga32, false, PIC_32BIT, 0, 0x04030201u},  // alpha kept, mode 0
      {"p24.tga", tga(2, 1, 2, 24, {1, 2, 3, 4, 5, 6}), false, PIC_32BIT, 0, 0xFF060504u},
      {"p8.tga", tga(3, 1, 2, 8, {7, 9}), false, PIC_8BIT, 0, 9},
      {"p.png", png(1, 1, 4, {200, 100, 50, 77}), true, PIC_32BIT, 2, 0x4DC86432u},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    bytes entry = packed_entry(c.image);
    int32_t off = write_pack("pack.dat", entry);
    uint32_t size = 0;
    uint8_t* image = pack_entry_inflate("pack.dat", off, int32_t(entry.size()), &size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(bytes(image, image + size), c.image);
    std::free(image);
    fresh();
    int r = c.stb ? pic_load_packed_stb("pack.dat", off, int32_t(entry.size()), &pic)
                  : pic_load_packed_tga("pack.dat", off, int32_t(entry.size()), &pic);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(pic.type, c.type);
    EXPECT_EQ(pic.alpha_mode, c.alpha_mode);
    EXPECT_EQ(c.type == PIC_8BIT ? pic.pixels[0] : px(pic, 0), c.first);
  }
  // The same 32-bit file from a plain path carries alpha mode 2.
  scratch_dir::write("dat/p32.tga", tga32);
  fresh();
  ASSERT_EQ(tga_read("dat/p32.tga", 0, &pic), 0);
  EXPECT_EQ(pic.alpha_mode, 2);
}

TEST_F(Codecs, DamagedPackedEntriesFail) {
  scratch_dir dir("packed_bad");
  bytes good = tga(2, 4, 4, 32, bytes(64, 7));
  bytes map(768 + 4, 0);
  struct {
    const char* what;
    bytes entry;
    int size_cut;  // bytes taken off the entry size passed in
    bool tga_only;  // stb reads TGA files its own way
  } cases[] = {
      {"damaged zlib", packed_entry(good, 0, true), 0, false},
      {"size word above", packed_entry(good, 1), 0, false},
      {"size word below", packed_entry(good, -1), 0, false},
      {"header claims more pixels", packed_entry(tga(2, 4, 5, 32, bytes(64, 7))), 0, true},
      {"colour-mapped", packed_entry([&] { bytes f = tga(1, 2, 2, 8, map); f[1] = 1, f[6] = 1, f[7] = 24; return f; }()), 0, true},
      {"rle", packed_entry(tga(10, 4, 4, 32, bytes(64, 7))), 0, true},
      {"cut entry", packed_entry(good), 9, false},
      {"tiny entry", bytes{1, 2, 3}, 0, false},
      {"not a picture", packed_entry(bytes(100, 0x33)), 0, false},
      // Refused before the buffer the word asks for is allocated.
      {"size word no stream of its size reaches", packed_entry(good, 0x7FFFFF00 - int(good.size())), 0, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t off = write_pack("bad.dat", c.entry);
    int32_t size = int32_t(c.entry.size()) - c.size_cut;
    fresh();
    EXPECT_EQ(pic_load_packed_tga("bad.dat", off, size, &pic), -1);
    if (!c.tga_only) {
      EXPECT_EQ(pic_load_packed_stb("bad.dat", off, size, &pic), -1);
    }
    EXPECT_EQ(pic.pixels, nullptr);
  }
  bytes entry = packed_entry(good);
  int32_t off = write_pack("p.dat", entry);
  uint32_t size = 7;
  EXPECT_EQ(pack_entry_inflate("p.dat", off + 1000, int32_t(entry.size()), &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(pack_entry_inflate("missing.dat", off, int32_t(entry.size()), &size), nullptr);
}

// Headers of a few bytes that name huge pictures, PNG chunks whose length
// words run past the file, 16-bit PNM files asked for other channels: the
// decoder would allocate (and fill) huge pictures from them or read past
// its own buffer. The browser's and the plot's road (four channels asked)
// refuses what the readers refuse.
TEST_F(Codecs, StbRefusesPicturesAboveTheSideLimitOrTheirBytes) {
  scratch_dir dir("stb_limits");
  pic_readers_connect();
  auto text = [](const std::string& t, size_t pixels = 0) {
    bytes b(t.begin(), t.end());
    b.resize(b.size() + pixels, 0x80);
    return b;
  };
  bytes bmp(54, 0);  // 16,000 x 16,000 x 24 bits, no pixel data
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[26] = 1, bmp[28] = 24;
  for (int at : {18, 22}) bmp[at] = 16000 & 0xFF, bmp[at + 1] = 16000 >> 8;
  // A whole PNG, then a chunk header whose length word runs past the file:
  // behind IEND the decoder never reads it, before IEND it grows its buffer
  // to the length (1 GB here) even once the image data has ended.
  const bytes good = png(3, 2, 3, bytes(18, 0x40));
  auto cut_chunk = [](bytes b, const char* type) {
    const uint8_t header[8] = {0x33, 0x0A, 0x33, 0x0A, uint8_t(type[0]), uint8_t(type[1]), uint8_t(type[2]),
                               uint8_t(type[3])};
    b.insert(b.end(), header, header + 8);
    return b;
  };
  bytes before_end = good;  // the cut chunk in place of IEND
  before_end.resize(good.size() - 12);
  struct {
    const char* name;
    bytes file;
    bool loads;
    int rgba_loads = -1;  // image_load_file, when it differs from the readers
    int header_fits = -1;  // pic_info_stb (the header alone), when it differs
  } cases[] = {
      {"huge.bmp", bmp, false},
      {"wide.png", text("P6\n44443 1\n255\n"), false},  // the content decides, not the name
      {"long.png", text("P5\n2615261 1\n255\n"), false},
      {"edge.png", text("P5\n16384 1\n255\n", 16384), true},
      {"over.png", text("P5\n16385 1\n255\n", 16385), false},
      {"rgb16.png", text("P6\n4000 4000\n65535\n", 2000), false, -1, true},
      {"small16.png", text("P6 6 666 644", 1), false, -1, true},
      {"grey16.png", text("P5\n4 2\n65535\n", 16), true, false},  // one channel is its own count
      {"idat.png", cut_chunk(before_end, "IDAT"), false, -1, true},
      {"text.png", cut_chunk(before_end, "tEXt"), false, -1, true},
      {"behind.png", cut_chunk(good, "IDAT"), true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir::write(std::string("dat/") + c.name, c.file);
    fresh();
    EXPECT_EQ(pic_load_stb((std::string("dat/") + c.name).c_str(), 0, &pic), c.loads ? 0 : -1);
    fresh();
    EXPECT_EQ(pic_decode_stb(c.file.data(), int32_t(c.file.size()), &pic), c.loads ? 0 : -1);
    picture info{};
    const bool fits = c.header_fits < 0 ? c.loads : c.header_fits != 0;
    EXPECT_EQ(pic_info_stb((std::string("dat/") + c.name).c_str(), 0, &info), fits ? 0 : -1);
    int w = 0, h = 0, channels = 0;
    uint8_t* rgba = image_load_file((std::string("dat/") + c.name).c_str(), &w, &h, &channels, 4, 0);
    EXPECT_EQ(rgba != nullptr, c.rgba_loads < 0 ? c.loads : c.rgba_loads != 0);
    std::free(rgba);
    // A size asked (fader and offset maps, the motion-blur mask) resamples it.
    fresh();
    EXPECT_EQ(load_picture(c.name, &pic, 64, 48), c.loads ? 0 : 1);
    ASSERT_EQ(pic.pixels != nullptr, c.loads);
    if (c.loads) {
      EXPECT_EQ(pic.width * pic.height, 64 * 48);
    }
  }
}

// Programs that write bitmaps straight from memory store their rows top-down,
// which a BMP says with a negative height: such a file loads upright, on
// every road, and names its picture's height.
TEST_F(Codecs, BmpsStoredTopDownLoadUpright) {
  scratch_dir dir("bmp_top_down");
  pic_readers_connect();
  const bytes bottom_up = by_name::fixture("bmp-bottom-up-4x2-24.bmp");
  scratch_dir::write("bottom_up.bmp", bottom_up);
  ASSERT_EQ(pic_load_stb("bottom_up.bmp", 0, &pic), 0);
  const std::vector<uint32_t> want = by_name::pixels(pic);
  ASSERT_EQ(want.size(), 8u);
  EXPECT_EQ(std::vector<uint32_t>(want.begin(), want.begin() + 4),
            (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}));  // top row
  bytes beyond = by_name::fixture("bmp-top-down-4x2-24.bmp");  // taller than any picture, stored top-down
  beyond[22] = 0, beyond[23] = 0, beyond[24] = 0, beyond[25] = 0x80;
  struct {
    const char* name;
    bytes file;
    bool loads;
  } cases[] = {
      {"bottom_up.bmp", bottom_up, true},
      {"top_down_24.bmp", by_name::fixture("bmp-top-down-4x2-24.bmp"), true},
      {"top_down_32.bmp", by_name::fixture("bmp-top-down-4x2-32.bmp"), true},
      {"beyond.bmp", beyond, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto from : {by_name::FOLDER, by_name::PACK}) {
      SCOPED_TRACE(from == by_name::FOLDER ? "folder" : "pack");
      log_capture cap;
      fresh();
      ASSERT_EQ(by_name::load(from, c.name, c.file, &pic), c.loads ? 0 : 1);
      EXPECT_EQ(by_name::pixels(pic), c.loads ? want : std::vector<uint32_t>{});
      EXPECT_EQ(cap.has(std::string("FILEREAD ERROR: ") + c.name), !c.loads);
      if (pic.pixels) free_loaded(&pic);
      pic = picture{};
    }
    const std::string path = std::string("dat/") + c.name;
    picture info{};
    ASSERT_EQ(pic_info_stb(path.c_str(), 0, &info), c.loads ? 0 : -1);
    int w = 0, h = 0, channels = 0;
    uint8_t* rgba = image_load_file(path.c_str(), &w, &h, &channels, 4, 0);
    ASSERT_EQ(rgba != nullptr, c.loads);
    if (c.loads) {
      EXPECT_EQ(info.width, 4);
      EXPECT_EQ(info.height, 2);
      EXPECT_EQ(h, 2);
      EXPECT_EQ(rgba[0], 255);  // red
      EXPECT_EQ(rgba[2], 0);
    }
    std::free(rgba);
  }
}

// A palette BMP shows the colours its palette stores, also the last ones of
// a 12-byte header's three-byte entries (which the decoder loses), and an
// index past them is opaque black; the same on every road.
TEST_F(Codecs, BmpPalettesGiveEveryIndexItsColour) {
  scratch_dir dir("bmp_palettes");
  pic_readers_connect();
  // Colour i of a palette: red i, green 255 - i, blue i ^ 0x5A.
  auto colour = [](int i) { return 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i ^ 0x5A); };
  // A one-row BMP of the 12-byte header (or the 40-byte one) with colours
  // entries and the packed pixel row.
  auto bmp = [&](int header, int bits, int width, int colours, const bytes& row) {
    const int entry = header == 12 ? 3 : 4;
    bytes f(size_t(14 + header), 0);
    f[0] = 'B', f[1] = 'M';
    pack_put_u32(f.data() + 10, uint32_t(14 + header + colours * entry));
    f[14] = uint8_t(header);
    if (header == 12) {
      f[18] = uint8_t(width), f[20] = 1, f[22] = 1, f[24] = uint8_t(bits);
    } else {
      f[18] = uint8_t(width), f[22] = 1, f[26] = 1, f[28] = uint8_t(bits);
    }
    for (int i = 0; i < colours; ++i) {
      const uint32_t c = colour(i);
      f.insert(f.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
      if (entry == 4) f.push_back(0);
    }
    f.insert(f.end(), row.begin(), row.end());
    f.resize((f.size() + 3) & ~size_t(3), 0);
    pack_put_u32(f.data() + 2, uint32_t(f.size()));
    return f;
  };
  const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
  const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
  struct {
    const char* name;
    bytes file;
    std::vector<uint32_t> want;  // rows from the top; empty: refused
  } cases[] = {
      {"core1.bmp", bmp(12, 1, 4, 2, {0xB0}), {colour(1), colour(0), colour(1), colour(1)}},
      {"core4.bmp", bmp(12, 4, 5, 16, {0xCD, 0xEF, 0x00}), {colour(12), colour(13), colour(14), colour(15), colour(0)}},
      {"core8.bmp", bmp(12, 8, 5, 256, {252, 253, 254, 255, 0}),
       {colour(252), colour(253), colour(254), colour(255), colour(0)}},
      {"core8_short.bmp", bmp(12, 8, 3, 4, {3, 200, 0}), {colour(3), black, colour(0)}},
      {"info8_short.bmp", bmp(40, 8, 3, 2, {1, 9, 0}), {colour(1), black, colour(0)}},
      {"info8_whole.bmp", bmp(40, 8, 3, 256, {1, 255, 0}), {colour(1), colour(255), colour(0)}},
      {"core8_none.bmp", bmp(12, 8, 3, 0, {1, 2, 3}), {}},
      {"im1.bmp", by_name::fixture("bmp-core-header-1bit-4x2.bmp"),
       {black, white, black, black, black, black, black, white}},
      {"im4.bmp", by_name::fixture("bmp-core-header-4bit-4x2.bmp"),
       {red, green, blue, white, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu, 0xFF7F7F7Fu}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool loads = !c.want.empty();
    for (auto from : {by_name::FOLDER, by_name::PACK}) {
      SCOPED_TRACE(from == by_name::FOLDER ? "folder" : "pack");
      log_capture cap;
      fresh();
      EXPECT_EQ(by_name::load(from, c.name, c.file, &pic), loads ? 0 : 1);
      EXPECT_EQ(by_name::pixels(pic), c.want);
      EXPECT_EQ(cap.has(std::string("FILEREAD ERROR: ") + c.name), !loads);
      if (pic.pixels) free_loaded(&pic);
      pic = picture{};
    }
    int w = 0, h = 0, channels = 0;
    uint8_t* rgba = image_load_file((std::string("dat/") + c.name).c_str(), &w, &h, &channels, 4, 0);
    EXPECT_EQ(rgba != nullptr, loads);
    for (size_t i = 0; rgba && i < c.want.size(); ++i)
      EXPECT_EQ(uint32_t(rgba[i * 4]) << 16 | uint32_t(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2] | 0xFF000000u,
                c.want[i]) << i;
    std::free(rgba);
  }
}

// The pixels a GIF's first image leaves undrawn, outside it or past the end
// of its data, show what the file gives them: its background colour, or
// nothing where the background index is the transparent one or names no
// entry of a global palette. Pixels the image draws transparent stay so,
// and pixels it draws in any colour keep it. Each road decodes the file
// once, and the codec's own reader decodes none of it.
TEST_F(Codecs, GifPixelsTheFirstImageLeavesShowTheBackground) {
  scratch_dir dir("gif_background");
  pic_readers_connect();
  // A screen with a global palette of four colours and a background index.
  auto screen = [](int w, int h, int background, std::vector<uint8_t> palette = {200, 10, 20, 30, 40, 250, 60, 200,
                                                                                  90, 1, 2, 3}) {
    gif_stream s;
    s.text("GIF89a").u16(w).u16(h).u8(palette.empty() ? 0 : 0xF1).u8(background).u8(0);
    s.add(palette);
    return s;
  };
  constexpr uint32_t c0 = 0xFFC80A14u, c1 = 0xFF1E28FAu, c2 = 0xFF3CC85Au;  // as the picture holds them
  constexpr uint32_t blue = 0xFF0000FFu, red = 0xFFFF0000u, grey = 0xFF282828u;
  // Two local entries, blue and red, for a 2 x 1 image.
  const bytes blue_red = {0, 0, 255, 255, 0, 0};
  struct {
    const char* name;
    bytes file;
    std::vector<uint32_t> want;
  } cases[] = {
      {"blue.gif", by_name::fixture("gif-background-blue-2x1.gif"), {0xFF00FF00u, 0xFF0000FFu}},
      // 2 is the background and the transparent index; the image covers two
      // pixels of the top row and draws the second transparent.
      {"clear.gif", screen(4, 2, 2).control(2).image(1, 0, 2, 1).add(lzw_codes(2, {4, 0, 2, 5})).u8(0x3B).b,
       {0, c0, 0, 0, 0, 0, 0, 0}},
      // The image's data ends after four of its six pixels, its second drawn
      // transparent (index 3).
      {"short.gif", screen(3, 2, 1).control(3).image(0, 0, 3, 2).add(lzw_codes(2, {4, 0, 3, 0, 0})).u8(0x3B).b,
       {c0, 0, c0, c0, c1, c1}},
      // An interlaced image whose data ends after three rows: 0, 4 and 2.
      {"passes.gif", screen(1, 5, 1).image(0, 0, 1, 5, 0x40).add(lzw_codes(2, {4, 0, 2, 0, 5})).u8(0x3B).b,
       {c0, c1, c0, c1, c2}},
      // No global palette: the background index names no colour.
      {"no-palette.gif", screen(3, 1, 1, {}).image(0, 0, 2, 1, 0x80).add(blue_red).add(lzw_codes(1, {2, 0, 1, 3})).u8(0x3B).b,
       {blue, red, 0}},
      // A background index past the global palette.
      {"past.gif", screen(2, 1, 9).image(0, 0, 1, 1).add(lzw_codes(2, {4, 1, 5})).u8(0x3B).b, {c1, 0}},
      // The image draws the background index and the colours a background
      // entry drawn and filled may be given, from the global palette
      // (entries 2 and 3; 1 is the background) and from its own.
      {"global.gif",
       screen(4, 1, 1, {9, 9, 9, 40, 40, 40, 0, 0, 255, 255, 0, 0}).image(0, 0, 3, 1).add(lzw_codes(2, {4, 2, 3, 1, 5})).u8(0x3B).b,
       {blue, red, grey, grey}},
      {"local.gif",
       screen(3, 1, 1, {9, 9, 9, 40, 40, 40, 7, 7, 7, 8, 8, 8}).image(0, 0, 2, 1, 0x80).add(blue_red).add(lzw_codes(1, {2, 0, 1, 3})).u8(0x3B).b,
       {blue, red, grey}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto from : {by_name::FOLDER, by_name::PACK}) {
      SCOPED_TRACE(from == by_name::FOLDER ? "folder" : "pack");
      fresh();
      stb_decodes = 0;
      const int64_t codec_decodes = gif_images_decoded.load();
      ASSERT_EQ(by_name::load(from, c.name, c.file, &pic), 0);
      EXPECT_EQ(by_name::pixels(pic), c.want);
      EXPECT_EQ(stb_decodes, 1);
      EXPECT_EQ(gif_images_decoded.load(), codec_decodes);
      if (pic.pixels) free_loaded(&pic);
      pic = picture{};
    }
    // The four-channel road gives red first.
    int w = 0, h = 0, channels = 0;
    uint8_t* rgba = image_load_file((std::string("dat/") + c.name).c_str(), &w, &h, &channels, 4, 0);
    ASSERT_NE(rgba, nullptr);
    for (size_t i = 0; i < c.want.size(); ++i) {
      const uint32_t v = c.want[i];
      EXPECT_EQ(bytes(rgba + i * 4, rgba + i * 4 + 4),
                (bytes{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)}))
          << "pixel " << i;
    }
    std::free(rgba);
  }
}

TEST_F(Codecs, JpegColourSpaces) {
  scratch_dir dir("jpeg");
  scratch_dir::write("rgb.jpg", jpeg(16, 8, JCS_RGB, 3, {200, 100, 50}));
  scratch_dir::write("grey.jpg", jpeg(8, 8, JCS_GRAYSCALE, 1, {77}));
  bytes big(33, 0x99);
  bytes tail = jpeg(8, 8, JCS_GRAYSCALE, 1, {150});
  big.insert(big.end(), tail.begin(), tail.end());
  big.insert(big.end(), 40, 0x77);
  scratch_dir::write("big.bin", big);
  log_capture cap;
  ASSERT_EQ(jpeg_load_file("rgb.jpg", 0, 0, &pic), 1);
  EXPECT_EQ(pic.type, PIC_32BIT);
  EXPECT_EQ(pic.width, 16);
  EXPECT_EQ(pic.alpha_mode, 0);
  uint32_t p = px(pic, 16 * 8 - 1);
  EXPECT_EQ(p >> 24, 255u);
  EXPECT_NEAR(int(p >> 16 & 255), 200, 3);  // red
  EXPECT_NEAR(int(p & 255), 50, 3);         // blue
  fresh();
  ASSERT_EQ(jpeg_load_file("grey.jpg", 0, 0, &pic), 1);
  EXPECT_EQ(pic.type, PIC_8BIT);
  EXPECT_NEAR(pic.pixels[63], 77, 1);
  fresh();
  ASSERT_EQ(jpeg_load_file("big.bin", int32_t(tail.size() + 40), int32_t(tail.size()), &pic), 1);
  EXPECT_NEAR(pic.pixels[0], 150, 1);
  EXPECT_TRUE(cap.messages().empty());
}

// Smooth content, where a reduced decode and the resampler's point samples
// of the full picture see the same thing: a slope and a slow wave.
bytes smooth_jpeg(int w, int h, int comps, bool progressive = false) {
  return fixture::jpeg_rows(w, h, comps == 3 ? JCS_RGB : JCS_GRAYSCALE, comps, [&](int y, bytes* row) {
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < comps; ++c)
        (*row)[size_t(x * comps + c)] =
            uint8_t(60 + x * 100 / w + y * 40 / h + c * 15 + int(30 * std::sin(6.2832 * (x + 2 * y) / w)));
  }, 100, progressive);
}

// The largest channel difference of two pictures of one size and type.
int max_difference(const picture& a, const picture& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.type, b.type);
  if (a.width != b.width || a.height != b.height || a.type != b.type) return 256;
  const size_t n = size_t(a.width) * size_t(a.height) * (a.type == PIC_32BIT ? 4 : 1);
  int most = 0;
  for (size_t i = 0; i < n; ++i) most = std::max(most, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  return most;
}

TEST_F(Codecs, JpegReducedToTheSmallestScaleThatHoldsTheSize) {
  scratch_dir dir("jpeg_reduced");
  scratch_dir::write("a.jpg", jpeg(64, 48, JCS_RGB, 3, {10, 20, 30}));
  scratch_dir::write("b.jpg", jpeg(100, 60, JCS_GRAYSCALE, 1, {90}));
  struct {
    const char* name;
    int32_t min_w, min_h, w, h;
  } cases[] = {
      {"a.jpg", 0, 0, 64, 48},  {"a.jpg", 32, 24, 32, 24}, {"a.jpg", 33, 24, 64, 48}, {"a.jpg", 32, 25, 64, 48},
      {"a.jpg", 8, 6, 8, 6},    {"a.jpg", 9, 6, 16, 12},   {"a.jpg", 1, 0, 8, 6},     {"a.jpg", 0, 7, 16, 12},
      {"b.jpg", 25, 15, 25, 15},  // 100 / 4 holds 25, 100 / 8 (12.5, decoded as 13) does not hold 13
      {"b.jpg", 13, 1, 25, 15},   {"b.jpg", 26, 15, 50, 30},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.min_w << " x " << c.min_h);
    fresh();
    int32_t full_w = 0, full_h = 0;
    ASSERT_EQ(jpeg_load_reduced(c.name, 0, 0, &pic, c.min_w, c.min_h, &full_w, &full_h), 1);
    EXPECT_EQ(pic.width, c.w);
    EXPECT_EQ(pic.height, c.h);
    EXPECT_EQ(full_w, c.name[0] == 'a' ? 64 : 100);
    EXPECT_EQ(full_h, c.name[0] == 'a' ? 48 : 60);
  }
}

// A picture loaded to a size, or fitted to the frame, from a reduced decode
// agrees with the full decode through the same resampler within a level or
// two (the resampler samples at sixteenths of a pixel and truncates); one
// that is not resampled is the full decode itself.
TEST_F(Codecs, JpegReducedDecodeAgreesWithTheFullOne) {
  scratch_dir dir("jpeg_agree");
  pic_readers_connect();
  scratch_dir::write("dat/rgb.jpg", smooth_jpeg(640, 480, 3));
  scratch_dir::write("dat/grey.jpg", smooth_jpeg(640, 480, 1));
  struct frame_kept {
    int32_t w = gfx_frame_width, h = gfx_frame_height;
    ~frame_kept() { gfx_frame_width = w, gfx_frame_height = h; }
  } kept;
  for (const char* name : {"rgb.jpg", "grey.jpg"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string("dat/") + name;
    picture full{};
    ASSERT_EQ(jpeg_load_file(path.c_str(), 0, 0, &full), 1);
    const bool rgb = full.type == PIC_32BIT;
    auto resampled = [&](int32_t w, int32_t h) {
      picture out{full.type, w, h, static_cast<uint8_t*>(std::calloc(size_t(w) * h, rgb ? 4 : 1)), nullptr,
                  nullptr, 0};
      if (rgb)
        gfx_resample_bilinear_rgb(reinterpret_cast<uint32_t*>(out.pixels), w, h,
                                  reinterpret_cast<const uint32_t*>(full.pixels), full.width, full.height, 0, 0);
      else
        gfx_resample_bilinear8(out.pixels, w, h, full.pixels, full.width, full.height, 0, 0);
      return out;
    };
    // A wanted size: decoded at 1/4 (160 x 120), then resampled.
    for (auto [w, h] : {std::pair{150, 110}, std::pair{160, 120}, std::pair{300, 200}}) {
      SCOPED_TRACE(testing::Message() << w << " x " << h);
      fresh();
      ASSERT_EQ(load_picture(name, &pic, w, h), 0);
      picture want = resampled(w, h);
      EXPECT_LE(max_difference(pic, want), 2);
      std::free(want.pixels);
    }
    // One side as wanted: not resampled, so decoded whole and exact.
    fresh();
    ASSERT_EQ(load_picture(name, &pic, 640, 100), 0);
    ASSERT_EQ(pic.height, 480);
    EXPECT_EQ(max_difference(pic, full), 0);
    // Fitted to a frame of 200 columns: the rows of the full picture.
    gfx_frame_width = 200;
    gfx_frame_height = 100;
    fresh();
    int32_t full_w = 0, full_h = 0;
    ASSERT_EQ(load_picture_reduced(name, &pic, 200, 0, &full_w, &full_h), 0);
    EXPECT_EQ(pic.width, 320);
    gfx_picture_to_rgb(&pic);
    gfx_picture_fit_frame_from(&pic, full_w, full_h);
    gfx_picture_to_rgb(&full);
    gfx_picture_fit_frame(&full);
    EXPECT_EQ(pic.height, 150);
    EXPECT_LE(max_difference(pic, full), 2);
    free_loaded(&full);
  }
  fresh();
}

// The file with its frame header (baseline or progressive) naming w x h.
bytes named(bytes b, int w, int h) {
  for (size_t i = 0; i + 8 < b.size(); ++i)
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
      b[i + 5] = uint8_t(h >> 8), b[i + 6] = uint8_t(h);
      b[i + 7] = uint8_t(w >> 8), b[i + 8] = uint8_t(w);
      return b;
    }
  ADD_FAILURE() << "no frame header";
  return b;
}

// A small file whose frame header names a huge picture: the reader would
// allocate it whole and libjpeg would fill what the file lacks.
TEST_F(Codecs, JpegRefusesPicturesAboveWhatItsBytesHold) {
  scratch_dir dir("jpeg_limits");
  const bytes huge = named(jpeg(8, 8, JCS_GRAYSCALE, 1, {77}), 16000, 16000);
  const bytes inside = named(jpeg(8, 8, JCS_GRAYSCALE, 1, {77}), 4096, 4096);
  bytes part(1 << 20, 0x99);  // a file far bigger than the picture inside it, before and after it
  part.insert(part.end(), inside.begin(), inside.end());
  part.insert(part.end(), 64 << 10, 0x99);
  scratch_dir::write("solid.jpg", jpeg(1024, 1024, JCS_GRAYSCALE, 1, {90}));
  scratch_dir::write("huge.jpg", huge);
  scratch_dir::write("part.bin", part);
  struct {
    const char* name;
    int32_t offset, size;
    bool loads;
  } cases[] = {{"solid.jpg", 0, 0, true},
               {"huge.jpg", 0, 0, false},
               {"part.bin", int32_t(inside.size()) + (64 << 10), int32_t(inside.size()), false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_capture cap;
    fresh();
    EXPECT_EQ(jpeg_load_file(c.name, c.offset, c.size, &pic), c.loads ? 1 : 0);
    EXPECT_EQ(pic.pixels != nullptr, c.loads);
    bool logged = false;
    for (auto& m : cap.messages()) logged |= m.rfind("JPEG Error: ", 0) == 0;
    EXPECT_EQ(logged, !c.loads);
  }
}

// A JPEG entry of the pack is its own bytes alone: measured by them and read
// no further, whatever entries and directory follow it in the pack.
TEST_F(Codecs, PackedJpegsAreTheirEntryAlone) {
  scratch_dir dir("jpeg_pack");
  pic_readers_connect();
  const bytes huge = named(jpeg(8, 8, JCS_GRAYSCALE, 1, {77}), 4096, 4096);  // its bytes hold 4096 x 8
  const bytes whole = jpeg(64, 64, JCS_RGB, 3, {1, 2, 3}, true);
  const size_t half = whole.size() / 2;
  const bytes cut(whole.begin(), whole.begin() + long(half)), rest(whole.begin() + long(half), whole.end());
  const bytes filler(64 << 10, 0x5A);  // as much again as the picture needs
  const std::string too_big = "names 4096 x 4096 pixels, more than its " + std::to_string(huge.size()) + " bytes hold";
  struct {
    const char* what;
    std::vector<pack_item> items;
    const char* name;
    const char* logged;  // null: loads, no line
    bool loads;
  } cases[] = {
      {"last entry", {{"huge.jpg", huge, PACK_FORM_PLAIN}}, "huge.jpg", too_big.c_str(), false},
      {"entries after it",
       {{"huge.jpg", huge, PACK_FORM_PLAIN}, {"after.bin", filler, PACK_FORM_PLAIN}},
       "huge.jpg", too_big.c_str(), false},
      {"entries around it",
       {{"before.bin", filler, PACK_FORM_PLAIN}, {"huge.jpg", huge, PACK_FORM_PLAIN},
        {"after.bin", filler, PACK_FORM_PACKED}},
       "huge.jpg", too_big.c_str(), false},
      {"a whole picture", {{"whole.jpg", whole, PACK_FORM_PLAIN}, {"after.bin", filler, PACK_FORM_PLAIN}},
       "whole.jpg", nullptr, true},
      // The next entry would end the cut scan; the entry's end ends it first.
      {"a cut picture", {{"cut.jpg", cut, PACK_FORM_PLAIN}, {"rest.jpg", rest, PACK_FORM_PLAIN}},
       "cut.jpg", "Premature end of JPEG file", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    bytes pack;
    std::string error;
    ASSERT_TRUE(pack_build(c.items, &pack, &error)) << error;
    scratch_dir::write("lumenvortex.dat", pack);
    ASSERT_EQ(datapack_open(""), 0);
    for (auto [w, h] : {std::pair{-1, -1}, std::pair{4, 4}}) {  // at its own size, and reduced
      log_capture cap;
      fresh();
      EXPECT_EQ(load_picture(c.name, &pic, w, h), c.loads ? 0 : 1);
      EXPECT_EQ(pic.pixels != nullptr, c.loads);
      if (c.loads && w < 0) {
        EXPECT_EQ(pic.width, 64);
      }
      bool logged = false;
      for (auto& m : cap.messages()) logged |= c.logged && m.rfind("JPEG Error: ", 0) == 0 && m.find(c.logged) != m.npos;
      EXPECT_EQ(logged, c.logged != nullptr);
    }
    datapack_reset();
  }
}

// A part of a file that cannot hold a picture is refused before it is read.
TEST_F(Codecs, JpegPartsOutsideTheirFileAreRefused) {
  scratch_dir dir("jpeg_parts");
  const bytes small = jpeg(8, 8, JCS_GRAYSCALE, 1, {150});
  scratch_dir::write("small.jpg", small);
  const int32_t n = int32_t(small.size());
  struct {
    int32_t offset, size;
    bool loads;
  } cases[] = {{n, n, true}, {n, 0, false}, {n, -1, false}, {n - 1, n, false}, {n + 1, n, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " " << c.size);
    log_capture cap;
    fresh();
    EXPECT_EQ(jpeg_load_file("small.jpg", c.offset, c.size, &pic), c.loads ? 1 : 0);
    EXPECT_EQ(pic.pixels != nullptr, c.loads);
  }
}

// The file with its frame header naming each component's sampling ({h, v}
// a component, as many as the file has).
bytes sampled(bytes b, std::vector<std::pair<int, int>> sampling) {
  for (size_t i = 0; i + 10 < b.size(); ++i)
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
      EXPECT_EQ(size_t(b[i + 9]), sampling.size());
      for (size_t k = 0; k < sampling.size(); ++k)
        b[i + 11 + 3 * k] = uint8_t(sampling[k].first << 4 | sampling[k].second);
      return b;
    }
  ADD_FAILURE() << "no frame header";
  return b;
}

// A progressive file's decode holds the whole picture's coefficients from
// its start: a header naming a picture the checks refuse never reaches it.
TEST_F(Codecs, ProgressiveJpegsAreRefusedBeforeTheirDecodeIsSetUp) {
  scratch_dir dir("jpeg_progressive");
  pic_readers_connect();
  const bytes small = fixture::jpeg_rows(
      8, 8, JCS_GRAYSCALE, 1, [](int, bytes* row) { std::fill(row->begin(), row->end(), uint8_t(77)); }, 100, true);
  struct {
    const char* name;
    bytes file;
    const char* logged;
  } cases[] = {
      {"small.jpg", small, nullptr},
      {"wide.jpg", named(small, 32792, 11024), "names 32792 x 11024 pixels, beyond 16384 a side"},
      {"tall.jpg", named(small, 8, 16385), "names 8 x 16385 pixels, beyond 16384 a side"},
      {"thin.jpg", named(small, 16000, 16000), "names 16000 x 16000 pixels, more than its"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir::write(std::string("dat/") + c.name, c.file);
    for (auto [w, h] : {std::pair{-1, -1}, std::pair{4, 4}}) {  // at its own size, and reduced
      log_capture cap;
      fresh();
      decodes_started = 0;
      EXPECT_EQ(load_picture(c.name, &pic, w, h), c.logged ? 1 : 0);
      EXPECT_EQ(pic.pixels != nullptr, !c.logged);
      EXPECT_EQ(decodes_started, c.logged ? 0 : 1);
      bool logged = false;
      for (auto& m : cap.messages())
        logged |= c.logged && m.rfind("JPEG Error: ", 0) == 0 && m.find(c.logged) != m.npos;
      EXPECT_EQ(logged, c.logged != nullptr);
    }
  }
}

// A header that passed the size checks is given the memory its picture's
// coefficients take, and some for libjpeg's own rows and tables: what the
// decode was given is seen as it starts, and the decode stopped there.
TEST_F(Codecs, ProgressiveJpegsGetTheMemoryTheirCoefficientsTake) {
  scratch_dir dir("jpeg_memory");
  pic_readers_connect();
  const bytes grey = fixture::jpeg_rows(
      8, 8, JCS_GRAYSCALE, 1, [](int, bytes* row) { std::fill(row->begin(), row->end(), uint8_t(77)); }, 100, true);
  const bytes colour = fixture::jpeg_rows(
      16, 16, JCS_RGB, 3, [](int, bytes* row) { std::fill(row->begin(), row->end(), uint8_t(77)); }, 100, true);
  struct {
    const char* what;
    bytes file;
    int64_t coefficient_bytes;  // blocks of 128 bytes, each component padded to whole sampling units
  } cases[] = {
      {"8000 x 8000 at 4:4:4", sampled(named(colour, 8000, 8000), {{1, 1}, {1, 1}, {1, 1}}), 3 * 1000 * 1000 * 128LL},
      {"8000 x 8000 at 4:2:0", sampled(named(colour, 8000, 8000), {{2, 2}, {1, 1}, {1, 1}}),
       (1000 * 1000 + 2 * 500 * 500) * 128LL},
      {"1001 x 999 at 4:2:0", sampled(named(colour, 1001, 999), {{2, 2}, {1, 1}, {1, 1}}),
       (126 * 126 + 2 * 63 * 63) * 128LL},
      {"1001 x 999 at 4:2:2", sampled(named(colour, 1001, 999), {{2, 1}, {1, 1}, {1, 1}}),
       (126 * 125 + 2 * 63 * 125) * 128LL},
      {"16384 x 16384 grey", named(grey, 16384, 16384), 2048 * 2048 * 128LL},
      {"16384 x 16384 at 4:4:4", sampled(named(colour, 16384, 16384), {{1, 1}, {1, 1}, {1, 1}}),
       3 * 2048 * 2048 * 128LL},
  };
  hook.stop = true;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    bytes file = c.file;
    file.resize(std::max<size_t>(file.size(), 16384 * 16384 / 512), 0);  // bytes that hold any of them
    scratch_dir::write("dat/p.jpg", file);
    log_capture cap;
    fresh();
    decodes_started = 0;
    hook.memory_given = -1;
    EXPECT_EQ(load_picture("p.jpg", &pic, -1, -1), 1);
    EXPECT_EQ(decodes_started, 1);
    EXPECT_TRUE(cap.has("JPEG Error: Requested features are incompatible"));
    EXPECT_GE(hook.memory_given, c.coefficient_bytes);
    EXPECT_LE(hook.memory_given, c.coefficient_bytes + (32 << 20));
  }
}

// A progressive picture decodes as its baseline twin does; one whose decode
// outgrows the memory it was given is refused with a line that says so.
TEST_F(Codecs, ProgressiveJpegsDecodeAsTheirBaselineTwin) {
  scratch_dir dir("jpeg_twins");
  pic_readers_connect();
  scratch_dir::write("dat/base.jpg", smooth_jpeg(640, 480, 3));
  scratch_dir::write("dat/prog.jpg", smooth_jpeg(640, 480, 3, true));
  picture base{};
  ASSERT_EQ(load_picture("base.jpg", &base, -1, -1), 0);
  ASSERT_EQ(load_picture("prog.jpg", &pic, -1, -1), 0);
  EXPECT_EQ(max_difference(pic, base), 0);
  free_loaded(&base);
  hook.starve = 64 << 10;
  log_capture cap;
  fresh();
  EXPECT_EQ(load_picture("prog.jpg", &pic, -1, -1), 1);
  EXPECT_EQ(pic.pixels, nullptr);
  EXPECT_TRUE(cap.has("JPEG Error: dat\\prog.jpg names 640 x 480 pixels, more than 65536 bytes of decoder memory hold "
                      "(Backing store not supported)"))
      << testing::PrintToString(cap.messages());
}

TEST_F(Codecs, BadJpegsFailAndAreLogged) {
  scratch_dir dir("jpeg_bad");
  bytes rgb = jpeg(64, 64, JCS_RGB, 3, {1, 2, 3}, true);
  scratch_dir::write("cmyk.jpg", jpeg(8, 8, JCS_CMYK, 4, {1, 2, 3, 4}));
  scratch_dir::write("text.jpg", bytes(200, 'x'));
  scratch_dir::write("head.jpg", bytes(rgb.begin(), rgb.begin() + 100));
  // CMYK is refused before its decode is set up: the decode would hold its
  // four components for nothing.
  struct {
    const char* name;
    bool logged;
  } cases[] = {{"cmyk.jpg", false}, {"text.jpg", true}, {"head.jpg", true}, {"none.jpg", false}};
  for (auto& c : cases) {
    log_capture cap;
    fresh();
    decodes_started = 0;
    EXPECT_EQ(jpeg_load_file(c.name, 0, 0, &pic), 0) << c.name;
    EXPECT_EQ(decodes_started, 0) << c.name;
    EXPECT_EQ(pic.pixels, nullptr);
    bool jpeg_error = false;
    for (auto& m : cap.messages()) jpeg_error |= m.rfind("JPEG Error: ", 0) == 0;
    EXPECT_EQ(jpeg_error, c.logged) << c.name;
  }
  // Cut inside the scan: libjpeg warns and fills the rest; every pixel is set.
  scratch_dir::write("cut.jpg", bytes(rgb.begin(), rgb.begin() + long(rgb.size() / 2)));
  log_capture cap;
  fresh();
  ASSERT_EQ(jpeg_load_file("cut.jpg", 0, 0, &pic), 1);
  EXPECT_TRUE(cap.has("JPEG Error: Premature end of JPEG file"));
  EXPECT_EQ(px(pic, 64 * 64 - 1) >> 24, 255u);
}

}  // namespace
