#pragma once
// The records player: once a frame it hands every due record to the trigger
// handler and, when that does not take it, to the command interpreter, after
// expanding one brace group of its arguments ("{rnd,lo,hi}", "{str,name}",
// "{for,start,end,step,ms}", "{f0r,...}"). It also keeps the string
// variables that "{str,...}" reads.
#include <cstddef>
#include <cstdint>

#include "core/script/records.h"

using rec_trigger_fn = int32_t (*)(event_record* r);  // non-zero: consumed
using rec_exec_fn = void (*)(event_record* r);
using rec_time_fn = void (*)(int32_t time);

// One pass over the list at the given clock, playing the due records in
// list order. Records that the calls add behind the current one are met in
// the same pass; none plays twice. time_fn, when given, hears of the time
// of each record before the pass plays it, and of the clock at the end of
// the pass; the records it adds at or before that time play in the pass
// too.
void records_play(int32_t clock, rec_trigger_fn trigger_fn, rec_exec_fn exec_fn, rec_time_fn time_fn = nullptr);
// Plays one due record of the running walk: marks it done, hands it to
// the trigger handler and, when that does not take it, expands and runs it.
// Returns the record the walk goes on with.
event_record* records_play_one(event_record* r, rec_trigger_fn trigger_fn, rec_exec_fn exec_fn);

// Rewrites r's arguments by their first brace group; a sequence adds its
// later steps as records. The group is looked for in the first
// EXPAND_ARGS_MAX characters, each field is read up to EXPAND_FIELD_MAX
// characters and the rewritten text is cut to EXPAND_TEXT_MAX.
void records_expand(event_record* r);
constexpr size_t EXPAND_ARGS_MAX = 127;
constexpr size_t EXPAND_FIELD_MAX = 31;
constexpr size_t EXPAND_TEXT_MAX = 79;
// Records one records line may bring through its sequence groups: as many
// as a single full-range sequence adds. A sequence whose records carry a
// further sequence group multiplies (its records each add a whole sequence
// when they play, and so on); a line whose groups would add more, counted
// before anything is added, takes the road of a failed allocation
// (records_stop) and runs with its first value.
constexpr int64_t EXPAND_LINE_RECORDS_MAX = 20481;

constexpr int STR_ROWS = 512;
void str_set(const char* name, const char* value);
// The same, without the word str_set logs when it replaces a value: a late
// line played again sets what straight play set then, once.
void str_set_quietly(const char* name, const char* value);
const char* str_get(const char* name);  // null when not set

// Empties the string table (tests).
void player_reset();
