/*
 * Holds the GUI's pixels in memory and pushes them to a desktop window. Drawing code writes into
 * gui_dib.bits and reports what it changed; the next gui_present sends the whole surface while
 * full_redraw is raised, else just the reported rectangles. gui_windowed_create blocks in its own
 * loop until the engine state is quit, whereas gui_windowed_engine swaps the window and returns.
 * Both make the window, then the surface, then raise full_redraw, so the first presentation covers
 * everything.
 */
#include "core/input/gui_host.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/engine_settings.h"
#include "core/config/process.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/input/gui_shared.h"
#include "core/input/keys.h"
#include "core/input/midi_ring.h"
#include "core/input/pointer.h"
#include "core/input/services.h"
#include "core/input/winmsg.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "plat/shell.h"
#include "plat/timer.h"

gui_dib_block gui_dib;
uint8_t gui_initialised;

namespace {

constexpr int SETUP_WIDTH = 960;
constexpr int SETUP_HEIGHT = 296;
constexpr char failed_text[] = "Failed to start windowed GUI! Running full-screen..";

// A pending full redraw sends the whole surface anyway, so no rectangle is needed. The count check
// keeps dirty_count at 16384 at most, so an append never writes past the array.
bool list_closed() {
  return gui_dib.full_redraw.load(std::memory_order_acquire) || gui_dib.dirty_count >= GUI_DIRTY_MAX;
}

void failure_box() {
  if (shell_message_box(lv_title_text, failed_text, 0) < 0) log_line(failed_text);
}

// One turn of the set-up screen's host loop.
void setup_turn(void* window) {
  rec_clock_store(static_cast<int32_t>(timer_ms()));
  {
    // keyboard_input takes pump_lock again while this scope holds it, so the mutex has to be
    // recursive.
    std::lock_guard<std::recursive_mutex> l(pump_lock);
    queued_msgs_pump();
    queued_msgs_drain();
    keyboard_input();
  }
  shell_serve();
  if (!displays_suspended.load(std::memory_order_acquire)) mouse_input();
  // Emptied before the render, so that the list holds just this turn's changes when gui_present
  // reads it; emptying it between the two would lose them.
  gui_dib.dirty_count = 0;
  input_svc.gui_render(gui_dib.bits, gui_width * 4);
  gui_present(window);
  // The set-up screen maps no MIDI: waiting controller events are dropped.
  midi_cc_ring_discard();
  app_in_background.store(shell_focused() != window, std::memory_order_release);
  shell_wait(5);
}

}  // namespace

void gui_dirty_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (list_closed()) return;
  gui_dib.dirty[gui_dib.dirty_count++] = gui_dirty_entry{x, y, w, h};
}

void gui_dirty_rect_merge(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (list_closed()) return;
  // Only the newest entry is compared. With {0, 0, 8, 16} last, a new {8, 0, 8, 16} starts at 0 +
  // 8 and widens it to {0, 0, 16, 16} instead of using a second entry.
  if (gui_dib.dirty_count > 0) {
    gui_dirty_entry& last = gui_dib.dirty[gui_dib.dirty_count - 1];
    if (x == last.x + last.w && y == last.y && h == last.h) {
      last.w += w;
      return;
    }
  }
  gui_dib.dirty[gui_dib.dirty_count++] = gui_dirty_entry{x, y, w, h};
}

int gui_surface_create() {
  // Freeing first clears ready, so after a failed call gui_present and gui_frame_present do
  // nothing until a later call succeeds.
  gui_surface_free();
  gui_dib.full_redraw = 0;
  gui_dib.dirty_count = 0;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  gui_width = w;
  gui_height = h;
  gui_dib.header = gui_dib_header{40, w, -h, 1, 32, 0, static_cast<uint32_t>(w) * 4u * static_cast<uint32_t>(h),
                                  0, 0, 0, 0};
  if (w <= 0 || h <= 0) return -1;
  gui_dib.bits = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(w) * static_cast<size_t>(h), 4));
  if (!gui_dib.bits) return -1;
  gui_dib.ready = 1;
  log_line("> gui windowed <");
  return 0;
}

void gui_surface_free() {
  std::free(gui_dib.bits);
  gui_dib.bits = nullptr;
  gui_dib.ready = 0;
}

void gui_present(void* window) {
  if (!gui_dib.ready) return;
  const int32_t w = gui_dib.header.width, h = -gui_dib.header.height;
  if (gui_dib.full_redraw.load(std::memory_order_acquire)) {
    shell_window_present(window, gui_dib.bits, w, h, w * 4, nullptr, 0);
    gui_dib.full_redraw.store(0, std::memory_order_release);
  } else if (gui_dib.dirty_count > 0) {
    // The window call gets the list as a flat run of int32 values starting at dirty[0].x, four to
    // a rectangle; padding or a fifth field would shift the ones after the first.
    static_assert(sizeof(gui_dirty_entry) == 4 * sizeof(int32_t), "rectangles are four i32");
    shell_window_present(window, gui_dib.bits, w, h, w * 4, &gui_dib.dirty[0].x, gui_dib.dirty_count);
  }
}

void gui_frame_present(void* window, const uint32_t* frame) {
  if (!gui_dib.ready || !frame) return;
  const int32_t w = gui_dib.header.width, h = -gui_dib.header.height;
  // The byte count comes from the surface, not from the frame, so the caller's frame must hold at
  // least width * height pixels.
  std::memcpy(gui_dib.bits, frame, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  shell_window_present(window, gui_dib.bits, w, h, w * 4, nullptr, 0);
  gui_dib.full_redraw.store(0, std::memory_order_release);
}

void gui_windowed_create() {
  engine_settings_block& es = engine_settings;
  es.display_role_primary = 1;
  es.display_role_secondary = -1;
  interactive_on = 1;
  gui_active = 1;
  gui_initialised = 1;
  es.gui_windowed_mode = 1;
  gui_width = SETUP_WIDTH;
  gui_height = SETUP_HEIGHT;

  void* window = shell_window_create(lv_title_text, 0, 0, SETUP_WIDTH, SETUP_HEIGHT, SHELL_VISIBLE | SHELL_CENTRED,
                                     gui_wndproc);
  if (!window) return;
  main_window.store(window, std::memory_order_release);
  if (gui_surface_create() != 0) {
    failure_box();
    return;
  }
  shell_window_title(window, lv_title_text);
  shell_key_hook(keyboard_hook_msg);
  engine_in_loop.store(1, std::memory_order_release);
  input_svc.gui_setup_init();
  input_restore();
  shell_window_raise(window);
  gui_dib.full_redraw.store(1, std::memory_order_release);  // the cleared surface before the first rectangles

  while (engine_state.load(std::memory_order_acquire) != ENGINE_QUIT) setup_turn(window);

  shell_key_hook(nullptr);
  engine_in_loop.store(0, std::memory_order_release);
  gui_surface_free();
}

void gui_windowed_engine() {
  engine_settings_block& es = engine_settings;
  // The pointer is taken out of main_window before the window is destroyed, so a thread that loads
  // it meanwhile finds null, not a window being torn down.
  void* old = main_window.exchange(nullptr, std::memory_order_acq_rel);
  if (old) shell_window_destroy(old);
  const uint8_t flags =
      SHELL_VISIBLE | SHELL_CENTRED | (ini_has("gui_windowed_topmost") ? static_cast<uint8_t>(SHELL_TOPMOST) : 0);
  void* window = shell_window_create(lv_title_text, 0, 0, gfx_frame_width, gfx_frame_height, flags, output_wndproc);
  if (window && gui_surface_create() != 0) {
    // Setting window to null here lets a missing window and a missing surface share the one
    // fallback below.
    shell_window_destroy(window);
    window = nullptr;
  }
  if (!window) {
    // The windowed GUI cannot be had: the full-screen output window again.
    failure_box();
    gui_surface_free();
    main_window.store(shell_window_create(lv_title_text, 0, 0, -1, -1, SHELL_HIDDEN, output_wndproc),
                      std::memory_order_release);
    es.gui_windowed_mode = 0;
    return;
  }
  main_window.store(window, std::memory_order_release);
  shell_window_title(window, lv_title_text);
  gui_dib.full_redraw.store(1, std::memory_order_release);
  input_restore();
  shell_window_raise(window);
}

void gui_host_reset() {
  gui_surface_free();
  gui_dib.full_redraw = 0;
  gui_dib.dirty_count = 0;
  gui_dib.header = gui_dib_header{};
}
