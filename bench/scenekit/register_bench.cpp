// The register scene on llvmpipe through EGL (no GPU here: indicative
// only), against the 16.7 ms frame budget: the read-back at two sizes with
// its ratio to a memcpy of the same bytes timed in the same iterations; a
// whole fx 5 frame over a 100-triangle mesh; fx 9's 9,261 copies of a 100-
// and a 1,000-triangle mesh with the share of the frame that its 37,044
// uniform look-ups by name take.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/scenekit/bench_quiet.h"
#include "scenekit/glinit.h"
#include "scenekit/register/register_scene.h"

// Measures the cost of the register scene's read-back and frames on a live GL context. Apart from
// the plain memcpy baseline, each benchmark opens a scene_stage before other GL work; the two
// frame benchmarks then load the program and mesh for their effect and loop over register_render.
// Shaders and meshes pass through temporary files because the loaders take paths. The stage's
// destructor closes the context, also on the early return after a failed open.
bool bench_stage_open(int width, int height);
void bench_stage_close();

namespace {

constexpr double FRAME_BUDGET_S = 1.0 / 60;
using clock_type = std::chrono::steady_clock;

std::filesystem::path bench_dir() {
  auto d = std::filesystem::temp_directory_path() / ("lv_register_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

// A strip of n triangles across a unit square, one group.
std::string strip_mesh(int n) {
  const std::string path = (bench_dir() / ("strip" + std::to_string(n) + ".obj")).string();
  std::ofstream f(path);
  // A column is two triangles, so n should be even and at least 2: 100 gives 50 columns, 102
  // vertices and 100 faces.
  const int columns = n / 2;
  for (int i = 0; i <= columns; ++i) {
    const float x = -0.5f + float(i) / float(columns);
    f << "v " << x << " -0.5 0\nv " << x << " 0.5 0.1\n";
  }
  f << "o strip\n";
  for (int i = 0; i < columns; ++i) {
    // OBJ indices start at 1, so column i has its lower vertex at 2i + 1 and its upper one at 2i +
    // 2. For i = 0 the faces are 1 3 2 and 2 3 4, sharing the edge 2-3.
    const int a = 2 * i + 1;
    f << "f " << a << ' ' << a + 2 << ' ' << a + 1 << "\nf " << a + 1 << ' ' << a + 2 << ' ' << a + 3 << '\n';
  }
  return path;
}

// The order matters: register_lattice_frame looks up entries 2 to 5 once a copy and entries 0 and
// 1 once a frame.
const char* const UNIFORM_NAMES[] = {"ttime", "_dat_x", "ttimebeat", "Slider0", "Slider1", "fog"};

struct scene_stage {
  std::unique_ptr<register_scene> scene;
  bool open(benchmark::State& state, int w, int h) {
    // The GL set-up needs a context, hence the order of the test. On false the run is marked as
    // skipped and scene is still null, so the caller must return.
    if (!bench_stage_open(16, 16) || !scenekit_gl_init()) {
      state.SkipWithError("no EGL display");
      return false;
    }
    register_reset();
    scene = std::make_unique<register_scene>();
    scene->width = w;
    scene->height = h;
    fbo_create(*scene);
    return true;
  }
  // A program in slot that reads every uniform the passes set.
  void program(int32_t slot) {
    const auto dir = bench_dir();
    std::ofstream(dir / "v.glsl") << "#version 120\nvoid main(){gl_Position=ftransform();}\n";
    std::ofstream f(dir / "f.glsl");
    f << "#version 120\n";
    for (const char* n : UNIFORM_NAMES) f << "uniform float " << n << ";\n";
    // The colour uses all the uniforms, since a GLSL compiler may drop an unused one and its
    // location would then be -1.
    f << "void main(){gl_FragColor=vec4(fract(ttime+_dat_x+ttimebeat+Slider0+Slider1+fog),0.75,0.0,1.0);}\n";
    // Closing flushes the buffered text, so the compile reads a complete file.
    f.close();
    quietly([&] {
      shader_compile_link(scene->programs, (dir / "v.glsl").c_str(), (dir / "f.glsl").c_str(), slot);
    });
  }
  void mesh(int index, int triangles) {
    const std::string path = strip_mesh(triangles);
    quietly([&] { objmesh_load(scene->meshes[index], path, false); });
  }
  ~scene_stage() {
    // The scene goes first, while its destructor still has a context to work with.
    scene.reset();
    bench_stage_close();
    scenekit_gl_reset();
    register_reset();
  }
};

double seconds(clock_type::duration d) { return std::chrono::duration<double>(d).count(); }

void frame_counters(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  // An inverted rate comes out as time / (iterations x budget): 100 iterations in 0.5 s against
  // 100 / 60 = 1.667 s read 0.3. Call this after the loop, when the iteration count is final.
  state.counters["of_frame_budget"] = benchmark::Counter(double(state.iterations()) * FRAME_BUDGET_S,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void register_readback(benchmark::State& state) {
  scene_stage st;
  const int w = int(state.range(0)), h = int(state.range(1));
  if (!st.open(state, w, h)) return;
  fbo_bind(*st.scene);
  glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
  glClear(GL_COLOR_BUFFER_BIT);
  const size_t bytes = size_t(w) * size_t(h) * 4;
  std::vector<uint8_t> copy(bytes);
  double readback_s = 0, memcpy_s = 0;
  for (auto _ : state) {
    const auto a = clock_type::now();
    fbo_readback(*st.scene, 0);
    const auto b = clock_type::now();
    // The memcpy stays out of the benchmark's own time; only memcpy_s records it.
    state.PauseTiming();
    const auto c = clock_type::now();
    std::memcpy(copy.data(), st.scene->readback[0].get(), bytes);
    benchmark::DoNotOptimize(copy.data());
    const auto d = clock_type::now();
    readback_s += seconds(b - a);
    memcpy_s += seconds(d - c);
    state.ResumeTiming();
  }
  frame_counters(state);
  state.counters["x_memcpy"] = memcpy_s > 0 ? readback_s / memcpy_s : 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(register_readback)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// Copies 1280 x 720 x 4 = 3,686,400 bytes at the smaller size, as register_readback does, so the
// two throughputs can be compared.
void readback_memcpy(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 4;
  std::vector<uint8_t> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(readback_memcpy)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// Bind, pass and read-back, as the frame driver's scene call runs them.
void register_wire_row_frame(benchmark::State& state) {
  scene_stage st;
  if (!st.open(state, 1280, 720)) return;
  // Slot numbers need not match the effect number: effect 5 gets program 6 and mesh 7, effect 9
  // below gets program 9 and mesh 11.
  st.program(6);
  st.mesh(7, 100);
  float t = 1.0f;
  for (auto _ : state) {
    register_render(*st.scene, 5, t, t, 0.5f, 0.5f, 0.0f);
    t += 1.0f / 60;
  }
  frame_counters(state);
}
BENCHMARK(register_wire_row_frame)->Unit(benchmark::kMillisecond);

void register_lattice_frame(benchmark::State& state) {
  scene_stage st;
  if (!st.open(state, 1280, 720)) return;
  st.program(9);
  st.mesh(11, int(state.range(0)));
  const GLuint program = st.scene->programs.program_ids[9];
  double frame_s = 0, lookup_s = 0;
  float t = 1.0f;
  for (auto _ : state) {
    const auto a = clock_type::now();
    register_render(*st.scene, 9, t, t, 0.5f, 0.5f, 0.0f);
    const auto b = clock_type::now();
    state.PauseTiming();
    // The frame's look-ups alone: four names a copy and two before the
    // lattice, on the bound program.
    glUseProgram(program);
    const auto c = clock_type::now();
    GLint sum = 0;
    // 9,261 x 4 + 2 = 37,046 calls with the two below. The count has to follow the copies effect 9
    // draws, or lookup_share no longer describes the frame.
    for (int copy = 0; copy < 9261; ++copy)
      for (int n = 2; n < 6; ++n) sum += glGetUniformLocation(program, UNIFORM_NAMES[n]);
    sum += glGetUniformLocation(program, UNIFORM_NAMES[0]) + glGetUniformLocation(program, UNIFORM_NAMES[1]);
    benchmark::DoNotOptimize(sum);
    const auto d = clock_type::now();
    glUseProgram(0);
    frame_s += seconds(b - a);
    lookup_s += seconds(d - c);
    t += 1.0f / 60;
    state.ResumeTiming();
  }
  frame_counters(state);
  // The look-ups are timed apart from the frame, so this is an estimate: 10 ms of them beside a 40
  // ms frame give 0.25.
  state.counters["lookup_share"] = frame_s > 0 ? lookup_s / frame_s : 0;
}
BENCHMARK(register_lattice_frame)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
