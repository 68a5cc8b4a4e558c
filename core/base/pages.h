#pragma once
// The first touch of a large, freshly allocated buffer, taken ahead of its
// first real use so that use does not fault on every page: a walk writes
// the first byte of every 4 KB page back with the value it holds, a
// megabyte at a time, and looks at its stop flag before each megabyte so
// whoever started it can end it quickly.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>

inline constexpr size_t PAGE_WALK_PAGE = 4096;
inline constexpr size_t PAGE_WALK_RUN = size_t(1) << 20;  // a megabyte between looks at stop

// Writes the first byte of each page from offset `from` (a page's start) up
// to `to` back with its value, by an atomic add of zero. Returns the pages
// touched.
size_t page_touch(unsigned char* buf, size_t from, size_t to);

// A run lock for walks whose buffer no other thread writes.
struct page_walk_unlocked {
  void lock() {}
  void unlock() {}
};

// Touches every page of buf (`bytes` long; the last page may be partial),
// one run at a time while run_lock is held, so a writer that takes the same
// lock never meets a run half done. A stop raised during a run ends the walk
// when that run is done. Returns the pages touched.
template <class Lock>
size_t page_walk(void* buf, size_t bytes, const std::atomic<bool>& stop, Lock& run_lock) {
  unsigned char* const bytes_of = static_cast<unsigned char*>(buf);
  size_t pages = 0;
  for (size_t run = 0; run < bytes; run += PAGE_WALK_RUN) {
    if (stop.load(std::memory_order_relaxed)) break;
    std::lock_guard hold(run_lock);
    pages += page_touch(bytes_of, run, std::min(bytes, run + PAGE_WALK_RUN));
  }
  return pages;
}

inline size_t page_walk(void* buf, size_t bytes, const std::atomic<bool>& stop) {
  page_walk_unlocked none;
  return page_walk(buf, bytes, stop, none);
}
