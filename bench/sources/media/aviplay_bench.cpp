// AVI frame fetching against FFmpeg's bare decode-and-convert loop over the
// same generated clips, a one-frame memcpy, random fetches on a clip with
// key frames every 12 frames, and a repeated index.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "plat/avi_fixture.h"
#include "plat/avi_reader.h"
#include "sources/media/aviplay/avi_read.h"

namespace {

// Also the count behind the items figures and the bound for random indices, so every fetched index
// is 0 to 23.
constexpr int FRAMES = 24;

// The clip of codec and size, written once a run.
const std::string& clip(avi_fixture_codec codec, int w, int h) {
  // Removed when the run ends.
  static struct clips : std::map<std::string, std::string> {
    // Runs at static destruction, after the last benchmark, so one file serves every run that asks
    // for the same key.
    ~clips() {
      for (const auto& [k, path] : *this) unlink(path.c_str());
    }
  } made;
  const std::string key = std::to_string(codec) + "_" + std::to_string(w) + "x" + std::to_string(h);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  // The process id keeps two runs at the same time from writing or unlinking each other's clips.
  const std::string path = "/tmp/lv_aviplay_bench_" + std::to_string(getpid()) + "_" + key + ".avi";
  // There is no benchmark state here to mark as skipped, so a failed write ends the whole program.
  if (!avi_fixture_write(path.c_str(), codec, w, h, FRAMES, 12)) std::abort();
  // A std::map never moves its elements, so references handed out earlier stay valid when another
  // clip is added.
  return made[key] = path;
}

// Opens the clip into r through FFmpeg; false (the benchmark skipped) when
// it cannot.
bool open_clip(benchmark::State& st, avi_reader& r, avi_fixture_codec codec, int w, int h) {
  avi_api = &avi_ffmpeg;
  if (avi_open(clip(codec, w, h).c_str(), &r) == 0) return true;
  st.SkipWithError("open");
  return false;
}

void sequential(benchmark::State& st, avi_fixture_codec codec, int w, int h) {
  avi_reader r;
  if (!open_clip(st, r, codec, w, h)) return;
  // One iteration is a full pass of 24 fetches, so from the second iteration on it begins with a
  // jump back from frame 23 to 0.
  for (auto _ : st)
    for (int n = 0; n < FRAMES; n++) benchmark::DoNotOptimize(avi_get_frame(&r, n));
  st.SetItemsProcessed(st.iterations() * FRAMES);
  avi_read_close(&r);
}

void bare(benchmark::State& st, avi_fixture_codec codec, int w, int h) {
  // Looked up before the loop, which keeps the writing of the clip out of the timing.
  const std::string& p = clip(codec, w, h);
  for (auto _ : st) benchmark::DoNotOptimize(avi_fixture_decode_all(p.c_str()));
  st.SetItemsProcessed(st.iterations() * FRAMES);
}

void BM_FetchSequential(benchmark::State& st) {
  sequential(st, avi_fixture_codec(st.range(0)), int(st.range(1)), int(st.range(2)));
}
void BM_BareLoop(benchmark::State& st) { bare(st, avi_fixture_codec(st.range(0)), int(st.range(1)), int(st.range(2))); }

void sizes(benchmark::internal::Benchmark* b) {
  for (int c : {AVI_FIXTURE_MJPEG, AVI_FIXTURE_MPEG4}) {
    b->Args({c, 1280, 720});
    b->Args({c, 1920, 1080});
  }
  b->ArgNames({"codec", "w", "h"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FetchSequential)->Apply(sizes);
BENCHMARK(BM_BareLoop)->Apply(sizes);

void BM_MemcpyFrame(benchmark::State& st) {
  // The cast comes first so that the product is formed in size_t: 1280 x 720 x 4 = 3,686,400
  // bytes.
  const size_t bytes = size_t(st.range(0)) * st.range(1) * 4;
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_MemcpyFrame)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_FetchRandomGop12(benchmark::State& st) {
  avi_reader r;
  if (!open_clip(st, r, AVI_FIXTURE_MPEG4, 1280, 720)) return;
  // The fixed seed gives the same order of frames in every run, so results can be compared.
  unsigned seed = 1;
  for (auto _ : st) benchmark::DoNotOptimize(avi_get_frame(&r, int32_t(rand_r(&seed) % FRAMES)));
  avi_read_close(&r);
}
BENCHMARK(BM_FetchRandomGop12)->Unit(benchmark::kMillisecond);

void BM_FetchRepeated(benchmark::State& st) {
  avi_reader r;
  if (!open_clip(st, r, AVI_FIXTURE_MJPEG, 1280, 720)) return;
  // This untimed fetch makes frame 5 the last one asked for, so even the first timed call repeats
  // the index.
  avi_get_frame(&r, 5);
  for (auto _ : st) benchmark::DoNotOptimize(avi_get_frame(&r, 5));
  avi_read_close(&r);
}
BENCHMARK(BM_FetchRepeated);

}  // namespace
