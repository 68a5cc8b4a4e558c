// The hand-over from the MIDI driver's thread to the engine thread: the
// controller ring and the pending slots, with a producer thread running
// against the consumer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/input/midi_in.h"
#include "core/input/midi_ports.h"
#include "mixer/control/midi_map.h"
#include "plat/midi.h"

namespace {

class MidiRingTest : public ::testing::Test {
 protected:
  void SetUp() override { midi_ring_reset(); }
  void TearDown() override { midi_ring_reset(); }
};

// Event i: alternating controllers, so that no entry replaces another; the
// sequence number rides in the time.
int32_t time_of(int i) { return i * 20; }
uint8_t cc_of(int i) { return static_cast<uint8_t>(i % 2); }
uint8_t value_of(int i) { return static_cast<uint8_t>(i % 128); }

}  // namespace

TEST_F(MidiRingTest, AFullRingDropsNewEventsAndKeepsTheWaitingOnes) {
  int added = 0;
  while (midi_cc_ring_add(time_of(added), cc_of(added), value_of(added), 3) == 1) ++added;
  EXPECT_EQ(added, MIDI_CC_RING - 1);
  EXPECT_EQ(midi_cc_ring_add(time_of(added), cc_of(added), value_of(added), 3), -1);
  EXPECT_EQ(midi_cc_ring.dropped.load(), 2u);
  midi_cc_event e;
  for (int i = 0; i < added; ++i) {
    ASSERT_EQ(midi_cc_ring_take(&e), 1);
    ASSERT_EQ(e.time, time_of(i));
    ASSERT_EQ(e.cc, cc_of(i));
    ASSERT_EQ(e.value, value_of(i));
    ASSERT_EQ(e.device, 3);
  }
  EXPECT_EQ(midi_cc_ring_take(&e), 0);
}

TEST_F(MidiRingTest, AProducerThreadLosesNothingWhileTheConsumerDrains) {
  constexpr int N = 100000;
  std::thread producer([] {
    for (int i = 0; i < N; ++i)
      while (midi_cc_ring_add(time_of(i), cc_of(i), value_of(i), 0) != 1) std::this_thread::yield();
  });
  int next = 0;
  midi_cc_event e;
  while (next < N) {
    if (!midi_cc_ring_take(&e)) continue;
    ASSERT_EQ(e.time, time_of(next));
    ASSERT_EQ(e.value, value_of(next));
    ++next;
  }
  producer.join();
  EXPECT_EQ(midi_cc_ring_take(&e), 0);
}

TEST_F(MidiRingTest, AReplacedValueIsNeverLost) {
  // One controller in one 20 ms slot: the newest waiting entry takes each
  // new value, or a new entry does once the reader has taken it.
  constexpr int N = 50000;
  std::atomic<bool> finished{false};
  std::thread producer([&] {
    for (int i = 1; i <= N; ++i) midi_cc_ring_add(0, 9, static_cast<uint8_t>(i % 127 + 1), 0);
    finished = true;
  });
  midi_cc_event e;
  int last = 0;
  while (!finished.load())
    if (midi_cc_ring_take(&e)) last = e.value;
  producer.join();
  while (midi_cc_ring_take(&e)) last = e.value;
  EXPECT_EQ(last, N % 127 + 1);
}

TEST_F(MidiRingTest, PendingSlotsHandOverWholeMessages) {
  std::thread producer([] {
    for (int i = 1; i <= 20000; ++i) {
      midi_post_note(0x90, i % 100, i % 100 + 1);
      launchpad_post_input(0x90, i % 128, i % 128);
    }
  });
  int status, d1, d2;
  for (int i = 0; i < 20000; ++i) {
    if (midi_mailbox_take(&midi_note_pending, &status, &d1, &d2)) {
      ASSERT_EQ(status, 0x90);
      ASSERT_EQ(d2, d1 + 1) << "note and velocity come from one post";
    }
    if (midi_mailbox_take(&launchpad_pending, &status, &d1, &d2)) {
      ASSERT_EQ(d1, d2);
    }
  }
  producer.join();
}

TEST_F(MidiRingTest, TheFakeDriverThreadFeedsTheMapper) {
  midi_ports_reset();
  midi_fake_reset();
  midi_api = &midi_fake;
  midi_mapper_reset();
  midi_in_reset();
  input_state_reset();
  ini_reset();
  ini_add_line("interactive");
  ini_add_line("midi_control_device=pad");
  ini_add_line("midi_mixer_blur=7");
  midi_fake_ports.in_ports = {"pad"};
  static std::atomic<int> dispatched;
  dispatched = 0;
  midi_map_svc.slot_call = [](int slot, uint8_t, source_call*) { dispatched += slot == 0 ? 1 : 0; };
  midi_map_svc.pfx_deck_call = [](int, uint8_t, source_call*) {};
  midi_map_svc.record_add = [](int32_t, const char*, const char*, uint8_t) {};
  midi_mapper_init();
  // Alternating controllers so that each message is an entry of its own.
  constexpr int N = 900;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < N; ++i) bytes.insert(bytes.end(), {0xB0, static_cast<uint8_t>(7 + i % 2), static_cast<uint8_t>(i % 128)});
  std::thread driver([&] { midi_fake_inject(0, bytes); });
  while (dispatched.load() < N) midi_input();
  driver.join();
  midi_input();
  EXPECT_EQ(dispatched.load(), N);
  midi_ports_reset();
  midi_mapper_reset();
  ini_reset();
}
