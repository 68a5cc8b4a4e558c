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

// High-resolution counter: a monotonic count and its ticks per second
// (nanoseconds, 1e9). Usable from static initialisers. The fake returns the
// value last set and then adds `step` to it on every read, so one caller's
// successive reads can be told apart.
int64_t timer_counter();
int64_t timer_counter_frequency();
void timer_counter_fake_on(int64_t start, int64_t frequency);
void timer_counter_fake_set(int64_t now, int64_t step = 0);
void timer_counter_fake_off();
