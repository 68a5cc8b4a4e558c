// The operations the render workers call while decks render: the luma
// operations on each deck's own slot and the deck input pictures.
#include <thread>
#include <vector>

#include "tests/mixer/mixer_fixture.h"

using namespace mixer_test;

namespace {

using DeckWorkers = MixerTest;

TEST_F(DeckWorkers, LumaOperationsAndDeckInputsOnSeveralThreads) {
  frame(64, 16);
  faders_init();
  mix_modes_reset();  // the first product-table check happens on the workers
  const size_t n = 64 * 16;
  std::vector<std::vector<uint32_t>> a(4, std::vector<uint32_t>(n)), b(4, std::vector<uint32_t>(n));
  for (int d = 1; d < 4; ++d)
    for (size_t i = 0; i < n; ++i) {
      a[d][i] = uint32_t(i * 2654435761u) ^ uint32_t(d);
      b[d][i] = uint32_t(i * 40503u + d * 977u) * 0x01010101u;
    }
  std::vector<std::thread> workers;
  std::vector<int> got(4, 0);
  for (int d = 1; d < 4; ++d)
    workers.emplace_back([&, d] {
      for (int round = 0; round < 50; ++round) {
        luma_table_build(d, 0);
        lumashade_apply(d, a[d].data(), b[d].data(), 128);
        lumacut_copy(a[d].data(), b[d].data(), 100);
        lumacutinv_copy(a[d].data(), b[d].data(), 100);
        luma_outline(a[d].data(), b[d].data(), 100, 0x00FF00);
        picture out{};
        got[d] += deck_input_picture(uint8_t(d), -1, &out, nullptr, 0);
        if (out.pixels != reinterpret_cast<uint8_t*>(deck_frames_prev[0])) got[d] = -1000;
      }
    });
  for (auto& t : workers) t.join();
  for (int d = 1; d < 4; ++d) {
    EXPECT_EQ(got[d], 50) << d;
    EXPECT_EQ(mixer.deck_input_request[d][0], 1) << d;
    EXPECT_EQ(luma_key_table.key_factors[d][3 * 511], 254u * 0x10001u) << d;
  }
}

}  // namespace
