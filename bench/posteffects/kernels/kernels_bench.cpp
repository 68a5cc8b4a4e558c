// The post-effect pixel kernels single-threaded at 1280 x 720 and
// 1920 x 1080. "ns_px" is nanoseconds per frame pixel. memcpy of one frame
// and, where OpenCV is built in, the nearest OpenCV operation on the same
// frame run as their own cases ("memcpy", "cv_*") for side-by-side reading;
// "x_budget" is the time over the 16.7 ms frame budget.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/posteffects/bench_cases.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "posteffects/kernels/blend.h"
#include "posteffects/kernels/blur.h"
#include "posteffects/kernels/difference.h"
#include "posteffects/kernels/median.h"
#include "posteffects/kernels/modulo.h"
#include "posteffects/kernels/pattern_blur.h"
#include "posteffects/kernels/ring_blur.h"
#include "posteffects/kernels/shift.h"
#include "posteffects/kernels/tables.h"
#include "posteffects/kernels/tone.h"
#include "posteffects/kernels/zoom.h"

#ifdef LV_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

struct frames {
  std::vector<uint32_t> a, b, swap, aux;
  std::vector<uint32_t> dark;  // black with the random frame's middle third, as a glow sees a logo
  std::vector<uint8_t> mul;
  uint32_t *pa, *pb;
};
frames fr;

void setup(int w, int h) {
  std::mt19937 rng(7);
  const size_t n = bench_frame_fill(w, h, fr.a, rng);
  fr.b = fr.a;
  std::shuffle(fr.b.begin(), fr.b.end(), rng);
  fr.swap.assign(n, 0);
  fr.aux.assign(n, 0);
  fr.dark.assign(n, 0);
  for (int y = h / 3; y < 2 * h / 3; ++y)
    for (int x = w / 3; x < 2 * w / 3; ++x) fr.dark[size_t(y) * w + x] = fr.a[size_t(y) * w + x];
  fr.mul.resize(384 * 256);
  gfx_mul_table_build(fr.mul.data());
  gfx_mul_table = fr.mul.data();
  *slot_frame(FRAME_ROLE_WORK, 0) = fr.swap.data();
  *slot_frame(FRAME_ROLE_AUX, 0) = fr.aux.data();
  fr.pa = fr.a.data();
  fr.pb = fr.b.data();
  if (!pfx_diff_table) diff_table_init();
}

std::vector<bench_case> cases() {
  std::vector<bench_case> c;
  auto add = [&](std::string name, bench_kernel f) { bench_add(c, std::move(name), std::move(f)); };
  add("memcpy", [] { std::memcpy(fr.pb, fr.pa, size_t(gfx_frame_width) * gfx_frame_height * 4); });
  for (int s = 1; s <= 6; ++s) add("blur_" + std::to_string(s), [s] { blur_apply(&fr.pa, 0, s); });
  add("frame_box_average", [] { frame_box_average(fr.pa, fr.pb); });
  for (int n : {3, 33, 255}) {
    add("blur_horizontal_" + std::to_string(n), [n] { blur_horizontal(&fr.pa, uint8_t(n), 0); });
    add("blur_vertical_" + std::to_string(n), [n] { blur_vertical(&fr.pa, uint8_t(n), 0); });
    add("blur_gausian_" + std::to_string(n), [n] { blur_gausian(&fr.pa, uint8_t(n), 0); });
  }
  // The ring blurs, luma pixel and pixelation see the random frame every
  // time (their own output would smooth it into an easier case): the swap
  // is undone, and the pixelation works on a fresh copy (a memcpy counted in).
  auto fresh_swap = [&](std::string name, void (*k)(uint32_t**, int, int32_t, int32_t), int32_t mode, int32_t size) {
    add(std::move(name), [=] {
      uint32_t* p = fr.pa;
      k(&p, 0, mode, size);
      *slot_frame(FRAME_ROLE_WORK, 0) = p;
    });
  };
  fresh_swap("luma_blur_32", luma_blur_apply, 0, 32);
  add("luma_blur_dark_64", [] {
    uint32_t* p = fr.dark.data();
    luma_blur_apply(&p, 0, 0, 64);
    *slot_frame(FRAME_ROLE_WORK, 0) = p;
  });
  fresh_swap("luma_blur_rgb_32", luma_blur_rgb, 0, 32);
  fresh_swap("emboss_blur_32", [](uint32_t** f, int d, int32_t, int32_t n) { emboss_blur_kernel(f, d, n); }, 0, 32);
  auto fresh_copy = [] {
    std::memcpy(fr.pb, fr.pa, size_t(gfx_frame_width) * gfx_frame_height * 4);
    return fr.pb;
  };
  add("pixelate_interpol_20", [=] { pixelate_interpol_kernel(fresh_copy(), 20); });
  add("pixelate_block_20", [=] {
    pixelate_block(reinterpret_cast<uint8_t*>(fresh_copy()) + 1, gfx_frame_width, gfx_frame_height, 20);
  });
  add("difference_rgb", [] { difference_rgb(fr.pb, 0, fr.pa); });
  add("difference_gray", [] { difference_gray(fr.pb, 1, fr.pa); });
  fresh_swap("luma_pixel_luma_32", luma_pixel_luma, 0, 32);
  fresh_swap("luma_pixel_rgb_32", luma_pixel_rgb, 0, 32);
  add("frame_shift", [] { frame_shift(fr.pb, fr.pa, 17, 9); });
  // Neither may feed on its own output: modulo wears a frame down to zeros
  // and anaglyph's to black. modulo runs on a fresh copy (a memcpy is
  // counted in); anaglyph's swap is undone.
  add("modulo", [] {
    std::memcpy(fr.pb, fr.pa, size_t(gfx_frame_width) * gfx_frame_height * 4);
    modulo_kernel(fr.pb, 1);
  });
  add("anaglyph_160", [] {
    uint32_t* p = fr.pa;
    anaglyph_kernel(&p, 0, 160);
    *slot_frame(FRAME_ROLE_WORK, 0) = p;
  });
  add("hue_rotate", [] { hue_rotate(fr.pa, 200, -1); });
  add("frame_negate", [] { frame_negate(fr.pa); });
  add("tile_seam_blend_64", [] { tile_seam_blend(fr.pa, 64); });
  for (int r : {1, 32, 127}) {
    add("median_hor_" + std::to_string(r), [r] { median_kernel(fr.pb, fr.pa, r, 0); });
    add("median_ver_" + std::to_string(r), [r] { median_kernel(fr.pb, fr.pa, r, 1); });
  }
  add("pixel_sort_rgb", [] { pixel_sort_kernel(fr.pa, 0); });
  add("pixel_sort_gray", [] { pixel_sort_kernel(fr.pa, 2); });
  for (int m : {0, 100, -1})
    add("zoom_lanczos_" + std::string(m < 0 ? "max" : std::to_string(m)),
        [m] { pfx_zoom_lanczos(fr.pb, fr.pa, m < 0 ? gfx_frame_width / 2 - 5 : m, 0); });
  for (uint8_t mode = 0; mode < 10; ++mode) add("pfx_blend_" + std::to_string(mode), [mode] { pfx_blend(&fr.pa, &fr.pb, 128, mode, 0); });
#ifdef LV_BENCH_OPENCV
  auto mat = [] { return cv::Mat(gfx_frame_height, gfx_frame_width, CV_8UC4, fr.pa); };
  auto out = [] { return cv::Mat(gfx_frame_height, gfx_frame_width, CV_8UC4, fr.pb); };
  for (int m : {0, 100, -1})
    add("cv_resize_" + std::string(m < 0 ? "max" : std::to_string(m)), [=] {
      const zoom_window z = pfx_zoom_window(m < 0 ? gfx_frame_width / 2 - 5 : m);
      cv::Mat o = out();
      cv::resize(mat()(cv::Rect(z.x, z.y, z.w, z.h)), o, o.size(), 0, 0, cv::INTER_LANCZOS4);
    });
  for (int r : {1, 32, 127})
    add("cv_median_" + std::to_string(r), [=] {
      cv::Mat o = out();
      cv::medianBlur(mat(), o, 2 * r + 1);
    });
  add("cv_sort_rgb", [] {
    cv::Mat m(gfx_frame_height, gfx_frame_width, CV_32SC1, fr.pa), o(gfx_frame_height, gfx_frame_width, CV_32SC1, fr.pb);
    cv::sort(m, o, cv::SORT_EVERY_ROW | cv::SORT_ASCENDING);
  });
  add("cv_sort_gray", [] {
    cv::Mat m(gfx_frame_height, gfx_frame_width * 4, CV_8UC1, fr.pa), o(gfx_frame_height, gfx_frame_width * 4, CV_8UC1, fr.pb);
    cv::sort(m, o, cv::SORT_EVERY_ROW | cv::SORT_ASCENDING);
  });
  for (int n : {3, 33, 255}) {
    add("cv_blur_h_" + std::to_string(n), [=] { cv::Mat o = out(); cv::blur(mat(), o, cv::Size(n, 1)); });
    add("cv_blur_v_" + std::to_string(n), [=] { cv::Mat o = out(); cv::blur(mat(), o, cv::Size(1, n)); });
    add("cv_blur_hv_" + std::to_string(n), [=] { cv::Mat o = out(); cv::blur(mat(), o, cv::Size(n, n)); });
  }
#endif
  return c;
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, cases(), setup); }
