// Time distortion: the ring, the cached map and the per-pixel step.
#include "mixer/timedistort.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/base/pages.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"

time_distort_state td = {0, {-1, -1}, 0, 0, TD_RING};

namespace {

// The ring, td and the map are shared by the mixer's output and every copper
// deck, which call in from the render workers.
std::mutex td_lock;

// The ring's warming worker; a program that ends with it running stops it.
struct td_warm_state {
  std::thread worker;
  std::atomic<bool> stop{false}, done{false};
  ~td_warm_state() {
    stop.store(true);
    if (worker.joinable()) worker.join();
  }
};
td_warm_state td_warm;

int64_t td_frame_pixels() { return int64_t(gfx_frame_width) * gfx_frame_height; }
uint32_t* ring_slot(int s) { return mixer_bufs.td_ring + td_frame_pixels() * s; }

// The slot's frame, or the seed's while the slot has had none since the
// seed.
uint32_t* ring_frame(int s) {
  const int since_seed = (s - td.td_seed + TD_RING) % TD_RING;
  return ring_slot(since_seed < td.td_written ? s : td.td_seed);
}

// The fader map's grey picture when it is a frame-sized 8-bit picture;
// the index is kept within the list.
const uint8_t* fader_map_pixels(int32_t index) {
  if (fadermap_count <= 0) return nullptr;
  const picture& p = fadermaps[std::clamp(index, 0, fadermap_count - 1)].map;
  if (!p.pixels || p.type != PIC_8BIT || p.width != gfx_frame_width || p.height != gfx_frame_height)
    return nullptr;
  return p.pixels;
}

void build_map(int32_t level, uint32_t* current) {
  uint8_t* map = mixer_bufs.td_map;
  const int32_t k = 2 * (level & 255);
  if (mixer.time_distort_type == 3) {
    // The frame's own luma, scaled in place: no deck's buffer is touched.
    pix_luma8(map, current);
    pix_scale_quarter(reinterpret_cast<uint32_t*>(map), reinterpret_cast<const uint32_t*>(map), k);
    td.td_map_cache[0] = td.td_map_cache[1] = -1;
    return;
  }
  const int32_t index = std::clamp(mixer.time_distort_map, 0, std::max(0, fadermap_count - 1));
  if (td.td_map_cache[0] == level && td.td_map_cache[1] == index) return;
  if (const uint8_t* grey = fader_map_pixels(index))
    pix_scale_quarter(reinterpret_cast<uint32_t*>(map), reinterpret_cast<const uint32_t*>(grey), k);
  else
    std::memset(map, 0, size_t(td_frame_pixels()));
  td.td_map_cache[0] = level;
  td.td_map_cache[1] = index;
}

// a + floor((c - a) x f / 16) on all four bytes, as (a (16 - f) + c f) >> 4
// in two 16-bit lanes per half.
inline uint32_t blend16(uint32_t a, uint32_t c, uint32_t f) {
  const uint32_t m = 0x00FF00FFu, g = 16 - f;
  const uint32_t lo = (((a & m) * g + (c & m) * f) >> 4) & m;
  const uint32_t hi = ((((a >> 8) & m) * g + ((c >> 8) & m) * f) >> 4) & m;
  return lo | hi << 8;
}

void distort_scalar(uint32_t* frame, const uint8_t* map, uint32_t* const* p, int64_t from, int64_t n,
                    bool whole) {
  for (int64_t i = from; i < n; ++i) {
    const uint32_t v = map[i], h = v >> 4;
    frame[i] = whole ? p[h][i] : blend16(p[h][i], p[h + 1][i], v & 15);
  }
}

// Runs of equal map values (the maps are smooth pictures): each run blends
// two contiguous stretches of frames at one factor, four pixels a step, or
// copies one stretch. Returns the pixels done.
int64_t distort_sse2(uint32_t* frame, const uint8_t* map, uint32_t* const* p, int64_t n, bool whole) {
  const __m128i z = _mm_setzero_si128(), sixteen = _mm_set1_epi16(16);
  int64_t i = 0;
  while (i < n) {
    const uint8_t v = map[i];
    int64_t end = i + 1;
    while (end < n && map[end] == v) ++end;
    const uint32_t* a = p[v >> 4];
    if (whole) {
      std::memcpy(frame + i, a + i, size_t(end - i) * 4);
      i = end;
      continue;
    }
    const uint32_t* c = p[(v >> 4) + 1];
    const __m128i f = _mm_set1_epi16(short(v & 15)), g = _mm_sub_epi16(sixteen, f);
    for (; i + 4 <= end; i += 4) {
      const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
      const __m128i lo = _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(av, z), g), _mm_mullo_epi16(_mm_unpacklo_epi8(cv, z), f)), 4);
      const __m128i hi = _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(av, z), g), _mm_mullo_epi16(_mm_unpackhi_epi8(cv, z), f)), 4);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < end; ++i) frame[i] = blend16(a[i], c[i], v & 15);
  }
  return i;
}

}  // namespace

void time_distort_render(int32_t level, uint32_t* frame) {
  if (!mixer_bufs.td_ring || !mixer_bufs.td_map || !frame) return;
  build_map(level, ring_frame(td.td_index));
  // p[m]: the frame of age (m + 1) mod 17, so p[0] is the previous frame,
  // p[15] the one 16 back and p[16] the current one.
  uint32_t* p[TD_RING];
  for (int m = 0; m < TD_RING; ++m) p[m] = ring_frame((td.td_index - (m + 1) % TD_RING + TD_RING) % TD_RING);
  const bool whole = mixer.time_distort_type == 2;
  const int64_t n = td_frame_pixels();
  const int64_t done = pix_kernels.path == PIX_PATH_SCALAR ? 0 : distort_sse2(frame, mixer_bufs.td_map, p, n, whole);
  distort_scalar(frame, mixer_bufs.td_map, p, done, n, whole);
}

void time_distort_apply(uint32_t* frame, int32_t* filled) {
  if (!mixer_bufs.td_ring || !frame) return;
  std::lock_guard lock(td_lock);
  int32_t level = mixer.time_distort;
  if (mixer.time_distort_gen) level = std::clamp(level + mixer.global_gen.out_x, 0, 127);
  const size_t bytes = size_t(td_frame_pixels()) * 4;
  td.td_index = std::clamp(td.td_index, 0, TD_RING - 1);
  if (!*filled) {
    td.td_seed = td.td_index;
    td.td_written = 0;
    *filled = 1;
  }
  std::memcpy(ring_slot(td.td_index), frame, bytes);
  td.td_written = std::min(td.td_written + 1, TD_RING);
  if (level) time_distort_render(level, frame);
  td.td_index = (td.td_index + 1) % TD_RING;
}

void time_distort_reset() { td = time_distort_state{0, {-1, -1}, 0, 0, TD_RING}; }

namespace {

// At the engine thread's priority: a frame that distorts waits for the run
// the walk holds the ring's lock through.
void warm_ring(uint8_t* ring, size_t bytes) {
  page_walk(ring, bytes, td_warm.stop, td_lock);
  td_warm.done.store(!td_warm.stop.load(std::memory_order_relaxed));
}

}  // namespace

void time_distort_warm_start() {
  if (!mixer_bufs.td_ring || td_warm.worker.joinable()) return;
  td_warm.stop.store(false);
  td_warm.done.store(false);
  const size_t bytes = size_t(td_frame_pixels()) * 4 * TD_RING;
  td_warm.worker = std::thread(warm_ring, reinterpret_cast<uint8_t*>(mixer_bufs.td_ring), bytes);
}

void time_distort_warm_stop() {
  if (!td_warm.worker.joinable()) return;
  td_warm.stop.store(true);
  td_warm.worker.join();
}

bool time_distort_warm_done() { return td_warm.done.load(); }
