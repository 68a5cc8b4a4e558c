// A "goto" back on a long show: a million recorded controller moves (played,
// about 1,000 a second, some 17 minutes) under a timeline of scenes whose
// scripts hold a few dozen lines each. Near the end a nested scene (its
// script inserts another script) with a layered script a records file put
// a few seconds after it, then the next scene. The show plays straight
// into the next scene; from there the clock jumps back into the nested
// scene, past the layered insert, so the jump plays both scripts again.
// Timed: the jump and the walk of the frame after it, which plays what the
// jump re-armed; a run whose jump leaves out one of the three scripts
// fails. Between jumps a jump forward to where the show was puts it back
// (untimed). list_walk_ms is one bare walk of the list, the unit the
// jump's own walks cost.
//
// With "before" set the recording is a replay file's, not yet played, and
// lies before the nested scene: the show plays straight for its first
// seconds, and the timed jump goes forward from there into the nested
// scene, past the whole recording (back again untimed). A jump forward
// passes the records before its new time over: it costs what it plays
// again, not the records it passes.
//
// With "skip" set a script a records file layers half a second into the
// nested scene jumps 2 s forward itself: straight play skips that stretch
// of the scene's lines and of the recording, and so does the timed jump's
// play of the scripts again, which passes the stretch's records over
// without playing them (what the skip costs there).
//
// "scattered" 0 builds the list on a fresh heap. 1 first builds a list of the
// same records laid out of time order (each record placed at a time
// scattered over the show, so the list's order is not the order its blocks
// were taken in) and frees it with records_reset(): the blocks go back to
// the allocator in list order, that is in an address order scattered over
// the whole show, and the list built next gets them back in that order.
// Freeing a list built in time order and building again does not scatter:
// the blocks come back in the reverse of the order they were freed, one
// behind another. near_links_pct tells how much of the list lies block
// after block (next record within 4 KiB).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/datapack.h"
#include "core/script/interp.h"
#include "core/script/jump.h"
#include "core/script/player.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "tools/mkpack/pack_writer.h"

namespace {

constexpr int32_t RECORDED = 1000000;  // one record a millisecond
constexpr int32_t SCENE_SCRIPTS = 6;
constexpr int32_t NESTED = 978000;       // the nested scene
constexpr int32_t LAYERED = NESTED + 3000;
constexpr int32_t NEXT = NESTED + 12000;  // the scene the jump leaves
constexpr int32_t FROM = NEXT + 2000;
constexpr int32_t TO = NESTED + 5000;

// A script: the head lines, then `lines` mixer lines, the first at the
// insert's time and each further one `step` milliseconds later.
std::string script(const std::vector<std::string>& head, int lines, int step, int seed) {
  static const char* const params[] = {"cross_fade", "fader1", "fader2", "time_distort_type", "blur_amount"};
  std::string text;
  for (const std::string& h : head) text += h + "\r\n";
  for (int i = 0; i < lines; ++i) {
    if (i) text.append("+").append(std::to_string(step)).append(",");
    text.append("mixer,").append(params[(i + seed) % 5]).append(",");
    text.append(std::to_string((i * 37 + seed * 11) % 256)).append("\r\n");
  }
  return text;
}

// The scripts the inserts name, in a data pack in a scratch folder that
// the destructor removes.
class scratch_pack {
 public:
  scratch_pack() {
    old_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/lv_jump_bench_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
    std::vector<pack_item> items;
    auto add = [&items](const std::string& name, const std::string& text) {
      items.push_back({name, std::vector<uint8_t>(text.begin(), text.end()), PACK_FORM_PACKED});
    };
    for (int s = 0; s < SCENE_SCRIPTS; ++s) add("scene" + std::to_string(s) + ".lvs", script({}, 36, 120, s));
    add("nest.lvs", script({"insert,inner.lvs", "fader,nest"}, 30, 150, 7));
    add("inner.lvs", script({"fader,inner"}, 24, 100, 8));
    add("layer.lvs", script({"fader,layer"}, 20, 200, 9));
    add("skip.lvs", "goto,+2000\r\n");
    std::vector<uint8_t> pack;
    std::string error;
    if (!pack_build(items, &pack, &error)) std::abort();
    std::ofstream("lumenvortex.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    datapack_reset();
    if (datapack_open("") != 0) std::abort();
  }
  ~scratch_pack() {
    datapack_reset();
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  scratch_pack(const scratch_pack&) = delete;
  scratch_pack& operator=(const scratch_pack&) = delete;

 private:
  std::filesystem::path old_, dir_;
};

std::string fader_args(int32_t i) { return "fader1," + std::to_string(i % 128); }

// The time of recorded move i: one a millisecond over the whole show, or,
// with `before` set, all of them before the nested scene.
constexpr int32_t EARLY = 2000;  // where the show is before the jump forward
int32_t recorded_at(int32_t i, bool before) {
  return before ? static_cast<int32_t>(int64_t{i} * (NESTED - 8000) / RECORDED) : i;
}

// The recording, then the timeline's scenes one every 8 to 20 s up to the
// nested one, the next scene and the layered insert (and the one that
// skips).
void build_show(bool before, bool skip) {
  records_reset();
  for (int32_t i = 0; i < RECORDED; ++i)
    record_add(recorded_at(i, before), "mixer", fader_args(i).c_str(), before ? 0 : 1);
  uint32_t seed = 12345;
  int scene = 0;
  for (int32_t t = 4000; t < NESTED - 8000; ++scene) {
    const std::string name = "scene" + std::to_string(scene % SCENE_SCRIPTS) + ".lvs";
    record_place(t, "insert", name.c_str(), 0)->scene = 1;
    seed = seed * 1103515245u + 12345u;
    t += 8000 + static_cast<int32_t>((seed >> 16) % 12001);
  }
  record_place(NESTED, "insert", "nest.lvs", 0)->scene = 1;
  record_place(NEXT, "insert", "scene0.lvs", 0)->scene = 1;
  record_add(LAYERED, "insert", "layer.lvs", 0);
  if (skip) record_add(NESTED + 500, "insert", "skip.lvs", 0);
}

// The same records laid out of time order, freed in time order.
void scatter_heap(bool before) {
  records_reset();
  for (int64_t i = 0; i < RECORDED; ++i) {
    const auto t = static_cast<int32_t>(i * 2654435761LL % RECORDED);  // a permutation of the times
    record_place(recorded_at(t, before), "mixer", fader_args(t).c_str(), 1);
  }
  records_reset();
}

// Straight play, frame by frame at 60 Hz, up to and including `to`.
void play_until(int32_t to) {
  for (int64_t frame = 0;; ++frame) {
    const auto clock = static_cast<int32_t>(frame * 50 / 3);
    if (clock >= to) break;
    rec_clock_store(clock);
    records_play(clock, nullptr, exec_record);
  }
  rec_clock_store(to);
  records_play(to, nullptr, exec_record);
}

// How much of the list lies block after block, and what one bare walk of
// it costs.
struct list_layout {
  double near_links_pct;
  double walk_ms;
};
list_layout layout_of_list() {
  int64_t links = 0, near = 0;
  for (const event_record* r = &rec_first; r->next && r->next != rec_head; r = r->next) {
    const auto d = reinterpret_cast<intptr_t>(r->next) - reinterpret_cast<intptr_t>(r);
    near += d > -4096 && d < 4096;
    ++links;
  }
  const auto t0 = std::chrono::steady_clock::now();
  int64_t times = 0;
  for (const event_record* r = &rec_first; r != rec_head; r = r->next) times += r->time;
  benchmark::DoNotOptimize(times);
  const double walk_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return {links ? 100.0 * static_cast<double>(near) / static_cast<double>(links) : 0.0, 1e3 * walk_s};
}

// The scripts whose "fader" line played, a bit each: the jump is to play
// all three again, by itself or in the frame after it.
constexpr int ALL_THREE = 7;
int scripts_played = 0;
void note_fader(const char* name) {
  const std::string n = name;
  scripts_played |= n == "nest" ? 1 : n == "inner" ? 2 : n == "layer" ? 4 : 0;
}

void BM_JumpOnLongList(benchmark::State& state) {
  const scratch_pack pack;
  player_reset();
  clock_vars_reset();
  interp_reset();
  interp_svc.fader_set_mode = note_fader;
  const bool before = state.range(1) != 0;
  if (state.range(0)) scatter_heap(before);
  build_show(before, state.range(2) != 0);
  const int32_t from = before ? EARLY : FROM;
  play_until(from);
  double slowest = 0, total = 0, frame_total = 0;
  for (auto _ : state) {
    scripts_played = 0;
    const auto t0 = std::chrono::steady_clock::now();
    clock_set(TO);
    records_jump(TO, from);
    const auto t1 = std::chrono::steady_clock::now();
    records_play(rec_clock, nullptr, exec_record);
    const auto t2 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t2 - t0).count();
    state.SetIterationTime(s);
    slowest = std::max(slowest, s);
    total += s;
    frame_total += std::chrono::duration<double>(t2 - t1).count();
    if (scripts_played != ALL_THREE) {
      state.SkipWithError("the jump did not play the nested and the layered scripts again");
      break;
    }
    // Back to where the show was.
    clock_set(from);
    records_jump(from, TO);
    records_play(from, nullptr, exec_record);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["slowest_ms"] = 1e3 * slowest;
  state.counters["mean_ms"] = 1e3 * total / n;
  state.counters["next_frame_ms"] = 1e3 * frame_total / n;  // of the mean
  const list_layout layout = layout_of_list();
  state.counters["near_links_pct"] = layout.near_links_pct;
  state.counters["list_walk_ms"] = layout.walk_ms;
  records_reset();
  player_reset();
  clock_vars_reset();
  interp_reset();
}
BENCHMARK(BM_JumpOnLongList)
    ->ArgNames({"scattered", "before", "skip"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
