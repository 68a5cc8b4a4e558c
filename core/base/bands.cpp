#include "core/base/bands.h"

#include <immintrin.h>

#include <chrono>
#include <system_error>

#include "plat/cpus.h"

row_bands_state row_bands;

namespace {

// A thread waiting for the other side of a hand-off spins a while before it
// sleeps: waking a sleeping thread costs tens of microseconds. The idle
// helper spins briefly, as most jobs of a frame's passes follow the last
// one sooner than that; the engine thread, which can do nothing else until
// the helper's band is done, spins longer.
constexpr int64_t HELPER_SPIN_NS = 50000;
constexpr int64_t ENGINE_SPIN_NS = 250000;

// Returns once v no longer holds old: spinning up to spin_ns, then asleep
// until the other thread's notify.
void await_change(const std::atomic<uint32_t>& v, uint32_t old, int64_t spin_ns) {
  using clock = std::chrono::steady_clock;
  const clock::time_point until = clock::now() + std::chrono::nanoseconds(spin_ns);
  while (v.load(std::memory_order_acquire) == old) {
    if (clock::now() >= until) {
      v.wait(old, std::memory_order_acquire);
      return;
    }
    for (int i = 0; i < 16 && v.load(std::memory_order_relaxed) == old; ++i) _mm_pause();
  }
}

void advance(std::atomic<uint32_t>& v) {
  v.fetch_add(1, std::memory_order_release);
  v.notify_one();
}

void helper_loop(row_bands_state* b) {
  for (uint32_t seen = 0;; ++seen) {
    await_change(b->posted, seen, HELPER_SPIN_NS);
    if (b->quit) return;
    b->job(b->ctx, b->first, b->end);
    advance(b->finished);
  }
}

// Returns once the helper has finished the job last posted.
void await_helper(row_bands_state& b) {
  await_change(b.finished, b.posted.load(std::memory_order_relaxed) - 1, ENGINE_SPIN_NS);
}

// Starts the helper on first use; false when there is none.
bool helper_ready(row_bands_state& b) {
  if (b.whole || b.unavailable) return false;
  if (b.thread.joinable()) return true;
  // On one processor the bands would only take turns.
  b.unavailable = cpus_usable() < 2;
  if (b.unavailable) return false;
  try {
    b.thread = std::thread(helper_loop, &b);
  } catch (const std::system_error&) {
    b.unavailable = true;
  }
  return !b.unavailable;
}

void post(row_bands_state& b, void (*job)(const void* ctx, int32_t first, int32_t end), const void* ctx,
          int32_t first, int32_t end) {
  b.job = job;
  b.ctx = ctx;
  b.first = first;
  b.end = end;
  advance(b.posted);
}

}  // namespace

bool row_bands_run(int32_t h, void (*job)(const void* ctx, int32_t first, int32_t end), const void* ctx) {
  row_bands_state& b = row_bands;
  const int32_t mid = row_bands_mid(h);
  if (mid < 1 || !helper_ready(b)) {
    job(ctx, 0, h);
    return false;
  }
  post(b, job, ctx, mid, h);
  job(ctx, 0, mid);
  await_helper(b);
  return true;
}

void row_bands_both(void (*on_helper)(const void*), const void* ctx_h, void (*on_engine)(const void*),
                    const void* ctx_e) {
  row_bands_state& b = row_bands;
  if (!helper_ready(b)) {
    on_helper(ctx_h);
    on_engine(ctx_e);
    return;
  }
  struct call {
    void (*fn)(const void*);
    const void* ctx;
  } const h{on_helper, ctx_h};
  post(b, [](const void* c, int32_t, int32_t) { static_cast<const call*>(c)->fn(static_cast<const call*>(c)->ctx); },
       &h, 0, 0);
  on_engine(ctx_e);
  await_helper(b);
}

void row_bands_reset() {
  row_bands_state& b = row_bands;
  if (b.thread.joinable()) {
    b.quit = true;
    advance(b.posted);
    b.thread.join();
  }
  b.posted.store(0);
  b.finished.store(0);
  b.quit = false;
  b.unavailable = false;
  b.whole = false;
  b.job = nullptr;
  b.ctx = nullptr;
}

row_bands_state::~row_bands_state() { row_bands_reset(); }
