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
  g_timer.fake_now.store(start, std::memory_order_release);
  g_timer.fake.store(true, std::memory_order_release);
}
void timer_fake_set(uint32_t now) { g_timer.fake_now.store(now, std::memory_order_release); }
void timer_fake_advance(uint32_t delta) { g_timer.fake_now.fetch_add(delta, std::memory_order_acq_rel); }
void timer_fake_off() { g_timer.fake.store(false, std::memory_order_release); }
