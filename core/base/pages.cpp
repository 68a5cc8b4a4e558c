/*
 * Touches one byte per page with an atomic read-modify-write, so an atomic store from another
 * thread is never overwritten by a stale value.
 */
#include "core/base/pages.h"

size_t page_touch(unsigned char* buf, size_t from, size_t to) {
  size_t pages = 0;
  for (size_t i = from; i < to; i += PAGE_WALK_PAGE, ++pages)
    std::atomic_ref<unsigned char>(buf[i]).fetch_add(0, std::memory_order_relaxed);
  return pages;
}
