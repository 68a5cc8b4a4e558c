#pragma once
// A click on WATCH of the set-up screen that the program's entry runs on
// this thread's caller: waits until the screen is up and drawn, presses and
// releases the left button on WATCH through the SDL window, and closes the
// window should the click get lost. Run it on a thread of its own beside
// lv_main.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "core/base/runstate.h"
#include "core/input/gui_host.h"
#include "plat/shell.h"

inline void click_watch_when_shown(int settle_ms) {
  for (int i = 0; i < 6000 && !(engine_in_loop.load() && gui_dib.ready); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int x = 57 * 8 + 20, y = 35 * 8 + 3;  // on WATCH
  // The surface exists before the screen is drawn on it: on a loaded machine
  // the first turns may come late, so wait for ink on WATCH's row.
  auto drawn = [&] {
    if (!gui_dib.ready || !gui_dib.bits) return false;
    const uint32_t* row = gui_dib.bits + size_t(y) * size_t(gui_dib.header.width);
    for (int c = x - 20; c < x + 20; ++c)
      if (row[c] & 0xFFFFFF) return true;
    return false;
  };
  for (int i = 0; i < 6000 && !drawn(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));  // a few turns render the rest
  void* native = shell_native_of(main_window.load());
  // The host reads the mouse once a turn; on a loaded machine one turn may
  // see both the press and the release and lose the click: then click again.
  for (int attempt = 0; attempt < 5 && engine_state.load() != ENGINE_QUIT; ++attempt) {
    shell_sdl_push_motion(native, x, y, 0, 0, 0);
    shell_sdl_push_button(native, 1, 1, 1, x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100 << attempt));
    shell_sdl_push_button(native, 1, 0, 1, x, y);
    for (int i = 0; i < 400 && engine_state.load() != ENGINE_QUIT; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (engine_state.load() != ENGINE_QUIT) shell_post_close(nullptr);
  plat_thread_end();
}
