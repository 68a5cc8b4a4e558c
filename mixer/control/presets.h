#pragma once
// Preset banks: eight banks of 64 state scripts kept in memory with their
// thumbnails and MIDI notes, the one pending preset that firing a preset,
// the "preset" command and a dropped script file store, and the launcher's
// record pages.
#include <cstdint>

#include "gfx/picture.h"

constexpr int PRESET_BANKS = 8;
constexpr int PRESET_SLOTS = 64;
constexpr uint8_t PRESET_NO_NOTE = 255;

struct preset_entry {
  uint8_t used;        // 1 once filled; never emptied again
  uint8_t autochange;  // takes part in the automatic preset change
  char* name;          // the script path as it was added (heap copy)
  char* script;        // the whole state script text
  picture thumbnail;   // all zero when there is none
  uint8_t midi_note;   // 0..255, 255 = none
};

struct preset_bank {
  uint8_t kind;  // 0 in every bank
  preset_entry entries[PRESET_SLOTS];
};

struct preset_pending_state {
  char* script;      // the script to apply, or null
  int32_t due_ms;    // record clock
  uint32_t by;       // the serial of the record that asked for it (a "preset" line), or 0
  // Straight play's frame it was asked for in: the record clock, or, for a
  // late line (a jump's play of what straight play played before), the
  // frame the records walk had come to (records_walk_frame).
  int32_t asked_ms;
  uint8_t late;  // a late line asked for it
};

extern preset_bank preset_banks[PRESET_BANKS];
extern preset_pending_state preset_pending;

// Zeroes the banks and the pending preset (engine start).
void presets_clear();

// Loads a state script from disk with its ".tga" thumbnail into the first
// free place of the banks, or with replace set over the used preset of the
// same name. 0 done, 1 failed (unreadable, banks full, nothing to replace).
int32_t launcher_add_preset(const char* path, uint8_t replace);

// Searches walk banks 0..7, slots 0..63, and stop at the first match: 0 and
// the address, or 1 with the outputs untouched.
int32_t preset_find_name(const char* name, int32_t* bank, int32_t* slot);
int32_t preset_find_note(uint8_t note, int32_t* bank, int32_t* slot);
int32_t preset_count_marked();
// The n-th (from 0) used preset marked for the automatic change.
int32_t preset_find_marked(int32_t n, int32_t* bank, int32_t* slot);

// Accessors; bank and slot are not checked.
char* preset_name(int32_t bank, int32_t slot);      // null when empty
char* preset_name_any(int32_t bank, int32_t slot);  // whether used or not
uint8_t preset_used(int32_t bank, int32_t slot);
picture* preset_thumb(int32_t bank, int32_t slot);  // a zero record when there is none
uint8_t preset_autochange_flag(int32_t bank, int32_t slot);
void preset_set_autochange_flag(int32_t bank, int32_t slot, uint8_t value);

// Makes the script of the first used preset of that name pending, due now.
void preset_command(const char* name);
// A used preset becomes pending, due now + delay_ms.
void preset_trigger(int32_t bank, int32_t slot, int32_t delay_ms);
// The pending script; its due time stays.
void preset_set_pending(char* script);
// A file dropped on an output window: a ".lvs" script becomes pending.
// Engine thread.
void preset_drop(const char* path);
// The window layer hands a dropped path over from any thread; the engine
// thread takes it in presets_tick.
void preset_drop_post(const char* path);
// A MIDI note for the GUI's preset selection.
void preset_note_input(uint8_t note);

// The frame tick's part: runs the dropped files handed over, and queues the
// pending script's lines at its due time once that has come, as "insert"
// queues a script, then clears it.
void presets_tick(int32_t now);
// A jump of the record clock forward to t: a script pending since before
// the jump that straight play had queued by t is queued now, as its tick
// would have queued it, before the jump passes over what lies before t.
void presets_settle(int32_t t);
// The walk after a jump plays late what straight play played over many
// frames; a preset a late line asked for is queued there by straight
// play's tick, in the first frame after the ask that reaches its due time:
// that frame (INT32_MAX when no late line asked for the pending preset),
// and the tick in it, which queues the lines as it did.
int32_t presets_tick_frame();
void presets_tick_at(int32_t frame);

// The same operations on the banks of one kind, with the kind first; the
// operations above are these with kind 0.
void preset_find_free(uint8_t kind, int32_t* bank, int32_t* slot);  // -1, -1 when full
int32_t preset_find_by_name(uint8_t kind, const char* name, int32_t* bank, int32_t* slot);
int32_t preset_bank_index(uint8_t kind, int32_t n);
// Take the name, script and thumbnail on success (0); 1 leaves them with
// the caller.
int32_t preset_add(uint8_t kind, char* name, char* script, const picture* thumb, uint8_t note);
int32_t preset_replace(uint8_t kind, const char* name, char* script, const picture* thumb, uint8_t note);

// Reloads from disk the launcher records cell that holds this file.
void launcher_records_reload(const char* path);
// Loads the file from disk into the first empty launcher records cell.
void launcher_records_add(const char* path);

// Tests: releases everything the banks, the pending preset and the drop
// hold, and zeroes them.
void presets_reset();
