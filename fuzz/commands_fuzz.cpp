// Command lines through the interpreter with decks attached: each line of
// the input is queued as the command line reader queues it (its own time
// stamp or step included) and the records play at a few clocks through the
// real interpreter, with four sources in the decks and the post-effects
// chains behind them; the decks render a frame. Then the whole state is
// written as a state script into the temporary folder, its lines are
// queued and played in turn, and the decks render again.
#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/script/cmdline.h"
#include "core/script/interp.h"
#include "core/script/player.h"
#include "core/script/records.h"
#include "core/script/state.h"
#include "core/script/triggers.h"
#include "fuzz/fuzz.h"
#include "gfx/picture.h"
#include "mixer/control/presets.h"
#include "mixer/control/shaders.h"
#include "mixer/mixer.h"
#include "posteffects/combos/combos.h"

namespace {

void commands_reset() {
  records_reset();
  player_reset();
  cmdline_reset();
  triggers_reset();
  interp_reset();
  mixer_commands_bind();
  interp_svc.combo_command = combo_command;
  state_reset();
  // The preset banks and the shader stage as the start-up binds them.
  interp_svc.preset_command = preset_command;
  interp_svc.shader_command = shader_command;
  state_svc.shader_write_state = shader_write_state;
  runstate_reset();
  crt_srand(1);
}

void commands_play() {
  for (int32_t clock : {0, 1000, 600000, INT32_MAX}) records_play(clock, trigger_cmd, exec_record);
}

}  // namespace

int fuzz_commands(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  commands_reset();
  fuzz_engine_mixed_decks();
  for (std::string line : fuzz_lines(data, size)) {
    int32_t time = 0;
    rec_queue_line(&time, line.data(), 1);
  }
  commands_play();
  fuzz_engine_frame(true);
  // The snapshot's hand-over to the launcher and the presets is no part of
  // the state.
  state_svc.launcher_records_reload = [](const char*) {};
  state_svc.launcher_records_add = [](const char*) {};
  state_svc.launcher_add_preset = [](const char*, uint8_t) -> int32_t { return 0; };
  state_svc.scene_fade_gui_refresh = [] {};
  state_snap(gfx_frame, "fuzz.lvs");
  records_reset();
  player_reset();
  std::ifstream in("fuzz.lvs", std::ios::binary);
  const std::string script{std::istreambuf_iterator<char>(in), {}};
  for (std::string line : fuzz_lines(reinterpret_cast<const uint8_t*>(script.data()), script.size())) {
    int32_t time = 0;
    rec_queue_line(&time, line.data(), 0);
  }
  commands_play();
  fuzz_engine_frame(true);
  fuzz_engine_end();
  commands_reset();
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_commands)
