// The GL stage on Mesa's llvmpipe through EGL (no GPU here: indicative
// only). A whole present with its 1 ms sleep, the pass without the sleep
// against the 16.7 ms frame budget, and the two processor-side copies
// beside memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gfx/gl/renderer_cpu.h"
#include "gfx/gl/glgpu.h"
#include "gfx/picture.h"
#include "mixer/control/shaders.h"

namespace {

const char* const PASS_SHADER =
    "uniform sampler2D image;uniform vec2 iResolution;"
    "void main(void){gl_FragColor=texture2D(image,gl_FragCoord.xy/iResolution.xy);}";

constexpr double FRAME_BUDGET_S = 1.0 / 60;

// Opens the stage at the benchmark's size with a pass-through shader and a
// primed pair of buffers; false (and the benchmark skipped) without EGL.
bool open_stage(benchmark::State& state, std::vector<uint32_t>& frame) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  glgpu_reset();
  std::memset(&shader_mix_state, 0, sizeof shader_mix_state);
  shader_mix_state.on = 1;
  shader_mix_state.mix_level = 255;
  gfx_frame_width = w;
  gfx_frame_height = h;
  glgpu.backend = &glctx_egl;
  if (!gl_output_init(w, h)) {
    state.SkipWithError("no EGL display");
    return false;
  }
  glgpu_compile(0, PASS_SHADER);
  frame.assign(size_t(w) * size_t(h), 0);
  gl_readback_frame(frame.data());
  std::mt19937 rng(7);
  for (auto& p : frame) p = uint32_t(rng());
  return true;
}

void frame_counters(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  state.counters["of_frame_budget"] = benchmark::Counter(double(state.iterations()) * FRAME_BUDGET_S,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void gl_present_whole(benchmark::State& state) {
  std::vector<uint32_t> frame;
  if (!open_stage(state, frame)) return;
  for (auto _ : state) {
    gl_present(0, 0, frame.data(), 0);
    benchmark::DoNotOptimize(frame.data());
  }
  frame_counters(state);
  glgpu_reset();
}

// The pass alone: gl_present without its 1 ms sleep and the swap; below
// level 255 with the cross blend and cross-fade the show's scenes use.
void gl_draw_pass(benchmark::State& state) {
  std::vector<uint32_t> frame;
  if (!open_stage(state, frame)) return;
  shader_mix_state.mix_level = int32_t(state.range(2));
  for (auto _ : state) {
    gl_draw_frame(0, frame.data(), 0);
    benchmark::DoNotOptimize(frame.data());
  }
  frame_counters(state);
  glgpu_reset();
}

// The show's shaders (data/show/shaders), read from the source tree or from
// the folder LV_SHOW_SHADERS names (to weigh another version of them in the
// same run).
std::string show_shader(const char* name) {
  const char* dir = std::getenv("LV_SHOW_SHADERS");
  std::ifstream in(std::string(dir ? dir : LV_SHOW_SHADER_DIR) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compiles the show's shader into slot 0; false (and the benchmark
// skipped) when its file cannot be read.
bool compile_show_shader(benchmark::State& state, const char* name) {
  const std::string text = show_shader(name);
  if (text.empty()) {
    state.SkipWithError("no show shader");
    return false;
  }
  glgpu_compile(0, text.c_str());
  return true;
}

double thread_cpu_s() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The show's shader scene: the ripple shader at mix level 200, and between
// two passes the rest of an engine frame, stood in for by range(2) copies of
// the frame on the calling thread. "engine_cpu_ms" is the calling thread's
// processor time a frame, "renderer_cpu_ms" that of the renderer's threads;
// the wall time beyond their sum shared over the cores is waiting.
void gl_shader_scene(benchmark::State& state) {
  std::vector<uint32_t> frame;
  if (!open_stage(state, frame)) return;
  if (!compile_show_shader(state, "ripple.frag")) return;
  shader_mix_state.mix_level = 200;
  std::vector<uint32_t> work(frame.size());
  const int copies = int(state.range(2));
  const double cpu0 = thread_cpu_s(), renderer0 = renderer_cpu_ms();
  int32_t t = 0;
  for (auto _ : state) {
    gl_draw_frame(t += 40, frame.data(), 0);
    for (int k = 0; k < copies; k++) {
      std::memcpy(work.data(), frame.data(), frame.size() * 4);
      benchmark::DoNotOptimize(work.data());
    }
  }
  state.counters["engine_cpu_ms"] = (thread_cpu_s() - cpu0) * 1e3 / double(state.iterations());
  state.counters["renderer_cpu_ms"] = (renderer_cpu_ms() - renderer0) / double(state.iterations());
  frame_counters(state);
  glgpu_reset();
}

// The first pass of a shader scene in a fresh stage, primed and with the
// show's ripple compiled as the start-up leaves them: what the frame that
// switches the stage on pays beyond a steady pass. Manual time: that pass
// alone, each iteration in a stage of its own.
void gl_first_pass(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint32_t> frame;
    if (!open_stage(state, frame) || !compile_show_shader(state, "ripple.frag")) return;
    shader_mix_state.mix_level = 200;
    const auto start = std::chrono::steady_clock::now();
    gl_draw_frame(40, frame.data(), 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    glgpu_reset();
  }
}

// A shader that only writes its coordinates: the renderer's cost of a pass
// with no texture and next to no arithmetic.
const char* const COORD_SHADER =
    "uniform vec2 iResolution;"
    "void main(void){gl_FragColor=vec4(gl_FragCoord.xy/iResolution.xy,0.5,1.0);}";

// The software renderer's drawing of one whole-frame pass and nothing else:
// the draw, then a one-pixel read that waits for it. range(2) picks the
// shader: 0 writes its coordinates, 1 passes the frame through, 2-4 are the
// show's ripple, glow and scan lines. With Mesa's llvmpipe this is what the stage costs a frame
// of a shader scene before the engine does any work of its own:
// "renderer_cpu_ms" is the renderer's threads' processor time a pass.
void gl_renderer_draw(benchmark::State& state) {
  std::vector<uint32_t> frame;
  if (!open_stage(state, frame)) return;
  const int64_t pick = state.range(2);
  if (pick < 2) glgpu_compile(0, pick ? PASS_SHADER : COORD_SHADER);
  else if (!compile_show_shader(state, pick == 2 ? "ripple.frag" : pick == 3 ? "bloom.frag" : "scan.frag")) return;
  shader_mix_state.param[0] = 40;  // iParam.x as the show's list sets it for the ripple
  shader_mix_state.mix_level = 200;
  gl_draw_frame(40, frame.data(), 0);  // program, uniforms, texture and framebuffer set as a pass sets them
  const gl_base_api& gl = gl_window.gl;
  uint32_t pixel = 0;
  gl.ReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
  const double renderer0 = renderer_cpu_ms();
  for (auto _ : state) {
    gl.Rects(-1, -1, 1, 1);
    gl.ReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
    benchmark::DoNotOptimize(pixel);
  }
  state.counters["renderer_cpu_ms"] = (renderer_cpu_ms() - renderer0) / double(state.iterations());
  frame_counters(state);
  glgpu_reset();
}

// The frame into the orphaned, mapped unpack buffer. Only the copy is
// timed: orphaning and mapping are the driver's work.
void copy_into_unpack(benchmark::State& state) {
  std::vector<uint32_t> frame;
  if (!open_stage(state, frame)) return;
  const gl_buffer_api& b = glgpu.buf;
  b.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, glgpu.unpack[0]);
  for (auto _ : state) {
    state.PauseTiming();
    b.BufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, glgpu.frame_bytes, nullptr, GL_STREAM_DRAW_ARB);
    void* p = b.MapBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, GL_WRITE_ONLY_ARB);
    state.ResumeTiming();
    std::memcpy(p, frame.data(), size_t(glgpu.frame_bytes));
    benchmark::ClobberMemory();
    state.PauseTiming();
    b.UnmapBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB);
    state.ResumeTiming();
  }
  b.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0);
  state.SetBytesProcessed(int64_t(state.iterations()) * glgpu.frame_bytes);
  glgpu_reset();
}

// The mapped pack buffer into the frame; only the copy is timed.
void copy_from_pack(benchmark::State& state) {
  std::vector<uint32_t> frame;
  if (!open_stage(state, frame)) return;
  const gl_buffer_api& b = glgpu.buf;
  b.BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, glgpu.pack[0]);
  gl_window.gl.ReadPixels(0, 0, glgpu.width, glgpu.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    const void* p = b.MapBufferARB(GL_PIXEL_PACK_BUFFER_ARB, GL_READ_ONLY_ARB);
    state.ResumeTiming();
    std::memcpy(frame.data(), p, size_t(glgpu.frame_bytes));
    benchmark::DoNotOptimize(frame.data());
    state.PauseTiming();
    b.UnmapBufferARB(GL_PIXEL_PACK_BUFFER_ARB);
    state.ResumeTiming();
  }
  b.BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
  state.SetBytesProcessed(int64_t(state.iterations()) * glgpu.frame_bytes);
  glgpu_reset();
}

void memcpy_frame(benchmark::State& state) {
  const size_t n = size_t(state.range(0)) * size_t(state.range(1));
  std::vector<uint32_t> a(n, 1), b(n, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * 4);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 4);
}

#define SIZES Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)
BENCHMARK(gl_present_whole)->SIZES->UseRealTime();
BENCHMARK(gl_draw_pass)
    ->Args({1280, 720, 255})->Args({1920, 1080, 255})->Args({1280, 720, 200})->Args({1920, 1080, 200})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gl_shader_scene)
    ->Args({1280, 720, 0})->Args({1920, 1080, 0})->Args({1280, 720, 16})->Args({1920, 1080, 16})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gl_first_pass)
    ->Args({1280, 720})->Args({1920, 1080})
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(gl_renderer_draw)
    ->Args({1280, 720, 0})->Args({1280, 720, 1})->Args({1280, 720, 2})->Args({1280, 720, 3})->Args({1280, 720, 4})
    ->Args({1920, 1080, 0})->Args({1920, 1080, 1})->Args({1920, 1080, 2})->Args({1920, 1080, 3})
    ->Args({1920, 1080, 4})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copy_into_unpack)->SIZES;
BENCHMARK(copy_from_pack)->SIZES;
BENCHMARK(memcpy_frame)->SIZES;
#undef SIZES

}  // namespace
