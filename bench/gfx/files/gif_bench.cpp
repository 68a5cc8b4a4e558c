// The GIF recorder's per-frame cost (quantizing a frame), the codec's
// encode and decode of one 640 x 480 image, the reader on a comment of
// many one-byte sub-blocks, whose time should grow with the file alone, and
// the picture decoder on a large GIF whose background index is 0 and not 0,
// which should cost about the same.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/base/crt.h"
#include "gfx/files/gif.h"
#include "gfx/files/quantize.h"
#include "gfx/files/stb.h"

namespace {

constexpr int W = 640, H = 480;

// A smooth gradient with some noise: many colours, runs of similar pixels.
std::vector<uint32_t> test_frame() {
  // The fixed seed makes every call return the same pixels, so the quantize, encode and decode
  // benchmarks all work on one image.
  crt_srand(5);
  std::vector<uint32_t> px(static_cast<size_t>(W) * H);
  // Red follows x and green follows y, each reaching 254 at most, while the noise flips only
  // blue's low three bits. At x = 320, y = 240 red and green are 127 and blue is 560 & 255 = 48
  // with 0 to 7 mixed in.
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

// Builds a record of one image block with its own 256-colour palette. The caller owns it and frees
// it with gif_delete, or hands it to written, which does so.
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
  // The palette that came with the image is freed before its pointer is overwritten. The new one
  // has 256 entries to match palette_bits, 2^8.
  gif_delete_palette(b->image->palette);
  b->image->palette = gif_new_palette(256);
  gif_image_alloc_rows(b->image);
  // All 307,200 indices go in through rows[0], which relies on the rows lying back to back in one
  // block. Their allocation must come first, after width and height are set.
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
    // A memory stream's buf and len are only dependable after a flush or close, so the size is
    // read after this and the buffer freed last.
    std::fclose(f);
    state.counters["bytes"] = static_cast<double>(len);
    std::free(buf);
  }
  gif_delete(rec);
}
BENCHMARK(gif_encode_frame)->Unit(benchmark::kMillisecond);

// The file a record makes, the record deleted.
std::vector<uint8_t> written(gif_record* rec) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  gif_write(out, rec);
  std::fclose(out);
  gif_delete(rec);
  std::vector<uint8_t> file(buf, buf + len);
  std::free(buf);
  return file;
}

void gif_decode_frame(benchmark::State& state) {
  std::vector<uint8_t> file = written(quantized_record());
  for (auto _ : state) {
    FILE* f = fmemopen(file.data(), file.size(), "rb");
    gif_record* back = gif_new();
    gif_read(f, back);
    std::fclose(f);
    benchmark::DoNotOptimize(back->block_count);
    gif_delete(back);
  }
}
BENCHMARK(gif_decode_frame)->Unit(benchmark::kMillisecond);

void gif_read_comment_sub_blocks(benchmark::State& state) {
  std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, GIF_INTRO_EXTENSION, 0xFE};
  // Each sub-block is a length byte of 1 and one data byte, so the file is 2n + 17 bytes: 20,017
  // for n = 10000.
  for (int64_t i = 0; i < state.range(0); ++i) file.insert(file.end(), {1, 'A'});
  // The zero length ends the comment's chain of sub-blocks.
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

// One 16384 x 16384 image covering the screen in squares of its four
// colours, each a side of 1024 pixels; the background index is background.
std::vector<uint8_t> squares_gif(int background) {
  constexpr int side = GIF_MAX_SIDE;
  gif_record* rec = gif_new();
  gif_screen* s = rec->screen;
  s->width = s->height = side;
  s->has_global_palette = 1;
  s->palette_bits = 2;
  s->background = background;
  gif_delete_palette(s->palette);
  s->palette = gif_new_palette(4);
  // Entries are four bytes apart with the colour in bytes 1 to 3; i = 3 gives 220, 50, 90.
  for (int i = 0; i < 4; ++i) {
    uint8_t* e = s->palette->entries + i * 4;
    e[1] = uint8_t(40 + 60 * i), e[2] = uint8_t(200 - 50 * i), e[3] = uint8_t(90 * (i & 1));
  }
  gif_block* b = gif_new_block();
  b->introducer = GIF_INTRO_IMAGE;
  b->image = gif_new_image();
  b->image->width = b->image->height = side;
  gif_image_alloc_rows(b->image);
  // The shift by 10 divides by 1024. The pixel at x = 5000, y = 2000 lies in square 4, 1 and gets
  // (4 + 1) & 3 = 1.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) b->image->rows[y][x] = uint8_t(((x >> 10) + (y >> 10)) & 3);
  gif_append_block(rec, b);
  return written(rec);
}

void gif_picture_background(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count, so each
  // file is built once and kept. The argument is also the array index and must be 0 or 1.
  static std::vector<uint8_t> files[2];
  const int background = int(state.range(0));
  std::vector<uint8_t>& file = files[background];
  if (file.empty()) file = squares_gif(background);
  for (auto _ : state) {
    picture pic{};
    if (pic_decode_stb(file.data(), int32_t(file.size()), &pic) != 0) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(pic.pixels);
    std::free(pic.pixels);
  }
  state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(gif_picture_background)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
