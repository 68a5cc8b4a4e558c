// The key ring and the queued-message list between the thread that pumps
// the windows and the engine thread that takes them out, and the MIDI
// driver's controller changes against the engine thread's record clock.
#include <atomic>
#include <thread>

#include "core/input/midi_ring.h"
#include "tests/core/input/input_fixture.h"

namespace {

constexpr int KEYS = 3000;

int ring_count_locked() {
  std::lock_guard<std::recursive_mutex> l(pump_lock);
  return winmsg.ring_count;
}

std::vector<int> handled;

class input_threads_test : public input_test {};

}  // namespace

TEST_F(input_threads_test, EveryKeyOfTheHookReachesKeyboardInputInOrder) {
  interactive_on = 0;
  handled.clear();
  input_svc.triggers_check = [](uint8_t, trigger_check_fn) { handled.push_back(input.keycode); };
  std::atomic<bool> done{false};
  std::thread pump([&done] {
    for (int i = 0; i < KEYS;) {
      std::lock_guard<std::recursive_mutex> l(pump_lock);
      if (winmsg.ring_count == KEY_RING) continue;  // a full ring would drop it
      keyboard_hook(0, 0, key_hook_event{0x41, static_cast<uint32_t>(i & 0xFF), 0});
      ++i;
    }
    done = true;
  });
  while (!done.load() || ring_count_locked() > 0) keyboard_input();
  keyboard_input();
  pump.join();
  ASSERT_EQ(handled.size(), static_cast<size_t>(KEYS));
  for (int i = 0; i < KEYS; ++i) ASSERT_EQ(handled[i], i & 0xFF) << i;
}

TEST_F(input_threads_test, QueuedMouseMessagesArriveInOrderAcrossTheDrain) {
  std::atomic<bool> done{false};
  std::atomic<bool> ready{false};
  engine_in_loop = 1;
  std::thread owner([&done, &ready] {
    shell_open(&shell_fake);
    shell_window_create("out", 0, 0, 10, 10, SHELL_HIDDEN, output_wndproc);
    ready = true;
    for (int i = 1; i <= KEYS; ++i) shell_fake_push(nullptr, WM_MOUSEMOVE, 0, i);
    for (int sent = 0; sent < KEYS;) {
      const int n = queued_msgs_pump();
      if (n == 0) std::this_thread::yield();  // full: the drain makes room
      sent += n;
    }
    done = true;
  });
  while (!ready.load()) std::this_thread::yield();
  int32_t last = 0;
  bool ordered = true;
  queued_msg taken[QUEUED_MSGS];
  for (;;) {
    const bool finished = done.load();  // before the take: everything was queued
    const int n = queued_msgs_take(taken);
    for (int i = 0; i < n; ++i) {
      ordered = ordered && taken[i].lparam == last + 1;
      last = taken[i].lparam;
    }
    if (finished && n == 0) break;
  }
  owner.join();
  shell_close();
  EXPECT_TRUE(ordered);
  EXPECT_EQ(last, KEYS);
}

// Controller changes from the MIDI driver's thread carry the record clock of
// their arrival while the engine thread moves it on frame by frame.
TEST_F(input_threads_test, MidiControllerChangesCarryTheRecordClockAcrossThreads) {
  ini_add_line("interactive");
  // The frames stop once enough changes came; on a busy machine the driver
  // may get little time, so a frame that took nothing yields to it.
  constexpr int32_t STEP = 40, FRAMES = 50000000, CHANGES = 1000;
  std::atomic<bool> done{false};
  std::thread driver([&done] {
    for (int i = 0; !done.load(); ++i) midi_in_handler(0, 0xB0u | uint32_t(i % 100) << 8 | uint32_t(i % 128) << 16);
  });
  int32_t last = 0;
  bool in_order = true, in_range = true;
  int taken = 0;
  for (int32_t f = 1; f <= FRAMES && taken < CHANGES; ++f) {
    clock_set(f * STEP);
    midi_cc_event e;
    bool took = false;
    while (midi_cc_ring_take(&e)) {
      in_order = in_order && e.time >= last;
      in_range = in_range && e.time % STEP == 0 && e.time <= f * STEP;
      last = e.time;
      ++taken;
      took = true;
    }
    if (!took) std::this_thread::yield();
  }
  done = true;
  driver.join();
  EXPECT_TRUE(in_order);
  EXPECT_TRUE(in_range);
  EXPECT_GE(taken, CHANGES);
}
