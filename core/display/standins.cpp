// Stand-ins for the display output and the splash. Each does the least its
// callers rely on; the owning module replaces it by deleting it here.
#include "core/base/runstate.h"
#include "core/input/gui_host.h"
#include "core/startup/engine.h"
#include "core/startup/neighbours.h"
#include "gfx/picture.h"

uint8_t splash_clear;

// No display could be enumerated: the engine runs without displays.
int32_t displays_init() { return 2; }
// Without displays only the windowed GUI shows the finished frame.
void displays_present() {
  if (engine_settings.gui_windowed_mode && gui_dib.ready) gui_frame_present(main_window.load(), gfx_frame2);
}
void displays_release() {}
void splash_show() {}
void splash_close() {}
