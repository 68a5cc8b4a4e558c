// Every registered source in its default state, one after the other in deck
// down, at 1920 x 1080 (or the size given) on the calling core: the program
// started through its entry from the run folder with every source row of the
// registry enabled beside the built-in configuration, headless; at the
// show's first frame the engine thread puts each loaded source into deck
// down and times 100 frames of a 16 ms step and a render of the deck
// without its effect chain (after one frame that is not counted). The table
// of the sources sorted by their median frame, with its share of the
// 16.7 ms budget, is printed after the run; the counters give the count of
// sources timed, the slowest median and its share. Sources that did not load
// (no device, no data) are listed apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/base/runstate.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/startup/clock.h"
#include "core/startup/registry.h"
#include "tests/support/child_process.h"
#include "tools/show/play.h"

namespace {

constexpr int FRAMES = 100;
constexpr uint8_t STEP_MS = 16;
constexpr double BUDGET_MS = 1000.0 / 60;

struct source_cost {
  char name[24];
  int32_t loaded;  // 0: the row did not load, no figures
  double median_ms, mean_ms, max_ms;
};

std::vector<source_cost> costs;
bool timed_once = false;

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One source in deck down: a frame to settle, then FRAMES timed frames.
source_cost time_source(int row) {
  source_cost c{};
  std::snprintf(c.name, sizeof c.name, "%s", source_rows[row].name);
  c.loaded = 1;
  slot_put(DECK_DOWN, row);
  const int32_t clock = rec_clock_load();
  std::vector<double> t;
  for (int f = 0; f <= FRAMES; ++f) {
    const double t0 = now_ms();
    rec_clock_store(rec_clock_load() + STEP_MS);
    source_call rec;
    rec.time_step = STEP_MS;
    slot_call(DECK_DOWN, MSG_TIME_STEP, &rec);
    render_deck_plain(DECK_DOWN, nullptr);
    if (f) t.push_back(now_ms() - t0);
  }
  rec_clock_store(clock);
  std::sort(t.begin(), t.end());
  c.median_ms = t[t.size() / 2];
  double sum = 0;
  for (double v : t) sum += v;
  c.mean_ms = sum / double(t.size());
  c.max_ms = t.back();
  return c;
}

// At the show's first frame, on the engine thread: every source row.
void time_sources() {
  if (timed_once) return;
  timed_once = true;
  for (int i = 0; source_rows[i].entry; ++i) {
    if (!(source_rows[i].kind & SOURCE_KIND_SOURCE)) continue;
    if (source_rows[i].state != SOURCE_LOADED) {
      source_cost c{};
      std::snprintf(c.name, sizeof c.name, "%s", source_rows[i].name);
      costs.push_back(c);
      continue;
    }
    costs.push_back(time_source(i));
  }
  engine_state.store(ENGINE_QUIT);
}

bool read_all(int fd, void* out, size_t bytes) {
  size_t got = 0;
  for (ssize_t n; got < bytes && (n = read(fd, static_cast<char*>(out) + got, bytes - got)) > 0;) got += size_t(n);
  return got == bytes;
}

// Runs the program in a child process (the engine keeps its state from one
// run to the next) and reads back its table; empty when the run failed.
std::vector<source_cost> play_in_child(int w, int h) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    std::vector<std::string> keys = {"fps25", "resolution_x=" + std::to_string(w), "resolution_y=" + std::to_string(h)};
    for (int i = 0; source_registry[i].entry; ++i)
      if (source_registry[i].kind & SOURCE_KIND_SOURCE) keys.push_back(std::string("source_") + source_registry[i].name);
    std::vector<const char*> rows;
    for (const std::string& k : keys) rows.push_back(k.c_str());
    rows.push_back(nullptr);
    const int code = show_play({LV_RUN_DIR, rows.data(), 1000, time_sources, nullptr});
    bool sent = code == 0 && timed_once;
    for (const source_cost& c : costs) sent = sent && write(fd[1], &c, sizeof c) == ssize_t(sizeof c);
    _exit(sent ? 0 : 1);
  }
  close(fd[1]);
  std::vector<source_cost> got;
  for (source_cost c; read_all(fd[0], &c, sizeof c);) got.push_back(c);
  close(fd[0]);
  if (pid < 0 || child_wait(pid, 1200) != 0) return {};
  return got;
}

void show_sources(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<source_cost> got;
  for (auto _ : state) got = play_in_child(w, h);
  if (got.empty()) {
    state.SkipWithError("the program did not run");
    return;
  }
  std::stable_sort(got.begin(), got.end(), [](const source_cost& a, const source_cost& b) {
    return a.loaded != b.loaded ? a.loaded > b.loaded : a.median_ms > b.median_ms;
  });
  std::printf("\nEvery source in deck down at %d x %d, %d frames of step + render, sorted by cost\n", w, h, FRAMES);
  std::printf("%-20s %10s %10s %10s %10s\n", "source", "median_ms", "of_budget", "mean_ms", "max_ms");
  int timed = 0;
  for (const source_cost& c : got) {
    if (!c.loaded) {
      std::printf("%-20s %10s\n", c.name, "not loaded");
      continue;
    }
    ++timed;
    std::printf("%-20s %10.3f %10.3f %10.3f %10.3f\n", c.name, c.median_ms, c.median_ms / BUDGET_MS, c.mean_ms,
                c.max_ms);
  }
  std::fflush(stdout);
  state.counters["sources"] = timed;
  state.counters["slowest_ms"] = got.front().median_ms;
  state.counters["slowest_of_budget"] = got.front().median_ms / BUDGET_MS;
}

BENCHMARK(show_sources)->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
