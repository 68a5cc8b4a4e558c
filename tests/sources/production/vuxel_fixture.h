#pragma once
// Shared by the vuxel tests: the picture-source fixture at 640 x 480 with the
// source loaded and attached to deck 0, and small grids written through the
// source's own cell writer.
#include <gtest/gtest.h>

#include <vector>

#include "sources/production/sources.h"
#include "sources/production/tavrel.h"
#include "sources/production/vuxel.h"
#include "tests/sources/picture/source_fixture.h"

namespace vuxel_test {

struct placed_cell {
  int32_t x, y, z;
  vuxel_cell cell;
};

inline vuxel_cell box(float sx, float sy, float sz, int32_t obj, int32_t col = 0, int32_t shade = 0, int32_t id = 0) {
  return vuxel_cell{0, sx, sy, sz, col, obj, shade, id};
}

class VuxelTest : public src_test::SourceTest {
 public:
  static constexpr int32_t VW = 640, VH = 480;

 protected:
  void SetUp() override {
    start(VW, VH);
    vuxel_reset();
  }
  void TearDown() override {
    vuxel_reset();
    tavrel_reset();  // the start-up loads it in every run
    finish();
  }

  // Loads the source (seeding the grid) and attaches it to the given decks.
  void ready(std::initializer_list<int> decks = {0}) {
    load({"vuxel"});
    ASSERT_NE(vuxel.grid, nullptr);
    for (int d : decks) attach(d, "vuxel");
  }
  static vuxel_state& st(int d = 0) { return *state<vuxel_state>(d); }

  // Empties the grid, then writes the given cells.
  static void grid_of(const std::vector<placed_cell>& cells) {
    vuxel_grid_clear();
    for (const placed_cell& p : cells) vuxel_cell_put(vuxel_index(p.x, p.y, p.z), p.cell);
  }
  static const vuxel_cell& cell_at(int32_t x, int32_t y, int32_t z) { return vuxel.grid[vuxel_index(x, y, z)]; }

  // Every occupied cell in index order, walking every row a writer touched
  // (the others are still the allocation's zeros); the row counts are
  // checked against it on the way.
  static std::vector<std::pair<int32_t, vuxel_cell>> occupied() {
    std::vector<std::pair<int32_t, vuxel_cell>> out;
    for (int32_t row = 0; row < VUXEL_ROWS; ++row) {
      int32_t n = 0;
      if (!vuxel.row_written[row]) {
        EXPECT_EQ(vuxel.row_cells[row], 0) << "row " << row;
        continue;
      }
      for (int32_t x = 0; x < VUXEL_SIDE; ++x) {
        const vuxel_cell& c = vuxel.grid[int64_t(row) * VUXEL_SIDE + x];
        if (c.obj) out.emplace_back(row * VUXEL_SIDE + x, c), ++n;
      }
      EXPECT_EQ(vuxel.row_cells[row], n) << "row " << row;
    }
    return out;
  }

  std::vector<uint32_t> frame_of(int d) const { return {out_ptr[d], out_ptr[d] + size_t(VW) * VH}; }
};

inline bool same_cell(const vuxel_cell& a, const vuxel_cell& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace vuxel_test
