#pragma once
// The mixer's state block and its table of named parameters.
//
// Every setting of the mixer lives in the one block `mixer`; most of them are
// published by name through `mixer_params`, which the "mixer" and "value"
// commands set, the change recorder records once per frame and the state
// writer saves. MIDI, hot keys and the GUI write the fields directly. The
// block itself, the row record and the records the engine writes are in
// mixer/state.h; here are the table and the mixer's own steps.
#include <cstddef>
#include <cstdint>

#include "gfx/picture.h"
#include "mixer/state.h"

constexpr int MIXER_PARAM_ROWS = 122;

extern mixer_param mixer_params[MIXER_PARAM_ROWS + 1];

// The first row of exactly that name (case kept), or null.
mixer_param* mixer_param_find(const char* name);
// Every row's last recorded value becomes its field's value.
void mixer_params_sync();

// Converters of the map rows: a number is clamped to the fader-map list, a
// name selects the first map of that exact name ("fadermap %s not found" and
// 0 otherwise). The printer writes the map's name, or the number when the
// index names no map.
int32_t fadermap_index(const char* text, int32_t min, int32_t max);
void fadermap_name(int32_t value, char* out);
// The rotate-position converters of faders 1, 2, 3: clamp as atoi_clamp and
// move the running position there too.
int32_t rotate_pos_set(const char* text, int32_t min, int32_t max);
int32_t rotate_pos2_set(const char* text, int32_t min, int32_t max);
int32_t rotate_pos3_set(const char* text, int32_t min, int32_t max);

// Buffers and tables of the mixer's steps that live beside the block and
// survive mixer_reset.
constexpr int MIXER_FKEYS = 10;
constexpr int MIXER_FKEY_NAME = 64;
struct mixer_buffers {
  picture mblur_mask;      // "lumenvortex\motionblur\mask.tga" at the frame size, if any
  uint32_t* mblur_buffer;  // one frame
  uint32_t* td_ring;       // 17 frames of the time distortion
  uint8_t* td_map;         // one byte per pixel
  uint8_t sat_add_table[512];  // i below 256, 255 above
  uint8_t gray_lut[768];       // s / 3
  char fkey_source_names[MIXER_FKEYS][MIXER_FKEY_NAME];   // "f1".."f10"
  char cfkey_source_names[MIXER_FKEYS][MIXER_FKEY_NAME];  // "cf1".."cf10"
};
extern mixer_buffers mixer_bufs;
extern const char mblur_mask_name[];  // "lumenvortex\motionblur\mask.tga"

// Once at engine start, after faders_init: logs "> mixer < init", loads the
// motion-blur mask, allocates the buffers, fills the tables and reads the
// F-key source names.
void mixer_init();
// The block back to its defaults (engine start, the GUI's reset, hot keys).
// Sends no message to the mix modes.
void mixer_reset();
// Tests: releases the buffers and clears the block and the buffer record.
void mixer_free();

// Binds the interpreter's mixer entries to the mixer: the parameter table,
// the fader modes, the blur selection, the transition request and the
// overlays. The start-up calls it; so do tests and fuzz targets that play the
// mixer's commands onto the mixer itself (interp_reset undoes it).
void mixer_commands_bind();

// Fader mode selection (declared with the fader module).
#include "mixer/modes/fader.h"
