// The tone, colour, rearranging and mixing effects single-threaded at
// 1280 x 720 and 1920 x 1080 (bench_cases.h). memcpy of one frame and, where OpenCV is built in, the nearest OpenCV
// operation run as their own cases ("memcpy", "cv_*") for side-by-side
// reading.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/posteffects/bench_cases.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "mixer/modes/fader.h"
#include "posteffects/effects.h"
#include "posteffects/effects/colour.h"
#include "posteffects/effects/planes.h"
#include "posteffects/effects/rearrange.h"
#include "posteffects/effects/tone.h"
#include "posteffects/posteffects.h"

#ifdef LV_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// One set of buffers serves all the cases. The frames passed to engine globals, the fader map and
// the cached overlay point into these vectors, so they have to stay alive while a kernel runs.
struct frames {
  std::vector<uint32_t> a, b, swap, aux, over;
  std::vector<uint8_t> mul, map;
  uint32_t *pa, *pb;
  posteffect_settings s;
  picture overlay;
};
frames fr;

void setup(int w, int h) {
  std::mt19937 rng(7);
  // The count includes one row beyond the picture: 1280 x 721 = 923,120 pixels at the smaller
  // size. The swap and aux frames get the same length.
  const size_t n = bench_frame_fill(w, h, fr.a, rng);
  fr.b = fr.a;
  fr.swap.assign(n, 0);
  fr.aux.assign(n, 0);
  fr.mul.resize(384 * 256);
  gfx_mul_table_build(fr.mul.data());
  gfx_mul_table = fr.mul.data();
  *slot_frame(FRAME_ROLE_WORK, 0) = fr.swap.data();
  *slot_frame(FRAME_ROLE_AUX, 0) = fr.aux.data();
  // Set again for each run, because effects receive the address of pa and can leave it on another
  // buffer.
  fr.pa = fr.a.data();
  fr.pb = fr.b.data();
  // One fader map for the gradient map, one picture half the frame for the overlay.
  fr.map.resize(size_t(w) * h);
  for (auto& v : fr.map) v = uint8_t(rng());
  fadermaps[0].map = picture{PIC_8BIT, w, h, fr.map.data(), nullptr, nullptr, 0};
  fadermap_count = 1;
  fr.over.assign(size_t(w / 2) * (h / 2), 0x00806040);
  fr.overlay = picture{PIC_32BIT, w / 2, h / 2, reinterpret_cast<uint8_t*>(fr.over.data()), nullptr, nullptr, 0};
  // Emptied before the add, since setup runs repeatedly and the overlay list below names entry 0.
  imgcache_reset();
  imgcache_add(&fr.overlay, "bench", "bench");
  pfx.pfx_overlay_list[0] = 0;
  pfx.pfx_overlay_count = 1;
  // Restores the settings, so a level set by an earlier case does not carry over into the next
  // one.
  pfx_settings_defaults(&fr.s, w, h);
}

// An effect through its process function on deck 0.
void effect(void (*process)(source_call*)) {
  source_call c;
  c.slot = 0;
  c.state = &fr.s;
  c.frame = &fr.pa;
  process(&c);
}

std::vector<bench_case> cases() {
  std::vector<bench_case> c;
  auto add = [&](std::string name, bench_kernel f) { bench_add(c, std::move(name), std::move(f)); };
  auto add_made = [&](std::string name, std::function<bench_kernel()> make) { c.push_back({name, make}); };
  add("memcpy", [] { std::memcpy(fr.pb, fr.pa, size_t(gfx_frame_width) * gfx_frame_height * 4); });
  // The table is built before timing starts. The kernel's shared pointer keeps it alive after this
  // function returns.
  add_made("gamma_200", [] {
    auto t = std::make_shared<std::vector<uint8_t>>(256);
    gamma_table_build(t->data(), 200);
    return [t] { frame_through_table(fr.pa, t->data()); };
  });
  add("gamma_effect", [] {
    fr.s.gamma_level = 200;
    effect(pfx_gamma);
  });
  // Works in place, so from the second iteration on the input is its own output and no longer the
  // random frame.
  add("posterize_64", [] { posterize_frame(fr.pa, 64); });
  // The matrix is refilled on each call, so its cost is part of the measured time.
  add("dither_3", [] {
    uint8_t m[256];
    dither_matrix_fill(m, 3);
    dither_frame(fr.pa, m, 3, 30, 0, 0xFFFFFF);
  });
  add("dither_4", [] {
    uint8_t m[256];
    dither_matrix_fill(m, 4);
    dither_frame(fr.pa, m, 4, 30, 0, 0xFFFFFF);
  });
  // t is captured by value because the kernels run long after the loop has ended; t = 0 is
  // labelled "crt_v1".
  for (uint8_t t = 0; t < 3; ++t) add("crt_v" + std::to_string(t + 1), [t] { crt_frame(fr.pa, t); });
  for (uint8_t t : {0, 5, 7}) add("raster_" + std::to_string(t), [t] { raster_frame(fr.pb, fr.pa, t); });
  add("rotate_90", [] { rotate_90_square(fr.pb, fr.pa, 0); });
  add("rgb_split", [] {
    const int32_t off[3][2] = {{5, -3}, {-7, 2}, {11, 4}};
    rgb_split_frame(fr.pb, fr.pa, off);
  });
  add("sharpen", [] { sharpen_frame(fr.pb, fr.pa); });
  add("grad_map_cross", [] {
    fr.s.grad_map_level = 128;
    effect(pfx_grad_map);
  });
  add("overlay_cross", [] {
    fr.s.overlay_level = 128;
    effect(pfx_overlay);
  });
#ifdef LV_BENCH_OPENCV
  // Wraps the frame without copying it. Built inside the kernel, it picks up the current size and
  // pointer.
  auto mat = [] { return cv::Mat(gfx_frame_height, gfx_frame_width, CV_8UC4, fr.pa); };
  auto out = [] { return cv::Mat(gfx_frame_height, gfx_frame_width, CV_8UC4, fr.pb); };
  add_made("cv_lut", [=] {
    auto lut = std::make_shared<cv::Mat>(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i) lut->at<uint8_t>(i) = uint8_t(255 - i);
    return [=] {
      cv::Mat o = out();
      // The output already has the right size and type, so OpenCV writes into pb instead of
      // allocating.
      cv::LUT(mat(), *lut, o);
    };
  });
  add("cv_rotate_square", [=] {
    // Centres a square of side h: at 1280 x 720 the margin is (1280 - 720) / 2 = 280 pixels.
    const int h = gfx_frame_height, m = (gfx_frame_width - h) / 2;
    cv::Mat sq = mat()(cv::Rect(m, 0, h, h));
    cv::Mat o = out()(cv::Rect(m, 0, h, h));
    cv::rotate(sq, o, cv::ROTATE_90_CLOCKWISE);
  });
  add_made("cv_filter2d_sharpen", [=] {
    // The weights sum to 5 - 4 = 1, so flat areas keep their colour.
    auto k = std::make_shared<cv::Mat>((cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0));
    return [=] {
      cv::Mat o = out();
      cv::filter2D(mat(), o, -1, *k);
    };
  });
#endif
  return c;
}

}  // namespace

// cases() only builds closures here; the frames they use do not exist until setup runs.
int main(int argc, char** argv) { return bench_main(argc, argv, cases(), setup); }
