#pragma once
// Two bands of a frame's rows for the engine thread's own passes (the deck
// workers wait during the mixer phase): the calling thread draws the upper
// band while a kept helper thread draws the lower one. The helper starts
// with the first split and stays until row_bands_reset or the program's
// end. A process that may run on one processor only, or that cannot start
// the thread, draws every pass whole on the calling thread.
#include <cstdint>
#include <semaphore>
#include <thread>

struct row_bands_state {
  std::thread thread;
  std::binary_semaphore go{0};    // a job is posted, or quit is set
  std::binary_semaphore done{0};  // the helper has finished its job
  void (*job)(const void* ctx, int32_t first, int32_t end) = nullptr;
  const void* ctx = nullptr;
  int32_t first = 0, end = 0;
  bool quit = false;
  bool unavailable = false;  // every pass whole on the calling thread
  bool whole = false;        // tests: keep every pass whole
  ~row_bands_state();
};
extern row_bands_state row_bands;

// job(ctx, first, end) over rows 0..h-1: rows h/2..h-1 on the helper, the
// rest on the calling thread, returning when both are done. The job must
// write only the rows of its band; a frame of one row stays whole.
void row_bands_run(int32_t h, void (*job)(const void* ctx, int32_t first, int32_t end), const void* ctx);

// The same for any callable fn(first, end).
template <class F>
void row_bands_split(int32_t h, const F& fn) {
  row_bands_run(h, [](const void* c, int32_t first, int32_t end) { (*static_cast<const F*>(c))(first, end); },
                &fn);
}

// Stops the helper and clears the state (tests; the engine keeps it).
void row_bands_reset();
