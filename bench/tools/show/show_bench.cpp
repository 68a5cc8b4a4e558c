// The show's first minute on the fixed-step clock (40 ms of show time a
// frame, no limiter wait) at 1280 x 720 and at 1920 x 1080, played through
// the program's entry; one benchmark iteration a frame, so the time is the
// frame's wall time against the 60 Hz budget. Counters: median, p95 and
// maximum frame, their share of the budget, the processor count, and where
// a frame's time goes on average: the deck phase (all decks with their
// effect chains, in parallel on the workers), each deck's render, the mixer
// frame without the GL stage, the GL stage (on in the scenes with a shader
// only), and the presentation. The frames the GL stage drew in: their
// median, the process's processor time a frame over all its threads
// ("gl_cpu_ms"), the software renderer's share of it ("gl_renderer_cpu_ms")
// and that time spread over the processors the run may use ("gl_floor_ms"):
// no frame of theirs can be shorter on average. The start-up probe: "first_frame_ms" from
// the play's start to the end of the first frame of the show,
// "start_waits_ms" the engine thread's sleeps before it, the waits the
// start-up prescribes, with what runs inside them (the GL stage's priming
// and the window surface's),
// and "first_frame_work_ms" the rest; "peak_rss_mb" the play's resident
// high-water mark.
// show_start_up starts the show five times up to its first frame and gives
// the median of the start-up probe's figures; it prints the start-up
// timeline of the median start: each start-up step's start and length on
// the thread it ran on and each log line, until the first frame ends.
// show_start_up_busy does the same while a thread of normal priority spins
// on each processor the process may use, as other programs would.
// Headless: Mesa's software GL and the offscreen video driver.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "bench/gfx/gl/renderer_cpu.h"
#include "core/startup/clock.h"
#include "core/startup/services.h"
#include "gfx/picture.h"
#include "gfx/gl/glgpu.h"
#include "mixer/control/shaders.h"
#include "plat/cpus.h"
#include "tests/support/child_process.h"
#include "tools/show/play.h"

namespace {

// LV_SHOW_MS=N plays N ms of show time instead of the first minute (to
// hash or shoot frames past it); the benchmark keeps its name.
int32_t show_ms_from_env() {
  const char* ms = std::getenv("LV_SHOW_MS");
  const long n = ms ? std::strtol(ms, nullptr, 10) : 0;
  return n >= 40 && n <= 3600000 ? int32_t(n) : 60000;
}
const int32_t SHOW_MS = show_ms_from_env();
const int FRAMES = SHOW_MS / 40;
constexpr double BUDGET_MS = 1000.0 / 60;

using bench_clock = std::chrono::steady_clock;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(bench_clock::now().time_since_epoch()).count();
}

// The calling thread's processor time.
int64_t thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The process's processor time, over all its threads.
int64_t process_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One frame's costs in milliseconds; cpu is the process's processor time
// over the frame, gl_on 1 when the GL stage drew in it.
struct frame_costs {
  double frame, decks, deck[4], mixer, gl, present, cpu;
  int32_t gl_on;
  int64_t end_ns;  // the steady clock at the frame's end, to match a profile's samples
};

struct show_bench_probe {
  engine_services real{};
  std::vector<frame_costs> frames;
  int64_t last_frame_end = 0;  // 0: no frame of the show seen yet
  int64_t last_frame_cpu = 0;
  std::atomic<int32_t> gl_on{0};  // the GL stage drew in this frame
  int64_t decks_start = 0, decks_ns = 0;
  std::atomic<int64_t> deck_ns[4];
  std::atomic<int64_t> gl_ns{0};  // the GL stage, wherever it runs
  int64_t mixer_ns = 0, mixer_gl_ns = 0, present_ns = 0;
  double median_720 = 0;
  int64_t play_start = 0;
  std::atomic<int64_t> first_frame_ns{0};  // 0: no frame yet
  std::atomic<int64_t> start_sleep_ns{0};
};
show_bench_probe probe;

// The start-up timeline. Threads are numbered as they first record: 0 the
// process's main thread, 1 the engine thread, then any other.
struct start_event {
  char name[48];
  int32_t thread;
  int64_t start_ns, end_ns;  // from the play's start; equal for a log line
  int64_t cpu_ns;            // the thread's processor time in a step
};
constexpr int START_EVENTS = 400;

struct start_timeline {
  std::mutex mu;
  start_event events[START_EVENTS];
  int count = 0;
  int threads = 0;
};
start_timeline timeline;
thread_local int timeline_thread = -1;

void timeline_add(const char* name, int64_t start, int64_t end, int64_t cpu = 0) {
  if (probe.first_frame_ns) return;
  std::lock_guard<std::mutex> l(timeline.mu);
  if (timeline_thread < 0) timeline_thread = timeline.threads++;
  if (timeline.count == START_EVENTS) return;
  start_event& e = timeline.events[timeline.count++];
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.thread = timeline_thread;
  e.start_ns = start - probe.play_start;
  e.end_ns = end - probe.play_start;
  e.cpu_ns = cpu;
}

void timeline_log(const char* message) {
  const int64_t t = now_ns();
  timeline_add(message, t, t);
}

struct timed_step {
  const char* name;
  int64_t start = now_ns(), cpu = thread_cpu_ns();
  explicit timed_step(const char* n) : name(n) {}
  ~timed_step() { timeline_add(name, start, now_ns(), thread_cpu_ns() - cpu); }
};

// The start-up steps the engine thread takes through its services.
struct start_step {
  void (*engine_services::*entry)();
  const char* name;
};
constexpr start_step start_steps[] = {
    {&engine_services::splash_show, "splash_show"},
    {&engine_services::gfxlib_init, "gfxlib_init"},
    {&engine_services::ft_init, "ft_init"},
    {&engine_services::faders_init, "faders_init"},
    {&engine_services::mixer_init, "mixer_init"},
    {&engine_services::mixer_reset, "mixer_reset"},
    {&engine_services::midi_mapper_init, "midi_mapper_init"},
    {&engine_services::presets_clear, "presets_clear"},
    {&engine_services::timeline_init, "timeline_init"},
    {&engine_services::glshaders_load, "glshaders_load"},
    {&engine_services::sound_init, "sound_init"},
    {&engine_services::sources_init, "sources_init"},
    {&engine_services::posteffects_start, "posteffects_start"},
    {&engine_services::gui_windowed_engine, "gui_windowed_engine"},
    {&engine_services::splash_close, "splash_close"},
    {&engine_services::timeline_start, "timeline_start"},
};

template <size_t I>
void timed_start_step() {
  timed_step s(start_steps[I].name);
  (probe.real.*start_steps[I].entry)();
}

template <size_t... I>
void time_start_steps(std::index_sequence<I...>) {
  ((engine_svc.*start_steps[I].entry = timed_start_step<I>), ...);
}

}  // namespace

// The mixer calls the GL stage directly, the engine thread through its
// services: the link wraps the stage's entry (--wrap), so both are timed.
extern "C" void __real__Z10gl_presentiiPjh(int32_t point, int32_t time_ms, uint32_t* frame, uint8_t skip);
extern "C" void __wrap__Z10gl_presentiiPjh(int32_t point, int32_t time_ms, uint32_t* frame, uint8_t skip) {
  const int64_t t = now_ns();
  // The stage's own gate: on, at this mix point and open.
  if (shader_mix_state.on && shader_mix_state.mix_point == point && glgpu.open) probe.gl_on.store(1);
  __real__Z10gl_presentiiPjh(point, time_ms, frame, skip);
  probe.gl_ns.fetch_add(now_ns() - t, std::memory_order_relaxed);
}

namespace {

void timed_render_deck(int deck, uint32_t** frame) {
  const int64_t t = now_ns();
  timed_step s("render_deck");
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
  timed_step s("mixer_frame");
  const int64_t gl = probe.gl_ns.load(std::memory_order_relaxed), t = now_ns();
  probe.real.mixer_frame(elapsed);
  probe.mixer_ns = now_ns() - t;
  probe.mixer_gl_ns = probe.gl_ns.load(std::memory_order_relaxed) - gl;
}

void timed_displays_present() {
  timed_step s("displays_present");
  const int64_t t = now_ns();
  probe.real.displays_present();
  probe.present_ns = now_ns() - t;
}

// The engine thread's sleeps until the first frame of the show.
void timed_sleep_ms(uint32_t ms) {
  const int64_t t = now_ns();
  probe.real.sleep_ms(ms);
  const int64_t end = now_ns();
  if (probe.first_frame_ns) return;
  probe.start_sleep_ns.fetch_add(end - t, std::memory_order_relaxed);
  if (ms > 1) timeline_add("sleep", t, end);
}

// A step the engine runs inside the start-up's two-second wait, whose sleep
// it shortens: its time counts with the waits.
template <class Step>
void timed_in_wait(const char* name, Step step) {
  const int64_t t = now_ns();
  {
    timed_step s(name);
    step();
  }
  if (!probe.first_frame_ns) probe.start_sleep_ns.fetch_add(now_ns() - t, std::memory_order_relaxed);
}
void timed_gl_stage_prime() { timed_in_wait("gl_stage_prime", probe.real.gl_stage_prime); }
void timed_displays_prime() { timed_in_wait("displays_prime", probe.real.displays_prime); }
// The GL stage's black start, made in the wait with the priming.
void timed_gl_readback_frame(uint32_t* frame) {
  timed_in_wait("gl_readback_frame", [frame] { probe.real.gl_readback_frame(frame); });
}

int32_t timed_displays_init() {
  timed_step s("displays_init");
  return probe.real.displays_init();
}

int32_t timed_gl_output_init(int32_t w, int32_t h) {
  timed_step s("gl_output_init");
  return probe.real.gl_output_init(w, h);
}

void* timed_tray_create() {
  timed_step s("tray_create");
  return probe.real.tray_create();
}

// LV_SHOW_SHOTS=PREFIX:T1,T2,... writes the shown frame at (the first
// frame from) each show time Tn in milliseconds to PREFIX_WxH_Tn.ppm, to
// see how the show looks.
struct show_shots {
  std::string prefix;
  std::vector<int32_t> times;  // still to take, ascending
};
show_shots shots;

void shots_read() {
  const char* spec = std::getenv("LV_SHOW_SHOTS");
  const char* colon = spec ? std::strchr(spec, ':') : nullptr;
  if (!colon) return;
  shots.prefix.assign(spec, colon);
  std::istringstream list(colon + 1);
  for (std::string t; std::getline(list, t, ',');) shots.times.push_back(std::atoi(t.c_str()));
  std::sort(shots.times.begin(), shots.times.end());
}

void shot_take() {
  if (shots.times.empty() || rec_clock < shots.times.front() || !gfx_frame2) return;
  const int w = int(gfx_frame_width), h = int(gfx_frame_height);
  char name[512];
  std::snprintf(name, sizeof name, "%s_%dx%d_%d.ppm", shots.prefix.c_str(), w, h, shots.times.front());
  shots.times.erase(shots.times.begin());
  FILE* f = std::fopen(name, "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    const uint32_t* p = gfx_frame2 + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x) {
      row[size_t(x) * 3] = uint8_t(p[x] >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(p[x] >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(p[x]);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
}

// LV_SHOW_HASHES=FILE writes each shown frame's show time and a hash of
// all its pixels to FILE, a line a frame, to compare two builds' frames.
FILE* hashes = nullptr;

void hash_write() {
  if (!hashes || !gfx_frame2) return;
  std::fprintf(hashes, "%d %016llx\n", int(rec_clock), static_cast<unsigned long long>(show_frame_hash()));
}

// After each frame of the show: its costs, once a frame before it ended.
void frame_done() {
  shot_take();
  hash_write();
  const int64_t end = now_ns(), cpu = process_cpu_ns();
  if (!probe.first_frame_ns) {
    timeline_add("first frame", end, end);
    probe.first_frame_ns = end - probe.play_start;
  }
  const bool counted = probe.last_frame_end != 0 && int(probe.frames.size()) < FRAMES;
  if (counted) {
    frame_costs c{};
    c.frame = double(end - probe.last_frame_end) / 1e6;
    c.decks = double(probe.decks_ns) / 1e6;
    for (int d = 0; d < 4; ++d) c.deck[d] = double(probe.deck_ns[d].load()) / 1e6;
    c.mixer = double(probe.mixer_ns - probe.mixer_gl_ns) / 1e6;
    c.gl = double(probe.gl_ns.load()) / 1e6;
    c.present = double(probe.present_ns) / 1e6;
    c.cpu = double(cpu - probe.last_frame_cpu) / 1e6;
    c.gl_on = probe.gl_on.load();
    c.end_ns = end;
    probe.frames.push_back(c);
  }
  probe.last_frame_end = end;
  probe.last_frame_cpu = cpu;
  probe.gl_on.store(0);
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

// Plays the show at the size up to end_ms of show time in a child process,
// so each run starts from a fresh process as the program does (the engine
// keeps its state from one run to the next); the child sends back through
// a pipe the start-up probe's two figures, the start-up timeline and its
// frames' costs. Empty when the run failed.
struct start_figures {
  double first_frame_ms, waits_ms;
  double renderer_cpu_ms;  // the software renderer's threads over the whole run
  double peak_rss_mb;      // the child's resident high-water mark over the whole run
};

bool read_all(int fd, void* out, size_t bytes) {
  size_t got = 0;
  for (ssize_t n; got < bytes && (n = read(fd, static_cast<char*>(out) + got, bytes - got)) > 0;) got += size_t(n);
  return got == bytes;
}

bool write_all(int fd, const void* data, size_t bytes) { return write(fd, data, bytes) == ssize_t(bytes); }

std::vector<frame_costs> play_in_child(int w, int h, int32_t end_ms, start_figures* start,
                                       std::vector<start_event>* events = nullptr) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    char rx[32], ry[32];
    std::snprintf(rx, sizeof rx, "resolution_x=%d", w);
    std::snprintf(ry, sizeof ry, "resolution_y=%d", h);
    // LV_SHOW_ROWS adds configuration rows, space-separated (for instance
    // "render_mth=2"), to weigh a setting against the built-in one.
    std::vector<std::string> extra;
    if (const char* more = std::getenv("LV_SHOW_ROWS")) {
      std::istringstream words(more);
      for (std::string row; words >> row;) extra.push_back(row);
    }
    std::vector<const char*> rows = {"fps25", rx, ry};
    for (const std::string& row : extra) rows.push_back(row.c_str());
    rows.push_back(nullptr);
    probe.frames.reserve(FRAMES);
    shots_read();
    if (const char* file = std::getenv("LV_SHOW_HASHES")) hashes = std::fopen(file, "w");
    probe.real = engine_svc;
    engine_svc.render_deck = timed_render_deck;
    engine_svc.decks_animate = timed_decks_animate;
    engine_svc.decks_apply_leaves = timed_decks_apply_leaves;
    engine_svc.mixer_frame = timed_mixer_frame;
    engine_svc.displays_present = timed_displays_present;
    engine_svc.sleep_ms = timed_sleep_ms;
    engine_svc.displays_init = timed_displays_init;
    engine_svc.gl_output_init = timed_gl_output_init;
    engine_svc.gl_stage_prime = timed_gl_stage_prime;
    engine_svc.gl_readback_frame = timed_gl_readback_frame;
    engine_svc.displays_prime = timed_displays_prime;
    engine_svc.tray_create = timed_tray_create;
    time_start_steps(std::make_index_sequence<std::size(start_steps)>());
    probe.play_start = now_ns();
    timeline_add("play", probe.play_start, probe.play_start);
    // LV_SHOW_SEED=N seeds the engine's random numbers with N instead of
    // the start-up's clock, so that two runs, or two builds, draw the same
    // frames.
    const char* seed = std::getenv("LV_SHOW_SEED");
    const int code = show_play({LV_RUN_DIR, rows.data(), end_ms, frame_done, timeline_log,
                                seed ? int64_t(std::strtoul(seed, nullptr, 10)) : -1});
    if (hashes) std::fclose(hashes);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const start_figures sf{double(probe.first_frame_ns) / 1e6, double(probe.start_sleep_ns.load()) / 1e6,
                           renderer_cpu_ms(), double(usage.ru_maxrss) / 1024.0};
    const int32_t count = timeline.count;
    const bool sent = code == 0 && write_all(fd[1], &sf, sizeof sf) && write_all(fd[1], &count, sizeof count) &&
                      write_all(fd[1], timeline.events, size_t(count) * sizeof(start_event)) &&
                      write_all(fd[1], probe.frames.data(), probe.frames.size() * sizeof(frame_costs));
    _exit(sent ? 0 : 1);
  }
  close(fd[1]);
  std::vector<frame_costs> frames;
  int32_t count = 0;
  bool ok = read_all(fd[0], start, sizeof *start) && read_all(fd[0], &count, sizeof count) && count >= 0 &&
            count <= START_EVENTS;
  std::vector<start_event> got(ok ? size_t(count) : 0);
  ok = ok && read_all(fd[0], got.data(), got.size() * sizeof(start_event));
  for (frame_costs c; ok && read_all(fd[0], &c, sizeof c);) frames.push_back(c);
  close(fd[0]);
  if (pid < 0 || child_wait(pid, 600) != 0 || !ok) {
    *start = start_figures{};
    return {};
  }
  std::stable_sort(got.begin(), got.end(),
                   [](const start_event& a, const start_event& b) { return a.start_ns < b.start_ns; });
  if (events) *events = std::move(got);
  return frames;
}

void show_first_minute(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  start_figures start{};
  // The first frame of the show only starts the count: one frame more.
  const std::vector<frame_costs> frames = play_in_child(w, h, SHOW_MS + 40, &start);
  if (int(frames.size()) < FRAMES) {
    state.SkipWithError("the show did not play its first minute");
    return;
  }

  size_t i = 0;
  for (auto _ : state) state.SetIterationTime(frames[i++].frame / 1000.0);

  // LV_SHOW_FRAMES=PREFIX writes each frame's costs to PREFIX_WxH.csv, to
  // see which frames make the tail.
  if (const char* prefix = std::getenv("LV_SHOW_FRAMES")) {
    char name[512];
    std::snprintf(name, sizeof name, "%s_%dx%d.csv", prefix, w, h);
    if (FILE* f = std::fopen(name, "w")) {
      std::fprintf(f, "frame,ms,decks,down,up,right,master,mixer,gl,present,cpu,gl_on,end_s\n");
      for (size_t n = 0; n < frames.size(); ++n) {
        const frame_costs& c = frames[n];
        std::fprintf(f, "%zu,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%d,%.6f\n", n, c.frame, c.decks,
                     c.deck[0], c.deck[1], c.deck[2], c.deck[3], c.mixer, c.gl, c.present, c.cpu, c.gl_on,
                     double(c.end_ns) / 1e9);
      }
      std::fclose(f);
    }
  }

  std::vector<double> t;
  for (const frame_costs& c : frames) t.push_back(c.frame);
  const double median = quantile(t, 0.5), p95 = quantile(t, 0.95);
  auto& k = state.counters;
  k["median_ms"] = median;
  k["p95_ms"] = p95;
  k["max_ms"] = *std::max_element(t.begin(), t.end());
  k["median_of_budget"] = median / BUDGET_MS;
  k["p95_of_budget"] = p95 / BUDGET_MS;
  k["cores"] = double(cpus_usable());
  k["decks_ms"] = mean_by(frames, [](const frame_costs& c) { return c.decks; });
  static const char* const deck_names[] = {"down_ms", "up_ms", "right_ms", "master_ms"};
  for (int d = 0; d < 4; ++d) k[deck_names[d]] = mean_by(frames, [d](const frame_costs& c) { return c.deck[d]; });
  k["mixer_ms"] = mean_by(frames, [](const frame_costs& c) { return c.mixer; });
  k["gl_ms"] = mean_by(frames, [](const frame_costs& c) { return c.gl; });
  k["present_ms"] = mean_by(frames, [](const frame_costs& c) { return c.present; });
  std::vector<frame_costs> gl_frames;
  for (const frame_costs& c : frames)
    if (c.gl_on) gl_frames.push_back(c);
  if (!gl_frames.empty()) {
    std::vector<double> gt;
    for (const frame_costs& c : gl_frames) gt.push_back(c.frame);
    const double cpu = mean_by(gl_frames, [](const frame_costs& c) { return c.cpu; });
    k["gl_frames"] = double(gl_frames.size());
    k["gl_median_ms"] = quantile(gt, 0.5);
    k["gl_cpu_ms"] = cpu;
    k["gl_renderer_cpu_ms"] = start.renderer_cpu_ms / double(gl_frames.size());
    k["gl_floor_ms"] = cpu / double(cpus_usable());
  }
  k["first_frame_ms"] = start.first_frame_ms;
  k["start_waits_ms"] = start.waits_ms;
  k["first_frame_work_ms"] = start.first_frame_ms - start.waits_ms;
  k["peak_rss_mb"] = start.peak_rss_mb;
  if (w == 1280) probe.median_720 = median;
  if (w == 1920 && probe.median_720 > 0) k["median_vs_720"] = median / probe.median_720;
}

// An event's span: a step's length, a log line's time to the next event
// that starts on its thread.
std::vector<int64_t> event_spans(const std::vector<start_event>& events) {
  std::vector<int64_t> span(events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const start_event& e = events[i];
    span[i] = e.end_ns - e.start_ns;
    if (span[i]) continue;
    for (size_t j = i + 1; j < events.size(); ++j)
      if (events[j].thread == e.thread) {
        span[i] = events[j].start_ns - e.start_ns;
        break;
      }
  }
  return span;
}

// The k-th event of that name, or -1.
int nth_event(const std::vector<start_event>& events, const char* name, int k) {
  for (size_t i = 0; i < events.size(); ++i)
    if (std::strcmp(events[i].name, name) == 0 && k-- == 0) return int(i);
  return -1;
}

struct start_run {
  start_figures figures;
  std::vector<start_event> events;
  double work_ms() const { return figures.first_frame_ms - figures.waits_ms; }
};

// The median start's timeline in start order, each span beside the median
// span of that event over all starts; a step's processor time on its thread
// beside it.
void print_timeline(int w, int h, const std::vector<start_run>& runs, const start_run& median) {
  std::vector<std::vector<int64_t>> spans;
  for (const start_run& r : runs) spans.push_back(event_spans(r.events));
  const std::vector<int64_t> own = event_spans(median.events);
  std::fprintf(stderr, "start-up timeline %d x %d (median of %zu starts by work beyond the waits, %.1f ms):\n", w, h,
               runs.size(), median.work_ms());
  std::fprintf(stderr, "%10s %3s %10s %10s %10s  %s\n", "at ms", "thr", "span ms", "median ms", "cpu ms",
               "step or | log line");
  for (size_t i = 0; i < median.events.size(); ++i) {
    const start_event& e = median.events[i];
    int k = 0;
    for (size_t j = 0; j < i; ++j) k += std::strcmp(median.events[j].name, e.name) == 0;
    std::vector<double> of_runs;
    for (size_t r = 0; r < runs.size(); ++r) {
      const int at = nth_event(runs[r].events, e.name, k);
      if (at >= 0) of_runs.push_back(double(spans[r][size_t(at)]) / 1e6);
    }
    std::fprintf(stderr, "%10.1f %3d %10.1f %10.1f %10.1f  %s%s\n", double(e.start_ns) / 1e6, e.thread,
                 double(own[i]) / 1e6, of_runs.empty() ? 0.0 : quantile(of_runs, 0.5), double(e.cpu_ns) / 1e6,
                 e.end_ns > e.start_ns ? "" : "| ", e.name);
  }
}

constexpr int STARTS = 5;

// Threads of normal priority, one a usable processor, that spin until
// the object goes.
struct busy_processors {
  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  busy_processors() {
    for (unsigned i = 0; i < cpus_usable(); ++i)
      spinners.emplace_back([this] {
        volatile uint64_t n = 0;
        while (!stop.load(std::memory_order_relaxed)) n = n + 1;
      });
  }
  ~busy_processors() {
    stop.store(true);
    for (std::thread& t : spinners) t.join();
  }
};

// Five fresh starts up to the show's first frame; the iteration time is
// the work beyond the prescribed waits.
void show_start_up(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<start_run> runs;
  for (auto _ : state) {
    start_run r;
    play_in_child(w, h, 0, &r.figures, &r.events);
    if (r.figures.first_frame_ms <= 0) {
      state.SkipWithError("the show did not start");
      break;
    }
    state.SetIterationTime(r.work_ms() / 1000.0);
    runs.push_back(std::move(r));
  }
  if (runs.size() < size_t(STARTS)) return;
  std::sort(runs.begin(), runs.end(), [](const start_run& a, const start_run& b) { return a.work_ms() < b.work_ms(); });
  const start_run& median = runs[runs.size() / 2];
  auto& k = state.counters;
  k["first_frame_ms"] = median.figures.first_frame_ms;
  k["start_waits_ms"] = median.figures.waits_ms;
  k["first_frame_work_ms"] = median.work_ms();
  k["work_min_ms"] = runs.front().work_ms();
  k["work_max_ms"] = runs.back().work_ms();
  print_timeline(w, h, runs, median);
}

void show_start_up_busy(benchmark::State& state) {
  busy_processors busy;
  show_start_up(state);
}

BENCHMARK(show_start_up)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Iterations(STARTS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(show_start_up_busy)
    ->Args({1920, 1080})
    ->Iterations(STARTS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(show_first_minute)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Iterations(FRAMES)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
