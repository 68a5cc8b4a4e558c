// The show played in-process with every thread the program runs: the
// loader thread behind the splash while the sources load, three render
// workers beside the engine thread (render mode 4 of the built-in
// configuration), the mixer's GL stage on Mesa's software renderer and the
// music. Under ThreadSanitizer it is a race hunt over the show's own data:
// 100 ms steps at 640 x 480 keep the run short.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/display/splash.h"
#include "core/startup/services.h"
#include "core/startup/workers.h"
#include "core/time/timeline.h"
#include "tools/show/play.h"

namespace {

constexpr int32_t END_MS = 12000;
const char* const rows[] = {"fps25", "fps_video=10", "resolution_x=640", "resolution_y=480", nullptr};

struct concurrent_probe {
  int frames = 0;
  int workers = 0;  // the most render workers seen running
};
concurrent_probe seen;

void count_frame() {
  ++seen.frames;
  seen.workers = std::max(seen.workers, workers_running());
}

TEST(ShowPlayConcurrent, TheShowPlaysWithTheLoaderAndThreeWorkers) {
  ASSERT_TRUE(std::filesystem::is_directory(LV_RUN_DIR)) << LV_RUN_DIR << ": build the sanitizer tree first";
  // The built-in configuration asks for four render threads, which start as
  // many workers as the processors allow: the test states four processors,
  // so it plays three workers beside the engine thread on any machine.
  const auto processors = engine_svc.processor_count;
  engine_svc.processor_count = [] { return 4u; };
  const int code = show_play({LV_RUN_DIR, rows, END_MS, count_frame, nullptr});
  engine_svc.processor_count = processors;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(splash.loader_done.load(), 1);  // the loader ran and was stopped
  EXPECT_EQ(seen.workers, 3);
  EXPECT_GE(seen.frames, END_MS / 100);
  EXPECT_EQ(tl.timeline_music_ready, 1);
}

}  // namespace
