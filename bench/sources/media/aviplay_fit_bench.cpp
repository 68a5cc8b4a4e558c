// The aviplay render's fit of a decoded frame into the deck's frame: a
// 1920 x 1080 clip through its stretch map into 1280 x 720 and row by row
// into 1920 x 1080, and a half-width clip doubled, beside a memcpy of one
// output frame and pixman's nearest scale between the same sizes; and the
// whole render of a deck over the fake reader at 1280 x 720, beside the
// fake's own fetch (it writes every pixel of the clip frame).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "plat/avi_reader.h"
#include "sources/media/aviplay/avi_read.h"
#include "sources/media/aviplay/aviplay.h"

namespace {

struct sizes {
  int32_t w, h, W, H;
};

void frame_size(int32_t W, int32_t H) {
  gfx_frame_width = W;
  gfx_frame_height = H;
}

// A decoded frame of every pixel's own value, bottom-up.
std::vector<uint32_t> decoded(int32_t w, int32_t h) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (size_t i = 0; i < px.size(); i++) px[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
  return px;
}

void BM_aviplay_fit(benchmark::State& st) {
  const sizes s{int32_t(st.range(0)), int32_t(st.range(1)), int32_t(st.range(2)), int32_t(st.range(3))};
  frame_size(s.W, s.H);
  avi_clip c{};
  c.width = s.w;
  c.height = s.h;
  const std::shared_ptr<int32_t[]> map = avi_stretch_map(s.w, s.h, s.W, s.H, false, false);
  const std::vector<uint32_t> src = decoded(s.w, s.h);
  std::vector<uint32_t> out(size_t(s.W) * s.H);
  for (auto _ : st) {
    aviplay_fit(out.data(), src.data(), c, map.get());
    benchmark::ClobberMemory();
  }
  st.SetLabel(map ? "stretch map" : s.w == s.W / 2 ? "doubled" : "rows");
  st.SetBytesProcessed(int64_t(st.iterations()) * s.W * s.H * 4);
}

void BM_aviplay_frame_memcpy(benchmark::State& st) {
  const size_t n = size_t(st.range(2)) * st.range(3);
  std::vector<uint32_t> a(n, 1), b(n);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), n * 4);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(n) * 4);
}

void BM_aviplay_pixman_nearest(benchmark::State& st) {
  const sizes s{int32_t(st.range(0)), int32_t(st.range(1)), int32_t(st.range(2)), int32_t(st.range(3))};
  std::vector<uint32_t> src = decoded(s.w, s.h), out(size_t(s.W) * s.H);
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_x8r8g8b8, s.w, s.h, src.data(), s.w * 4);
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, s.W, s.H, out.data(), s.W * 4);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_int_to_fixed(s.w) / s.W, pixman_int_to_fixed(s.h) / s.H);
  pixman_image_set_transform(from, &t);
  pixman_image_set_filter(from, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : st) {
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, s.W, s.H);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(from);
  pixman_image_unref(to);
  st.SetBytesProcessed(int64_t(st.iterations()) * s.W * s.H * 4);
}

void fit_sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "W", "H"});
  b->Args({1920, 1080, 1280, 720});
  b->Args({1920, 1080, 1920, 1080});
  b->Args({640, 360, 1280, 720});
  b->Args({960, 540, 1920, 1080});
}

// The fake reader with "bench.avi", a clip of 1,000 w x h frames.
void fake_clip(int64_t w, int64_t h) {
  avi_api = &avi_fake;
  avi_fake_reset();
  avi_fake_clip fc;
  fc.info.width = int32_t(w);
  fc.info.height = int32_t(h);
  fc.info.length = 1000;
  avi_fake_files.clips["bench.avi"] = fc;
}

// One deck's render (fetch from the fake, fit, copy to its last frame)
// against the 16.7 ms frame budget.
void BM_aviplay_render(benchmark::State& st) {
  frame_size(int32_t(st.range(0)), int32_t(st.range(1)));
  if (gfx_frames_alloc() != 0) {
    st.SkipWithError("frames");
    return;
  }
  aviplay_reset();
  fake_clip(st.range(2), st.range(3));
  avi_clip& c = avi_clip_table[avi_clip_count++];
  std::strcpy(c.path, "bench.avi");
  c.loop = 1;
  c.start_frame = c.end_frame = c.start_time = c.end_time = -1;
  aviplay_state deck{};
  deck.clip = -1;
  std::vector<uint32_t> out(size_t(gfx_frame_width) * (gfx_frame_height + 1));
  uint32_t* frame = out.data();
  source_call rec;
  rec.state = &deck;
  rec.frame = &frame;
  avi_clip_open(&rec, 0);
  int32_t n = 0;
  for (auto _ : st) {
    deck.frame = n++ % 1000;
    src_aviplay(MSG_RENDER, &rec);
  }
  // The share of the frame budget one render takes.
  st.counters["of_budget"] = benchmark::Counter(double(st.iterations()) * 16.7e-3,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  avi_clip_release(&rec);
  aviplay_reset();
  gfx_frames_free();
}

// The fake reader's own share of a render: one fetch of a clip frame.
void BM_aviplay_fake_fetch(benchmark::State& st) {
  fake_clip(st.range(0), st.range(1));
  avi_reader r{};
  if (avi_open("bench.avi", &r) != 0) {
    st.SkipWithError("open");
    return;
  }
  int32_t n = 0;
  for (auto _ : st) benchmark::DoNotOptimize(avi_get_frame(&r, n++ % 1000));
  avi_read_close(&r);
}

}  // namespace

BENCHMARK(BM_aviplay_fake_fetch)->ArgNames({"w", "h"})->Args({1920, 1080})->Args({640, 360});
BENCHMARK(BM_aviplay_fit)->Apply(fit_sizes);
BENCHMARK(BM_aviplay_frame_memcpy)->Apply(fit_sizes);
BENCHMARK(BM_aviplay_pixman_nearest)->Apply(fit_sizes);
BENCHMARK(BM_aviplay_render)->ArgNames({"W", "H", "w", "h"})->Args({1280, 720, 1920, 1080})->Args({1280, 720, 640, 360});
