#include "core/base/alloc.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core/base/log.h"
#include "core/base/picture.h"
#include "plat/memory.h"

std::atomic<int64_t> gfx_image_bytes{0};
std::atomic<uint8_t> alloc_error{0};

namespace {

int64_t default_ceiling() {
  const uint64_t half = memory_physical() / 2;
  // A system that does not say how much it has is not limited here.
  return half == 0 || half > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(half);
}

struct alloc_state {
  std::atomic<int> fail_next{0};  // injected heap failures still to come
  // Picture pixel blocks held, each with the bytes it was held for: a block
  // is released by its own size whatever its record says by then, and a
  // block released past the count leaves it as it was.
  // The list outlives every other static: start-up helpers ended by the
  // process's exit release their pictures from their destructors.
  std::mutex lock;
  std::unordered_map<const void*, int64_t>& blocks = *new std::unordered_map<const void*, int64_t>;
  int64_t held = 0;  // the blocks' bytes, and those reserved for allocations under way
  int64_t ceiling = default_ceiling();
  std::atomic<picture_ahead_release> ahead{nullptr};
};
alloc_state g_alloc;

// The ceiling's refusals on each thread: a load asks on the thread that
// reads it, and the count there tells its refusal from its file's faults.
// The bytes each thread held and released are kept beside them, as other
// threads' pictures come and go during a read.
thread_local picture_refusals refusals_here{};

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

namespace {

int32_t alloc_refused(int64_t size) {
  alloc_error.store(1, std::memory_order_release);
  log_line("ALLOC_MEM ERROR [size:%d]", static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size));
  return 0;
}

// Takes size bytes of the ceiling when they fit.
bool fits(int64_t size) {
  std::lock_guard<std::mutex> hold(g_alloc.lock);
  if (size > g_alloc.ceiling - g_alloc.held) return false;
  g_alloc.held += size;
  refusals_here.held += size;
  return true;
}

// Takes size bytes of the ceiling; false when they do not fit, once the
// pictures decoded ahead are let go. The hook runs without the lock: it
// waits for a helper's decode, which takes the lock itself. The pictures it
// lets go were the helpers', not this thread's, so what this thread holds
// stays as it was.
bool reserve(int64_t size) {
  if (fits(size)) return true;
  const picture_ahead_release release = g_alloc.ahead.load();
  if (!release) return false;
  const int64_t mine = refusals_here.held;
  const bool freed = release();
  refusals_here.held = mine;
  return freed && fits(size);
}

void count_refusal(int64_t size) {
  refusals_here.count += 1;
  refusals_here.last_size = size;
  refusals_here.last_held = refusals_here.held;
}

// The reserved bytes become the block's. A block already listed was
// released past the count and its address handed out again: its bytes go.
void enter(const void* block, int64_t size) {
  std::lock_guard<std::mutex> hold(g_alloc.lock);
  int64_t& listed = g_alloc.blocks[block];
  g_alloc.held -= listed;
  refusals_here.held -= listed;
  listed = size;
}

void unreserve(int64_t size) {
  std::lock_guard<std::mutex> hold(g_alloc.lock);
  g_alloc.held -= size;
  refusals_here.held -= size;
}

}  // namespace

int32_t ALLOC_MEM(void** out, int32_t size, int32_t counted) {
  *out = size >= 0 ? heap_calloc(static_cast<size_t>(size)) : nullptr;
  if (!*out) return alloc_refused(size);
  if (counted) gfx_image_bytes.fetch_add(size, std::memory_order_relaxed);
  return 1;
}

int32_t picture_pixels_alloc(void** out, int32_t size, int32_t counted) {
  if (size >= 0 && !reserve(size)) {
    *out = nullptr;
    count_refusal(size);
    return alloc_refused(size);
  }
  if (!ALLOC_MEM(out, size, counted)) {
    if (size >= 0) unreserve(size);
    return 0;
  }
  enter(*out, size);
  return 1;
}

bool picture_pixels_hold(void* block, int64_t size, bool report) {
  if (!block) return true;  // nothing to hold
  if (size < 0 || !reserve(size)) {
    if (size >= 0) count_refusal(size);
    if (report) alloc_refused(size);
    return false;
  }
  enter(block, size);
  return true;
}

void picture_pixels_free(void* block) {
  if (!block) return;
  {
    std::lock_guard<std::mutex> hold(g_alloc.lock);
    auto it = g_alloc.blocks.find(block);
    if (it != g_alloc.blocks.end()) {
      g_alloc.held -= it->second;
      refusals_here.held -= it->second;
      g_alloc.blocks.erase(it);
    }
  }
  std::free(block);
}

picture_refusals picture_ceiling_refusals() { return refusals_here; }

int32_t picture_ceiling_refuse(int64_t size) { return alloc_refused(size); }

int64_t picture_pixels_held() {
  std::lock_guard<std::mutex> hold(g_alloc.lock);
  return g_alloc.held;
}

int64_t picture_pixels_ceiling() {
  std::lock_guard<std::mutex> hold(g_alloc.lock);
  return g_alloc.ceiling;
}

void picture_pixels_set_ahead_release(picture_ahead_release release) { g_alloc.ahead.store(release); }

int64_t picture_pixels_room() {
  std::lock_guard<std::mutex> hold(g_alloc.lock);
  return g_alloc.ceiling - g_alloc.held;
}

void picture_pixels_set_ceiling(int64_t bytes) {
  std::lock_guard<std::mutex> hold(g_alloc.lock);
  g_alloc.ceiling = bytes;
}

int64_t picture_pixel_bytes(const picture* pic) {
  return static_cast<int64_t>(pic->width) * pic->height * (pic->type == PIC_32BIT ? 4 : 1);
}

bool picture_hold_read(picture* pic, bool report) {
  if (picture_pixels_hold(pic->pixels, picture_pixel_bytes(pic), report)) return true;
  picture_read_undo(pic);
  return false;
}

namespace {

void palettes_free(picture* pic) {
  std::free(pic->palette_planes);
  std::free(pic->palette_rgb);
  pic->palette_planes = pic->palette_rgb = nullptr;
}

}  // namespace

void picture_read_undo(picture* pic) {
  picture_pixels_free(pic->pixels);
  pic->pixels = nullptr;
  palettes_free(pic);
}

void free_loaded(picture* pic) {
  if (!pic) return;
  picture_pixels_free(pic->pixels);
  gfx_image_bytes.fetch_sub(picture_pixel_bytes(pic), std::memory_order_relaxed);
  palettes_free(pic);
}

void alloc_fail_next(int count) { g_alloc.fail_next.store(count, std::memory_order_relaxed); }

void alloc_reset() {
  gfx_image_bytes.store(0);
  alloc_error.store(0);
  g_alloc.fail_next.store(0);
  refusals_here = picture_refusals{};
  g_alloc.ahead.store(nullptr);
  std::lock_guard<std::mutex> hold(g_alloc.lock);
  g_alloc.blocks.clear();
  g_alloc.held = 0;
  g_alloc.ceiling = default_ceiling();
}
