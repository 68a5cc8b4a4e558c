// The show played in-process through the program's entry, headless, on the
// fixed-step clock (40 ms a frame): a probe after every frame's presentation
// follows the decks, the logo screen and the output until the show time is
// reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "core/time/timeline.h"
#include "gfx/picture.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "posteffects/posteffects.h"
#include "tools/show/play.h"

// The sanitizer (Debug) build plays a shorter stretch at 640 x 480; the
// optimised build the first 62 s at the built-in 1280 x 720. 1920 x 1080 is
// played by the optimised build only (bench/tools/show): under the
// sanitizers these 11 s take two minutes at that size.
#ifdef LV_SHOW_SHORT
constexpr int32_t PROBE_END_MS = 11000;
const char* const test_rows[] = {"fps25", "resolution_x=640", "resolution_y=480", nullptr};
#else
constexpr int32_t PROBE_END_MS = 62000;
const char* const test_rows[] = {"fps25", nullptr};
#endif

namespace {

struct deck_view {
  std::string row;
  uint64_t hash = 0;
};

struct show_probe {
  int frames = 0, logo_frames = 0;
  deck_view decks[4];
  std::map<std::string, int> row_frames;  // lively frames a row rendered in a deck
  uint64_t out_hash = 0;
  std::set<int32_t> changed_seconds;      // seconds of show time in which the output changed
  std::string combos;                     // the combo table at the last frame: "position name" lines
  int32_t last_time = -1;
  std::mutex log_mu;
  std::vector<std::string> failures;
};
show_probe probe;

// A hash over a sample of the frame, and whether that sample is uniform.
uint64_t frame_hash(const uint32_t* f, bool* uniform) {
  const int64_t n = int64_t(gfx_frame_width) * gfx_frame_height;
  uint64_t h = 1469598103934665603ull;
  *uniform = true;
  for (int64_t i = 0; i < n; i += 61) {
    h = (h ^ f[i]) * 1099511628211ull;
    if ((f[i] & 0xFFFFFF) != (f[0] & 0xFFFFFF)) *uniform = false;
  }
  return h;
}

void probe_present() {
  const int32_t t = rec_clock;
  ++probe.frames;
  if (logo_screen_on) {
    ++probe.logo_frames;
  }
  for (int d = 0; d < 4; ++d) {
    deck_view& v = probe.decks[d];
    const int32_t src = deck_slots[d].source;
    const std::string row = src >= 0 && source_rows[src].name ? source_rows[src].name : "";
    if (!row.empty() && mixer.deck_rendered[d] && deck_frames[d]) {
      bool uniform = false;
      const uint64_t h = frame_hash(deck_frames[d], &uniform);
      if (row == v.row && !uniform && h != v.hash) ++probe.row_frames[row];
      v.hash = h;
    }
    v.row = row;
  }
  if (gfx_frame2) {
    bool uniform = false;
    const uint64_t h = frame_hash(gfx_frame2, &uniform);
    if (h != probe.out_hash && !uniform) probe.changed_seconds.insert(t / 1000);
    probe.out_hash = h;
  }
  probe.combos.clear();
  for (int32_t i = 0; i < COMBO_POSITIONS; ++i)
    if (pfx.combo_table[i].used) probe.combos += std::to_string(i) + " " + pfx.combo_table[i].name + "\n";
  probe.last_time = t;
}

void watch_log(const char* m) {
  static const char* const shapes[] = {"can't insert", "not found", "ERROR", "error", "!!", nullptr};
  for (const char* const* s = shapes; *s; ++s)
    if (std::strstr(m, *s)) {
      std::lock_guard<std::mutex> l(probe.log_mu);
      probe.failures.push_back(m);
      return;
    }
}

TEST(ShowPlay, TheShowPlaysCleanlyHeadless) {
  const int code = show_play({LV_RUN_DIR, test_rows, PROBE_END_MS, probe_present, watch_log});

  EXPECT_EQ(code, 0);
  EXPECT_GE(probe.last_time, PROBE_END_MS);
  EXPECT_GE(probe.logo_frames, 50);
  EXPECT_EQ(tl.timeline_music_ready, 1);
  // The show's pack stores its three combo files plain, one after the
  // other: each loads at its own position.
  EXPECT_EQ(probe.combos, "1 GLOW\n2 EDGES\n3 DRIFT\n");
  // The output changed in every second of the show.
  for (int32_t s = 0; s < PROBE_END_MS / 1000; ++s) EXPECT_TRUE(probe.changed_seconds.count(s)) << "second " << s;
  // Every record due before the end is done.
  for (const event_record* r = &rec_first; r && r->cmd; r = r->next) {
    if (r->time < PROBE_END_MS - 2000) {
      EXPECT_EQ(r->done, 1) << r->time << " " << r->cmd;
    }
  }
  // Each row the show put into a deck by now rendered lively for 50 frames.
  for (const auto& [row, n] : probe.row_frames) EXPECT_GE(n, 50) << row;
#ifndef LV_SHOW_SHORT
  for (int32_t r = 0; source_rows[r].name; ++r) {
    const std::string row = source_rows[r].name;
    if (source_rows[r].state == SOURCE_LOADED && row != "tavrel") {
      EXPECT_GE(probe.row_frames[row], 50) << row << " never lively in a deck";
    }
  }
#endif
  for (const std::string& f : probe.failures) ADD_FAILURE() << "log: " << f;
  std::string seen;
  for (const auto& [row, n] : probe.row_frames) seen += row + "=" + std::to_string(n) + " ";
  std::printf("rows: %s\nframes %d, logo frames %d\n", seen.c_str(), probe.frames, probe.logo_frames);
}

}  // namespace
