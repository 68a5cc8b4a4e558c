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

void post(row_bands_state& b, void (*job)(const void* ctx, int32_t first, int32_t end), const void* ctx,
          int32_t first, int32_t end) {
  b.job = job;
  b.ctx = ctx;
  b.first = first;
  b.end = end;
  b.go.release();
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
  b.done.acquire();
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
