// lv_showcheck [--run-dir DIR] [--size WxH] [--seed N] [--jobs N] [--scenes A,B,...] [--hidden no]:
// the show's frame guard (tools/show/check) over the whole built-in show,
// at 1280 x 720 unless told otherwise (the pictures some sources draw do
// not grow with the frame, nor the pointer a mix mode centres on, so a
// smaller frame shows other faults). Three plays watch every frame: one as
// the show is, one with the faders held to show deck down alone, one deck
// up alone. Then, for each scene and deck the scene loads a source into, a
// play that leaves that source line out (--jobs child processes at once)
// must change at least one of the scene's frames, else the mix hides the
// deck. Shown alone, a deck is frozen when the frames of the second half of
// a scene (after its cross-fade), two at a time, keep over 5 % of their
// not-near-black pixels from the frame before the scene (the median of the
// pairs).
// Prints a row a scene: per deck the frames changed of the scene's frames
// ("-" without a source line there), then the frames judged alone, the
// share kept and the highest of a single frame; exits 1 when a deck fails,
// 2 when a play fails. --scenes limits the rows and the plays without a
// source line to those timeline entries; "--hidden no" leaves those plays
// out.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/show/check/check.h"

namespace {

struct variant {
  int32_t scene, deck;
  showcheck_change change{-1, 0};  // -1: not played
};

const char* const deck_names[SHOWCHECK_DECKS] = {"down", "up"};

int usage() {
  std::fprintf(stderr,
               "usage: lv_showcheck [--run-dir DIR] [--size WxH] [--seed N] [--jobs N] [--scenes A,B,...] "
               "[--hidden no]\n");
  return 2;
}

// Plays each variant in child processes, jobs at a time.
bool play_variants(const showcheck_options& base_options, const showcheck_result& base, std::vector<variant>& vs,
                   int jobs) {
  struct running {
    showcheck_child child;
    size_t index;
  };
  std::deque<running> live;
  bool ok = true;
  size_t next = 0;
  while (next < vs.size() || !live.empty()) {
    while (next < vs.size() && int(live.size()) < jobs) {
      showcheck_options o = base_options;
      o.drop_scene = vs[next].scene;
      o.drop_deck = vs[next].deck;
      o.end_ms = showcheck_scene_end(base, vs[next].scene);
      live.push_back({showcheck_start(o), next++});
    }
    const running r = live.front();
    live.pop_front();
    const showcheck_result got = showcheck_finish(r.child);
    variant& v = vs[r.index];
    if (got.code != 0) {
      std::fprintf(stderr, "showcheck: the play without %s's source line in scene %d failed\n", deck_names[v.deck],
                   v.scene);
      ok = false;
      continue;
    }
    v.change = showcheck_changed(base, got, v.scene);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  showcheck_options o{LV_RUN_DIR, 1280, 720, 0, 1};
  int jobs = 3;
  bool hidden = true;
  std::set<int32_t> only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* a = argv[i];
    const char* v = argv[i + 1];
    if (!std::strcmp(a, "--run-dir")) o.run_dir = v;
    else if (!std::strcmp(a, "--size") && std::sscanf(v, "%dx%d", &o.width, &o.height) == 2) continue;
    else if (!std::strcmp(a, "--seed")) o.seed = uint32_t(std::strtoul(v, nullptr, 10));
    else if (!std::strcmp(a, "--jobs")) jobs = std::atoi(v);
    else if (!std::strcmp(a, "--hidden")) hidden = std::strcmp(v, "no") != 0;
    else if (!std::strcmp(a, "--scenes")) {
      std::istringstream list(v);
      for (std::string s; std::getline(list, s, ',');) only.insert(std::atoi(s.c_str()));
    } else return usage();
  }
  if (argc % 2 == 0 || jobs < 1 || o.width < 16 || o.height < 16) return usage();

  const auto t0 = std::chrono::steady_clock::now();
  showcheck_child alone_plays[SHOWCHECK_DECKS];
  for (int32_t d = 0; d < SHOWCHECK_DECKS; ++d) {
    showcheck_options a = o;
    a.alone = d;
    alone_plays[d] = showcheck_start(a);
  }
  const showcheck_result base = showcheck_play(o);
  showcheck_result alone[SHOWCHECK_DECKS];
  for (int32_t d = 0; d < SHOWCHECK_DECKS; ++d) alone[d] = showcheck_finish(alone_plays[d]);
  if (base.code != 0 || base.scene_count == 0 || alone[0].code != 0 || alone[1].code != 0) {
    std::fprintf(stderr, "showcheck: the show did not play from %s\n", o.run_dir);
    return 2;
  }
  std::vector<variant> vs;
  for (int32_t s = 0; s < base.scene_count; ++s)
    for (int32_t d = 0; d < SHOWCHECK_DECKS; ++d)
      if (hidden && base.scenes[size_t(s)].sources[d] && (only.empty() || only.count(s))) vs.push_back({s, d});
  const bool played = play_variants(o, base, vs, jobs);

  std::printf("showcheck: %d x %d, seed %u; per deck: frames changed without its source line / the scene's "
              "frames; shown alone, the frames of the scene's second half: their count, the share of the frame "
              "before the scene they keep (highest of one frame)\n",
              o.width, o.height, o.seed);
  std::printf("%-5s %-14s %8s  %-9s %-23s %-9s %-23s %s\n", "scene", "name", "start s", "down", "down alone", "up",
              "up alone", "verdict");
  int failures = 0;
  for (int32_t s = 0; s < base.scene_count; ++s) {
    if (!only.empty() && !only.count(s)) continue;
    const showcheck_scene& sc = base.scenes[size_t(s)];
    std::string verdict;
    char cells[SHOWCHECK_DECKS][2][48];
    for (int32_t d = 0; d < SHOWCHECK_DECKS; ++d) {
      std::snprintf(cells[d][0], sizeof cells[d][0], "-");
      for (const variant& v : vs)
        if (v.scene == s && v.deck == d) {
          if (v.change.changed < 0) std::snprintf(cells[d][0], sizeof cells[d][0], "failed");
          else std::snprintf(cells[d][0], sizeof cells[d][0], "%d/%d", v.change.changed, v.change.frames);
          if (v.change.changed == 0) verdict += std::string(" ") + deck_names[d] + " hidden";
        }
      const showcheck_deck& a = alone[d].scenes[size_t(s)].decks[d];
      std::snprintf(cells[d][1], sizeof cells[d][1], "%3d %5.1f %% (%5.1f %%)", a.frames,
                    100.0 * a.kept, 100.0 * a.kept_max);
      if (showcheck_frozen(a)) verdict += std::string(" ") + deck_names[d] + " frozen";
    }
    failures += !verdict.empty();
    std::printf("%-5d %-14s %8.2f  %-9s %-23s %-9s %-23s %s\n", s, sc.name, sc.start_ms / 1000.0, cells[0][0],
                cells[0][1], cells[1][0], cells[1][1], verdict.empty() ? "ok" : verdict.c_str() + 1);
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("showcheck: %d scene(s) failed, %zu plays without a source line, %.1f s\n", failures, vs.size(), secs);
  if (!played) return 2;
  return failures ? 1 : 0;
}
