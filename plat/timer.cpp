/*
 * Reads two steady-clock sources, a 32-bit millisecond timer and a 64-bit nanosecond counter, each
 * of which tests can replace with a hand-driven value. Each source keeps its own atomic state, so
 * faking one leaves the other on real time. Readers check the source's flag first and touch the
 * clock only when it is off. Switching a fake on stores its values before raising the flag, and
 * switching it off only lowers the flag.
 */
#include "plat/timer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
struct timer_state {
  std::atomic<bool> fake{false};
  std::atomic<uint32_t> fake_now{0};
};
timer_state g_timer;
}  // namespace

uint32_t timer_ms() {
  if (g_timer.fake.load(std::memory_order_acquire))
    return g_timer.fake_now.load(std::memory_order_acquire);
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void timer_fake_on(uint32_t start) {
  // Stored before the flag: the release store below pairs with the acquire load in timer_ms(), so
  // a reader that sees the fake on also sees start.
  g_timer.fake_now.store(start, std::memory_order_release);
  g_timer.fake.store(true, std::memory_order_release);
}
void timer_fake_set(uint32_t now) { g_timer.fake_now.store(now, std::memory_order_release); }
// Unsigned addition wraps as the real timer does: 0xFFFFFFF0 advanced by 0x20 gives 0x10.
void timer_fake_advance(uint32_t delta) { g_timer.fake_now.fetch_add(delta, std::memory_order_acq_rel); }
void timer_fake_off() { g_timer.fake.store(false, std::memory_order_release); }

namespace {
struct counter_state {
  std::atomic<bool> fake{false};
  std::atomic<int64_t> fake_now{0};
  std::atomic<int64_t> fake_step{0};
  std::atomic<int64_t> fake_frequency{1};
};
// constinit guarantees initialisation before dynamic initialisers run, so they can already read
// the counter.
constinit counter_state g_counter;
}  // namespace

int64_t timer_counter() {
  // fetch_add returns the value before the step: from 100 with step 5, reads give 100, 105, 110.
  if (g_counter.fake.load(std::memory_order_acquire))
    return g_counter.fake_now.fetch_add(g_counter.fake_step.load(std::memory_order_acquire),
                                        std::memory_order_acq_rel);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t timer_counter_frequency() {
  if (g_counter.fake.load(std::memory_order_acquire)) return g_counter.fake_frequency.load(std::memory_order_acquire);
  return 1000000000;
}

void timer_counter_fake_on(int64_t start, int64_t frequency) {
  g_counter.fake_now.store(start, std::memory_order_release);
  // Clears a step left from earlier use; for a moving counter, call timer_counter_fake_set() after
  // this.
  g_counter.fake_step.store(0, std::memory_order_release);
  g_counter.fake_frequency.store(frequency, std::memory_order_release);
  g_counter.fake.store(true, std::memory_order_release);
}
void timer_counter_fake_set(int64_t now, int64_t step) {
  g_counter.fake_now.store(now, std::memory_order_release);
  g_counter.fake_step.store(step, std::memory_order_release);
}
void timer_counter_fake_off() { g_counter.fake.store(false, std::memory_order_release); }
