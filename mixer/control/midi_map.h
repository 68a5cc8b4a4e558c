#pragma once
// The MIDI mapper: a table of named mappings, each a configuration key that
// assigns it a controller number; the per-frame intake of the controller
// ring and the pending note and Launchpad messages; relative encoders; the
// touchpad; and the queries that sources and post-effects ask while they
// handle a controller event.
#include <cstdint>

#include "core/input/midi_ring.h"
#include "core/input/touchpad.h"

struct source_call;

struct midi_map_row {
  const char* name;  // also the configuration key; null ends the table
  uint8_t controller;
  uint8_t assigned;
};

constexpr int MIDI_MAP_ROWS = 107;
extern midi_map_row midi_map[MIDI_MAP_ROWS + 1];

// The relative-encoder groups "source1", "source2", "source3", "master".
struct midi_relative_group {
  uint8_t base;
  uint8_t on;
};
constexpr int MIDI_REL_GROUPS = 4;

struct midi_map_state {
  midi_relative_group rel[MIDI_REL_GROUPS];
  int32_t master_volume;  // 0..100, the master volume control
};
extern midi_map_state midi_mapper;

// What the mapper calls beyond its own module; tests put fakes in place.
struct midi_map_services {
  void (*slot_call)(int slot, uint8_t msg, source_call* rec);
  void (*pfx_deck_call)(int deck, uint8_t msg, source_call* rec);
  void (*input_send_focused)();
  void (*record_add)(int32_t time, const char* cmd, const char* args, uint8_t done);
  void (*preset_note_input)(uint8_t note);
};
extern midi_map_services midi_map_svc;
// The host hands over the GUI's preset activation by note; midi_mapper_reset
// returns to it.
void midi_map_services_bind(void (*preset_note_input)(uint8_t note));

// Start-up: reads the mappings, the touchpad and the relative groups, opens
// the configured MIDI ports and, with a Launchpad output, sets up the
// launcher.
void midi_mapper_init();
// Once a frame on the engine thread before the mixer frame.
void midi_input();
// One controller change through the mapper ("midiOFF" too); the value is
// kept to 0..127.
void midi_controller_event(int32_t controller, int32_t value);

const char* midi_map_name_of(uint8_t controller);  // without "midi_", or null
// The driver thread's name for it (the device is not consulted).
const char* midi_cc_mapping_name(int cc, int device);
int32_t midi_map_changed(const char* name);
int32_t midi_map_value(const char* name);
int32_t midi_map_controller(const char* name);
int32_t midi_map_is_assigned(const char* name);

void midi_map_take_value(const char* name, int32_t* dst);
void midi_map_take_value8(const char* name, uint8_t* dst);
void midi_map_take_value255(const char* name, int32_t* dst);
void midi_map_take_value255_8(const char* name, uint8_t* dst);
void midi_map_take_toggle(const char* name, int32_t* dst);
void midi_map_take_toggle8(const char* name, uint8_t* dst);
void midi_map_take_range(const char* name, int32_t* dst, int32_t min, int32_t max);
void midi_map_take_range8(const char* name, uint8_t* dst, int32_t min, int32_t max);

int32_t touchpad_is_target(int32_t target);

// Debugging view: every row as "name controller assigned", one a line.
void midi_map_draw(uint32_t* frame);

// The mixer controls of the moved controller (inside the dispatch only).
void midi_mixer_apply();

// Tests: the table, groups, touchpad, ring and services back to the start.
void midi_mapper_reset();
