// The mixer's start-up jobs and the helper that runs them.
#include "mixer/start_jobs.h"

#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "gfx/picture.h"
#include "gfx/raster/resample.h"
#include "gfx/tables.h"

namespace {

// Each flush starts a helper that first joins the one before: one helper
// runs at a time, and the jobs run in the order they were queued.
struct start_jobs_state {
  bool defer = false;
  std::vector<std::function<void()>> queued;
  std::thread helper;
  void join() {
    if (helper.joinable()) helper.join();
  }
  ~start_jobs_state() { join(); }  // a process that ends before the join
};
start_jobs_state start_jobs;

int64_t pixel_bytes(const picture& pic, int32_t w, int32_t h) {
  return int64_t{w} * h * (pic.type == PIC_32BIT ? 4 : 1);
}

// The picture's pixels resampled into scaled (want_w x want_h, the same
// type), then its own pixels released, as load_picture does it. The
// weights are the helper's own: the post-effects' start-up fills the
// shared table again meanwhile.
void fit_job(picture src, uint8_t* scaled, int32_t want_w, int32_t want_h) {
  uint8_t weights[256][4];
  bilinear_weights_fill(weights);
  if (src.type == PIC_32BIT)
    gfx_resample_bilinear_rgb_rows_with(reinterpret_cast<uint32_t*>(scaled), want_w, want_h,
                                        reinterpret_cast<const uint32_t*>(src.pixels), src.width, src.height, 0,
                                        want_h, weights);
  else
    gfx_resample_bilinear8_with(scaled, want_w, want_h, src.pixels, src.width, src.height, 0, 0, weights);
  std::free(src.pixels);
}

}  // namespace

void mixer_start_defer() { start_jobs.defer = true; }

void mixer_start_wait() {
  mixer_start_flush();
  start_jobs.join();
  start_jobs.defer = false;
}

void mixer_start_job(std::function<void()> job) {
  if (start_jobs.defer)
    start_jobs.queued.push_back(std::move(job));
  else
    job();
}

void mixer_start_flush() {
  start_jobs_state& s = start_jobs;
  if (s.queued.empty()) return;
  s.helper = std::thread([before = std::move(s.helper), jobs = std::move(s.queued)]() mutable {
    if (before.joinable()) before.join();
    for (std::function<void()>& job : jobs) job();
  });
  s.queued.clear();
}

int32_t mixer_load_picture(const char* name, picture* pic, int32_t want_w, int32_t want_h) {
  if (!start_jobs.defer || want_h == -1) return load_picture(name, pic, want_w, want_h);
  // load_picture's own read, byte count and test for a resample.
  int32_t full_w = 0, full_h = 0;
  if (load_picture_reduced(name, pic, want_w, want_h, &full_w, &full_h) != 0) return 1;
  if (full_w == want_w || full_h == want_h) return 0;
  const int64_t read = pixel_bytes(*pic, pic->width, pic->height);
  const int64_t bytes = pixel_bytes(*pic, want_w, want_h);
  uint8_t* scaled = nullptr;
  if (want_w <= 0 || want_h <= 0 || bytes > INT32_MAX || !ALLOC_MEM(&scaled, static_cast<int32_t>(bytes), 0)) {
    // load_picture counts nothing for a picture it could not fit.
    gfx_image_bytes.fetch_sub(read, std::memory_order_relaxed);
    log_printf("FILEREAD ERROR: %s", name);
    alloc_error = 0;
    return 1;
  }
  gfx_image_bytes.fetch_add(bytes - read, std::memory_order_relaxed);
  const picture src = *pic;
  pic->pixels = scaled;
  pic->width = want_w;
  pic->height = want_h;
  mixer_start_job([src, scaled, want_w, want_h] { fit_job(src, scaled, want_w, want_h); });
  return 0;
}
