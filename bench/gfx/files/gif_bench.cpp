// The GIF recorder's per-frame cost (quantizing a frame), the codec's
// encode and decode of one 640 x 480 image, and the reader on a comment of
// many one-byte sub-blocks, whose time should grow with the file alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/base/crt.h"
#include "gfx/files/gif.h"
#include "gfx/files/quantize.h"

namespace {

constexpr int W = 640, H = 480;

// A smooth gradient with some noise: many colours, runs of similar pixels.
std::vector<uint32_t> test_frame() {
  crt_srand(5);
  std::vector<uint32_t> px(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      px[static_cast<size_t>(y) * W + x] = static_cast<uint32_t>((x * 255 / W) << 16 | (y * 255 / H) << 8 |
                                                                 (((x + y) & 0xFF) ^ (crt_rand() & 7)));
  return px;
}

void wu_quantize_frame(benchmark::State& state) {
  std::vector<uint32_t> px = test_frame();
  std::vector<uint8_t> indices(px.size());
  gif_palette* pal = gif_new_palette(256);
  for (auto _ : state) {
    wu_quantize(px.data(), static_cast<int32_t>(px.size()), indices.data(), pal);
    benchmark::DoNotOptimize(indices.data());
  }
  gif_delete_palette(pal);
}
BENCHMARK(wu_quantize_frame)->Unit(benchmark::kMillisecond);

gif_record* quantized_record() {
  std::vector<uint32_t> px = test_frame();
  gif_record* rec = gif_new();
  rec->screen->width = W;
  rec->screen->height = H;
  rec->screen->color_resolution = 8;
  gif_block* b = gif_new_block();
  b->introducer = GIF_INTRO_IMAGE;
  b->image = gif_new_image();
  b->image->width = W;
  b->image->height = H;
  b->image->has_local_palette = 1;
  b->image->palette_bits = 8;
  gif_delete_palette(b->image->palette);
  b->image->palette = gif_new_palette(256);
  gif_image_alloc_rows(b->image);
  wu_quantize(px.data(), W * H, b->image->rows[0], b->image->palette);
  gif_append_block(rec, b);
  return rec;
}

void gif_encode_frame(benchmark::State& state) {
  gif_record* rec = quantized_record();
  for (auto _ : state) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    gif_write(f, rec);
    std::fclose(f);
    state.counters["bytes"] = static_cast<double>(len);
    std::free(buf);
  }
  gif_delete(rec);
}
BENCHMARK(gif_encode_frame)->Unit(benchmark::kMillisecond);

void gif_decode_frame(benchmark::State& state) {
  gif_record* rec = quantized_record();
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  gif_write(out, rec);
  std::fclose(out);
  gif_delete(rec);
  for (auto _ : state) {
    FILE* f = fmemopen(buf, len, "rb");
    gif_record* back = gif_new();
    gif_read(f, back);
    std::fclose(f);
    benchmark::DoNotOptimize(back->block_count);
    gif_delete(back);
  }
  std::free(buf);
}
BENCHMARK(gif_decode_frame)->Unit(benchmark::kMillisecond);

void gif_read_comment_sub_blocks(benchmark::State& state) {
  std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, GIF_INTRO_EXTENSION, 0xFE};
  for (int64_t i = 0; i < state.range(0); ++i) file.insert(file.end(), {1, 'A'});
  file.insert(file.end(), {0, GIF_TRAILER});
  for (auto _ : state) {
    FILE* f = fmemopen(file.data(), file.size(), "rb");
    gif_record* rec = gif_new();
    gif_read(f, rec);
    std::fclose(f);
    benchmark::DoNotOptimize(rec->block_count);
    gif_delete(rec);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(gif_read_comment_sub_blocks)
    ->Arg(10000)
    ->Arg(49000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
