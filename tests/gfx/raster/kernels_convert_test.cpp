// Luma, threshold, gather, displacement and deinterlacing kernels.
#include <algorithm>

#include "tests/gfx/raster/kernels_fixture.h"

namespace {

class ConvertKernels : public KernelTest {};

TEST_F(ConvertKernels, LumaKernelsOverAllColours) {
  // 4096 x 4096 is 2^24 pixels, one for each 24-bit colour.
  frame(4096, 4096);
  std::vector<uint32_t> all(size_t(1) << 24);
  // The top byte is the low byte of c x 7, so alpha varies from pixel to pixel: grey must ignore
  // it, while saturation treats it like a colour byte.
  for (uint32_t c = 0; c < all.size(); c++) all[c] = c | (c * 7u) << 24;
  for (uint8_t path : PIX_PATHS) {
    pix_path_set(path);
    std::vector<uint32_t> grey = all, alpha = all, flat = all, same = all, vivid = all;
    std::vector<uint8_t> l8(all.size());
    pix_grey(grey.data());
    pix_luma_to_alpha(alpha.data());
    pix_luma8(l8.data(), all.data());
    pix_saturation(flat.data(), 0);
    pix_saturation(same.data(), 64);
    pix_saturation(vivid.data(), 127);
    size_t bad = 0;
    // Stops after five failures on a path, since a broken kernel could otherwise report millions.
    for (size_t c = 0; c < all.size() && bad < 5; c++) {
      const uint32_t l = uint32_t(luma_of(all[c]));
      uint32_t v = 0;
      for (int k = 0; k < 4; k++) {
        const int b = byte_of(all[c], k);
        // Moves each byte away from the luma by 127 / 64 and clamps. Pure green has luma 150: its
        // green byte gives 150 + 105 x 127 / 64 = 358, held at 255, and its zero bytes fall below
        // 0 and are held there. A gain of 64 gives the byte back and 0 leaves the luma, which is
        // what same and flat check. The cast keeps the difference signed, as l is unsigned and may
        // exceed b.
        v |= uint32_t(std::clamp<int64_t>(l + floor_div((b - int64_t(l)) * 127, 64), 0, 255)) << (8 * k);
      }
      const bool ok = grey[c] == l * 0x01010101u && alpha[c] == ((all[c] & 0xFFFFFF) | l << 24) &&
                      l8[c] == l && flat[c] == l * 0x01010101u && same[c] == all[c] && vivid[c] == v;
      if (!ok) ADD_FAILURE() << "colour " << std::hex << all[c] << " path " << int(path), bad++;
    }
  }
}

TEST_F(ConvertKernels, DocumentedValues) {
  struct value {
    const char* what;
    void (*run)(uint32_t*);
    uint32_t in, want;
  };
  // pix_threshold compares B + G + R, without alpha, and a higher setting lowers the bar: hi
  // starts at 3 x (255 - t), so 765 for 0 and 381 for 128, except that black stays lo at 255.
  // pix_threshold_rgb decides for each byte alone, alpha included.
  const value values[] = {
      {"white is 253", [](uint32_t* b) { pix_grey(b); }, 0x00FFFFFF, 0xFDFDFDFD},
      {"green is 150", [](uint32_t* b) { pix_grey(b); }, 0x0000FF00, 0x96969696},
      {"black is 0", [](uint32_t* b) { pix_grey(b); }, 0xFF000000, 0},
      {"gain 255: 255 -> 254, 1 -> 0", [](uint32_t* b) { pix_scale_channels(b, 0xFFFFFFFF); }, 0x01FF01FF, 0x00FE00FE},
      {"saturation 127 clamps red", [](uint32_t* b) { pix_saturation(b, 127); }, 0x00FF0000, 0x00FF0000},
      {"saturation 127 clamps cyan", [](uint32_t* b) { pix_saturation(b, 127); }, 0x0000FFFF, 0x0000FFFF},
      {"threshold 255: black is lo", [](uint32_t* b) { pix_threshold(b, 255, 1, 2); }, 0xFF000000, 1},
      {"threshold 255: sum 1 is hi", [](uint32_t* b) { pix_threshold(b, 255, 1, 2); }, 0x00010000, 2},
      {"threshold 0: white is hi", [](uint32_t* b) { pix_threshold(b, 0, 1, 2); }, 0x00FFFFFF, 2},
      {"threshold 0: sum 764 is lo", [](uint32_t* b) { pix_threshold(b, 0, 1, 2); }, 0xFFFFFFFE, 1},
      {"threshold 256 acts as 0", [](uint32_t* b) { pix_threshold(b, 256, 1, 2); }, 0xFFFFFFFE, 1},
      {"threshold 128: sum 381 hi", [](uint32_t* b) { pix_threshold(b, 128, 1, 2); }, 0x007F7F7F, 2},
      {"threshold 128: sum 380 lo", [](uint32_t* b) { pix_threshold(b, 128, 1, 2); }, 0x007F7F7E, 1},
      {"threshold_rgb 128 splits 127 | 128", [](uint32_t* b) { pix_threshold_rgb(b, 128, 0x11111111, 0xEEEEEEEE); },
       0x80807F7F, 0xEEEE1111},
      {"threshold_rgb 0 takes lo", [](uint32_t* b) { pix_threshold_rgb(b, 0, 0x11111111, 0xEEEEEEEE); }, 0xFFFFFFFF,
       0x11111111},
  };
  frame(4, 2);
  for (uint8_t path : PIX_PATHS)
    for (const auto& v : values) {
      pix_path_set(path);
      // Eight pixels fill the 4 x 2 frame, and checking the first and last shows that the kernel
      // reached both ends.
      std::vector<uint32_t> buf(8, v.in);
      v.run(buf.data());
      EXPECT_EQ(buf[0], v.want) << v.what << " path " << int(path);
      EXPECT_EQ(buf[7], v.want) << v.what << " path " << int(path);
    }
}

TEST_F(ConvertKernels, Luma8CoversWholeGroupsOfEightPerRowCount) {
  // Each row counts 21 / 8 = 2 whole groups, but the pixels are taken in one unbroken run, not 16
  // from each row. The 48 therefore cover rows 0 and 1 and the first 6 pixels of row 2.
  frame(21, 3);  // 8 x 2 x 3 = 48 pixels
  const std::vector<uint32_t> src = random_pixels(63);
  for (uint8_t path : PIX_PATHS) {
    pix_path_set(path);
    std::vector<uint8_t> out(64, 0xAA);
    pix_luma8(out.data(), src.data());
    for (int i = 0; i < 64; i++) EXPECT_EQ(out[i], i < 48 ? luma_of(src[i]) : 0xAA) << i;
  }
}

TEST_F(ConvertKernels, RemapGathersByByteOffsetOnOddFrames) {
  frame(7, 5);
  const std::vector<uint32_t> src = random_pixels(35);
  std::vector<int32_t> table(35);
  // Entries are byte offsets, hence the 4: entry 0 is 136 and fetches pixel 34.
  for (int i = 0; i < 35; i++) table[i] = (34 - i) * 4;  // reversed
  for (uint8_t path : PIX_PATHS) {
    pix_path_set(path);
    std::vector<uint32_t> dst(36, 0);
    pix_remap(src.data(), dst.data(), table.data());
    for (int i = 0; i < 35; i++) EXPECT_EQ(dst[i], src[34 - i]);
    EXPECT_EQ(dst[35], 0u);
  }
}

// The displacement as written out: dx from B + G, dy from G + R.
std::vector<uint32_t> displaced(const std::vector<uint32_t>& src, const std::vector<uint32_t>& map, int w, int h,
                                int strength) {
  std::vector<uint32_t> out(src.size());
  // Only the low byte of the strength counts, so 256 acts as 0 and 511 as 255.
  const int s = strength & 255;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const uint32_t m = map[y * w + x];
      // The product wraps at 16 bits before the division, so a shift lies between 0 and 127 and
      // more strength can move less: white gives 510 x 128 = 65280, or 127, but 510 x 255 = 130050
      // wraps to 64514, or 126.
      const int dx = (((byte_of(m, 0) + byte_of(m, 1)) * s) % 65536) / 512;
      const int dy = (((byte_of(m, 1) + byte_of(m, 2)) * s) % 65536) / 512;
      // Shifts are never negative, so only the right and bottom edges need a limit.
      out[y * w + x] = src[std::min(y + dy, h - 1) * w + std::min(x + dx, w - 1)];
    }
  return out;
}

// A map that mostly stays in place: runs of five random pixels every 23,
// and between them pixels that move by nothing (alpha alone, or too little
// to reach one pixel), so steps of four and eight pixels both copy and fetch.
std::vector<uint32_t> mostly_still(std::vector<uint32_t> map) {
  for (size_t i = 0; i < map.size(); i++)
    if (i % 23 >= 5) map[i] = i % 3 == 0 ? 0xFF000000u : i % 3 == 1 ? 0x00000101u : 0u;
  return map;
}

TEST_F(ConvertKernels, DisplaceFetchesClampedAndMatchesOnEveryPath) {
  enum map_kind { RANDOM, WHITE, MOSTLY_STILL };
  struct size_case {
    int w, h, strength;
    map_kind kind;
  };
  // The widths 13, 33 and 301 leave a remainder after steps of four or eight pixels. The small
  // white case clamps almost every fetch, while 300 x 140 leaves room for the full shift of 127.
  const size_case sizes[] = {{8, 4, 0, RANDOM},   {8, 4, 128, WHITE},   {300, 140, 128, WHITE},
                             {13, 5, 77, RANDOM}, {33, 3, 511, RANDOM}, {64, 2, 256, RANDOM},
                             {301, 37, 128, MOSTLY_STILL}};
  for (const auto& c : sizes) {
    frame(c.w, c.h);
    const size_t n = size_t(c.w) * c.h;
    const std::vector<uint32_t> src = random_pixels(n);
    const std::vector<uint32_t> map = c.kind == WHITE          ? std::vector<uint32_t>(n, 0x00FFFFFF)
                                      : c.kind == MOSTLY_STILL ? mostly_still(random_pixels(n))
                                                               : random_pixels(n);
    const std::vector<uint32_t> want = displaced(src, map, c.w, c.h, c.strength);
    for (uint8_t path : PIX_PATHS) {
      pix_path_set(path);
      std::vector<uint32_t> dst(n, 0);
      pix_displace(dst.data(), src.data(), map.data(), c.strength);
      EXPECT_EQ(dst, want) << c.w << "x" << c.h << " strength " << c.strength << " path " << int(path);
    }
    // In place every fetch lies at or after the pixel written, so each path
    // reads only pixels not yet written over.
    for (uint8_t path : PIX_PATHS) {
      pix_path_set(path);
      std::vector<uint32_t> buf = src;
      pix_displace(buf.data(), buf.data(), map.data(), c.strength);
      EXPECT_EQ(buf, want) << c.w << "x" << c.h << " in place, path " << int(path);
    }
    if (c.strength == 0) {
      // With no strength the reference itself must be a plain copy.
      EXPECT_EQ(want, src);
    }
  }
  // A white map at 128 moves by 127 both ways: (0, 0) reads (127, 127).
  frame(300, 140);
  std::vector<uint32_t> src(300 * 140), map(300 * 140, 0x00FFFFFF), dst(300 * 140);
  // Each pixel holds its own index, so a result names the pixel it was fetched from.
  for (size_t i = 0; i < src.size(); i++) src[i] = uint32_t(i);
  pix_displace(dst.data(), src.data(), map.data(), 128);
  EXPECT_EQ(dst[0], 127u * 300 + 127);
  // Pixel (250, 20) aims at (377, 147), outside the 300 x 140 frame on both axes.
  EXPECT_EQ(dst[20 * 300 + 250], 139u * 300 + 299);  // clamped to the last column and row
}

TEST_F(ConvertKernels, DeinterlacersAverageHalvedBytesAndKeepTheUnwrittenRow) {
  const int w = 6, h = 6;
  std::vector<uint32_t> src(w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) src[y * w + x] = y % 2 == 0 ? 0x01FF0101 : 0xDEADBEEF;
  for (uint8_t path : PIX_PATHS) {
    pix_path_set(path);
    std::vector<uint32_t> even(w * h, 0x55555555), odd(w * h, 0x55555555);
    pix_deinterlace_even(src.data(), even.data(), w, h);
    pix_deinterlace_odd(src.data(), odd.data(), w, h);
    for (int x = 0; x < w; x++) {
      for (int y : {0, 2, 4}) EXPECT_EQ(even[y * w + x], 0x01FF0101u);
      // Each byte is halved before the two are added, so an odd value loses one: 01FF0101 between
      // two equal rows becomes 00FE0000.
      for (int y : {1, 3}) EXPECT_EQ(even[y * w + x], 0x00FE0000u);  // 1 + 1 gives 0, 255 + 255 gives 254
      // Row 5 has no even row below it to average with; in the odd variant row 0 lacks the row
      // above.
      EXPECT_EQ(even[5 * w + x], 0x55555555u);                        // the last row is left
      EXPECT_EQ(odd[0 * w + x], 0x55555555u);                         // row 0 is left
      for (int y : {1, 3, 5}) EXPECT_EQ(odd[y * w + x], 0xDEADBEEFu);
      // Of the bytes DE, AD, BE and EF only AD and EF are odd, and each drops by one.
      for (int y : {2, 4}) EXPECT_EQ(odd[y * w + x], 0xDEADBEEFu - 0x00010001u);
    }
  }
  // Random pictures, odd widths and in place: every path agrees.
  for (int trial = 0; trial < 12; trial++) {
    const int tw = 2 + int(rng() % 15), th = 4 + int(rng() % 5);
    const std::vector<uint32_t> pic = random_pixels(size_t(tw) * th), start = random_pixels(size_t(tw) * th);
    std::vector<uint32_t> out[3], inplace[3];
    for (uint8_t path : PIX_PATHS) {
      pix_path_set(path);
      // Starting from the same random picture makes the row that is left alone comparable between
      // paths too.
      out[path] = start;
      // Working in place is possible because the filled rows are made only from kept rows, which
      // are not changed.
      inplace[path] = pic;
      (trial % 2 ? pix_deinterlace_odd : pix_deinterlace_even)(pic.data(), out[path].data(), tw, th);
      (trial % 2 ? pix_deinterlace_odd : pix_deinterlace_even)(inplace[path].data(), inplace[path].data(), tw, th);
    }
    // Path 0 is the reference, and the path numbers double as indices into the result arrays.
    for (int path : {1, 2}) {
      EXPECT_EQ(out[0], out[path]) << tw << "x" << th << " path " << path;
      EXPECT_EQ(inplace[0], inplace[path]) << tw << "x" << th << " path " << path;
    }
  }
}

}  // namespace
