// The windowed GUI host: rectangles, the surface and its presentation, the
// set-up host loop and the engine's windowed GUI with its fallback.
#include "tests/core/input/input_fixture.h"

namespace {

std::string shell_log() {
  char buf[8192];
  shell_fake_calls(buf, sizeof buf);
  return buf;
}

class gui_host_test : public input_test {};

}  // namespace

TEST_F(gui_host_test, MergeWidensRunsOnOneRowBand) {
  gui_dirty_rect_merge(0, 0, 8, 16);
  gui_dirty_rect_merge(8, 0, 8, 16);
  gui_dirty_rect_merge(16, 0, 8, 16);
  gui_dirty_rect_merge(32, 0, 8, 16);  // a gap
  gui_dirty_rect_merge(24, 16, 8, 16);  // the next band
  gui_dirty_rect_merge(32, 16, 8, 8);   // another height
  ASSERT_EQ(gui_dib.dirty_count, 4);
  const gui_dirty_entry want[] = {{0, 0, 24, 16}, {32, 0, 8, 16}, {24, 16, 8, 16}, {32, 16, 8, 8}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gui_dib.dirty[i].x, want[i].x) << i;
    EXPECT_EQ(gui_dib.dirty[i].y, want[i].y) << i;
    EXPECT_EQ(gui_dib.dirty[i].w, want[i].w) << i;
    EXPECT_EQ(gui_dib.dirty[i].h, want[i].h) << i;
  }
}

TEST_F(gui_host_test, ListHolds16384Rectangles) {
  for (int i = 0; i < GUI_DIRTY_MAX; ++i) gui_dirty_rect(i, 0, 1, 1);
  gui_dirty_rect(1, 1, 1, 1);
  gui_dirty_rect_merge(GUI_DIRTY_MAX, 0, 1, 1);  // would continue the last: the list is closed
  EXPECT_EQ(gui_dib.dirty_count, GUI_DIRTY_MAX);
  EXPECT_EQ(gui_dib.dirty[GUI_DIRTY_MAX - 1].x, GUI_DIRTY_MAX - 1);
  EXPECT_EQ(gui_dib.dirty[GUI_DIRTY_MAX - 1].w, 1);
}

TEST_F(gui_host_test, SurfaceIsTheFrameTopDown) {
  ASSERT_EQ(gui_surface_create(), 0);
  EXPECT_EQ(gui_dib.header.size, 40u);
  EXPECT_EQ(gui_dib.header.width, 1280);
  EXPECT_EQ(gui_dib.header.height, -720);
  EXPECT_EQ(gui_dib.header.planes, 1);
  EXPECT_EQ(gui_dib.header.bit_count, 32);
  EXPECT_EQ(gui_dib.header.image_size, 3686400u);
  EXPECT_EQ(gui_dib.bits[1280 * 720 - 1], 0u);
  EXPECT_EQ(gui_width, 1280);
  EXPECT_EQ(gui_height, 720);
}

TEST_F(gui_host_test, RedrawRequestCopiesTheWholeSurfaceOnce) {
  ASSERT_EQ(shell_open(&shell_fake), 0);
  void* w = shell_window_create("gui", 0, 0, 1280, 720, SHELL_VISIBLE, output_wndproc);
  ASSERT_EQ(gui_surface_create(), 0);
  engine_in_loop = 1;
  gui_dirty_rect(1, 2, 3, 4);
  output_wndproc(shell_msg{w, WM_ERASEBKGND, 0, 0});
  gui_dirty_rect(5, 6, 7, 8);  // not collected while the copy is pending
  shell_fake_reset();
  gui_present(w);
  EXPECT_EQ(shell_log(), "present 1280x720\n");
  gui_dib.dirty_count = 0;
  gui_dirty_rect(5, 6, 7, 8);
  gui_dirty_rect(9, 10, 11, 12);
  gui_present(w);
  EXPECT_EQ(shell_log(), "present 1280x720\npresent 5,6,7,8\npresent 9,10,11,12\n");
}

TEST_F(gui_host_test, SetUpHostRunsTurnsUntilQuit) {
  ASSERT_EQ(shell_open(&shell_fake), 0);
  shell_fake_push(nullptr, WM_SYSCOMMAND, SC_CLOSE, 0);
  gui_windowed_create();
  EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
  EXPECT_EQ(gui_active, 1);
  EXPECT_EQ(interactive_on, 1);
  EXPECT_EQ(engine_settings.gui_windowed_mode, 1);
  EXPECT_EQ(fakes::joined(), "gui_setup_init|pointer 0,0|gui_input 0|gui_render 5120");
  const std::string log = shell_log();
  EXPECT_NE(log.find("flags 17 960x296"), std::string::npos) << log;
  EXPECT_NE(log.find("present 1280x720"), std::string::npos) << log;
  EXPECT_EQ(gui_dib.ready, 0);
}

TEST_F(gui_host_test, EngineWindowIsFrameSizedAndOnTopWhenAsked) {
  ASSERT_EQ(shell_open(&shell_fake), 0);
  main_window = shell_window_create("LumenVortex", 0, 0, -1, -1, SHELL_HIDDEN, output_wndproc);
  engine_settings.gui_windowed_mode = 1;
  ini_add_line("gui_windowed_topmost");
  shell_fake_reset();
  gui_windowed_engine();
  EXPECT_EQ(engine_settings.gui_windowed_mode, 1);
  EXPECT_EQ(gui_dib.ready, 1);
  EXPECT_EQ(shell_native_of(main_window.load()), shell_fake_native("LumenVortex"));
  EXPECT_EQ(shell_log(), "destroy LumenVortex\ncreate LumenVortex\nflags 25 1280x720\ntitle LumenVortex\n"
                         "raise LumenVortex\n");
}

TEST_F(gui_host_test, EngineWindowFailureFallsBackToFullScreen) {
  ASSERT_EQ(shell_open(&shell_fake), 0);
  std::vector<std::string> lines;
  static std::vector<std::string>* sink;
  sink = &lines;
  log_set_observer([](const char* m) { sink->push_back(m); });
  engine_settings.gui_windowed_mode = 1;
  shell_fake_fail_create("LumenVortex");
  gui_windowed_engine();
  EXPECT_EQ(engine_settings.gui_windowed_mode, 0);
  EXPECT_NE(main_window.load(), nullptr);
  EXPECT_EQ(gui_dib.ready, 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Failed to start windowed GUI! Running full-screen..");
}
