// The capture converters at 1280 x 720 and 1920 x 1080 beside a memcpy of
// the destination's bytes and libswscale's conversion of the same frame,
// and the general path's render of a captured frame into the output.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "plat/capture.h"
#include "plat/yuv_swscale.h"
#include "sources/media/capture/capture.h"
#include "sources/media/capture/convert.h"

namespace {

// Converters by index: YUYV, UYVY, I420, RGB24, RGB555.
struct format {
  const char* name;
  // The pair selects the converter; bits alone tells rgb24 from rgb555, which share code 0.
  int32_t code, bits;
};
// The position is the benchmarks' first argument. BM_capture_render_map relies on YUYV being entry
// 0, and sizes() counts five entries by hand.
constexpr format formats[] = {{"yuyv", 1, 16}, {"uyvy", 3, 16}, {"i420", 2, 12}, {"rgb24", 0, 24}, {"rgb555", 0, 16}};

std::vector<uint8_t> source_frame(int32_t w, int32_t h, const format& f) {
  std::vector<uint8_t> b(size_t(capture_frame_bytes(f.code, f.bits, w, h)) + 64);
  // The product is taken before the shift, and the cast keeps bits 13 to 20 of it: byte 0 is 0,
  // byte 1 is 2654435761 >> 13 = 324027, cut to 187.
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 2654435761u >> 13);
  return b;
}

// Each entry of formats meets just one of these conditions; any other pair would leave dst
// untouched. The last argument of the 4:2:2 call is true for UYVY.
void convert(const format& f, const uint8_t* src, uint8_t* dst, int32_t w, int32_t h) {
  if (f.code == 1 || f.code == 3) yuv422_to_rgb32(src, dst, w, h, f.code == 3);
  if (f.code == 2) i420_to_rgb32(src, dst, w, h);
  if (f.code == 0 && f.bits == 24) rgb24_to_rgb32(src, dst, w * h);
  if (f.code == 0 && f.bits == 16) rgb16_to_rgb32(src, dst, w * h);
}

void BM_capture_convert(benchmark::State& st) {
  const format& f = formats[st.range(0)];
  const int32_t w = int32_t(st.range(1)), h = int32_t(st.range(2));
  // Done ahead of the loop so that building the tables is not timed.
  yuv_tables_init();
  const std::vector<uint8_t> src = source_frame(w, h, f);
  std::vector<uint8_t> dst(size_t(w) * h * 4);
  for (auto _ : st) {
    convert(f, src.data(), dst.data(), w, h);
    benchmark::ClobberMemory();
  }
  st.SetLabel(f.name);
  // Counts the 32-bit output, not the source, so formats of different depth compare directly with
  // each other and with the memcpy.
  st.SetBytesProcessed(int64_t(st.iterations()) * w * h * 4);
}

void BM_capture_swscale(benchmark::State& st) {
  const format& f = formats[st.range(0)];
  const int32_t w = int32_t(st.range(1)), h = int32_t(st.range(2));
  const std::vector<uint8_t> src = source_frame(w, h, f);
  std::vector<uint8_t> dst(size_t(w) * h * 4);
  for (auto _ : st) {
    if (swscale_to_bgr32(src.data(), dst.data(), w, h, f.code, f.bits) != 0) {
      st.SkipWithError("libswscale refused the conversion");
      break;
    }
    benchmark::ClobberMemory();
  }
  // Outside the loop, so it is not timed, and reached after a refused conversion too, because the
  // break only leaves the loop.
  swscale_release();
  st.SetLabel(std::string("libswscale ") + f.name);
  st.SetBytesProcessed(int64_t(st.iterations()) * w * h * 4);
}

void BM_capture_frame_memcpy(benchmark::State& st) {
  // Argument 0, the format index, is ignored here; the size sits in arguments 1 and 2 as in the
  // converter runs.
  const size_t n = size_t(st.range(1)) * st.range(2) * 4;
  std::vector<uint8_t> a(n, 1), b(n);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(n));
}

// A 640 x 480 YUYV device through the offset map into the output frame.
void BM_capture_render_map(benchmark::State& st) {
  const int32_t W = int32_t(st.range(1)), H = int32_t(st.range(2));
  gfx_frame_width = W, gfx_frame_height = H;
  capture_api = &capture_fake;
  capture_fake_reset();
  // Set before the load and attach messages below; 16 bits with code 1 matches formats[0], from
  // which the pushed frame is made.
  capture_fake_device.format = {640, 480, 16, 1, 0};
  source_call rec;
  src_capture(MSG_LOAD, &rec);
  src_capture(MSG_ATTACH, &rec);
  // Copied after both messages, so the deck starts from whatever they left in the template.
  capture_state deck = capture.templ;
  const std::vector<uint8_t> frame = source_frame(640, 480, formats[0]);
  // Pushed once, before the loop: no new frame arrives between the timed renders.
  capture_fake_push(frame.data(), uint32_t(frame.size()));
  // One row more than the visible frame.
  std::vector<uint32_t> out(size_t(W) * (H + 1));
  uint32_t* fp = out.data();
  source_call r;
  r.state = &deck;
  r.frame = &fp;
  for (auto _ : st) {
    src_capture(MSG_RENDER, &r);
    benchmark::ClobberMemory();
  }
  capture_reset();
  st.SetBytesProcessed(int64_t(st.iterations()) * W * H * 4);
}

// With all_formats the five formats at two sizes give 10 runs; without it only index 0 is passed,
// giving 2.
void sizes(benchmark::internal::Benchmark* b, bool all_formats) {
  for (int64_t f = 0; f < (all_formats ? 5 : 1); ++f)
    for (auto [w, h] : {std::pair<int64_t, int64_t>{1280, 720}, {1920, 1080}}) b->Args({f, w, h});
}

// Apply hands over just the benchmark, so a lambda supplies the second argument of sizes().
BENCHMARK(BM_capture_convert)->Apply([](auto* b) { sizes(b, true); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_capture_swscale)->Apply([](auto* b) { sizes(b, true); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_capture_frame_memcpy)->Apply([](auto* b) { sizes(b, false); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_capture_render_map)->Apply([](auto* b) { sizes(b, false); })->Unit(benchmark::kMillisecond);

}  // namespace
