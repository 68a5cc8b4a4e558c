#include "core/base/alloc.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/log.h"
#include "core/base/picture.h"

std::atomic<int64_t> gfx_image_bytes{0};
std::atomic<uint8_t> alloc_error{0};

namespace {
struct alloc_state {
  std::atomic<int> fail_next{0};  // injected heap failures still to come
};
alloc_state g_alloc;

bool take_injected_failure() {
  int n = g_alloc.fail_next.load(std::memory_order_relaxed);
  while (n > 0 && !g_alloc.fail_next.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
  }
  return n > 0;
}
}  // namespace

void heap_advise_huge(void* block, size_t bytes) {
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + HEAP_HUGE_PAGE - 1) & ~(HEAP_HUGE_PAGE - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(HEAP_HUGE_PAGE - 1);
  // Only advice: a kernel without transparent huge pages refuses it and the
  // block keeps its small pages.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void* heap_calloc(size_t bytes) {
  if (take_injected_failure()) return nullptr;
  // A zero-byte request still gets a block of its own.
  if (bytes < HEAP_HUGE_PAGE) return std::calloc(bytes ? bytes : 1, 1);
  // A large block the heap hands back from memory it used before would be
  // zero-filled byte by byte, every page written now even when the block
  // waits unused: its whole pages are given back to the kernel instead,
  // which maps fresh zero pages on their first touch. Only the partial
  // pages at the ends are cleared here.
  void* p = std::malloc(bytes);
  if (!p) return nullptr;
  heap_zero(p, bytes);
  heap_advise_huge(p, bytes);
  return p;
}

void heap_zero(void* block, size_t bytes) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(block), page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (at + page - 1) & ~(page - 1), last = (at + bytes) & ~(page - 1);
  if (last <= first) {  // no whole page inside
    std::memset(block, 0, bytes);
    return;
  }
  std::memset(block, 0, first - at);
  if (madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0)
    std::memset(reinterpret_cast<void*>(first), 0, last - first);
  std::memset(reinterpret_cast<void*>(last), 0, at + bytes - last);
}

char* heap_text_copy(const char* s) {
  const size_t n = std::strlen(s) + 1;
  char* p = static_cast<char*>(heap_calloc(n));
  if (p) std::memcpy(p, s, n);
  return p;
}

int32_t ALLOC_MEM(void** out, int32_t size, int32_t counted) {
  *out = size >= 0 ? heap_calloc(static_cast<size_t>(size)) : nullptr;
  if (!*out) {
    alloc_error.store(1, std::memory_order_release);
    log_line("ALLOC_MEM ERROR [size:%d]", size);
    return 0;
  }
  if (counted) gfx_image_bytes.fetch_add(size, std::memory_order_relaxed);
  return 1;
}

void free_loaded(picture* pic) {
  if (!pic) return;
  std::free(pic->pixels);
  int64_t px = static_cast<int64_t>(pic->width) * pic->height;
  gfx_image_bytes.fetch_sub(pic->type == PIC_32BIT ? px * 4 : px, std::memory_order_relaxed);
}

void alloc_fail_next(int count) { g_alloc.fail_next.store(count, std::memory_order_relaxed); }

void alloc_reset() {
  gfx_image_bytes.store(0);
  alloc_error.store(0);
  g_alloc.fail_next.store(0);
}
