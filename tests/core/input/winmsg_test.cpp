// The window procedures, the queued-message list, the key ring with the
// keyboard hook, and the handling of queued messages.
#include "tests/core/input/input_fixture.h"

namespace {

// Packs a position the way mouse messages carry it, y in the high 16 bits and x in the low. The
// mask keeps a negative x from overwriting y: point(-5, -300) gives 0xFED4FFFB. Going through
// unsigned keeps the shift of a negative y defined.
int32_t point(int x, int y) {
  return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF));
}

class winmsg_test : public input_test {};

}  // namespace

TEST_F(winmsg_test, FullQueueHoldsTheRestInTheShellForTheNextTurn) {
  ASSERT_EQ(shell_open(&shell_fake), 0);
  void* w = shell_window_create("out", 0, 0, 10, 10, SHELL_HIDDEN, output_wndproc);
  engine_in_loop = 1;
  // Equal moves fill the queue, so the position read after the drain tells whether the extra move
  // to (2, 2) got in.
  for (int i = 0; i < QUEUED_MSGS; ++i) queued_msg_add(w, WM_MOUSEMOVE, 0, point(1, 1));
  queued_msg_add(w, WM_MOUSEMOVE, 0, point(2, 2));  // no room: dropped
  EXPECT_EQ(winmsg.queue_count, QUEUED_MSGS);
  shell_fake_push(nullptr, WM_MOUSEMOVE, 0, point(7, 8));
  shell_fake_push(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, point(9, 10));
  // With no free entry the pump takes nothing and leaves both messages in the shell. After the
  // drain the next pump takes the two in order, so the press at (9, 10) decides the final
  // position.
  EXPECT_EQ(queued_msgs_pump(), 0);
  queued_msgs_drain();
  EXPECT_EQ(mouse_raw.x, 1);
  EXPECT_EQ(queued_msgs_pump(), 2);
  queued_msgs_drain();
  EXPECT_EQ(mouse_raw.x, 9);
  EXPECT_EQ(mouse_raw.y, 10);
  EXPECT_EQ(mouse_raw.left, 1);
}

TEST_F(winmsg_test, OutputProcedureQueuesFlagsAndDrops) {
  // Before the loop every message passes by but a close, which is kept as
  // a quit for the engine to find once it has loaded.
  output_wndproc(shell_msg{nullptr, WM_MOUSEMOVE, 0, 0});
  output_wndproc(shell_msg{nullptr, WM_SYSCOMMAND, SC_RESTORE, 0});
  EXPECT_EQ(winmsg.queue_count, 0);
  EXPECT_EQ(engine_state.load(), ENGINE_RUNNING);
  output_wndproc(shell_msg{nullptr, WM_SYSCOMMAND, SC_CLOSE, 0});
  EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
  EXPECT_EQ(winmsg.queue_count, 0);

  // The close above left the state at quit; the closes further down must start from a running
  // engine.
  engine_state = ENGINE_RUNNING;
  engine_in_loop = 1;
  const uint32_t queued[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEWHEEL,
                             WM_ACTIVATE,  WM_KILLFOCUS};
  for (uint32_t m : queued) output_wndproc(shell_msg{nullptr, m, 0, 0});
  output_wndproc(shell_msg{nullptr, WM_SYSCOMMAND, SC_RESTORE, 0});
  output_wndproc(shell_msg{nullptr, WM_KEYDOWN, 0x41, 0});
  output_wndproc(shell_msg{nullptr, WM_SETFOCUS, 0, 0});
  // Seven messages from the list plus the restore make eight, kept in arrival order; the key and
  // the focus gain add nothing.
  ASSERT_EQ(winmsg.queue_count, 8);
  EXPECT_EQ(winmsg.queue[3].message, WM_MBUTTONUP);
  EXPECT_EQ(winmsg.queue[7].wparam, SC_RESTORE);

  output_wndproc(shell_msg{nullptr, WM_MOVE, 0, 0});
  EXPECT_EQ(gui_dib.full_redraw.load(), 1);

  // The message carries a pointer to the path in wparam. The empty path makes no call, so three
  // messages give two drops.
  const char* paths[] = {"a.lvs", "", "c.lvs"};
  for (const char* p : paths) output_wndproc(shell_msg{nullptr, WM_DROPFILES, reinterpret_cast<uint64_t>(p), 0});
  EXPECT_EQ(fakes::joined(), "drop a.lvs|drop c.lvs");

  // Inside the loop a close only asks, unless the ini holds fastquit, which turns the same message
  // into an immediate quit.
  output_wndproc(shell_msg{nullptr, WM_SYSCOMMAND, SC_CLOSE, 0});
  EXPECT_EQ(engine_state.load(), ENGINE_CLOSE_REQUESTED);
  ini_add_line("fastquit");
  output_wndproc(shell_msg{nullptr, WM_SYSCOMMAND, SC_CLOSE, 0});
  EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
}

TEST_F(winmsg_test, KeyRingTakesKeysWithTheHookFlags) {
  key(0x41, 0x1E, true);
  key(0xA3, 0x1D, false, KEYF_EXTENDED | 0x10);
  ASSERT_EQ(winmsg.ring_count, 2);
  EXPECT_EQ(winmsg.ring[0].down, 1);
  EXPECT_EQ(winmsg.ring[0].vk, 0x41);
  EXPECT_EQ(winmsg.ring[0].scan, 0x1E);
  EXPECT_EQ(winmsg.ring[1].down, 0);
  EXPECT_EQ(winmsg.ring[1].flags, 0x01);  // only the low four bits
  EXPECT_EQ(last_hook_vk.load(), 0xA3);
  EXPECT_EQ(last_hook_scan.load(), 0x1D);

  // Alt+Tab never enters; nothing enters while another program is in front.
  key(0x09, 0x0F, true, KEYF_ALTDOWN);
  app_in_background = 1;
  key(0x42, 0x30, true);
  // Must be cleared before the fill loop below: the ring takes no key while it is set, so the loop
  // would not end.
  app_in_background = 0;
  EXPECT_EQ(winmsg.ring_count, 2);

  // The 129th key of a frame is dropped.
  while (winmsg.ring_count < KEY_RING) key(0x43, 0x2E, true);
  key(0x44, 0x20, true);
  // The dropped key has another code, so an overwritten last entry would show here.
  EXPECT_EQ(winmsg.ring[KEY_RING - 1].vk, 0x43);
  EXPECT_EQ(winmsg.ring_count, KEY_RING);
}

TEST_F(winmsg_test, PrintScreenRaisesTheRequestOncePerPress) {
  key(0x2C, 0x37, true, KEYF_EXTENDED);
  EXPECT_EQ(printscreen_request.load(), 1);
  printscreen_request = 0;
  key(0x2C, 0x37, false, KEYF_EXTENDED);
  EXPECT_EQ(printscreen_request.load(), 0);
}

TEST_F(winmsg_test, HookBlocksTheSystemKeysByMode) {
  struct row {
    const char* name;
    uint8_t windowed, app_switch, setup;
    uint32_t vk, flags;
    int blocked;
  };
  // The last column is the hook's result: 1 swallows the key, 0 passes it on. The plain key 0x41
  // is blocked in full screen and passes once app_switch_on or windowed mode is set, while the
  // Windows key passes only in the set-up row.
  const row rows[] = {
      {"full screen blocks every key", 0, 0, 0, 0x41, 0, 1},
      {"app_switch_on passes plain keys", 0, 1, 0, 0x41, 0, 0},
      {"app_switch_on blocks Alt+Tab", 0, 1, 0, 0x09, KEYF_ALTDOWN, 1},
      {"app_switch_on blocks the Windows key", 0, 1, 0, 0x5C, KEYF_EXTENDED, 1},
      {"windowed passes plain keys", 1, 0, 0, 0x41, 0, 0},
      {"windowed blocks F12", 1, 0, 0, 0x7B, 0, 1},
      {"windowed blocks Alt+F4", 1, 0, 0, 0x73, KEYF_ALTDOWN, 1},
      {"windowed blocks the Windows key", 1, 0, 0, 0x5B, KEYF_EXTENDED, 1},
      {"set-up passes the Windows key", 1, 0, 1, 0x5B, KEYF_EXTENDED, 0},
  };
  // The last row leaves set-up mode on, so the earlier value is put back after the table.
  const uint8_t setup_before = startup.setup_mode;
  for (const row& r : rows) {
    engine_settings.gui_windowed_mode = r.windowed;
    app_switch_on = r.app_switch;
    startup.setup_mode = r.setup;
    EXPECT_EQ(keyboard_hook(0, 0, key_hook_event{r.vk, 0, r.flags}), r.blocked) << r.name;
  }
  startup.setup_mode = setup_before;
  EXPECT_EQ(keyboard_hook(1, 0, key_hook_event{0x41, 0x1E, 0}), 0);  // not for us: passed on untouched
}

TEST_F(winmsg_test, EscapeInTheLoopQuits) {
  engine_in_loop = 1;
  key(0x1B, 0x01, true);
  EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
  EXPECT_EQ(fakes::joined(), "");
}

TEST_F(winmsg_test, EscapeDuringStartUpReleasesSplashAndDisplaysThenExitsOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  input_services_reset();
  // The exit happens in a child process, whose in-memory call list the parent cannot see.
  // EXPECT_EXIT matches the child's stderr, so the fakes print there, and the pattern also fixes
  // the order: splash first, then displays.
  input_svc.splash_close_now = [] { fprintf(stderr, "splash closed\n"); };
  input_svc.displays_release_all = [] { fprintf(stderr, "displays released\n"); };
  displays_ready = 1;
  EXPECT_EXIT(key(0x1B, 0x01, true), ::testing::ExitedWithCode(1), "splash closed\ndisplays released");
}

TEST_F(winmsg_test, MouseMessagesFillTheRawRecord) {
  display_state_change(nullptr, WM_MOUSEMOVE, MK_LBUTTON | MK_MBUTTON, point(-5, -300));
  EXPECT_EQ(mouse_raw.x, -5);
  EXPECT_EQ(mouse_raw.y, -300);
  EXPECT_EQ(mouse_raw.left, 1);
  EXPECT_EQ(mouse_raw.right, 0);
  EXPECT_EQ(mouse_raw.middle, 1);
  display_state_change(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, point(3, 4));
  // Buttons come from the wparam mask of each message, so a press that names only the right button
  // clears the left one set before.
  EXPECT_EQ(mouse_raw.left, 0);
  EXPECT_EQ(mouse_raw.right, 1);
  struct row {
    int16_t delta;
    int32_t steps;
  };
  // Steps are the delta divided by 120, cut toward zero: -240 gives -2, -100 gives 0, 359 gives 2.
  // Each message replaces the count; a running sum would read -2, -2, -1, 1.
  for (const row r : {row{-240, -2}, row{-100, 0}, row{120, 1}, row{359, 2}}) {
    display_state_change(nullptr, WM_MOUSEWHEEL, static_cast<uint32_t>(static_cast<uint16_t>(r.delta)) << 16, 0);
    EXPECT_EQ(mouse_raw.wheel, r.steps) << r.delta;
  }
}

TEST_F(winmsg_test, FocusLossReleasesGuiDisplaysAfterTheGraceTime) {
  struct row {
    const char* name;
    int32_t after_ms;
    uint8_t windowed, single;
    const char* calls;
    uint8_t suspended;
  };
  // The time counts from the activation at 1000: a focus loss at 1499 changes nothing, one at 1500
  // suspends. Windowed mode or a single display still suspends but releases no display.
  const row rows[] = {
      {"within 499 ms", 499, 0, 0, "", 0},
      {"at 500 ms", 500, 0, 0, "display_release 1", 1},
      {"windowed", 500, 1, 0, "", 1},
      {"single display", 500, 0, 1, "", 1},
  };
  for (const row& r : rows) {
    displays_suspended = 0;
    fakes::calls.clear();
    engine_settings.display_role_primary = 0;
    engine_settings.display_role_secondary = 1;
    engine_settings.gui_windowed_mode = r.windowed;
    engine_settings.gui_single_display = r.single;
    rec_clock = 1000;
    display_state_change(nullptr, WM_ACTIVATE, 0, 0);
    rec_clock = 1000 + r.after_ms;
    display_state_change(nullptr, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(fakes::joined(), r.calls) << r.name;
    EXPECT_EQ(displays_suspended.load(), r.suspended) << r.name;
  }
}

TEST_F(winmsg_test, ActivationWhileSuspendedRecreatesThenRestores) {
  ASSERT_EQ(shell_open(&shell_fake), 0);
  input_services_reset();
  fakes::bind();
  // The restore runs between the two re-creations: it clears the modifier
  // bytes the fake of the output re-creation reports.
  input_svc.output_recreate = [] {
    // The values are read inside the call, because once the activation is over they would be clear
    // whichever order was used.
    fakes::note("output_recreate mods=" + std::to_string(input.mods) + " suspended=" +
                std::to_string(displays_suspended.load()));
  };
  input_state& in = input;
  in.mods = 0xFF;
  in.shift = in.ctrl = in.lctrl = in.rctrl = in.alt = in.lalt = in.ralt = 1;
  in.lwin = 1;
  gui_initialised = 1;
  gui_redraw_frames = 2;
  displays_suspended = 1;
  rec_clock = 777;
  display_state_change(nullptr, WM_ACTIVATE, 1, 0);
  EXPECT_EQ(fakes::joined(), "displays_recreate|output_recreate mods=0 suspended=0");
  EXPECT_EQ(in.shift + in.ctrl + in.lctrl + in.rctrl + in.alt + in.lalt + in.ralt, 0);
  // The left Windows key was set above with the others, but the restore leaves it alone.
  EXPECT_EQ(in.lwin, 1);
  EXPECT_EQ(gui_repaint_frames, 2);
  EXPECT_EQ(winmsg.last_activation_ms, 777);
  char log[512];
  shell_fake_calls(log, sizeof log);
  EXPECT_NE(std::string(log).find("capture 1"), std::string::npos) << log;
}
