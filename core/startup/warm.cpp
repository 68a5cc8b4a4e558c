#include "core/startup/warm.h"

#include <array>
#include <atomic>

#include "gfx/picture.h"

frames_warm_state frames_warm;

namespace {

constexpr size_t PAGE_WORDS = 4096 / sizeof(uint32_t);
constexpr size_t RUN_WORDS = (size_t(1) << 20) / sizeof(uint32_t);  // a megabyte between looks at stop

}  // namespace

size_t frames_touch(uint32_t* const* buffers, int count, size_t bytes, const std::atomic<bool>& stop) {
  const size_t words = bytes / sizeof(uint32_t);
  size_t pages = 0;
  for (int b = 0; b < count; ++b)
    for (size_t run = 0; run < words; run += RUN_WORDS) {
      if (stop.load(std::memory_order_relaxed)) return pages;
      const size_t end = run + RUN_WORDS < words ? run + RUN_WORDS : words;
      for (size_t i = run; i < end; i += PAGE_WORDS, ++pages)
        std::atomic_ref<uint32_t>(buffers[b][i]).fetch_add(0, std::memory_order_relaxed);
    }
  return pages;
}

void frames_warm_start() {
  frames_warm_state& w = frames_warm;
  if (w.worker.joinable()) return;
  uint32_t* held[GFX_FRAME_BUFFERS];
  const int n = gfx_frames_held(held);
  if (n == 0) return;
  const size_t bytes = size_t(gfx_frame_width) * 4 * size_t(gfx_frame_height + 1);
  w.stop.store(false);
  w.pages.store(0);
  w.worker = std::thread([n, bytes, buffers = std::to_array(held)] {
    frames_warm.pages.store(frames_touch(buffers.data(), n, bytes, frames_warm.stop));
  });
}

void frames_warm_stop() {
  frames_warm_state& w = frames_warm;
  if (!w.worker.joinable()) return;
  w.stop.store(true);
  w.worker.join();
}
