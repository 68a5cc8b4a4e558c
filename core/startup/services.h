#pragma once
// The engine thread, the clocks and the render workers reach every other
// module through this one binding. It points at the real functions; tests
// put call-recording fakes in their place.
#include <cstdint>

#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/display/display.h"
#include "core/display/splash.h"
#include "core/input/gui_host.h"
#include "core/input/keys.h"
#include "core/input/midi_in.h"
#include "core/input/pointer.h"
#include "core/input/winmsg.h"
#include "core/osc/osc.h"
#include "core/script/interp.h"
#include "core/script/player.h"
#include "core/script/records.h"
#include "core/script/triggers.h"
#include "core/time/music.h"
#include "core/time/timeline.h"
#include "gfx/gl/glgpu.h"
#include "gfx/text/ft.h"
#include "gui/tools/tools.h"
#include "gui/windows/pfx_windows.h"
#include "gui/windows/upbar.h"
#include "mixer/control/hotkeys.h"
#include "mixer/control/launcher.h"
#include "mixer/control/midi_map.h"
#include "mixer/control/presets.h"
#include "mixer/control/shaders.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"

struct engine_services {
  // Graphics library.
  int32_t (*gl_output_init)(int32_t width, int32_t height);
  void (*gl_present)(int32_t source, int32_t time, uint32_t* frame, uint8_t read_back);
  void (*gl_output_close)();
  void (*gl_readback_frame)(uint32_t* frame);
  void (*gl_stage_prime)();
  void (*gfxlib_init)();
  void (*ft_init)();
  // Splash and displays.
  void (*splash_show)();
  void (*splash_close)();
  int32_t (*displays_init)();
  void (*displays_present)();
  void (*displays_prime)();
  void (*displays_release)();
  // Mixer and live control.
  void (*faders_init)();
  void (*mixer_init)();
  void (*mixer_reset)();
  void (*midi_mapper_init)();
  void (*presets_clear)();
  void (*glshaders_load)();
  void (*mixer_gens_step)();
  void (*decks_animate)(int32_t elapsed);
  void (*mixer_fades_swap)();
  void (*mixer_frame)(int32_t elapsed);
  void (*midi_input)();
  void (*launchpad_leds_off)();
  void (*launchpad_draw_pages)();
  void (*presets_tick)(int32_t now);
  // Timeline, music, triggers, records.
  void (*timeline_init)();
  void (*timeline_start)();
  void (*sound_init)();
  int32_t (*music_open)(int32_t slot, const char* file);
  void (*music_run)(int32_t slot);
  void (*music_release_all)();
  void (*triggers_check)(uint8_t kind, trigger_check_fn fn);
  trigger_check_fn parse_trigger_data;
  rec_trigger_fn trigger_cmd;
  rec_time_fn triggers_in_walk;
  rec_exec_fn exec_record;
  int32_t (*records_load)(const char* name);
  void (*records_save)(const char* name);
  // Input.
  void (*queued_msgs_drain)();
  void (*keyboard_input)();
  void (*mouse_input)();
  void (*rec_mixer_changes)();
  void (*input_reset)();
  void (*midi_inputs_close)();
  void (*gui_windowed_engine)();
  // Decks. sources_early starts the sources' pure start-up work on helpers
  // before the slow steps; sources_init takes their results, and a start
  // that ends before it joins them with sources_early_end.
  void (*sources_early)();
  void (*sources_early_end)();
  void (*sources_init)();
  void (*posteffects_start)();
  void (*sources_free)();
  void (*render_deck)(int deck, uint32_t** frame);
  void (*decks_apply_leaves)();
  void (*slot_copy)(uint8_t from, uint8_t to, uint8_t with_fx);
  void (*slot_swap)(uint8_t a, uint8_t b, uint8_t with_fx);
  void (*decks_rotate)(uint8_t mode, uint8_t with_fx);
  // The GL scene source, which has no registry row: its inverted alpha
  // into fader map 1 between frames, and its scene released at exit.
  void (*scene_maps_step)();
  void (*scene_free)();
  // GUI, OSC.
  void (*clipboard_frame)();
  void (*osc_shutdown)();
  // The shell's tray window, and the timer the frame limiter and the
  // start-up's waits use.
  void* (*tray_create)();
  void (*tray_destroy)(void* window);
  uint32_t (*timer_ms)();
  void (*sleep_ms)(uint32_t ms);
  unsigned (*processor_count)();
};
extern engine_services engine_svc;

// The binding back to the real functions (tests; the process starts so).
void engine_services_reset();

// Points the command interpreter's binding at the engine's neighbours.
void interp_bind();
// Points the calls the layers below the mixer make upward at it and above:
// the input routing's live control, GUI and emulator calls, the timeline's
// ruler and preset banks, the state snapshots' launcher, preset banks,
// shader stage and presets grid.
void upper_calls_bind();
