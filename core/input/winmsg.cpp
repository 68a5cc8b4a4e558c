/*
 * Sorts window messages and key events into work for the engine. The window procedures act at once
 * on closing, redraws and drops, and queue mouse, focus and restore messages. queued_msgs_drain
 * later empties that queue into display_state_change, which fills mouse_raw for the pointer code
 * and releases or recreates the displays. Keys go to their own ring through keyboard_hook, which
 * also handles Escape and Print Screen. The suspended flag links the two halves of a focus change:
 * display_release_gui sets it and input_restore clears it.
 */
#include "core/input/winmsg.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/engine_settings.h"
#include "core/config/ini.h"
#include "core/config/process.h"
#include "core/decks/input_state.h"
#include "core/display/display.h"
#include "core/input/gui_host.h"
#include "core/input/gui_shared.h"
#include "core/input/keys.h"
#include "core/input/services.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "plat/keymap.h"
#include "plat/shell.h"

winmsg_block winmsg;
// Filled by display_state_change and read by mouse_input, which clears the wheel after each call.
mouse_raw_record mouse_raw;
std::atomic<uint8_t> displays_suspended{0};
std::atomic<int32_t> last_hook_vk{0};
std::atomic<int32_t> last_hook_scan{0};
uint8_t gui_repaint_frames = 0;

namespace {

constexpr int DRAG_PATH_MAX = 260;
constexpr int32_t KILLFOCUS_GRACE_MS = 500;

// The wheel lies outside this range, so both window procedures queue it in a case of their own.
bool is_mouse_message(uint32_t m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP; }

// A window message whose contents were lost: the GUI surface is copied
// whole on the next presentation.
void request_full_redraw() { gui_dib.full_redraw.store(1, std::memory_order_release); }

// The system keys the hook keeps from other programs.
int key_blocked(const key_hook_event& ev) {
  const bool alt = (ev.flags & KEYF_ALTDOWN) != 0;
  const bool win_key = ev.vk == VK_LWIN || ev.vk == VK_RWIN;
  if (!engine_settings.gui_windowed_mode) {
    if (!app_switch_on) return 1;
    return (alt && (ev.vk == VK_TAB || ev.vk == VK_ESCAPE)) || win_key;
  }
  if (ev.vk == VK_F12 || (alt && ev.vk == VK_F4)) return 1;
  return win_key && !startup.setup_mode;
}

// Escape before the loop runs aborts the start-up: the splash and the
// displays are released first, then the process ends at once, with the
// engine and loader threads still running (their shut-down would need the
// loop). The single-instance lock goes with the process's descriptors.
void start_up_abort() {
  // Once five aborts have begun, a further Escape skips the releases and goes straight to the
  // exit.
  if (winmsg.esc_abort_count >= 5) input_svc.process_exit(1);
  winmsg.esc_abort_count += 1;
  input_svc.splash_close_now();
  if (displays_ready) input_svc.displays_release_all();
  input_svc.process_exit(1);
}

bool gui_role(int32_t role) { return role == 1; }

// Releases the gui-role displays after a focus loss.
void display_release_gui() {
  const engine_settings_block& es = engine_settings;
  log_line("d release");
  if (!es.gui_windowed_mode && !es.gui_single_display) {
    if (gui_role(es.display_role_primary)) input_svc.display_release(0);
    if (gui_role(es.display_role_secondary)) input_svc.display_release(1);
  }
  void* tray = tray_window.load(std::memory_order_acquire);
  shell_window_title(tray, "[ PELJA ]");
  shell_window_show(tray, 0);
  // From now on a further focus loss is ignored, and an activation or a restore knows that it has
  // to recreate the displays.
  displays_suspended.store(1, std::memory_order_release);
  if (!es.gui_windowed_mode) shell_cursor(1);
  else shell_capture(0);
}

}  // namespace

int queued_msg_room() { return QUEUED_MSGS - winmsg.queue_count; }

// Drops the message when the queue is full. It takes no lock itself, while queued_msgs_take
// empties the queue under pump_lock, so adding has to happen under that lock, as it does inside
// queued_msgs_pump.
void queued_msg_add(void* window, uint32_t message, uint32_t wparam, int32_t lparam) {
  if (winmsg.queue_count >= QUEUED_MSGS) return;
  winmsg.queue[winmsg.queue_count++] = queued_msg{window, message, wparam, lparam};
}

// Checks for room before each message, so when the queue is full the rest stay with the system
// until the next pump. Returns how many were pumped.
int queued_msgs_pump() {
  std::lock_guard<std::recursive_mutex> l(pump_lock);
  int n = 0;
  while (queued_msg_room() > 0 && shell_pump(1) == 1) ++n;
  return n;
}

void output_wndproc(const shell_msg& m) {
  if (!engine_in_loop.load(std::memory_order_acquire)) {
    // A close (the window's, or the quit that a terminate signal becomes)
    // before the loop runs is kept as a quit: the engine finishes loading,
    // skips its loop and shuts down the normal way. After the loop it
    // changes nothing.
    if (m.message == WM_SYSCOMMAND && (m.wparam & 0xFFF0) == SC_CLOSE)
      engine_state.store(ENGINE_QUIT, std::memory_order_release);
    return;
  }
  const auto wparam = static_cast<uint32_t>(m.wparam);
  const auto lparam = static_cast<int32_t>(m.lparam);
  switch (m.message) {
    case WM_ERASEBKGND:
    case WM_MOVE:
      request_full_redraw();
      return;
    // Only queued here, because the reaction may release or recreate displays; that work is left
    // to whoever drains the queue.
    case WM_ACTIVATE:
    case WM_KILLFOCUS:
      queued_msg_add(m.window, m.message, wparam, lparam);
      return;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a WM_SYSCOMMAND wparam itself, so they are masked off
      // before comparing.
      if ((m.wparam & 0xFFF0) == SC_RESTORE) queued_msg_add(m.window, m.message, wparam, lparam);
      else if ((m.wparam & 0xFFF0) == SC_CLOSE)
        engine_state.store(ini_has("fastquit") ? ENGINE_QUIT : ENGINE_CLOSE_REQUESTED, std::memory_order_release);
      return;
    case WM_MOUSEWHEEL:
      queued_msg_add(m.window, m.message, wparam, lparam);
      return;
    case WM_DROPFILES: {
      // One path a message; longer paths are cut as the drop buffer cuts them.
      const char* path = reinterpret_cast<const char*>(m.wparam);
      // The wparam carries a pointer to the path text; a null or empty one is no drop.
      if (!path || !*path) return;
      char cut[DRAG_PATH_MAX];
      std::snprintf(cut, sizeof cut, "%s", path);
      // The buffer holds 259 bytes and the terminator, and it lives only until this handler
      // returns, so a receiver that keeps the path must copy it.
      input_svc.preset_drop(cut);
      return;
    }
    default:
      if (is_mouse_message(m.message)) queued_msg_add(m.window, m.message, wparam, lparam);
      return;
  }
}

// Unlike output_wndproc, this does not wait for the engine loop, and a close quits directly
// without looking at "fastquit". Focus changes and drops are ignored.
void gui_wndproc(const shell_msg& m) {
  switch (m.message) {
    case WM_SYSCOMMAND:
      if ((m.wparam & 0xFFF0) == SC_CLOSE) engine_state.store(ENGINE_QUIT, std::memory_order_release);
      return;
    case WM_ERASEBKGND:
    case WM_MOVE:
      request_full_redraw();
      return;
    case WM_MOUSEWHEEL:
      queued_msg_add(m.window, m.message, static_cast<uint32_t>(m.wparam), static_cast<int32_t>(m.lparam));
      return;
    default:
      if (is_mouse_message(m.message))
        queued_msg_add(m.window, m.message, static_cast<uint32_t>(m.wparam), static_cast<int32_t>(m.lparam));
      return;
  }
}

// Records the key for the engine, acts on the special ones and returns whether to withhold it. A
// full ring, or the program being in the background, skips only the recording; Escape and Print
// Screen still work.
int keyboard_hook(int code, uint32_t, const key_hook_event& ev) {
  if (code != 0) return 0;
  const bool up = (ev.flags & KEYF_UP) != 0;
  const bool alt_tab = ev.vk == VK_TAB && (ev.flags & KEYF_ALTDOWN);
  if (!alt_tab && winmsg.ring_count < KEY_RING && !app_in_background.load(std::memory_order_acquire)) {
    winmsg.ring[winmsg.ring_count++] = key_event{static_cast<uint8_t>(!up), static_cast<uint8_t>(ev.scan),
                                                 static_cast<uint8_t>(ev.flags & 0x0F), static_cast<uint8_t>(ev.vk)};
  }
  // Runs for the press and the release alike. Without a running loop nothing would read the quit
  // state soon, so the start-up is aborted instead.
  if (ev.vk == VK_ESCAPE) {
    if (engine_in_loop.load(std::memory_order_acquire)) engine_state.store(ENGINE_QUIT, std::memory_order_release);
    else start_up_abort();
  }
  if (ev.vk == VK_SNAPSHOT && !up) printscreen_request.store(1, std::memory_order_release);
  last_hook_vk.store(static_cast<int32_t>(ev.vk), std::memory_order_relaxed);
  last_hook_scan.store(static_cast<int32_t>(ev.scan), std::memory_order_relaxed);
  return key_blocked(ev);
}

void keyboard_hook_msg(const shell_msg& m) {
  const auto lp = static_cast<uint32_t>(m.lparam);
  // The scan code sits in bits 16 to 23 and the flags in the low byte: lparam 0x001E0080 gives
  // scan 0x1E and flags 0x80.
  keyboard_hook(0, m.message, key_hook_event{static_cast<uint32_t>(m.wparam), (lp >> 16) & 0xFF, lp & 0xFF});
}

// The caller's array must have room for QUEUED_MSGS entries, since the whole queue is copied.
// Copying and emptying under one lock means no message is lost or taken twice.
int queued_msgs_take(queued_msg* out) {
  std::lock_guard<std::recursive_mutex> l(pump_lock);
  const int n = winmsg.queue_count;
  std::copy(winmsg.queue, winmsg.queue + n, out);
  winmsg.queue_count = 0;
  return n;
}

void queued_msgs_drain() {
  static_assert(sizeof(queued_msg) * QUEUED_MSGS <= 32 * 1024, "the copy fits on the stack");
  // The messages are handled from this copy after the lock is released; those that arrive
  // meanwhile wait for the next drain.
  queued_msg taken[QUEUED_MSGS];
  const int n = queued_msgs_take(taken);
  for (int i = 0; i < n; ++i)
    display_state_change(taken[i].window, taken[i].message, taken[i].wparam, taken[i].lparam);
}

int display_state_change(void*, uint32_t message, uint32_t wparam, int32_t lparam) {
  // Read once at the top, because input_restore clears the flag while the cases below still need
  // the earlier state.
  const bool suspended = displays_suspended.load(std::memory_order_acquire) != 0;
  if (message >= WM_MOUSEMOVE && message <= 0x0209) {
    // The halves are signed: lparam 0x0010FFF6 gives x -10 and y 16. Without the cast, x would be
    // 65526.
    mouse_raw.x = static_cast<int16_t>(lparam & 0xFFFF);
    mouse_raw.y = static_cast<int16_t>((static_cast<uint32_t>(lparam) >> 16) & 0xFFFF);
    mouse_raw.left = (wparam & MK_LBUTTON) ? 1 : 0;
    mouse_raw.right = (wparam & MK_RBUTTON) ? 1 : 0;
    mouse_raw.middle = (wparam & MK_MBUTTON) ? 1 : 0;
    return 0;
  }
  switch (message) {
    case WM_MOUSEWHEEL:
      // One notch is 120, so a high word of 0xFF88, which is -120, gives -1; less than a full
      // notch gives 0. A newer message replaces the value.
      mouse_raw.wheel = static_cast<int16_t>(wparam >> 16) / 120;
      break;
    case WM_SETFOCUS:
      input_restore();
      winmsg.last_activation_ms = rec_clock;
      break;
    case WM_ACTIVATE:
      if (wparam == 1 && suspended) {
        // The displays come back while the suspended flag is still set; input_restore then clears
        // it.
        input_svc.displays_recreate();
        input_restore();
        if (gui_initialised) input_svc.output_recreate();
      } else {
        input_restore();
      }
      winmsg.last_activation_ms = rec_clock;
      break;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_RESTORE && suspended) {
        winmsg.last_activation_ms = rec_clock;
        input_svc.displays_recreate();
        input_restore();
      }
      break;
    case WM_KILLFOCUS:
      // Reacts only when no window is named as the new focus. After an activation at 10,000 a loss
      // at 10,400 is ignored, while one at 10,500 releases the displays.
      if (wparam == 0 && lparam == 0 && rec_clock - winmsg.last_activation_ms >= KILLFOCUS_GRACE_MS && !suspended)
        display_release_gui();
      break;
    default:
      break;
  }
  return 0;
}

void input_restore() {
  const engine_settings_block& es = engine_settings;
  if (!es.gui_windowed_mode) shell_cursor(0);
  input_state& in = input;
  // A modifier let go while another program had the focus may never be seen as released, so all of
  // them start as up.
  in.mods = 0;
  in.shift = 0;
  in.ctrl = in.lctrl = in.rctrl = 0;
  in.alt = in.lalt = in.ralt = 0;
  // The rest undoes display_release_gui, so it is skipped when nothing was suspended.
  if (!displays_suspended.load(std::memory_order_acquire)) return;
  displays_suspended.store(0, std::memory_order_release);
  gui_repaint_frames = static_cast<uint8_t>(gui_redraw_frames);
  shell_capture(1);
  if (es.gui_windowed_mode) {
    shell_cursor(1);
    shell_window_raise(main_window.load(std::memory_order_acquire));
  }
}

void winmsg_reset() {
  // Zero bytes mean an empty queue, an empty key ring and no aborts. This holds only while the
  // block has plain members; one with a constructor would need its own reset.
  std::memset(&winmsg, 0, sizeof winmsg);
  mouse_raw = mouse_raw_record{};
  displays_suspended = 0;
  last_hook_vk = 0;
  last_hook_scan = 0;
  gui_repaint_frames = 0;
}
