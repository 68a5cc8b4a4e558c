#pragma once
// Event records: the one time-ordered list of timed commands (replay files,
// live recording, the timeline, triggers and queued command lines), the time
// stamp text, the records text files and the `$define` macro table.
//
// The list is walked from rec_first up to the write head rec_head, a blank
// record that always ends it. rec_first is static and never freed; when the
// list is empty it is all zero and is itself the write head.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct event_family;

struct event_record {
  int32_t time;        // record clock, milliseconds
  char* cmd;           // command word, heap copy owned by the record
  char* args;          // argument text, heap copy, or null when there are none
  uint8_t done;        // 1: executed, recorded live or a $define line
  event_record* prev;
  event_record* next;
  // Which record's play added this one, by whatever road ("insert", "cmd",
  // a preset, a trigger it installed, a module line's triggers), so that a
  // record played again (a loop's pass, a jump's scene) plays the records
  // it queued again instead of queuing a second copy beside them. A
  // sequence's later steps count as added by what added the record that
  // holds the sequence.
  uint32_t serial = 0;  // unique in the run; 0 only for a record outside the list
  uint32_t parent = 0;  // the serial of the record whose play added it; 0: none
  // 1: a timeline entry's script, the show's scene from its time on. A
  // jump finds the scene in force at its new time by it.
  uint8_t scene = 0;
  // Non-zero: queued or played again, by a script a jump played again or by
  // one of that script's records in turn, at a time at or before the jump's
  // new time: a one-shot effect it starts begins where straight play
  // started it (records_effect_start). LATE_AGAIN when it had played before
  // the jump made it wait again.
  uint8_t late = 0;
  uint8_t marks = 0;  // the records module's look-ups that hold it, and notes of its own (records.cpp)
  // When straight play added it, if a play added it: the part of the
  // engine's frame (records_detail::PHASE_*) and the time (a late record's
  // play counts at the time straight play played it). The records a play
  // added of one time lie in this order, then in the order they were
  // added, so that records added again after a jump, or anew on a later
  // pass, take the places straight play gives them.
  uint8_t phase = 0;
  int32_t born = 0;
  // The record's place in the family of records that plays added; null
  // for a record no play added and that added none (records.cpp).
  event_family* family = nullptr;
};

constexpr uint8_t LATE = 1;
constexpr uint8_t LATE_AGAIN = 2;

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
// off, out of memory). With from_start set the record is one of the
// show's own (its timeline's), there from the start as a records text's
// are: nothing a play adds goes before it among the records of its time.
event_record* record_place(int32_t time, const char* cmd, const char* args, uint8_t done, bool from_start = false);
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
// Pending records up to t become done without being played (in a list
// that rises in time without a walk: records_is_done), and done records
// from t on pending again. What an earlier pass's play of a record the skip
// passes queued (the records it added, its sequence's steps, and theirs)
// is passed over with it, wherever it lies: this pass never queued it.
void records_skip_until(int32_t t);
void records_rearm_from(int32_t t);
// The running walk, if one runs, plays on at t from here: the records a
// jump back moved after t wait until the clock reaches them again.
void records_walk_play_on_at(int32_t t);
// The running walk, if one runs, plays nothing more: what a jump leaves to
// play, late or at its new time, plays in the next pass, in list order.
inline void records_walk_stop() { records_walk_play_on_at(INT32_MIN); }
// The records that r's play added, and those that their plays added in
// turn, become pending again, wherever they lie; returns how many there
// are (0 when r added none). Those before the last jump's new time are
// late when the record playing now is (see records_adding_as), and no
// longer late otherwise. The family is reached through its links: the cost
// is its size, not the list's.
int32_t records_rearm_queued(const event_record* r);
// The records that r's play added, and theirs in turn, that wait to play
// become done without playing: r queues them anew in a later frame (a
// preset's tick). Returns how many.
int32_t records_hold_queued(const event_record* r);
// The records that r's play added, and theirs in turn, leave the list;
// gone(q) hears of each one first. With born given, only those of the
// records r's play added that straight play added at that time go, with
// theirs, and the steps of their sequences (one firing of a trigger
// line's: its record and what its play added). The records r's family gains
// next, at any depth and whenever they are added, take back the serials
// the dropped ones left, smallest first, before new ones: records of one
// time that straight play added at one moment lie in the order of their
// serials, so a family queued anew (a new pick, a preset's lines again, a
// trigger's firing again) takes back the places its records had among
// them, before those added after them.
void records_drop_queued(const event_record* r, void (*gone)(const event_record* q) = nullptr,
                         int32_t born = INT32_MIN);
// The record whose play added r, while it is in the list; null otherwise.
event_record* records_up(const event_record* r);
// The record a sequence's steps count as the steps of: r itself, or, for a
// step, the record whose steps it is one of (its serial).
uint32_t records_sequence_of(const event_record* r);
// 1 when r (a record of the list) has played or a jump forward passed over
// it: a skip marks nothing, it starts the next pass behind what it passes.
inline bool records_is_done(const event_record* r);
// r (a record of the list) becomes pending (done 0, not late) or done.
void records_set_done(event_record* r, uint8_t done);
// r (a record of the list) becomes pending and late: straight play has
// played it by the last jump's new time.
void records_make_late(event_record* r);
// 1 when r plays late and straight play acted on it before the last jump's
// new time: at its time, or in the later frame straight play added it in
// (a preset's tick, a trigger's check), before that time; or it played
// before the jump made it wait again. A line that asks for its moment (a
// log line, a snapshot) then asks nothing: that moment is past; nor does a
// forward jump jump again. A line straight play played at the jump's time
// itself, and had not played, is straight play's to play now.
bool records_acted_before_jump(const event_record* r);
// What this run did with r, for a line whose act outlasts its moment (an
// input event, a skip, a removal): a jump plays it again as this run left
// it, not as straight play's time has it (the table is in
// core/script/jump.cpp). Records a play added keep it; those of a records
// text or a typed line are never played again late.
// 1 when r is played again late before the new time (as above) and this
// run had played it before: what it did then is done.
bool records_played_again(const event_record* r);
// A forward jump's line: where its skip ended in the pass now running (its
// target when it jumped, or where a jump that landed in its stretch cut
// it); false when it has not skipped since a jump back before it began
// this pass.
bool records_skip_end(const event_record* r, int32_t* end);
void records_keep_skip_end(const event_record* r, int32_t end);
// A key or pointer line: what its last play that sent its event changed in
// the effect chains (the blocks of state it reached, a bit a block, and
// each byte it changed there, with the value it left), or null before one.
struct byte_change {
  uint32_t offset;
  uint8_t block;
  uint8_t after;
};
struct line_changes {
  uint32_t reached = 0;
  std::vector<byte_change> bytes;
};
void records_keep_changes(event_record* r, line_changes changes);
const line_changes* records_changes(const event_record* r);
// A "trigger_remove" line: the line that had armed the entry its last play
// removed (0: an entry no line armed, or none); false before its first
// play.
bool records_removed(const event_record* r, uint32_t* line);
void records_keep_removed(const event_record* r, uint32_t line);
// A late jump forward that straight play made before the last jump's new
// time, played again without jumping: its jump passed over every record
// before its target that had not played. The records not yet played in
// front of `until` (where its skip ended in this pass, at most the last
// jump's new time, where the jump's own records begin) become done without
// playing, as they did then: those behind the jump's line in the list, and
// those a preset's tick queued in front of it. The caller first lets the
// time triggers and the pending preset pass what its jump passed (they
// queue nothing in the stretch afterwards). What an earlier pass's play of
// one of them queued goes with it, as in records_skip_until. Returns how
// many it passed over; the cost is the stretch's records and what they
// queued.
int32_t records_pass_over_again(int32_t until);
// r's play added the steps of its sequence (they count as r's steps,
// records_sequence_of): a skip that passes over r in a later pass passes
// them over with it, as it does the records r's play added.
void records_added_steps(event_record* r);
// r's play queues its records in a later frame, where it plays them again
// itself when it is played again (a preset line, a trigger line): re-arming
// an older record's family, or the records from a jump's new time on,
// passes over them.
void records_queues_later(event_record* r);

// Which record the records added now count as added by, and whether they
// are late. While one of these lives it is the given record (null: none);
// the one before comes back when it ends. Nothing else sets it: the
// player's walk holds one for the record it plays, a record played again
// for itself, a sequence's later steps for what added the record holding
// the sequence, the preset tick for the record that asked for the preset,
// and a trigger's firing for the record that installed it. A record that
// leaves the list while one names it stops being named (records added
// then count as nobody's).
namespace records_detail {
// The parts of the engine's frame in order in which records are added: the
// input taken in before the time triggers' check (MIDI, the mixer's moves),
// that check, the preset tick, the records player's walk, and what comes
// after the walk of the frame of its clock (a typed or an OSC line, a key).
// A record added outside any play is INPUT or OUTSIDE: it goes behind the
// records of its time; a records text's and the timeline's are there from
// the start (born INT32_MIN).
enum : uint8_t { PHASE_INPUT = 0, PHASE_CHECK = 1, PHASE_TICK = 2, PHASE_WALK = 3, PHASE_OUTSIDE = 4 };
constexpr int32_t BORN_AT_PLAY = INT32_MIN;  // born: when the scope's record counts as played
struct adding_scope {
  event_record* rec;   // null: nobody's
  int32_t late_until;  // what is added at or before this time is late; INT32_MIN: nothing
  int32_t floor;       // late records added start their one-shots no earlier than this
  int32_t born;        // when straight play added them, or BORN_AT_PLAY
  uint8_t phase;       // in which part of the frame
  const adding_scope* played;  // the scope whose record's play adds them: this one or an outer one
  adding_scope* outer;
  // A sequence's later steps: the serial of the record whose own sequence,
  // or whose first step's, added them (0: none). A firing's steps go with it.
  uint32_t sequence = 0;
};
extern adding_scope* adding;  // written only by records_adding_as (and the module's reset)
extern int32_t jump_time;     // the last jump's new time (records_mark_jump)
// A jump forward passes over the records before its new time without a
// walk: every record not done that is earlier than this counts as done.
// INT32_MIN: none passed over.
extern int32_t skip_below;
}  // namespace records_detail
inline bool records_is_done(const event_record* r) { return r->done || r->time < records_detail::skip_below; }
class records_adding_as {
 public:
  // r's own play: late when r is.
  explicit records_adding_as(event_record* r)
      : records_adding_as(r, INT32_MIN, r && r->late ? records_detail::jump_time : INT32_MIN,
                          records_detail::BORN_AT_PLAY, records_detail::PHASE_WALK) {}
  // A sequence's later steps, which belong to r, what added the record
  // holding the sequence: with late set, what is added at or before the
  // last jump's new time is late. They count as that holder's steps (see
  // records_drop_queued).
  records_adding_as(event_record* r, uint8_t late, const event_record* holder)
      : records_adding_as(r, INT32_MIN, late ? records_detail::jump_time : INT32_MIN, records_detail::BORN_AT_PLAY,
                          records_detail::PHASE_WALK) {
    if (s_.outer) s_.played = s_.outer->played;
    s_.sequence = records_sequence_of(holder);
  }
  // What is added at or before late_until is late (INT32_MIN: nothing), its
  // one-shot effects starting no earlier than floor; straight play added it
  // at `born` in `phase` of the frame.
  records_adding_as(event_record* r, int32_t floor, int32_t late_until, int32_t born, uint8_t phase)
      : s_{r && r->serial ? r : nullptr, late_until, floor, born, phase, &s_, records_detail::adding} {
    records_detail::adding = &s_;
  }
  ~records_adding_as() { records_detail::adding = s_.outer; }
  records_adding_as(const records_adding_as&) = delete;
  records_adding_as& operator=(const records_adding_as&) = delete;

 private:
  records_detail::adding_scope s_;
};
// 1 while a record plays (its play, a play again, a preset's or a
// trigger's records being added for one).
inline bool records_in_play() { return records_detail::adding != nullptr; }
// The serial of the record the records added now count as added by, kept
// findable by records_held for as long as that record stays in the list:
// for a road that queues its records later (a preset, a trigger). 0 when
// none, or when memory runs out.
uint32_t records_adding_hold();
// Keeps r findable by its serial, which it returns (0 when memory runs out).
uint32_t records_hold(event_record* r);
// The record of a serial that records_hold kept, or null once it has left
// the list.
event_record* records_held(uint32_t serial);
// The time the record playing now counts as played at: when it is late,
// when straight play played it (its own time, or the later frame straight
// play added it in), else the record clock.
int32_t records_now();

// A jump of the record clock to t: from now on what a late record queues
// or re-arms is late when it lies at or before t, and the pending records
// at t itself are late (the jump's own frame does not play them; straight
// play played them at t).
void records_mark_jump(int32_t t);
void records_mark_late_at(int32_t t);
int32_t records_jump_time();    // t of the last jump; INT32_MIN before any

// The scripts a jump looks up by time: the inserts of their own ("insert",
// "insert+" or "insert_rand" records no record's play added, among them
// the timeline's scenes). fn(r) sees those timed from lo up to but not
// including hi, in list order (backward: the reverse), until it returns
// false. The records module keeps them by time: the cost is what it visits.
void records_scripts_each(int64_t lo, int64_t hi, bool backward, const std::function<bool(event_record*)>& fn);
// The "tavrel" records that are done: how many, modulo 2.
uint8_t records_logo_flips();

// Where a one-shot effect that r starts begins on the record clock: r's
// own time when r is late; the record clock (the frame it plays in)
// otherwise, so that a jump later in the same frame finds it started
// before its new time.
int32_t records_effect_start(const event_record* r);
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
// Where the walk may start: every record before it is done or passed over.
event_record* records_walk_start();
// 1 when no record from r on can be due at clock: the list rises in time
// and r is later than clock. A list a records text left out of order never
// ends early.
uint8_t records_walk_past_due(const event_record* r, int32_t clock);
// The clock the walk plays at from here on: clock, or the time a jump back
// took it to.
int32_t records_walk_clock(int32_t clock);
// The walk comes to records of `time` (or to its end at the clock): where
// a late play queued records behind it that straight play plays in an
// earlier frame than that time's (a line of a scene timed before the
// scene's start, which straight play plays in the frame after the scene's,
// before that frame's records), the record to go back to; null otherwise.
event_record* records_walk_back(int32_t time);
// Straight play's frame (clock_frame_of) that the running walk has come
// to: a walk after a jump plays late what straight play played over many
// frames, in time order, and what a record playing now arms or asks for
// (a time trigger, a preset) counts from this frame. The walk's time hook
// moves it on (records_walk_reach, never back); outside a walk, and
// before the hook's first call, it is the record clock.
void records_walk_reach(int32_t frame);
int32_t records_walk_frame();
// Records the walks have looked at since the start (tests).
int64_t records_walk_steps();
void records_walk_visit(event_record* r);            // r is the record being played (it counts as played in this run)
event_record* records_walk_next(event_record* r);    // the record after r in this walk
void records_walk_end();
