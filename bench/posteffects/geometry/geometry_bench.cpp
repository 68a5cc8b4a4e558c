// The frame memory and geometric effects of one deck, single-threaded at
// 1280 x 720 and 1920 x 1080, through their process functions. "ns_px" is
// nanoseconds per frame pixel. memcpy of one frame and, where OpenCV is
// built in, cv::flip and cv::remap (nearest) on the same frame and maps run
// as their own cases for side-by-side reading.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/posteffects/bench_cases.h"
#include "core/decks/input_state.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "posteffects/effects.h"
#include "posteffects/effects/shared.h"
#include "posteffects/posteffects.h"

#ifdef LV_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Runs the geometric effects through their process functions over one global set of buffers, with
// plain copies beside them. The setup function fills those buffers and stores raw pointers to them
// in the frame slots and effect tables, so the vectors must not be resized afterwards without
// storing the pointers again. A case's maker writes its switches into the shared settings and
// returns the kernel to time, which builds a fresh call record on every run. Makers therefore have
// to run after setup, which puts the settings back to their defaults.
struct bench_frames {
  std::vector<uint32_t> frame, swap, aux, out;
  std::vector<int32_t> zoom, offset, remap, lens;
  std::vector<uint8_t> mul, xmap, ymap;
  uint32_t* frame_ptr;
  posteffect_settings s;
  input_state in;
};
bench_frames bf;

void setup(int w, int h) {
  std::mt19937 rng(7);
  const size_t n = bench_frame_fill(w, h, bf.frame, rng);
  bf.swap.assign(n, 0);
  bf.aux.assign(n, 0);
  *slot_frame(FRAME_ROLE_WORK, 0) = bf.swap.data();
  *slot_frame(FRAME_ROLE_AUX, 0) = bf.aux.data();
  bf.out.assign(n, 0);
  bf.zoom.assign(n, 0);
  bf.offset.assign(n, 0);
  bf.mul.resize(384 * 256);
  gfx_mul_table_build(bf.mul.data());
  gfx_mul_table = bf.mul.data();
  bf.frame_ptr = bf.frame.data();
  pfx.pfx_zoom_table[0] = bf.zoom.data();
  pfx.pfx_offset_table[0] = bf.offset.data();
  // An offset map of slow waves, its full table from the plain values.
  bf.xmap.resize(size_t(w) * h);
  bf.ymap.resize(size_t(w) * h);
  bf.remap.resize(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      // The sum wraps at 8 bits: at width 1280, x = 1279 gives 254, and y % 32 = 31 lifts it to
      // 285, stored as 29. The map so jumps from right to left near that edge.
      bf.xmap[i] = uint8_t(x * 255 / w + (y % 32));
      bf.ymap[i] = uint8_t(y * 255 / h + (x % 16));
      // Scales 0..255 to the last row and column, then to a byte offset at 4 bytes a pixel. At
      // 1280 x 720, values of 128 and 128 give row 360, column 642 and offset (360 * 1280 + 642) *
      // 4 = 1845768.
      bf.remap[i] = int32_t(((bf.ymap[i] * (h - 1) / 255) * w + bf.xmap[i] * (w - 1) / 255) * 4);
    }
  pfx_offset_map& m = pfx.pfx_offset_maps[0];
  m.x_map = picture{PIC_8BIT, w, h, bf.xmap.data(), nullptr, nullptr, 0};
  m.y_map = picture{PIC_8BIT, w, h, bf.ymap.data(), nullptr, nullptr, 0};
  m.remap = bf.remap.data();
  pfx.pfx_offset_map_count = 1;
  bf.lens.resize(PFX_DISTORT_CELLS);
  pfx_distort_table_build(bf.lens.data(), 0, 1.0);
  pfx.pfx_lens_table[0] = bf.lens.data();
  pfx.lens_built[0] = pfx.lens_level;
  pfx_settings_defaults(&bf.s, w, h);
  bf.s.pos_gen = 0;
  bf.in = input_state{};
  bf.in.x = w / 2;
  bf.in.y = h / 2;
}

source_call call_of() {
  source_call c;
  c.slot = 0;
  c.state = &bf.s;
  // Passes the address of the shared pointer, so if a process exchanges frames, the next call
  // starts from the frame it left.
  c.frame = &bf.frame_ptr;
  c.input = &bf.in;
  return c;
}

using kernel = bench_kernel;

// An effect with its switches set by `on`, run through its process.
kernel effect(void (*process)(source_call*), void (*on)(posteffect_settings&)) {
  // Runs once, when the case is made, and clears nothing: flip_hor made straight after flip_both
  // would still find flip_ver at 1 without a setup in between.
  on(bf.s);
  return [process] {
    source_call c = call_of();
    process(&c);
  };
}

std::vector<bench_case> cases() {
  std::vector<bench_case> c;
  auto add = [&](std::string name, std::function<kernel()> make) { c.push_back({name, make}); };
  using ps = posteffect_settings;
  add("memcpy", [] {
    return [] { std::memcpy(bf.out.data(), bf.frame_ptr, size_t(gfx_frame_width) * gfx_frame_height * 4); };
  });
  add("flip_both", [] { return effect(pfx_flip, [](ps& s) { s.flip_hor = s.flip_ver = 1; }); });
  add("flip_hor", [] { return effect(pfx_flip, [](ps& s) { s.flip_hor = 1; }); });
  add("mirror", [] { return effect(pfx_mirror, [](ps& s) { s.mirror_hor = s.mirror_ver = 1; }); });
  add("strobo_invert", [] {
    return effect(pfx_strobo, [](ps& s) {
      s.strobo = s.strobo_xfd = 1;
      s.strobo_delay = 100;
    });
  });
  add("mirror_smooth", [] { return effect(pfx_mirror_smooth, [](ps& s) { s.mirror_hor_cross = s.mirror_ver_cross = 1; }); });
  add("zoom", [] { return effect(pfx_zoom, [](ps& s) { s.zoom_size = 100; }); });
  for (int step = 1; step <= 7; step += 3)
    add("zoom2x_step" + std::to_string(step), [step] {
      bf.s.zoom2x = bf.s.zoom2x_dir = 1;
      bf.s.zoom2x_mouse = 0;
      return kernel([step] {
        // Written before every call, so the same step is timed whatever the effect leaves in the
        // field.
        bf.s.zoom2x_step = uint8_t(step - 1);
        source_call c = call_of();
        pfx_zoom2x(&c);
      });
    });
  add("offset_kept", [] {
    return effect(pfx_offset, [](ps& s) {
      s.offset = 1;
      s.offset_level = 200;
    });
  });
  add("offset_driven", [] {
    bf.s.offset = 1;
    return kernel([] {
      bf.s.offset_level = bf.s.offset_level == 200 ? 201 : 200;  // a new strength every frame
      source_call c = call_of();
      pfx_offset(&c);
    });
  });
  add("lens", [] { return effect(pfx_lens_twirl, [](ps& s) { s.lens_twirl = 1; }); });
#ifdef LV_BENCH_OPENCV
  auto mat = [] { return cv::Mat(gfx_frame_height, gfx_frame_width, CV_8UC4, bf.frame_ptr); };
  auto out = [] { return cv::Mat(gfx_frame_height, gfx_frame_width, CV_8UC4, bf.out.data()); };
  add("cv_flip_both", [=] {
    return [=] {
      // The header already has the result's size and type, so OpenCV writes into bf.out instead of
      // allocating.
      cv::Mat o = out();
      cv::flip(mat(), o, -1);
    };
  });
  // remap (nearest) on the offset effect's own table at strength 200.
  add("cv_remap_nearest", [=] {
    bf.s.offset = 1;
    bf.s.offset_level = 200;
    source_call first = call_of();
    // One untimed call fills bf.offset, which the loop below reads.
    pfx_offset(&first);
    auto xy = std::make_shared<cv::Mat>(gfx_frame_height, gfx_frame_width, CV_16SC2);
    for (int y = 0; y < gfx_frame_height; ++y)
      for (int x = 0; x < gfx_frame_width; ++x) {
        // Turns a byte offset back into a pixel index: at width 1280, 5132 / 4 = 1283 gives x = 3,
        // y = 1.
        const int32_t p = bf.offset[size_t(y) * gfx_frame_width + x] / 4;
        xy->at<cv::Vec2s>(y, x) = cv::Vec2s(short(p % gfx_frame_width), short(p / gfx_frame_width));
      }
    return kernel([=] {
      cv::Mat o = out();
      cv::remap(mat(), o, *xy, cv::noArray(), cv::INTER_NEAREST);
    });
  });
#endif
  return c;
}

}  // namespace

// cases() is evaluated before bench_main starts, while the buffers are still empty, so it may only
// store makers, not touch frames.
int main(int argc, char** argv) { return bench_main(argc, argv, cases(), setup); }
