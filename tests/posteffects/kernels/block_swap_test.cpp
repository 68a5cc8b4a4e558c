/*
 * Checks block_swap_kernel, which cuts a frame into cells and draws each from the cell named in a
 * map it fills. The tests read that map back and confirm that the picture follows it, then check
 * the map itself: pinned values, repeatable seeds, and partial edge cells that stay in their
 * column. The random generator is tested on its own first.
 */
#include "posteffects/kernels/block_swap.h"

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

using BlockSwap = PfxKernelTest;

// Every pixel of dst must be the src pixel of the cell the map names.
void expect_drawn_by_map(const std::vector<uint32_t>& dst, const std::vector<uint32_t>& src, const uint32_t* map,
                         int w, int h, int bw, int bh) {
  // Rounded up, so a partial last column counts: 70 pixels in cells of 16 make 5 columns. This is
  // also the row stride of the map.
  const int cols = (w + bw - 1) / bw;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The low 16 bits hold the source column and the high 16 the source row. With cells of 16,
      // 0x10002 means column 2, row 1, so pixel (5, 3) of the cell comes from (2 * 16 + 5, 1 * 16
      // + 3) = (37, 19).
      const uint32_t m = map[(y / bh) * cols + x / bw];
      const int sx = int(m & 0xFFFF) * bw + x % bw, sy = int(m >> 16) * bh + y % bh;
      ASSERT_EQ(dst[size_t(y) * w + x], src[size_t(sy) * w + sx]) << x << "," << y;
    }
}

TEST_F(BlockSwap, GeneratorRestartsFromItsSeed) {
  block_rng g = {987654321u, 0};
  // Seed 0 keeps w at 0: every draw is a multiple of 65536.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(block_rng_next(&g) & 0xFFFF, 0u);
  g = {987654321u, 1};
  // The first half's step worked by hand: the low 16 bits times 36969 plus the high 16 bits. The
  // other half starts at 1 and steps to 18000, and the draw is the first shifted up by 16 plus the
  // second.
  const uint32_t z1 = 36969u * (987654321u & 0xFFFF) + (987654321u >> 16);
  EXPECT_EQ(block_rng_next(&g), (z1 << 16) + 18000u);
}

TEST_F(BlockSwap, PinnedArrangements) {
  const struct {
    int w, h, type, size, amount, seed;
    std::vector<uint32_t> map;
  } cases[] = {
      {64, 48, 0, 16, 256, 7,
       {0x1, 0x2, 0x0, 0x10002, 0x20001, 0x10001, 0x20000, 0x20003, 0x3, 0x10000, 0x20002, 0x10003}},
      // 6 pixels over in width, 8 in height: partial cells stay in their column and row.
      {70, 40, 0, 16, 512, 3,
       {0x2, 0x1, 0x10001, 0x3, 0x10004, 0x10002, 0x10003, 0x0, 0x10000, 0x4, 0x20003, 0x20000, 0x20001, 0x20002,
        0x20004}},
  };
  for (const auto& c : cases) {
    size(c.w, c.h);
    auto src = random_frame(), dst = frame_of(0x12345678);
    block_swap_kernel(dst.data(), src.data(), aux_of(0), c.type, c.size, 0, c.amount, 0, c.seed);
    // Compares exact entries, so a change in the number or order of random draws fails here even
    // if the picture still matches its map.
    EXPECT_EQ(std::vector<uint32_t>(aux_of(0), aux_of(0) + c.map.size()), c.map);
    expect_drawn_by_map(dst, src, aux_of(0), c.w, c.h, c.size, c.size);
  }
}

TEST_F(BlockSwap, AmountZeroCopiesAndSeedsDecide) {
  size(96, 64);
  auto src = random_frame();
  auto a = frame_of(1), b = frame_of(1), c = frame_of(1);
  for (int type = 0; type < 3; ++type) {
    block_swap_kernel(a.data(), src.data(), aux_of(0), type, 16, 0, 0, 0, 5);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 96 * 64, src.begin())) << type;
    block_swap_kernel(a.data(), src.data(), aux_of(0), type, 16, 0, 300, 0, 5);
    // a still holds the copied picture while b holds something else, so their equality also shows
    // that no old pixel survives.
    block_swap_kernel(b.data(), src.data(), aux_of(0), type, 16, 0, 300, 0, 5);
    block_swap_kernel(c.data(), src.data(), aux_of(0), type, 16, 0, 300, 0, 6);
    EXPECT_EQ(a, b) << type;
    EXPECT_NE(a, c) << type;
  }
}

TEST_F(BlockSwap, PartialLastColumnMovesOnlyVertically) {
  size(1366, 768);
  auto src = random_frame(), dst = frame_of(0);
  for (int seed : {0, 1, 256}) {
    block_swap_kernel(dst.data(), src.data(), aux_of(0), 0, 16, 0, 512, 0, seed);
    const uint32_t* map = aux_of(0);
    int moved = 0;
    // 1366 = 85 * 16 + 6, so column 85 is only 6 pixels wide, and 768 makes 48 full rows. Entries
    // of column 85 must name column 85, and no other entry may.
    for (int r = 0; r < 48; ++r)
      for (int c = 0; c < 86; ++c) {
        const uint32_t m = map[r * 86 + c];
        EXPECT_EQ((m & 0xFFFF) == 85, c == 85) << seed << " " << c << "," << r;
        // An unmoved cell names itself, row in the high half and column in the low.
        moved += m != uint32_t(r << 16 | c);
      }
    EXPECT_GT(moved, 1000) << seed;
    expect_drawn_by_map(dst, src, map, 1366, 768, 16, 16);
  }
}

TEST_F(BlockSwap, StripsDrawTheirCellsAndFitGrowsTheSize) {
  size(100, 40);
  auto src = random_frame(), dst = frame_of(0);
  // Type 1 makes cells 32 wide and 1 high, 4 columns by 40 rows here; type 2 turns them round,
  // giving 100 columns by 2 rows.
  block_swap_kernel(dst.data(), src.data(), aux_of(0), 1, 32, 0, 200, 1, 9);
  expect_drawn_by_map(dst, src, aux_of(0), 100, 40, 32, 1);
  block_swap_kernel(dst.data(), src.data(), aux_of(0), 2, 32, 0, 200, 2, 9);
  expect_drawn_by_map(dst, src, aux_of(0), 100, 40, 1, 32);
  // Fit: 20 divides both 100 and 40.
  block_swap_kernel(dst.data(), src.data(), aux_of(0), 0, 16, 1, 512, 0, 9);
  expect_drawn_by_map(dst, src, aux_of(0), 100, 40, 20, 20);
}

}  // namespace
