// Stand-ins for the window procedures, the message queue and the input
// routing. Each does the least its callers rely on; the owning module
// replaces it by deleting it here.
#include "core/base/runstate.h"
#include "core/config/ini.h"
#include "core/startup/clock.h"
#include "core/startup/neighbours.h"
#include "plat/shell.h"

uint8_t caps_mode;
uint8_t displays_suspended;
uint8_t interactive_on;
uint8_t app_switch_on;
uint8_t mac_keyb;

// Closing the window asks to quit: at once with "fastquit", else the quit
// question opens. Ignored until the frame loop runs.
void output_wndproc(const shell_msg& m) {
  if (!engine_in_loop.load(std::memory_order_acquire)) return;
  if (m.message == WM_SYSCOMMAND && (m.wparam & 0xFFF0) == SC_CLOSE)
    engine_state.store(ini_has("fastquit") ? ENGINE_QUIT : ENGINE_CLOSE_REQUESTED, std::memory_order_release);
}
void queued_msgs_drain() {}
void keyboard_input() {}
void mouse_input() {}
// Records each mixer parameter whose value moved since it was last
// recorded, as a done "mixer" record of the row's text.
void rec_mixer_changes() {
  for (mixer_param* p = mixer_params; p->name; ++p) {
    if (*p->value == p->last) continue;
    char args[MIXER_PRINT_SIZE + 64];
    mixer_param_text(p, args, sizeof args);
    p->last = *p->value;
    record_add(rec_clock, "mixer", args, 1);
  }
}
void input_reset() {}
void midi_inputs_close() {}
