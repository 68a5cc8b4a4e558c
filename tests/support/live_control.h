#pragma once
// Test helper: the live control's preset banks and shader stage put into the
// engine's tables as the start-up binds them, for tests that drive the
// command language or the timeline against the real ones. The interpreter's
// reset returns to its defaults, so bind the commands after it; the
// timeline's calls are bound as the host binds them, so they outlast its
// resets (timeline_init's too).
#include "core/script/interp.h"
#include "core/time/timeline.h"
#include "mixer/control/presets.h"
#include "mixer/control/shaders.h"

inline void live_control_bind_commands() {
  interp_svc.preset_command = preset_command;
  interp_svc.presets_settle = presets_settle;
  interp_svc.presets_tick_frame = presets_tick_frame;
  interp_svc.presets_tick_at = presets_tick_at;
  interp_svc.shader_command = shader_command;
}

// Keeps the ruler's call that timeline_svc holds.
inline void live_control_bind_timeline() {
  timeline_services calls = timeline_svc;
  calls.preset_thumb = preset_thumb;
  calls.preset_name_any = preset_name_any;
  calls.preset_find_name = preset_find_name;
  calls.preset_used = preset_used;
  timeline_services_bind(calls);
}
