// Body drawing as the register scene's figure pass draws it: 24 figures a
// frame from a generated 20-joint skeleton. Mode 3 is the matrix walk
// alone; mode 1 draws the 19-group part mesh on llvmpipe (indicative on a
// software rasteriser). Both against the 16.7 ms frame budget. Also the
// load of a generated 30-joint, 10,000-frame motion file, with the
// process's peak memory after it.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "scenekit/body.h"
#include "scenekit/glinit.h"

// Times two things: drawing a crowd of skeleton figures into an offscreen framebuffer, and loading
// a large motion file. Both generate their BVH input in a temporary directory named after the
// process and load it with standard output silenced. The drawing benchmark needs its GL stage open
// before the mesh load and any drawing, and gives up with an error when there is no display. Files
// are written before the timed loops, so generating them is not measured.
bool bench_stage_open(int width, int height);
void bench_stage_close();

namespace {

constexpr double FRAME_BUDGET_S = 1.0 / 60;
constexpr int FIGURES = 24;

const char* const PART_NAMES[] = {"head",   "neck",   "chest",    "abdomen",  "rThigh", "rCollar", "lCollar",
                                  "lShldr", "rShldr", "rForeArm", "lForeArm", "lHand",  "rHand",   "lThigh",
                                  "rShin",  "lShin",  "lFoot",    "rFoot",    "rButtock"};

std::filesystem::path bench_dir() {
  auto d = std::filesystem::temp_directory_path() / ("lv_scenekit_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

// A root with joints - 1 children, each ending in an End Site, and frames
// of random angles.
std::string write_bvh(int joints, int frames) {
  const std::string path = (bench_dir() / ("b" + std::to_string(joints) + "_" + std::to_string(frames) + ".bvh"));
  std::ofstream f(path);
  f << "HIERARCHY\nROOT hip\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation "
       "Yrotation\n";
  // Each joint closes its own braces at once, so all are direct children of the root. The 19 names
  // cover a 20-joint skeleton exactly; later joints are called "extra".
  for (int j = 1; j < joints; ++j)
    f << "JOINT " << (j - 1 < 19 ? PART_NAMES[j - 1] : "extra") << "\n{\nOFFSET 0 " << 0.1 * j
      << " 0\nCHANNELS 3 Zrotation Xrotation Yrotation\nEnd Site\n{\nOFFSET 0 0.1 0\n}\n}\n";
  f << "}\nMOTION\nFrames: " << frames << "\nFrame Time: 0.0333333\n";
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> angle(-90, 90);
  for (int k = 0; k < frames; ++k) {
    // Six root channels and three for each other joint: 63 values a line for 20 joints, 93 for 30.
    // The root's positions get the same -90 to 90 range as the angles.
    for (int v = 0; v < 6 + 3 * (joints - 1); ++v) f << angle(rng) << ' ';
    f << '\n';
  }
  return path;
}

std::unique_ptr<body> quiet_body(const std::string& path) {
  // The load's console lines go to /dev/null.
  std::fflush(stdout);
  const int saved = ::dup(1), null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  auto b = std::make_unique<body>(path);
  // Flushed before the descriptor is restored, or text still buffered from the load would reach
  // the real output.
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  ::close(null);
  return b;
}

struct stage {
  GLuint fbo = 0, rb[2] = {};
  bool open(benchmark::State& state, int w, int h) {
    // The kit is initialised only once the output is open. On failure fbo stays 0, so the
    // destructor skips the deletes but still closes and resets.
    if (!bench_stage_open(w, h) || !scenekit_gl_init()) {
      state.SkipWithError("no EGL display");
      return false;
    }
    glGenFramebuffersEXT(1, &fbo);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glGenRenderbuffersEXT(2, rb);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb[0]);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, w, h);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, rb[0]);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb[1]);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, rb[1]);
    glViewport(0, 0, w, h);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    return true;
  }
  ~stage() {
    // The GL objects go first, while the context they belong to still exists.
    if (fbo) {
      glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
      glDeleteFramebuffersEXT(1, &fbo);
      glDeleteRenderbuffersEXT(2, rb);
    }
    bench_stage_close();
    scenekit_gl_reset();
  }
};

void frame_counters(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  // Inverted rate: elapsed time over iterations times the budget. Iterations of 5 ms read as 0.3,
  // and anything above 1 misses 60 frames a second.
  state.counters["of_frame_budget"] = benchmark::Counter(double(state.iterations()) * FRAME_BUDGET_S,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void body_figures(benchmark::State& state) {
  const int mode = int(state.range(0));
  // Declared first so that it is destroyed last, after the body and the mesh.
  stage s;
  if (!s.open(state, int(state.range(1)), int(state.range(2)))) return;
  auto b = quiet_body(write_bvh(20, 100));
  b->draw_mode = mode;
  objmesh parts;
  {
    const auto obj = bench_dir() / "parts.obj";
    std::ofstream f(obj);
    f << "v 0 0 0\nv 0.05 0 0\nv 0 0.05 0\nv 0 0 0.05\n";
    // All groups share the four vertices above; three faces each make 57 triangles in the mesh.
    for (int g = 0; g < 19; ++g) f << "o part" << g << "\nf 1 2 3\nf 1 3 4\nf 1 4 2\n";
    f.close();
    std::fflush(stdout);
    objmesh_load(parts, obj.string(), false);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-13, 13, -8, 8, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < FIGURES; ++i) {
      glPushMatrix();
      // Three rows of eight: x runs from -10.5 to 10.5 and y is -5, 0 or 5, inside the
      // projection's 26 x 16 units. Figure 13 lands at 4.5, 0.
      glTranslatef(float(i % 8) * 3 - 10.5f, float(i / 8) * 5 - 5, 0);
      glScalef(0.05f, 0.05f, 0.05f);
      // Spreads the figures over frames 1.0 to 41.25, many of them fractional and all within the
      // 100 generated.
      b->frame = float(i) * 1.75f + 1.0f;
      body_draw(*b, &parts, 1.0, 1.0, 1.0);
      glPopMatrix();
    }
    // Waits until the drawing is done, so its cost falls in the iteration that issued it.
    glFinish();
  }
  frame_counters(state);
}
BENCHMARK(body_figures)->Args({3, 64, 64})->Args({1, 1280, 720})->Args({1, 1920, 1080})->Unit(benchmark::kMillisecond);

void bvh_load(benchmark::State& state) {
  const std::string path = write_bvh(30, 10000);
  for (auto _ : state) {
    // The body is also destroyed within the iteration, so the time covers load, release and the
    // output redirection.
    auto b = quiet_body(path);
    benchmark::DoNotOptimize(b.get());
  }
  rusage u{};
  // Linux gives the peak in kilobytes and for the whole process, so benchmarks run earlier can
  // raise it.
  getrusage(RUSAGE_SELF, &u);
  state.counters["peak_rss_mb"] = double(u.ru_maxrss) / 1024.0;
  state.counters["file_mb"] = double(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(bvh_load)->Unit(benchmark::kMillisecond);

}  // namespace
