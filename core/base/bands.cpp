#include "core/base/bands.h"

#include <system_error>

#include "plat/cpus.h"

row_bands_state row_bands;

namespace {

void helper_loop(row_bands_state* b) {
  for (;;) {
    b->go.acquire();
    if (b->quit) return;
    b->job(b->ctx, b->first, b->end);
    b->done.release();
  }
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

}  // namespace

void row_bands_run(int32_t h, void (*job)(const void* ctx, int32_t first, int32_t end), const void* ctx) {
  row_bands_state& b = row_bands;
  const int32_t mid = h / 2;
  if (mid < 1 || !helper_ready(b)) {
    job(ctx, 0, h);
    return;
  }
  b.job = job;
  b.ctx = ctx;
  b.first = mid;
  b.end = h;
  b.go.release();
  job(ctx, 0, mid);
  b.done.acquire();
}

void row_bands_reset() {
  row_bands_state& b = row_bands;
  if (b.thread.joinable()) {
    b.quit = true;
    b.go.release();
    b.thread.join();
  }
  b.quit = false;
  b.unavailable = false;
  b.whole = false;
  b.job = nullptr;
  b.ctx = nullptr;
}

row_bands_state::~row_bands_state() { row_bands_reset(); }
