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
  // The line whose play armed it (its serial, 0: none): what it fires
  // outside a record's play is that line's, and the line played again arms
  // this one entry again.
  uint32_t owner = 0;
  uint64_t order = 0;  // when it was inserted: the list's order
  // A time trigger's time, read once when it is armed; INT32_MIN, due at
  // once, for data without one (the next check reports it).
  int32_t due = 0;
  uint8_t indexed = 0;  // the module's look-ups that hold it (triggers.cpp)
  // The frame straight play's check fires it in, for a time trigger that a
  // late line armed or that a jump forward found due at its new time: the
  // walk that plays the jump's late records fires it there (INT32_MIN:
  // none).
  int32_t catch_up = INT32_MIN;
  // Where its last firing came: the record clock, and the pass (the jumps
  // back before it). Another event at that time in that pass is another
  // press of the same frame, not the same press played again.
  int32_t fired_at = INT32_MIN;
  uint32_t fired_pass = 0;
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
// nothing. The record playing now, if any, installs it.
void trigger_insert(const char* type, const char* data);
// The entries that record q installed go (q leaves the list with the
// script that queued it).
void triggers_owner_gone(const event_record* q);
// The records player's walk is about to play records of this time, or has
// played those up to the clock (time, the clock): it has come to straight
// play's frame that plays them, and what that frame's check and tick did
// before its records happens first, in that order, frame by frame: the
// time triggers a late line armed fire, at the frame straight play fired
// them in, and a preset a late line asked for queues its lines
// (interp_services' presets_tick_frame and presets_tick_at). A jump leaves
// many frames' records to one walk.
void triggers_in_walk(int32_t time);
// A jump forward to t passes the time triggers waiting for a time before
// t, as its skip passes the records before t: they are done without
// firing. (Played again with the scripts in force, their lines arm them
// again.) Those due at t itself fire at straight play's frame of t: the
// next frame's check fires them there, before that frame's walk, as
// straight play's check did before the records of t.
void triggers_passed(int32_t t);
// A late jump forward to t that straight play made before the last jump's
// new time, played again without jumping (records_pass_over_again): the
// time triggers a late line armed for a time before t are done without
// firing, as straight play's jump passed them. Those due at t fire where
// their line's arming placed them.
void triggers_passed_again(int32_t t);
// A jump back to t: the entries whose lines wait again (lines at t or
// later) wait for them, disarmed: straight play at t has not armed them
// yet, and their lines arm them again when they play.
void triggers_rewound(int32_t t);
// Disarms module triggers or removes one key trigger matching data.
void trigger_remove_cmd(const char* type, const char* data);

// Sets done = fn(entry) on every armed entry of the kind, in list order.
// The frame's check of the time triggers (kind TRIG_TIME with
// parse_trigger_data) looks only at those due: its cost is theirs, not
// that of every trigger armed.
using trigger_check_fn = uint8_t (*)(trigger_entry* t);
void triggers_check(uint8_t kind, trigger_check_fn fn);
// The check of the kind that a record played again makes: the entries use
// up their events as at its first play (an instrument's strike), but fire
// nothing, as the records they fired then play again.
void triggers_check_replayed(uint8_t kind);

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
