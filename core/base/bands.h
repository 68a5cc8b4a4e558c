#pragma once
// Two bands of a frame's rows for the engine thread's own passes (the deck
// workers wait during the mixer phase): the calling thread draws the upper
// band while a kept helper thread draws the lower one. The helper starts
// with the first split and stays until row_bands_reset or the program's
// end. A process that may run on one processor only, or that cannot start
// the thread, draws every pass whole on the calling thread.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

struct row_bands_state {
  std::thread thread;
  std::atomic<uint32_t> posted{0};    // jobs posted (or quit set)
  std::atomic<uint32_t> finished{0};  // jobs the helper has finished
  void (*job)(const void* ctx, int32_t first, int32_t end) = nullptr;
  const void* ctx = nullptr;
  int32_t first = 0, end = 0;
  bool quit = false;
  bool unavailable = false;  // every pass whole on the calling thread
  bool whole = false;        // tests: keep every pass whole
  ~row_bands_state();
};
extern row_bands_state row_bands;

// The first row of the lower band of rows 0..h-1.
inline int32_t row_bands_mid(int32_t h) { return h / 2; }

// job(ctx, first, end) over rows 0..h-1: rows h/2..h-1 on the helper, the
// rest on the calling thread, returning when both are done. The job must
// write only the rows of its band; a frame of one row stays whole. True
// when the rows were split at h/2.
bool row_bands_run(int32_t h, void (*job)(const void* ctx, int32_t first, int32_t end), const void* ctx);

// The same for any callable fn(first, end).
template <class F>
bool row_bands_split(int32_t h, const F& fn) {
  return row_bands_run(
      h, [](const void* c, int32_t first, int32_t end) { (*static_cast<const F*>(c))(first, end); }, &fn);
}

// on_helper(ctx_h) on the helper and on_engine(ctx_e) on the calling thread
// at the same time, returning when both are done; they must share nothing
// they write. Without a helper, on_helper and then on_engine.
void row_bands_both(void (*on_helper)(const void*), const void* ctx_h, void (*on_engine)(const void*),
                    const void* ctx_e);

// The same for any callables.
template <class H, class E>
void row_bands_pair(const H& on_helper, const E& on_engine) {
  row_bands_both([](const void* c) { (*static_cast<const H*>(c))(); }, &on_helper,
                 [](const void* c) { (*static_cast<const E*>(c))(); }, &on_engine);
}

// Rows 0..h-1 handed out `size` at a time to whichever thread asks next, so
// that a thread done early with work of its own takes more of them (one set
// of rows a job; each chunk goes to one thread).
struct row_chunks {
  std::atomic<int32_t> next{0};
  int32_t h, size;
  row_chunks(int32_t rows, int32_t chunk) : h(rows), size(chunk) {}
  // fn(first, end) over every chunk this thread takes until none is left.
  template <class F>
  void take(const F& fn) {
    for (int32_t y; (y = next.fetch_add(size)) < h;) fn(y, std::min(h, y + size));
  }
};

// Stops the helper and clears the state (tests; the engine keeps it).
void row_bands_reset();
