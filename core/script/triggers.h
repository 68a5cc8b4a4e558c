#pragma once
// Triggers: commands that wait for an event (a moment on the record clock,
// an instrument or a pattern position of the music module, a key, a
// joystick button). When its event occurs a trigger appends its command as
// an event record at the current record-clock time, and the records player
// runs it like any other record.
//
// The list is walked from trig_first up to the open entry trig_open, a
// blank entry that always ends it and takes the next trigger. trig_first is
// static and never freed; when the list is empty it is itself the open
// entry. Engine thread only.
#include <cstdint>

#include "core/script/records.h"

struct trigger_entry {
  int32_t kind;  // 0..7, -1 in the open entry
  char* data;    // the text after the type word, a heap copy owned by the entry
  uint8_t done;  // fired for good or disarmed: never checked again
  trigger_entry* prev;
  trigger_entry* next;
};

enum trigger_kind : int32_t {
  TRIG_TIME = 0,
  TRIG_MODULE_INSTRUMENT = 1,
  TRIG_MODULE_POSITION = 2,
  TRIG_KEY_DOWN = 3,
  TRIG_KEY_UP = 4,
  TRIG_JOY_BUTTON_DOWN = 5,
  TRIG_JOY_BUTTON_UP = 6,
  TRIG_JOY_ANALOG = 7,
};

extern trigger_entry trig_first;
extern trigger_entry* trig_open;

// The records player's trigger handler: takes "trigger", "trigger_remove"
// and "set" records (non-zero), leaves every other record (0).
int32_t trigger_cmd(event_record* r);

// Appends an armed trigger of the given type word; null type or data adds
// nothing.
void trigger_insert(const char* type, const char* data);
// Disarms module triggers or removes one key trigger matching data.
void trigger_remove_cmd(const char* type, const char* data);

// Sets done = fn(entry) on every armed entry of the kind.
using trigger_check_fn = uint8_t (*)(trigger_entry* t);
void triggers_check(uint8_t kind, trigger_check_fn fn);

// Tests the entry's event and fires it; 1 when the entry is done.
uint8_t parse_trigger_data(trigger_entry* t);

// Releases every entry (and its text); trig_first becomes the open entry.
void triggers_clear();
// Unlinks and releases one entry; a removed trig_first takes over the
// entry behind it.
void trigger_remove(trigger_entry* t);

// Reads the first joystick: its axes move the first two fade levels, its
// button edges fire the joystick triggers.
void joystick_poll();

// The list emptied (tests).
void triggers_reset();
