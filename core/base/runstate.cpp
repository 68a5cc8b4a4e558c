/*
 * Defines the process-wide flags with their start values. runstate_reset repeats those values by
 * hand, so a changed default has to be changed in both places; pump_lock has no value to restore
 * and is left out.
 */
#include "core/base/runstate.h"

std::atomic<uint8_t> engine_state{0};
std::atomic<uint8_t> engine_start_flag{0};
std::atomic<uint8_t> engine_running{0};
std::atomic<uint8_t> engine_in_loop{0};
std::atomic<void*> main_window{nullptr};
std::atomic<void*> tray_window{nullptr};
std::atomic<uint8_t> app_in_background{0};
std::recursive_mutex pump_lock;
uint8_t gui_active = 0;
uint8_t half_res_render = 0;
uint8_t gpu_option = 1;
int cmd_windowed = 0;
int cmd_display = 1;

void runstate_reset() {
  engine_state = 0;
  engine_start_flag = 0;
  engine_running = 0;
  engine_in_loop = 0;
  main_window = nullptr;
  tray_window = nullptr;
  app_in_background = 0;
  gui_active = 0;
  half_res_render = 0;
  gpu_option = 1;
  cmd_windowed = 0;
  cmd_display = 1;
}
