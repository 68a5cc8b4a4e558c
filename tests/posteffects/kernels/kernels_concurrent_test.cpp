#include <thread>

#include "posteffects/kernels/difference.h"
#include "posteffects/kernels/tables.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class DifferenceThreads : public PfxKernelTest {
 protected:
  void TearDown() override {
    diff_table_reset();
    PfxKernelTest::TearDown();
  }
};

uint32_t blue(int b) { return uint32_t(b); }

// Each deck compares its own frame with its own kept frame, so decks can
// run at once on their render workers.
TEST_F(DifferenceThreads, TwoDecksOnTwoThreadsKeepTheirOwnFrames) {
  diff_table_init();
  size(64, 48);
  std::vector<uint32_t> prev[2] = {frame_of(blue(10)), frame_of(blue(20))};
  std::vector<uint32_t> cur[2] = {frame_of(blue(50)), frame_of(blue(90))};
  std::thread t[2];
  for (int d = 0; d < 2; ++d) t[d] = std::thread([&, d] { difference_gray(prev[d].data(), 0, cur[d].data()); });
  for (auto& th : t) th.join();
  EXPECT_EQ(cur[0][100], 40 * 0x010101u);
  EXPECT_EQ(cur[1][100], 70 * 0x010101u);
}

}  // namespace
