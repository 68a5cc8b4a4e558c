/*
 * Ties the engine to the modules it calls by filling tables of function pointers, so that callers
 * need not link to those modules directly. The engine's own table starts as a copy of a constant
 * one and can be restored from it after tests have replaced entries. Two further functions fill
 * the tables of the command interpreter and of the lower layers that call upward; lv_main runs
 * both before it reads the command line or starts the engine thread.
 */
#include "core/startup/services.h"

#include "core/base/runstate.h"
#include "core/decks/slots.h"
#include "core/input/services.h"
#include "core/script/state.h"
#include "core/startup/startup.h"
#include "gui/core/state.h"
#include "gui/setup/setup.h"
#include "gui/windows/presets.h"
#include "gui/windows/timeline_windows.h"
#include "mixer/control/midi_map.h"
#include "posteffects/combos/combos.h"
#include "posteffects/posteffects.h"
#include "sources/media/aviplay/aviplay.h"
#include "sources/media/pcemu/pcemu.h"
#include "sources/picture/picblur.h"
#include "sources/picture/shifter.h"
#include "sources/picture/sources.h"
#include "sources/picture/slider.h"
#include "sources/production/sources.h"
#include "sources/scenekit/glscene.h"
#include "gfx/tables.h"
#include "plat/cpus.h"
#include "plat/shell.h"
#include "plat/timer.h"

namespace {


// The owner of the display windows: no surface of its own, the output
// window's procedure.
void* tray_create() { return shell_window_create("[ PELJA ]", 0, 0, -1, -1, SHELL_VIRTUAL, output_wndproc); }
void tray_destroy(void* window) { shell_window_destroy(window); }

// The entries fill engine_services by position. Many fields share the type void (*)(), so two
// swapped entries still compile and call the wrong function; add a field and its entry at the same
// place in both lists. Some names differ from their field, such as gfxlib_begin for gfxlib_init
// and cpus_usable for processor_count.
constexpr engine_services real_services = {
    gl_output_init, gl_present, gl_output_close, gl_readback_frame, gl_stage_prime, gfxlib_begin, ft_init,
    splash_show, splash_close, displays_init, displays_present, displays_prime, displays_release,
    faders_init, mixer_init, mixer_reset, midi_mapper_init, presets_clear, glshaders_load,
    mixer_gens_step, decks_animate, mixer_fades_swap, mixer_frame, midi_input,
    launchpad_leds_off, launchpad_draw_pages, presets_tick,
    timeline_init, timeline_start, sound_init, music_open, music_run, music_release_all,
    triggers_check, parse_trigger_data, trigger_cmd, triggers_in_walk, exec_record, records_load, records_save,
    queued_msgs_drain, keyboard_input, mouse_input, rec_mixer_changes, input_reset, midi_inputs_close,
    gui_windowed_engine,
    sources_early_start, sources_early_end, sources_init, posteffects_start, sources_free, render_deck,
    decks_apply_leaves,
    slot_copy, slot_swap, decks_rotate, glscene_map_step, glscene_free,
    clipboard_frame, osc_shutdown,
    tray_create, tray_destroy, timer_ms, sleep_ms, cpus_usable,
};
}  // namespace

engine_services engine_svc = real_services;

// This is an unlocked copy of the whole structure, so call it only while no engine thread is using
// the table.
void engine_services_reset() { engine_svc = real_services; }

void interp_bind() {
  interp_services& s = interp_svc;
  mixer_commands_bind();
  s.combo_command = combo_command;
  s.triggers_check = triggers_check;
  s.parse_trigger_data = parse_trigger_data;
  s.music_stop = music_stop;
  // These three are addresses of variables, so the interpreter works on the live values.
  s.gui_shown = &gui_active;
  s.pfx_refresh = &gui_pfx_refresh;
  s.snap_notice = &gui_snap_notice;
  s.midi_map_controller = midi_map_controller;
  s.midi_controller_event = midi_controller_event;
  s.src_tavrel = src_tavrel;
  s.preset_command = preset_command;
  s.presets_settle = presets_settle;
  s.presets_tick_frame = presets_tick_frame;
  s.presets_tick_at = presets_tick_at;
  s.shader_command = shader_command;
  // The MIDI mapper's queries for the post-effects and the sources.
  pfx_svc.midi_map_changed = midi_map_changed;
  pfx_svc.midi_map_value = midi_map_value;
  picblur.svc = picblur_services{touchpad_is_target, midi_map_changed, midi_map_value};
  // The next three reuse the queries just stored in picblur.svc, so that assignment has to come
  // first.
  aviplay.svc = picblur.svc;
  shifter_bind(picblur.svc);
  slider_bind(picblur.svc);
}

void upper_calls_bind() {
  input_services_bind(input_upper_calls{hotkeys, preset_drop_post, fader_mode_input_select, midi_cc_mapping_name,
                                        pcemu_key, gui_input, gui_render, gui_setup_init, gui_pointer_set});
  timeline_services_bind(
      timeline_services{timeline_ruler_refresh, preset_thumb, preset_name_any, preset_find_name, preset_used});
  state_services_bind(state_services{launcher_records_reload, launcher_records_add, launcher_add_preset,
                                     shader_write_state, scene_fade_gui_refresh});
  // Passed as functions so that the set-up screen can give up the lock and take it again.
  setup_services_bind(instance_lock, instance_unlock);
}
