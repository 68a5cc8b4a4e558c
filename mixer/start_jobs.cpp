// The mixer's start-up jobs and the helper that runs them.
#include "mixer/start_jobs.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/script/records.h"
#include "gfx/files/packed.h"
#include "gfx/picture.h"
#include "gfx/raster/resample.h"
#include "gfx/tables.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"

namespace {

// A picture the early helper decoded, under the name its load asks for.
struct early_picture {
  std::string name;
  picture pic;
};

// Each flush starts a helper that first joins the one before: one helper
// runs at a time, and the jobs run in the order they were queued. The
// early helper fills `early`, which only it touches until it is joined.
struct start_jobs_state {
  bool defer = false;
  std::vector<std::function<void()>> queued;
  std::thread helper;
  std::thread early_helper;
  std::vector<early_picture> early;
  void join() {
    if (helper.joinable()) helper.join();
  }
  void early_drop() {
    if (early_helper.joinable()) early_helper.join();
    for (early_picture& e : early) picture_pixels_free(e.pic.pixels);
    early.clear();
  }
  ~start_jobs_state() {  // a process that ends before the join
    join();
    early_drop();
  }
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
  picture_pixels_free(src.pixels);
}

// The helper: each TGA picture of the pack that the names (and the lines
// of the fader-map list) ask for, as load_picture reads it. Whatever is not
// in the pack, or fails, is left to the load.
void early_run(std::vector<early_picture>* out, std::string list, std::vector<std::string> names) {
  std::vector<std::string> wanted;
  pack_list_lines(list.c_str(), FADERMAP_LINE, 0, [&](const char* line) {
    if (rec_is_comment(line)) return true;
    char path[FADERMAP_PATH];
    fadermap_path(line, path);
    wanted.push_back(path);
    return wanted.size() < size_t(FADERMAP_MAX);
  });
  wanted.insert(wanted.end(), names.begin(), names.end());
  // A file named again is the picture of its first line, which the load
  // shares (as the pack finds it, in any case).
  std::vector<std::string> seen;
  for (std::string& name : wanted) {
    std::string lower = asset_lower_name(name.c_str());
    if (std::find(seen.begin(), seen.end(), lower) != seen.end()) continue;
    seen.push_back(std::move(lower));
    picture pic{};
    if (!pack_tga_decode(name.c_str(), &pic)) continue;
    out->push_back(early_picture{std::move(name), pic});
  }
}

// The early helper's picture of that name, counted as load_picture counts
// a read; false when there is none.
bool early_take(const char* name, picture* pic) {
  start_jobs_state& s = start_jobs;
  if (s.early_helper.joinable()) s.early_helper.join();
  for (early_picture& e : s.early) {
    if (!e.pic.pixels || e.name != name) continue;
    pic->type = e.pic.type;
    pic->width = e.pic.width;
    pic->height = e.pic.height;
    pic->pixels = e.pic.pixels;
    e.pic.pixels = nullptr;
    gfx_image_bytes.fetch_add(pixel_bytes(*pic, pic->width, pic->height), std::memory_order_relaxed);
    return true;
  }
  return false;
}

}  // namespace

void mixer_start_early() {
  start_jobs_state& s = start_jobs;
  s.early_drop();
  char list[FADERMAP_PATH];
  fadermap_list_name(list);
  std::vector<std::string> names = {mblur_mask_name, test_card_name, test_card_digits_name, corner_picture_name};
  s.early_helper = std::thread(early_run, &s.early, std::string(list), std::move(names));
}

void mixer_start_early_end() { start_jobs.early_drop(); }

void mixer_start_defer() { start_jobs.defer = true; }

void mixer_start_wait() {
  mixer_start_flush();
  start_jobs.join();
  start_jobs.early_drop();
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
  const bool taken = early_take(name, pic);
  if (!taken && (!start_jobs.defer || want_h == -1)) return load_picture(name, pic, want_w, want_h);
  // load_picture's own read, byte count and test for a resample.
  int32_t full_w = pic->width, full_h = pic->height;
  if (!taken && load_picture_reduced(name, pic, want_w, want_h, &full_w, &full_h) != 0) return 1;
  if (want_h == -1 || full_w == want_w || full_h == want_h) return 0;
  const int64_t read = pixel_bytes(*pic, pic->width, pic->height);
  const int64_t bytes = pixel_bytes(*pic, want_w, want_h);
  uint8_t* scaled = nullptr;
  if (want_w <= 0 || want_h <= 0 || bytes > INT32_MAX ||
      !picture_pixels_alloc(&scaled, static_cast<int32_t>(bytes), 0)) {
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
