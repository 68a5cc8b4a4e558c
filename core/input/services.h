#pragma once
// The input modules reach their neighbours through this one binding. It
// points at the real functions of the engine's modules, and at defaults
// for the live control's, the GUI's and the PC emulator's until the host
// binds those (input_services_bind); tests put call-recording fakes in
// their place.
#include <cstdint>

#include "core/script/interp.h"  // trigger_check_fn

struct input_services {
  // Decks, triggers, tempo, records.
  void (*slot_call)(int slot, uint8_t msg, source_call* rec);
  void (*pfx_deck_call)(int deck, uint8_t msg, source_call* rec);
  void (*triggers_check)(uint8_t kind, trigger_check_fn fn);
  void (*tempo_keys)();
  void (*record_add)(int32_t time, const char* cmd, const char* args, uint8_t done);
  void (*timeline_start)();
  void (*timeline_stop)();
  // Mixer and live control.
  void (*hotkeys)();
  void (*preset_drop)(const char* path);  // main thread: hands the path to the engine thread
  void (*fader_mode_input_select)(int channel);
  void (*midi_post_note)(int status, int note, int velocity);
  void (*launchpad_post_input)(int status, int data1, int data2);
  // The MIDI mapper's name of a controller, or null; the driver's thread asks.
  const char* (*midi_cc_mapping_name)(int cc, int device);
  void (*pcemu_key)(int ch, int scan, int ctrl, int alt);
  // GUI.
  void (*gui_input)();
  void (*gui_render)(uint32_t* pixels, int32_t pitch);
  void (*gui_setup_init)();
  void (*gui_pointer_set)(int32_t x, int32_t y);
  // Displays and splash.
  void (*splash_close_now)();
  void (*displays_release_all)();
  void (*display_release)(int display);
  void (*displays_recreate)();
  void (*output_recreate)();
  // Ends the process at once (the start-up's Escape).
  void (*process_exit)(int code);
};
extern input_services input_svc;

// The calls above the input routing, bound by the host at start-up; until
// then their defaults do nothing (no controller has a mapping name).
struct input_upper_calls {
  void (*hotkeys)();
  void (*preset_drop)(const char* path);
  void (*fader_mode_input_select)(int channel);
  const char* (*midi_cc_mapping_name)(int cc, int device);
  void (*pcemu_key)(int ch, int scan, int ctrl, int alt);
  void (*gui_input)();
  void (*gui_render)(uint32_t* pixels, int32_t pitch);
  void (*gui_setup_init)();
  void (*gui_pointer_set)(int32_t x, int32_t y);
};
void input_services_bind(const input_upper_calls& calls);

// The binding back to the real functions and the bound ones (tests; the
// process starts so).
void input_services_reset();
