// The engine thread's start-up, frame and shut-down with recording fakes.
#include <chrono>
#include <thread>

#include "core/time/timeline.h"
#include "mixer/timedistort.h"
#include "tests/core/startup/engine_fakes.h"
#include "tests/support/log_capture.h"

namespace {

const std::vector<std::string> startup_steps = {
    "sources_early",     "gl_output_init", "splash_show",    "gfxlib_init",    "sound_init",
    "music_open",        "tray_create",    "sources_init",   "posteffects_start", "splash_close",
    "displays_init",     "timeline_start", "gl_readback_frame", "gl_stage_prime", "displays_prime",
    "sleep 1999",        "timeline_start", "music_run",      "queued_msgs_drain"};
const std::vector<std::string> shutdown_steps = {
    "osc_shutdown",       "music_release_all",  "sources_free",     "scene_free",     "midi_inputs_close",
    "launchpad_leds_off", "gl_output_close",    "displays_release", "tray_destroy"};

// Quits after the first frame's control tick.
void quit_in_tick(int32_t) {
  fakes::note("mixer_frame");
  engine_state = ENGINE_QUIT;
}

}  // namespace

TEST_F(engine_test, StartUpFrameAndShutDownInOrder) {
  add_ini({"glgpu", "music=song.mp3", "timeline_play", "render_cores=0"});
  fakes::gl_result = 1;
  engine_svc.mixer_frame = quit_in_tick;
  engine_start_flag = 1;
  EXPECT_EQ(engine_thread(), 0);

  // "timeline_play" starts the timeline before the wait as well as after.
  // The wait's two seconds count from before the stage's black start and
  // priming, which take the fake clock's one tick.
  EXPECT_EQ(fakes::only(startup_steps), startup_steps);
  EXPECT_EQ(fakes::only(shutdown_steps), shutdown_steps);

  // One frame, its steps in order.
  const std::vector<std::string> frame = {"queued_msgs_drain", "keyboard_input", "mouse_input", "mixer_gens_step",
                                          "scene_maps_step",   "mixer_fades_swap",  "midi_input",     "mixer_frame", "input_reset",
                                          "displays_present"};
  EXPECT_EQ(fakes::only(frame), frame);
  EXPECT_EQ(frame_count, 1);
  EXPECT_EQ(engine_in_loop.load(), 0);
  EXPECT_EQ(engine_running.load(), 0);
  EXPECT_EQ(all_decks, 1);
}

TEST_F(engine_test, FailingGlOutputRemovesItsKey) {
  log_capture cap;
  add_ini({"glgpu"});
  engine_state = ENGINE_QUIT;
  engine_start_flag = 1;
  engine_thread();
  EXPECT_TRUE(cap.has("> glshaders < error - disabled"));
  EXPECT_EQ(ini_has("glgpu"), 0);
  EXPECT_EQ(engine_settings.gl_stage, 0);
  EXPECT_EQ(fakes::only({"glshaders_load", "gl_readback_frame", "gl_stage_prime", "gl_output_close"}).size(), 0u);
}

TEST_F(engine_test, NoLoaderAndNoSoundSkipTheirSteps) {
  add_ini({"noloader", "nosound", "music=song.mp3"});
  engine_state = ENGINE_QUIT;
  engine_start_flag = 1;
  engine_thread();
  EXPECT_EQ(fakes::only({"splash_show", "splash_close", "sound_init", "music_open", "music_release_all"}).size(), 0u);
  EXPECT_EQ(fakes::only({"music_run"}).size(), 1u);  // "music" still runs its player
}

TEST_F(engine_test, MusicThatFailsToOpenIsLogged) {
  log_capture cap;
  add_ini({"music=song.mp3"});
  fakes::music_result = 1;
  engine_state = ENGINE_QUIT;
  engine_start_flag = 1;
  engine_thread();
  EXPECT_TRUE(cap.has("> sound < error replay sound file: song.mp3"));
}

TEST_F(engine_test, MissingFrameBufferSkipsTheLoopAndFails) {
  log_capture cap;
  alloc_fail_next(1);
  engine_start_flag = 1;
  EXPECT_EQ(engine_thread(), 1);
  EXPECT_EQ(frame_count, 0);
  EXPECT_EQ(fakes::only({"sources_early", "sources_early_end", "sources_init", "displays_init", "displays_present",
                         "splash_close"}),
            (std::vector<std::string>{"sources_early", "sources_early_end", "splash_close"}));
  EXPECT_EQ(fakes::only({"sound_init"}).size(), 0u);  // the failure comes before the sound
  EXPECT_EQ(engine_in_loop.load(), 0);
}

TEST_F(engine_test, GlStageShowsTheDeckItSelected) {
  add_ini({"glgpu", "render_cores=0"});
  fakes::gl_result = 1;
  engine_start_flag = 1;
  shader_mix_state.mix_point = 6;
  engine_svc.mixer_frame = quit_in_tick;
  engine_thread();
  EXPECT_EQ(fakes::only({"gl_present 6"}).size(), 1u);
  shader_mix_state.mix_point = 0;
}

// The time distortion's ring is warmed from the start for play at the
// controls; a show its timeline plays leaves it cold.
TEST_F(engine_test, TheRingIsWarmedOnlyWithoutATimeline) {
  struct ring_case {
    int32_t timeline_entries;
    bool warmed;
  };
  // The worker's done flag stays up once it has been: the cold case first.
  for (const ring_case c : {ring_case{3, false}, ring_case{0, true}}) {
    reset_all();
    std::vector<uint32_t> ring(size_t(gfx_frame_width) * gfx_frame_height * TD_RING);  // warmed at once
    mixer_bufs.td_ring = ring.data();
    tl.timeline_count = c.timeline_entries;
    engine_state = ENGINE_QUIT;
    engine_start_flag = 1;
    engine_thread();
    for (int i = 0; i < 200 && !time_distort_warm_done(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(time_distort_warm_done(), c.warmed) << c.timeline_entries << " entries";
    time_distort_warm_stop();
    mixer_bufs.td_ring = nullptr;
    tl.timeline_count = 0;
    gfx_frames_free();
  }
}
