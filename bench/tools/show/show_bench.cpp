// The show's first minute on the fixed-step clock (40 ms of show time a
// frame, no limiter wait) at 1280 x 720 and at 1920 x 1080, played through
// the program's entry; one benchmark iteration a frame, so the time is the
// frame's wall time against the 60 Hz budget. Counters: median, p95 and
// maximum frame, their share of the budget, the processor count, and where
// a frame's time goes on average: the deck phase (all decks with their
// effect chains, in parallel on the workers), each deck's render, the mixer
// frame without the GL stage, the GL stage (on in the scenes with a shader
// only), and the presentation. The start-up probe: "first_frame_ms" from
// the play's start to the end of the first frame of the show,
// "start_waits_ms" the engine thread's sleeps before it (the waits the
// start-up prescribes) and "first_frame_work_ms" the rest.
// Headless: Mesa's software GL and the offscreen video driver.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/startup/services.h"
#include "tests/support/child_process.h"
#include "tools/show/play.h"

namespace {

constexpr int32_t SHOW_MS = 60000;
constexpr int FRAMES = SHOW_MS / 40;
constexpr double BUDGET_MS = 1000.0 / 60;

using bench_clock = std::chrono::steady_clock;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(bench_clock::now().time_since_epoch()).count();
}

// One frame's costs in milliseconds.
struct frame_costs {
  double frame, decks, deck[4], mixer, gl, present;
};

struct show_bench_probe {
  engine_services real{};
  std::vector<frame_costs> frames;
  int64_t last_frame_end = 0;  // 0: no frame of the show seen yet
  int64_t decks_start = 0, decks_ns = 0;
  std::atomic<int64_t> deck_ns[4];
  std::atomic<int64_t> gl_ns{0};  // the GL stage, wherever it runs
  int64_t mixer_ns = 0, mixer_gl_ns = 0, present_ns = 0;
  double median_720 = 0;
  int64_t play_start = 0, first_frame_ns = 0;  // 0: no frame yet
  std::atomic<int64_t> start_sleep_ns{0};
};
show_bench_probe probe;

}  // namespace

// The mixer calls the GL stage directly, the engine thread through its
// services: the link wraps the stage's entry (--wrap), so both are timed.
extern "C" void __real__Z10gl_presentiiPjh(int32_t point, int32_t time_ms, uint32_t* frame, uint8_t skip);
extern "C" void __wrap__Z10gl_presentiiPjh(int32_t point, int32_t time_ms, uint32_t* frame, uint8_t skip) {
  const int64_t t = now_ns();
  __real__Z10gl_presentiiPjh(point, time_ms, frame, skip);
  probe.gl_ns.fetch_add(now_ns() - t, std::memory_order_relaxed);
}

namespace {

void timed_render_deck(int deck, uint32_t** frame) {
  const int64_t t = now_ns();
  probe.real.render_deck(deck, frame);
  probe.deck_ns[deck & 3].fetch_add(now_ns() - t, std::memory_order_relaxed);
}

// The deck phase runs from the decks' animation to the leaves applied
// after every deck of the frame is rendered.
void timed_decks_animate(int32_t elapsed) {
  probe.real.decks_animate(elapsed);
  probe.decks_start = now_ns();
}

void timed_decks_apply_leaves() {
  probe.decks_ns = now_ns() - probe.decks_start;
  probe.real.decks_apply_leaves();
}

void timed_mixer_frame(int32_t elapsed) {
  const int64_t gl = probe.gl_ns.load(std::memory_order_relaxed), t = now_ns();
  probe.real.mixer_frame(elapsed);
  probe.mixer_ns = now_ns() - t;
  probe.mixer_gl_ns = probe.gl_ns.load(std::memory_order_relaxed) - gl;
}

void timed_displays_present() {
  const int64_t t = now_ns();
  probe.real.displays_present();
  probe.present_ns = now_ns() - t;
}

// The engine thread's sleeps until the first frame of the show.
void timed_sleep_ms(uint32_t ms) {
  const int64_t t = now_ns();
  probe.real.sleep_ms(ms);
  if (!probe.first_frame_ns) probe.start_sleep_ns.fetch_add(now_ns() - t, std::memory_order_relaxed);
}

// After each frame of the show: its costs, once a frame before it ended.
void frame_done() {
  const int64_t end = now_ns();
  if (!probe.first_frame_ns) probe.first_frame_ns = end - probe.play_start;
  const bool counted = probe.last_frame_end != 0 && int(probe.frames.size()) < FRAMES;
  if (counted) {
    frame_costs c{};
    c.frame = double(end - probe.last_frame_end) / 1e6;
    c.decks = double(probe.decks_ns) / 1e6;
    for (int d = 0; d < 4; ++d) c.deck[d] = double(probe.deck_ns[d].load()) / 1e6;
    c.mixer = double(probe.mixer_ns - probe.mixer_gl_ns) / 1e6;
    c.gl = double(probe.gl_ns.load()) / 1e6;
    c.present = double(probe.present_ns) / 1e6;
    probe.frames.push_back(c);
  }
  probe.last_frame_end = end;
  for (auto& d : probe.deck_ns) d.store(0);
  probe.gl_ns.store(0);
  probe.decks_ns = probe.mixer_ns = probe.mixer_gl_ns = 0;
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

template <class Field>
double mean_by(const std::vector<frame_costs>& frames, Field field) {
  double sum = 0;
  for (const frame_costs& c : frames) sum += field(c);
  return sum / double(frames.size());
}

// Plays the show's first minute at the size in a child process, so each
// size starts from a fresh process as the program does (the engine keeps
// its state from one run to the next); the child sends its frames' costs
// back through a pipe, the start-up probe's two figures first. Empty when
// the run failed.
struct start_figures {
  double first_frame_ms, waits_ms;
};

std::vector<frame_costs> play_in_child(int w, int h, start_figures* start) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    char rx[32], ry[32];
    std::snprintf(rx, sizeof rx, "resolution_x=%d", w);
    std::snprintf(ry, sizeof ry, "resolution_y=%d", h);
    const char* const rows[] = {"fps25", rx, ry, nullptr};
    probe.frames.reserve(FRAMES);
    probe.real = engine_svc;
    engine_svc.render_deck = timed_render_deck;
    engine_svc.decks_animate = timed_decks_animate;
    engine_svc.decks_apply_leaves = timed_decks_apply_leaves;
    engine_svc.mixer_frame = timed_mixer_frame;
    engine_svc.displays_present = timed_displays_present;
    engine_svc.sleep_ms = timed_sleep_ms;
    probe.play_start = now_ns();
    // The first frame of the show only starts the count: one frame more.
    const int code = show_play({LV_RUN_DIR, rows, SHOW_MS + 40, frame_done, nullptr});
    const start_figures sf{double(probe.first_frame_ns) / 1e6, double(probe.start_sleep_ns.load()) / 1e6};
    const size_t bytes = probe.frames.size() * sizeof(frame_costs);
    const bool sent = code == 0 && write(fd[1], &sf, sizeof sf) == ssize_t(sizeof sf) &&
                      write(fd[1], probe.frames.data(), bytes) == ssize_t(bytes);
    _exit(sent ? 0 : 1);
  }
  close(fd[1]);
  std::vector<frame_costs> frames;
  size_t got = 0;
  for (ssize_t n; got < sizeof *start && (n = read(fd[0], reinterpret_cast<char*>(start) + got, sizeof *start - got)) > 0;)
    got += size_t(n);
  frame_costs c;
  got = 0;
  for (ssize_t n; (n = read(fd[0], reinterpret_cast<char*>(&c) + got, sizeof c - got)) > 0;) {
    got += size_t(n);
    if (got == sizeof c) frames.push_back(c), got = 0;
  }
  close(fd[0]);
  if (pid < 0 || child_wait(pid, 600) != 0) return {};
  return frames;
}

void show_first_minute(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  start_figures start{};
  const std::vector<frame_costs> frames = play_in_child(w, h, &start);
  if (int(frames.size()) < FRAMES) {
    state.SkipWithError("the show did not play its first minute");
    return;
  }

  size_t i = 0;
  for (auto _ : state) state.SetIterationTime(frames[i++].frame / 1000.0);

  std::vector<double> t;
  for (const frame_costs& c : frames) t.push_back(c.frame);
  const double median = quantile(t, 0.5), p95 = quantile(t, 0.95);
  auto& k = state.counters;
  k["median_ms"] = median;
  k["p95_ms"] = p95;
  k["max_ms"] = *std::max_element(t.begin(), t.end());
  k["median_of_budget"] = median / BUDGET_MS;
  k["p95_of_budget"] = p95 / BUDGET_MS;
  k["cores"] = double(std::thread::hardware_concurrency());
  k["decks_ms"] = mean_by(frames, [](const frame_costs& c) { return c.decks; });
  static const char* const deck_names[] = {"down_ms", "up_ms", "right_ms", "master_ms"};
  for (int d = 0; d < 4; ++d) k[deck_names[d]] = mean_by(frames, [d](const frame_costs& c) { return c.deck[d]; });
  k["mixer_ms"] = mean_by(frames, [](const frame_costs& c) { return c.mixer; });
  k["gl_ms"] = mean_by(frames, [](const frame_costs& c) { return c.gl; });
  k["present_ms"] = mean_by(frames, [](const frame_costs& c) { return c.present; });
  k["first_frame_ms"] = start.first_frame_ms;
  k["start_waits_ms"] = start.waits_ms;
  k["first_frame_work_ms"] = start.first_frame_ms - start.waits_ms;
  if (w == 1280) probe.median_720 = median;
  if (w == 1920 && probe.median_720 > 0) k["median_vs_720"] = median / probe.median_720;
}

BENCHMARK(show_first_minute)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Iterations(FRAMES)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
