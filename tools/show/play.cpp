#include "tools/show/play.h"

#include <cstdlib>
#include <filesystem>

#include "core/base/runstate.h"
#include "core/config/config.h"
#include "core/startup/clock.h"
#include "core/startup/services.h"
#include "core/startup/startup.h"
#include "core/time/timeline.h"
#include "gfx/picture.h"

namespace {

struct show_play_state {
  engine_services saved{};  // the services the run started with
  show_play_options options{};
  bool seeded = false;  // the run's first seeding is done
};
show_play_state play;

void play_present() {
  play.saved.displays_present();
  if (!tl.timeline_running) return;  // the show time starts with the timeline
  if (play.options.frame) play.options.frame();
  if (rec_clock >= play.options.end_ms) engine_state.store(ENGINE_QUIT);
}

}  // namespace

// The link wraps the seeding (--wrap, see CMakeLists.txt): the run's first
// seeding takes the options' seed when one is given.
extern "C" void __real__Z9crt_srandj(unsigned seed);
extern "C" void __wrap__Z9crt_srandj(unsigned seed) {
  if (play.options.seed >= 0 && !play.seeded) seed = unsigned(play.options.seed);
  play.seeded = true;
  __real__Z9crt_srandj(seed);
}

uint64_t show_frame_hash() { return show_frame_hash_of(gfx_frame2); }

uint64_t show_frame_hash_of(const uint32_t* pixels) {
  if (!pixels) return 0;
  const size_t n = size_t(gfx_frame_width) * size_t(gfx_frame_height);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ (pixels[i] & 0xFFFFFFu)) * 1099511628211ull;
  return h;
}

int show_play(const show_play_options& options) {
  play.options = options;
  std::error_code e;
  const auto old = std::filesystem::current_path(e);
  std::filesystem::current_path(options.run_dir, e);
  char lock_dir[] = "/tmp/lv-show-play-XXXXXX";
  if (e || !mkdtemp(lock_dir)) {  // no run folder: nothing to play
    std::filesystem::current_path(old, e);
    return 1;
  }
  setenv("XDG_RUNTIME_DIR", lock_dir, 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("LP_NUM_THREADS", "2", 0);  // Mesa's software GL: fewer threads beside other runs
  config_test_rows(options.rows);
  play.saved = engine_svc;
  engine_svc.displays_present = play_present;
  log_set_observer(options.log);

  char arg0[] = "lumenvortex", arg1[] = "win";
  char* argv[] = {arg0, arg1, nullptr};
  const int code = lv_main(2, argv);

  log_set_observer(nullptr);
  engine_svc = play.saved;
  config_test_rows(nullptr);
  std::filesystem::current_path(old, e);
  std::filesystem::remove_all(lock_dir, e);
  play = show_play_state{};
  return code;
}
