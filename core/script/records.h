#pragma once
// Event records: the one time-ordered list of timed commands (replay files,
// live recording, the timeline, triggers and queued command lines), the time
// stamp text, the records text files and the `$define` macro table.
//
// The list is walked from rec_first up to the write head rec_head, a blank
// record that always ends it. rec_first is static and never freed; when the
// list is empty it is all zero and is itself the write head.
#include <cstdint>
#include <string>

struct event_record {
  int32_t time;        // record clock, milliseconds
  char* cmd;           // command word, heap copy owned by the record
  char* args;          // argument text, heap copy, or null when there are none
  uint8_t done;        // 1: executed, recorded live or a $define line
  event_record* prev;
  event_record* next;
  // Which record's play added this one ("insert", "cmd"), so that a record
  // played again (a loop's pass) plays the records it queued again instead
  // of queuing a second copy beside them. A sequence's later steps count as
  // added by what added the record that holds the sequence.
  uint32_t serial = 0;  // unique in the run; 0 only for a record outside the list
  uint32_t parent = 0;  // the serial of the record whose play added it; 0: none
  // 1: a timeline entry's script, the show's scene from its time on. A
  // jump finds the scene in force at its new time by it.
  uint8_t scene = 0;
  // 1: left pending by the last jump although its time lies before the
  // jump's new time (a line of a script the jump played again): a one-shot
  // effect it starts begins at the record's own time.
  uint8_t late = 0;
};

extern event_record rec_first;
extern event_record* rec_head;
extern uint8_t rec_enabled;   // recording switch; an allocation failure clears it for good
extern uint8_t rec_norecord;  // the "norecord" key: nothing is ever added or saved

// Empties the list (releasing every record), clears the macro table and sets
// the switches back to their start values (tests).
void records_reset();

// Records texts are read in lines of at most REC_LINE_MAX - 1 characters;
// longer lines go on as the next line.
constexpr int32_t REC_LINE_MAX = 128;

// Empty lines and lines starting with '#' or ';' are comments.
inline bool rec_is_comment(const char* line) { return !line[0] || line[0] == '#' || line[0] == ';'; }

// Times from files and commands add up with 32-bit wrap-around, never with
// an overflow.
inline int32_t rec_time_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Time stamps: "hh:mm:ss.mmm".
constexpr int REC_STAMP_LEN = 12;
constexpr int REC_STAMP_SIZE = 40;  // room for any i32 time, hours not wrapped
uint8_t rec_is_time_stamp(const char* text);
int32_t rec_time_parse(const char* text);
void rec_time_format(char* out, int32_t ms);  // out holds REC_STAMP_SIZE bytes

// Adds a record in time order behind every record of the same time. In a
// list a records text left out of order it goes behind the last record of
// a time not later than its own.
void record_add(int32_t time, const char* cmd, const char* args, uint8_t done);
// The same, returning the record, or null when none was added (recording
// off, out of memory).
event_record* record_place(int32_t time, const char* cmd, const char* args, uint8_t done);
// Records record_add has visited to place records since the start (tests).
int64_t records_add_steps();
// Entries of record_add's placement index: once built it holds about one
// entry for every time in the list, so it grows with the recording.
int64_t records_index_entries();

// Records one pass of the player may add, whatever lines add them (each
// line's own sequences are bounded by the player, EXPAND_LINE_RECORDS_MAX);
// past this many, recording stops as on a failed allocation. A full-range
// sequence adds 20,481 records, so a real show stays far below.
constexpr int32_t REC_PASS_ADD_MAX = 262144;

// Scripts "insert" may read while one pass of the player runs. An inserted
// script's records of the same time play in that pass, so a script that
// inserts itself, or scripts that insert one another over and over, are
// read again and again until the pass's record bound stops recording: a
// script of a few bytes read 262,144 times, one that its pack entry
// inflates to megabytes read as often. A pass reads at most
// REC_PASS_SCRIPTS_MAX scripts and REC_PASS_SCRIPT_BYTES_MAX bytes of them
// (four times a full timeline's scripts, and the bytes of as many records
// as the pass may add at the longest line a script gives); past either, the
// pass inserts nothing more and the log says so once. Outside a pass
// nothing is counted.
constexpr int32_t REC_PASS_SCRIPTS_MAX = 4096;
constexpr int64_t REC_PASS_SCRIPT_BYTES_MAX = int64_t{REC_PASS_ADD_MAX} * 128;
// 1 when the running pass, if one runs, may read one more script; name is
// the script, for the log line of the first refusal.
uint8_t records_walk_script_allowed(const char* name);
// The bytes of a script read while a pass runs.
void records_walk_script_read(int32_t bytes);
// Stops recording for the rest of the run, as a failed allocation does:
// rec_enabled becomes 0 and the log says "Record ALLOC ERROR - stopping
// event recording".
void records_stop();

// Records text. Loading empties the list first and appends in line order;
// recording switches do not apply. records_load reads the data pack only
// and returns 0 when the entry cannot be loaded.
int32_t records_load(const char* name);
int32_t records_load_text(const char* text);
void records_save(const char* name);  // a new file in the data folder

void records_clear();
void records_cut_after(int32_t t);            // drops every record from the first later than t
int32_t records_find_cmd(const char* cmd);    // time of the first such record, or -1
// Pending records up to t become done without being played, and done
// records from t on pending again.
void records_skip_until(int32_t t);
void records_rearm_from(int32_t t);
// The running walk, if one runs, plays on at t from here: the records a
// jump back moved after t wait until the clock reaches them again.
void records_walk_play_on_at(int32_t t);
// The records that r's play added, and those that their plays added in
// turn, become pending again, wherever they lie; returns how many there
// are (0 when r added none).
int32_t records_rearm_queued(const event_record* r);
// The records that r's play added, and theirs in turn, leave the list.
void records_drop_queued(const event_record* r);

// Which record the records added now count as added by. While one of these
// lives it is the record of the given serial (0: none); the one before
// comes back when it ends. Nothing else sets it: the player's walk holds
// one for the record it plays, a record played again for itself, a
// sequence's later steps for what added the record holding the sequence,
// and the preset tick for the record that asked for the preset.
namespace records_detail {
extern uint32_t adding;  // written only by records_adding_as (and the module's reset)
}
class records_adding_as {
 public:
  explicit records_adding_as(uint32_t serial) : was_(records_detail::adding) { records_detail::adding = serial; }
  ~records_adding_as() { records_detail::adding = was_; }
  records_adding_as(const records_adding_as&) = delete;
  records_adding_as& operator=(const records_adding_as&) = delete;

 private:
  uint32_t was_;
};
// The serial the records added now count as added by (0: none).
inline uint32_t records_adding() { return records_detail::adding; }

// After a jump of the record clock to t, the records still pending before
// t (the lines of the scripts the jump played again) belong to the stretch
// the jump passed: they are marked late, and every other record's mark
// goes. A one-shot effect a late record starts (an overlay, a transition)
// starts at the record's own time, so it runs only where straight play
// would still run it.
void records_mark_late(int32_t t);
// Where a one-shot effect that r starts begins on the record clock: r's
// own time when r is late; -1 (the frame it plays in, as in straight play)
// otherwise.
inline int32_t records_effect_start(const event_record* r) { return r->late ? r->time : -1; }
void records_purge_done();                    // drops the done run behind a done rec_first
void records_drop_nodes();                    // drops everything behind rec_first

// `$define` macros: named integers, at most DEFINE_ROWS; the first row of a
// name wins, later definitions of it only take a row.
constexpr int DEFINE_ROWS = 128;
struct define_entry {
  std::string name;  // '$' and the macro's name
  int32_t value;
};
void define_add(const char* name, int32_t value);
int32_t define_value(const char* text);  // a macro ("$x", "-$x") or a number
int32_t define_value_clamped(const char* text, int32_t lo, int32_t hi);
uint8_t define_exists(const char* name);  // name with its '$'

// Field n of a sep-separated text of any length, trimmed and lower-cased
// when trimmed is set.
std::string rec_field(const char* text, int n, char sep, uint8_t trimmed);

// The walk of the player. While a walk runs, records that the commands
// release are unlinked at once but freed only when the walk ends, and the
// walk learns where to go on when its current record was released.
uint8_t records_walk_begin();  // 0 while a walk already runs
// Where the walk may start: every record before it is done.
event_record* records_walk_start();
// 1 when no record from r on can be due at clock: the list rises in time
// and r is later than clock. A list a records text left out of order never
// ends early.
uint8_t records_walk_past_due(const event_record* r, int32_t clock);
// The clock the walk plays at from here on: clock, or the time a jump back
// took it to.
int32_t records_walk_clock(int32_t clock);
// Records the walks have looked at since the start (tests).
int64_t records_walk_steps();
void records_walk_visit(event_record* r);            // r is the record being played
event_record* records_walk_next(event_record* r);    // the record after r in this walk
void records_walk_end();
