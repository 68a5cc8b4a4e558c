/*
 * Checks the mosaic kernels, from plain cells that repeat their first pixel to cells blended from
 * four corner samples through 16 x 16 weight tables. SetUp builds those tables before each test,
 * and the blending tests read the same tables to work out what they expect. The blending kernels
 * write to the deck's swap frame and exchange it with the caller's pointer, so the tests read
 * results through p and call size() to get fresh slots.
 */
#include "posteffects/kernels/mosaic.h"

#include <utility>

#include "posteffects/kernels/tables.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class Mosaic : public PfxKernelTest {
 protected:
  void SetUp() override {
    PfxKernelTest::SetUp();
    mosaic_weights_init();
  }
};

TEST_F(Mosaic, WeightTablesFollowTheFormulas) {
  const uint8_t row0[16] = {255, 239, 223, 207, 191, 175, 159, 143, 127, 111, 95, 79, 63, 47, 31, 15};
  for (int x = 0; x < 16; ++x) EXPECT_EQ(mosaic_weight_tables[MOSAIC_W00][x], row0[x]);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int i = 16 * y + x;
      EXPECT_EQ(mosaic_weight_tables[MOSAIC_W10][i], 255 * x * (16 - y) / 256);
      EXPECT_EQ(mosaic_weight_tables[MOSAIC_W01][i], 255 * (16 - x) * y / 256);
      EXPECT_EQ(mosaic_weight_tables[MOSAIC_W11][i], 255 * x * y / 256);
      const int sum = mosaic_weight_tables[0][i] + mosaic_weight_tables[1][i] + mosaic_weight_tables[2][i] +
                      mosaic_weight_tables[3][i];
      // The four exact weights add up to 255, since the products of the distances add up to 256.
      // Each is rounded down and loses less than 1, so the sum can't fall below 252.
      EXPECT_GE(sum, 252);
      EXPECT_LE(sum, 255);
    }
}

TEST_F(Mosaic, PlainCellsTakeTheirFirstPixel) {
  size(37, 23);
  auto src = random_frame();
  const struct {
    uint8_t type;
    int size;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {0, 5}, {1, 7}, {2, 4}, {0, 100}, {1, 100}, {2, 100}};
  for (auto c : cases) {
    auto f = src;
    uint32_t* p = f.data();
    mosaic_kernel(&p, c.type, c.size);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) {
        // Type 0 steps both ways, type 1 only across and type 2 only down. A cut cell still uses
        // its own first pixel: type 1 with size 7 sends x = 36 to 35. Size 100 is larger than the
        // frame, so one cell covers it.
        const int sx = c.type == 2 ? x : x - x % c.size, sy = c.type == 1 ? y : y - y % c.size;
        ASSERT_EQ(at(p, x, y), at(src.data(), sx, sy)) << int(c.type) << "/" << c.size << " " << x << "," << y;
      }
    EXPECT_EQ(f.back(), src.back());  // the spare row stays
  }
  // Types outside 0 to 2 leave the frame as it was.
  for (uint8_t type : {3, 255}) {
    auto f = src;
    uint32_t* p = f.data();
    mosaic_kernel(&p, type, 4);
    EXPECT_EQ(f, src);
  }
}

TEST_F(Mosaic, SqrSixteenOnWideFrame) {
  size(1366, 20);
  auto src = random_frame();
  auto f = src;
  uint32_t* p = f.data();
  mosaic_kernel(&p, 0, 16);
  // 1360 is 85 * 16, so the last six columns form a cut cell and must repeat column 1360.
  for (int y = 0; y < 20; ++y)
    for (int x = 1360; x < 1366; ++x) ASSERT_EQ(at(p, x, y), at(src.data(), 1360, y - y % 16));
}

TEST_F(Mosaic, FixedCellsLeavePartialStrips) {
  for (int b : {8, 16}) {
    size(1366, 600 % 16 + 32);  // 40 rows: 8 left below the last whole 16-cell
    auto src = random_frame();
    auto f = src;
    uint32_t* p = f.data();
    b == 8 ? mosaic8_kernel(&p) : mosaic16_kernel(&p);
    // Unlike mosaic_kernel, these fill whole cells only. For 16 the covered area is 1360 x 32 and
    // for 8 it is 1360 x 40; the remainder keeps the source pixels.
    const int cw = 1366 / b * b, ch = 40 / b * b;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 1366; ++x) {
        const bool in = x < cw && y < ch;
        ASSERT_EQ(at(p, x, y), in ? at(src.data(), x - x % b, y - y % b) : at(src.data(), x, y))
            << b << " " << x << "," << y;
      }
  }
}

TEST_F(Mosaic, SmoothCornersAreTheWeightedQuadrantMeans) {
  size(16, 16);
  const uint32_t a = 0x102030, b = 0x405060, c = 0x708090, d = 0xA0B0C0;
  auto f = frame_of(0);
  // One flat colour per 8 x 8 quadrant, so each quadrant's mean is exactly that colour.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) at(f.data(), x, y) = x < 8 ? (y < 8 ? a : c) : (y < 8 ? b : d);
  uint32_t* p = f.data();
  uint32_t* swap = swap_of(2);
  mosaic16_smooth(&p, 2);
  // The result is in the former swap frame, and the caller's buffer has taken its place in the
  // slot.
  EXPECT_EQ(p, swap);
  EXPECT_EQ(*slot_frame(FRAME_ROLE_WORK, 2), f.data());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(byte_of(at(p, 0, 0), k), (255 * byte_of(a, k)) >> 8);
    // At (15, 15) the weights are 0, 14, 14 and 224. For the lowest byte that is (14 * 96 + 14 *
    // 144 + 224 * 192) >> 8 = 181.
    EXPECT_EQ(byte_of(at(p, 15, 15), k), (14 * byte_of(b, k) + 14 * byte_of(c, k) + 224 * byte_of(d, k)) >> 8);
  }
  // 0xDE is the top byte of the swap frame's fill, so it shows that only the three colour bytes
  // are written.
  EXPECT_EQ(byte_of(at(p, 5, 9), 3), 0xDE);
}

TEST_F(Mosaic, InterpolKeepsFourthByteSwapsAndBlendsCorners) {
  size(32, 32);
  auto f = frame_of(0);
  at(f.data(), 0, 0) = 0xFF0000FF;
  at(f.data(), 16, 0) = 0x00FF0000;
  uint32_t* p = f.data();
  uint32_t* swap = swap_of(1);
  mosaic16_interpol(&p, 1);
  ASSERT_EQ(p, swap);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(byte_of(at(p, x, y), 3), 0xDE);
  EXPECT_EQ(at(p, 0, 0) & 0xFFFFFF, 0x0000FEu);  // 255 * 255 >> 8
  // Halfway along the top edge both weights are 127, so blue from the cell at 0 and red from the
  // cell at 16 each come to 126.
  EXPECT_EQ(byte_of(at(p, 8, 0), 0), (127 * 255) >> 8);
  EXPECT_EQ(byte_of(at(p, 8, 0), 2), (127 * 255) >> 8);
  for (int b : {8, 16}) {  // 8 pixel cells read every second weight
    // Fresh slots are needed each round: the exchange leaves slot 0 pointing at g, which ends with
    // the round.
    size(16, 16);
    auto g = frame_of(0x00FFFFFF);
    uint32_t* q = g.data();
    b == 8 ? mosaic8_interpol(&q, 0) : mosaic16_interpol(&q, 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // For 8 pixel cells, (3, 2) gives 2 * (32 + 3) = 70, which is weight row 4, column 6.
        const int i = (16 / b) * (16 * (y % b) + x % b);
        const int s = mosaic_weight_tables[0][i] + mosaic_weight_tables[1][i] + mosaic_weight_tables[2][i] +
                      mosaic_weight_tables[3][i];
        ASSERT_EQ(byte_of(at(q, x, y), 1), (255 * s) >> 8);
      }
  }
}

TEST_F(Mosaic, GradientKernelsStayInsideFramesOfAnySize) {
  // 600 and 1050 rows are no multiple of 16: the last cells' samples would
  // otherwise reach past the buffer (ASan catches it).
  for (int h : {600, 1050})
    for (int k = 0; k < 4; ++k) {
      size(40, h);
      // Without a spare row, the first read past the last pixel already leaves the allocation.
      std::vector<uint32_t> f(size_t(40) * h, 0x00808080);  // no spare row
      uint32_t* p = f.data();
      switch (k) {
        case 0: mosaic8_interpol(&p, 0); break;
        case 1: mosaic16_interpol(&p, 0); break;
        case 2: mosaic8_smooth(&p, 0); break;
        default: mosaic16_smooth(&p, 0); break;
      }
      // The extremes are 128 * 252 >> 8 = 126 and 128 * 255 >> 8 = 127.
      EXPECT_NEAR(byte_of(at(p, 39, h - 1), 0), 0x80, 2) << h << " " << k;  // weights sum to 252..255
    }
}

// Whole and cut cells, on random frames of odd sizes.
TEST_F(Mosaic, GradientKernelsGiveTheSameBytesOnEveryPath) {
  using kernel = void (*)(uint32_t**, uint8_t);
  for (kernel k : {mosaic8_interpol, mosaic16_interpol, mosaic8_smooth, mosaic16_smooth})
    for (auto [w, h] : {std::pair{37, 23}, std::pair{45, 50}}) {
      size(w, h);
      const auto src = random_frame();
      expect_paths_agree([&] {
        // Each path must start from the same swap fill, because the fourth byte of the result
        // comes from there. The slot also still points at the last pass's f.
        size(w, h);
        auto f = src;
        uint32_t* p = f.data();
        k(&p, 0);
        return std::vector<uint32_t>(p, p + w * h);
      });
    }
}

}  // namespace
