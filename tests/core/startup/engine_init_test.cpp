// The engine's settings from the configuration, the frame buffers and the
// replay set-up.
#include <filesystem>
#include <set>

#include "gfx/text/ft.h"
#include "tests/core/startup/engine_fakes.h"
#include "plat/cpus.h"
#include "tests/support/affinity.h"
#include "tests/core/startup/startup_fixture.h"
#include "tests/support/log_capture.h"

using engine_init_test = engine_test;

TEST_F(engine_init_test, SettingsFromKeys) {
  struct row {
    std::vector<const char*> keys;
    // A pointer to member lets each row name the one setting it checks.
    int32_t engine_settings_block::*field;
    int32_t want;
  };
  using es = engine_settings_block;
  // The rows show limits as well as plain values: fps_max stays within 1 to 99, fps_video within 1
  // to 1000, and fps_video wins over saveavi_fps. With the aspect kept, a 480-line picture at 16:9
  // is about 853 wide, 213 more than the frame's 640, so it reaches about 107 past each side: -107
  // to 747. A first scanline behind the last falls back to 0, while the last one is kept.
  const row rows[] = {
      {{}, &es::display_role_primary, 1},
      {{}, &es::display_role_secondary, 0},
      {{"display_secondary=output"}, &es::display_role_primary, -1},
      {{"display_secondary=output"}, &es::display_role_secondary, 0},
      {{"display_primary=output", "gui_windowed"}, &es::display_role_primary, 1},
      {{"display_primary=output", "gui_windowed"}, &es::display_role_secondary, -1},
      {{"display_primary=<none>", "display_secondary=gui"}, &es::display_role_secondary, 1},
      {{"fps_max=0"}, &es::fps_max, 1},
      {{"fps_max=500"}, &es::fps_max, 99},
      {{}, &es::fps_max, 50},
      {{"fps_video=0"}, &es::fps_video, 1},
      {{"saveavi_fps=30"}, &es::fps_video, 30},
      {{"fps_video=5000", "saveavi_fps=30"}, &es::fps_video, 1000},
      {{}, &es::fps_video, 25},
      {{"output_mode=1280x720"}, &es::output_width, 1280},
      {{"output_mode=1280x720"}, &es::output_height, 720},
      {{"output_mode=28"}, &es::output_width, 3840},
      // An index past the list is accepted and leaves the first entry.
      {{"output_mode=29", "output_mode_width=100"}, &es::output_width, 640},
      {{"output_mode_width=100"}, &es::output_width, 320},
      {{"output_mode=1600x901", "output_mode_height=5000"}, &es::output_height, 1920},
      {{"output_mode=nosuch"}, &es::output_width, 640},
      {{"output_mode=1280x720", "output_mode_keep_aspect"}, &es::output_x0, -107},
      {{"output_mode=1280x720", "output_mode_keep_aspect"}, &es::output_x1, 747},
      {{"output_scanline_start=100", "output_scanline_end=200"}, &es::output_row_first, 100},
      {{"output_scanline_start=100", "output_scanline_end=200"}, &es::output_row_last, 200},
      {{"output_scanline_end=900"}, &es::output_row_last, 479},
      {{"output_scanline_start=300", "output_scanline_end=200"}, &es::output_row_first, 0},
      {{"output_scanline_start=300", "output_scanline_end=200"}, &es::output_row_last, 200},
  };
  for (const row& r : rows) {
    // Each row starts from empty keys, freed buffers and a 640 x 480 frame. The size matters to
    // the expectations: the last scanline is limited to 479 and the aspect rows are worked out
    // from 640 and 480.
    ini_reset();
    gfx_frames_free();
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    std::string what;
    for (const char* k : r.keys) {
      ini_add_line(k);
      what += std::string(k) + " ";
    }
    engine_init();
    EXPECT_EQ(engine_settings.*(r.field), r.want) << what;
    gfx_frames_free();
  }
}

// engine_init() alone rounds a count down to a supported mode: 3 becomes 2, 9 becomes 4, and 1
// becomes 0. For "auto" it leaves 255, which is resolved only later, in engine_thread().
TEST_F(engine_init_test, RenderModeAndGuiFlags) {
  struct row {
    std::vector<const char*> keys;
    uint8_t mode;
  };
  const row rows[] = {
      {{}, 4},
      {{"render_cores=3"}, 2},
      {{"render_cores=9"}, 4},
      {{"render_cores=1"}, 0},
      {{"render_mth=4"}, 4},
      {{"render_mth=2", "render_cores=0"}, 0},
      {{"render_cores=auto"}, 255},
  };
  for (const row& r : rows) {
    ini_reset();
    for (const char* k : r.keys) ini_add_line(k);
    engine_init();
    EXPECT_EQ(engine_settings.render_mode, r.mode) << (r.keys.empty() ? "" : r.keys[0]);
    gfx_frames_free();
  }

  // Three display set-ups follow, each from empty keys: the GUI by default, the output on the
  // primary display, and the GUI named for the primary display alone.
  ini_reset();
  engine_init();
  EXPECT_EQ(gui_active, 1);  // the GUI on display 0
  EXPECT_EQ(engine_settings.gui_single_display, 0);
  gfx_frames_free();
  ini_reset();
  ini_add_line("display_primary=output");
  engine_init();
  EXPECT_EQ(gui_active, 0);
  gfx_frames_free();
  ini_reset();
  ini_add_line("display_primary=gui");
  engine_init();
  EXPECT_EQ(engine_settings.gui_single_display, 1);
}

TEST_F(engine_init_test, RenderModeFollowsTheProcessors) {
  // "auto" by the processors; a set count (the built-in configuration's
  // render_mth=4) no more workers than the processors allow, and never more
  // than it asks.
  struct row {
    const char* key;
    unsigned cpus;
    uint8_t mode;
  };
  // Three processors give mode 2, as two do, and a single one gives 0. A request for 2 stays at 2
  // even on eight processors.
  const row rows[] = {
      {"render_cores=auto", 8, 4}, {"render_cores=auto", 4, 4}, {"render_cores=auto", 3, 2},
      {"render_cores=auto", 2, 2}, {"render_cores=auto", 1, 0}, {"render_mth=4", 8, 4},
      {"render_mth=4", 3, 2},      {"render_mth=4", 2, 2},      {"render_mth=4", 1, 0},
      {"render_mth=2", 8, 2},      {"render_mth=2", 1, 0},      {"render_cores=0", 8, 0},
  };
  for (const row& r : rows) {
    ini_reset();
    ini_add_line(r.key);
    // The processor_count fake reads this variable when called, so it needn't be installed again
    // for each row.
    fakes::processors = r.cpus;
    // The whole thread function has to run here, because engine_init() doesn't apply the processor
    // count. State and flag are set anew for every run.
    engine_state = ENGINE_QUIT;
    engine_start_flag = 1;
    engine_thread();
    EXPECT_EQ(engine_settings.render_mode, r.mode) << r.key << " on " << r.cpus;
    gfx_frames_free();
  }
}

TEST_F(engine_init_test, AutoRenderModeCountsOnlyTheProcessorsWeMayUse) {
  // The real count under a smaller affinity mask, as taskset gives one: the
  // machine's processor count would start three workers on one processor.
  ini_add_line("render_cores=auto");
  // Replaces the fake count with the platform's real one, which the affinity mask below
  // influences.
  engine_svc.processor_count = cpus_usable;
  // The counts rise, so the first one that exceeds the machine ends the loop: with three usable
  // processors, the cases for one and two still run.
  for (auto [cpus, mode] : {std::pair{1, 0}, std::pair{2, 2}, std::pair{4, 4}}) {
    if (cpus > pinned_cpus::usable()) break;
    // Lives for one pass of the loop only, so the next pass counts the usable processors after
    // this pin has ended.
    pinned_cpus pin(cpus);
    if (!pin.ok()) GTEST_SKIP() << "the system refuses a smaller affinity mask";
    engine_state = ENGINE_QUIT;
    engine_start_flag = 1;
    engine_thread();
    EXPECT_EQ(engine_settings.render_mode, mode) << cpus;
    gfx_frames_free();
  }
}

TEST_F(engine_init_test, ModulesStartInOrder) {
  // Switches the GL stage on, since glshaders_load is part of the expected order.
  ini_add_line("glgpu");
  engine_init();
  // Other calls in between are filtered out, but a missing, repeated or swapped one of these nine
  // fails the comparison.
  EXPECT_EQ(fakes::only({"gfxlib_init", "ft_init", "faders_init", "mixer_init", "mixer_reset", "midi_mapper_init",
                         "presets_clear", "timeline_init", "glshaders_load"}),
            (std::vector<std::string>{"gfxlib_init", "ft_init", "faders_init", "mixer_init", "mixer_reset",
                                      "midi_mapper_init", "presets_clear", "timeline_init", "glshaders_load"}));
  // The pointer and the channel positions start at the middle of the 16 x 8 frame, 8 and 4.
  EXPECT_EQ(input.x, 8);
  EXPECT_EQ(input.chan_y[7], 4);
  EXPECT_EQ(live_ctl.live_control, 1);
  EXPECT_EQ(rec_insert_base, -1);
  EXPECT_EQ(tempo_clock.bpm, 90);
}

// The program's own service table starts FreeType: TrueType text has ink
// after the initialisation, or the failure is logged.
TEST_F(engine_init_test, StartUpStartsFreeType) {
  scratch_folder tmp;
  std::filesystem::create_directories("dat");
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "dat/sans.ttf");
  // The reset brings back the program's own table just long enough to take its ft_init. install()
  // then overwrites the entry, so the pointer has to be saved before and put back after.
  engine_services_reset();
  const auto program_ft_init = engine_svc.ft_init;
  fakes::install();
  engine_svc.ft_init = program_ft_init;
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "FreeType refuses to start" : "FreeType starts");
    log_capture cap;
    // Arms a failure for the next FreeType start only, so it must come right before engine_init().
    if (refused) ft_fail_next_init();
    engine_init();
    picture pic{};
    const int32_t r = ft_render_text(reinterpret_cast<const uint8_t*>("Ag"), 0, -1, "sans.ttf", 24, 1.0f, 1.0f,
                                     &pic, 0, 0, 0);
    const int64_t n = int64_t(pic.width) * pic.height;
    EXPECT_EQ(r, refused ? 1 : 0);
    // The null check comes first, because a refused start may leave no pixels to scan.
    EXPECT_EQ(pic.pixels && std::any_of(pic.pixels, pic.pixels + n, [](uint8_t p) { return p != 0; }), !refused);
    EXPECT_EQ(cap.has("!! error freetype init !!"), refused);
    // The caller owns the rendered pixels; free() accepts null, so the refused case needs no
    // branch.
    std::free(pic.pixels);
    // Shuts FreeType down, so that the second pass really starts it again and meets the armed
    // failure.
    ft_done();
    gfx_frames_free();
  }
}

TEST_F(engine_init_test, FrameBuffersAreCountedAtTheirSize) {
  gfx_frame_width = 1280;
  gfx_frame_height = 720;
  replay_setup();
  // A buffer is one row taller than the frame: 1280 x 721 pixels of 4 bytes are 3691520 bytes, and
  // 27 such buffers give this total.
  EXPECT_EQ(gfx_image_bytes.load(), 99671040);
  EXPECT_EQ(gfx_frame, gfx_frame_main());
  EXPECT_NE(gfx_frame2, nullptr);
  EXPECT_EQ(alloc_error.load(), 0);
}

TEST_F(engine_init_test, SlotFramesNeverShareABuffer) {
  replay_setup();
  // Two sets, as there are two ways to share: vars finds two slots that use the same pointer
  // variable, bufs finds different variables that hold the same buffer. Three roles of six slots
  // must give 18 in both.
  std::set<uint32_t**> vars;
  std::set<uint32_t*> bufs;
  for (uint8_t role = 0; role < 3; ++role)
    for (int slot = 0; slot < FRAME_ROLE_SLOTS; ++slot) {
      uint32_t** p = slot_frame(role, slot);
      ASSERT_NE(p, nullptr);
      vars.insert(p);
      bufs.insert(*p);
    }
  EXPECT_EQ(vars.size(), 18u);
  EXPECT_EQ(bufs.size(), 18u);
  EXPECT_FALSE(bufs.count(gfx_frame_work));
  EXPECT_FALSE(bufs.count(gfx_frame_xf));
  EXPECT_EQ(slot_frame(FRAME_ROLE_WORK, 0), &gfx_frames_a[0]);
  // A role or slot just past the last one yields null instead of a neighbour's frame.
  EXPECT_EQ(slot_frame(3, 0), nullptr);
  EXPECT_EQ(slot_frame(FRAME_ROLE_AUX, 6), nullptr);
}

TEST_F(engine_init_test, FailedFrameBufferIsReported) {
  log_capture cap;
  // Only the first allocation fails. Its size of 576 is 16 x 9 pixels of 4 bytes, again with the
  // extra row, and the 26 buffers that remain of the 27 are still allocated and counted.
  alloc_fail_next(1);
  EXPECT_EQ(engine_init(), 1);
  EXPECT_EQ(alloc_error.load(), 1);
  EXPECT_TRUE(cap.has("ALLOC_MEM ERROR [size:576]"));
  // The others were still tried.
  EXPECT_EQ(gfx_image_bytes.load(), 26 * 576);
}

namespace {
// Ignores the file name and loads records at 1000, 5000 and 6000 ms, so that the start record has
// one neighbour on either side.
int32_t load_fixture_replay(const char*) {
  return records_load_text("00:00:01.000,mixer,a\n00:00:05.000,start\n00:00:06.000,mixer,b\n");
}
int32_t load_replay_without_start(const char*) { return records_load_text("00:00:01.000,mixer,a\n"); }
}  // namespace

TEST_F(engine_init_test, ReplayStartsTheClockAtItsStartRecord) {
  log_capture cap;
  ini_add_line("replay=show.lvt");
  // Set by the test itself, as install() leaves records_load alone.
  engine_svc.records_load = load_fixture_replay;
  replay_setup();
  EXPECT_TRUE(cap.has("> REPLAY < show.lvt"));
  EXPECT_EQ(clock_offset, 5000);
  // The fake timer hasn't moved, so the record clock shows exactly the offset.
  frame_timing();
  EXPECT_EQ(rec_clock, 5000);
  // Records before the start are marked done so that they don't play, while the start record
  // itself is still to come.
  EXPECT_TRUE(records_is_done(&rec_first));         // 1000: before the start
  EXPECT_FALSE(records_is_done(rec_first.next));     // the start record itself
}

TEST_F(engine_init_test, ReplayWithoutStartBeginsAtZero) {
  ini_add_line("replay=show.lvt");
  engine_svc.records_load = load_replay_without_start;
  replay_setup();
  // With no start record the offset stays 0, and the record at 1000 remains to be played.
  EXPECT_EQ(clock_offset, 0);
  frame_timing();
  EXPECT_EQ(rec_clock, 0);
  EXPECT_EQ(rec_first.done, 0);
}

TEST_F(engine_init_test, RestartAddsItsRecord) {
  {
    // The inner scope ends this log capture before the second one below begins.
    log_capture cap;
    ini_add_line("restart");
    ini_add_line("restart_time=3000");
    replay_setup();
    EXPECT_TRUE(cap.has(">> RESTART = 3000"));
    EXPECT_EQ(clock_offset, 3000);
    EXPECT_STREQ(rec_first.cmd, "restart");
    // The added record is already marked done, so it documents the restart without being run.
    EXPECT_EQ(rec_first.done, 1);
  }
  // Undoes what the first half left behind. Without setting clock_offset back by hand, the 3000
  // from above could hide whether the missing time really leaves it at 0.
  gfx_frames_free();
  ini_reset();
  records_reset();
  clock_offset = 0;
  log_capture cap;
  ini_add_line("restart");
  replay_setup();
  EXPECT_TRUE(cap.has("!! NO_RESTART_TIME !!"));
  EXPECT_EQ(clock_offset, 0);
}

TEST_F(engine_init_test, ExitSavesTheRecordingUnlessNoRecord) {
  // Records the file name in place of writing a file.
  engine_svc.records_save = [](const char* name) { fakes::note(std::string("save ") + name); };
  ini_add_line("record=live_ctl.lvt");
  engine_exit();
  // The recording is saved before the sources are freed.
  EXPECT_EQ(fakes::only({"save live_ctl.lvt", "sources_free"}), (std::vector<std::string>{"save live_ctl.lvt", "sources_free"}));
  // Drops the calls of the first exit, so the second check sees only its own.
  fakes::clear();
  // The record key is still set, so this shows that norecord wins over it; the sources are freed
  // either way.
  ini_add_line("norecord");
  engine_exit();
  EXPECT_EQ(fakes::only({"save live_ctl.lvt", "sources_free"}), (std::vector<std::string>{"sources_free"}));
}
