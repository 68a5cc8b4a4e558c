#pragma once
// Millisecond timer and sleep.
//
// timer_ms() is a monotonic millisecond count truncated to 32 bits; callers
// take differences in u32 so that they wrap correctly. Tests switch to a fake
// source and drive the clock by hand.
#include <cstdint>

uint32_t timer_ms();
void sleep_ms(uint32_t ms);

// Fake clock for tests: while on, timer_ms() returns the value last set.
void timer_fake_on(uint32_t start);
void timer_fake_set(uint32_t now);
void timer_fake_advance(uint32_t delta);
void timer_fake_off();
