/*
 * Multiplies the page count by the page size, both widened to 64 bits first.
 */
#include "plat/memory.h"

#include <unistd.h>

uint64_t memory_physical() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return 0;
  return uint64_t(pages) * uint64_t(page);
}
