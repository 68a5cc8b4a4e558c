// Two decks showing the river on two threads at once: both renew the shared
// rows' birth times and send on the one note output; every message arrives
// whole.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "tests/sources/production/btcriver_fixture.h"

namespace {

using river_test::k_hex_f;
using river_test::note;
using river_test::river_line;
using river_test::RiverTest;

TEST_F(RiverTest, TwoDecksShareRowsAndTheNoteOutput) {
  std::string csv;
  for (int s = 0; s < 50; ++s) csv += river_line(std::to_string(s / 3), k_hex_f, std::to_string(150000000 + s * 3000000), "1", "120000000");
  ready(csv);
  attach(1, "btcriver");
  attach(2, "btcriver");
  const int frames = at_once_frames(1000, 200);
  std::barrier go(2), done(2);
  std::thread up([&] {
    for (int f = 0; f < frames; ++f) {
      go.arrive_and_wait();
      render(1);
      done.arrive_and_wait();
    }
  });
  for (int f = 0; f < frames; ++f) {
    rec_clock += 37;
    go.arrive_and_wait();
    render(2);
    done.arrive_and_wait();
  }
  up.join();
  ASSERT_EQ(midi_fake_ports.sent[0].size() % 3, 0u);
  const std::vector<note> sent = notes();
  ASSERT_FALSE(sent.empty());
  int flashes = 0;
  for (const note& n : sent) {
    const uint8_t s = n[0];
    EXPECT_TRUE(s == 0x99 || s == 0x89 || s == 0x90 || s == 0x80) << int(s);
    EXPECT_LT(n[1], 0x80);
    EXPECT_LT(n[2], 0x80);
    flashes += s == 0x90 && n[1] == 68 && n[2] == 127;
  }
  EXPECT_GE(flashes, 1);  // deck up flashed among deck right's notes
}

}  // namespace
