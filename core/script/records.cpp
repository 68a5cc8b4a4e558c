#include "core/script/records.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "plat/fs.h"

// A record's place among the records plays added: the record whose play
// added it, the first of those its own play added and the ones beside it
// that its adder added, linked both ways so that a record reaches what its
// play added without a walk of the list. Among the records the time
// triggers' check fired at one time, tie is when the line that installed
// the trigger was added: the records of one time a play added lie in the
// order (born, phase, tie), then in the order they were added. A late
// record's one-shot effect begins at late_at: its time, or the later frame
// straight play started it in (a preset's lines wait a frame after the
// preset's line). Only records a play added, and those whose play added
// records, have one.
//
// It also keeps what this run did with the record, for a jump that plays
// it again (records_played_again, records_skip_end, records_removed): a
// record waiting again keeps it, and a family queued anew (a trigger's
// firing, a preset's lines, a pick) hands it on to the record that takes
// its serial back for the same text, which is the same line again.
struct run_memory {
  uint8_t plays;         // 0: not played in this run; 1: its first play is under way; 2: it played before
  uint8_t skip_kept;     // a forward jump's line: skip_end is this pass's
  uint8_t removed_kept;  // a "trigger_remove" line: removed is what its last play removed
  int32_t skip_end;      // where its skip ended: its target, or where a jump into its stretch landed
  uint32_t removed;      // the line that had armed the entry it removed (0: none)
};
struct event_family {
  event_record* rec;  // the record it belongs to
  event_record* up;
  event_record* kids;
  event_record* kin_prev;
  event_record* kin_next;
  int32_t tie;
  int32_t late_at;
  uint32_t sequence;  // a sequence's step: the serial of the record whose steps it is
  run_memory ran;
};

event_record rec_first{};
records_detail::adding_scope* records_detail::adding = nullptr;
int32_t records_detail::jump_time = INT32_MIN;
int32_t records_detail::skip_below = INT32_MIN;
event_record* rec_head = &rec_first;
uint8_t rec_enabled = 1;
uint8_t rec_norecord = 0;

namespace {

// The walk of the player (see records_walk_begin). Records released while it
// runs wait in the graveyard, chained through next, until it ends.
struct rec_walk {
  uint8_t active;
  event_record* cur;     // record being played
  uint8_t cur_gone;      // cur was released by its own command
  event_record* anchor;  // go on behind this record; null: from rec_first
  event_record* graveyard;
  int32_t added;  // records added during this walk
  int32_t scripts;       // scripts inserted during this walk
  int64_t script_bytes;  // and their bytes
  uint8_t scripts_refused;
  int32_t limit = INT32_MAX;  // a jump back in the walk: it plays on at this time
  int32_t frame = INT32_MIN;  // straight play's frame it has come to (records_walk_reach)
  // The first of straight play's frames that plays a late record waiting
  // behind the one the walk plays (records_walk_back); INT32_MAX: none.
  int32_t behind_frame = INT32_MAX;
};

struct records_module {
  define_entry defines[DEFINE_ROWS];
  int define_count;
  rec_walk walk;
  // Where record_add may place a record: it goes behind the last record
  // of a time not later than its own, which is always a record earlier
  // than every record behind it. Those records, keyed by their times
  // (which rise along the list, whatever order a records text gave), make
  // each placement a lookup instead of a walk back from the write head past
  // every later record. Built at the first placement that needs it, kept
  // by every addition and dropped whenever a record is released.
  std::map<int32_t, event_record*> stops;
  uint8_t stops_valid;
  int64_t add_steps;  // records visited to place records (tests)
  int64_t walk_steps;  // records the player's passes looked at (tests)
  // Where a pass of the player may start: every record before it is done,
  // so a long show's played records are not walked again at every frame.
  // Moved back by whatever makes an earlier record pending.
  event_record* pending_from = &rec_first;
  // A records text left a line earlier than the one before it. The order
  // of play is the list's, so a pass over such a list cannot stop at the
  // first record that is not due and walks on to the write head. Nothing
  // but a records text makes the list go back in time, and only emptying
  // the list clears it.
  uint8_t out_of_order;
  uint32_t next_serial = 1;
  int32_t walked_at = INT32_MIN;  // the clock of the last walk of the player
  // The look-ups a jump needs without a walk of the list, by time and then
  // serial (the order records of one time take in the list): the inserts
  // of their own and the "tavrel" records. Records carry MARK_* bits for
  // the ones that hold them. Should memory for them run out, index_lost
  // is set until the list is emptied, and the look-ups walk the list.
  std::map<std::pair<int32_t, uint32_t>, event_record*> scripts;
  std::map<std::pair<int32_t, uint32_t>, event_record*> logos;
  // And the records whose plays queued records (MARK_QUEUED): a skip that
  // passes over one that waits again passes over what it queued too.
  std::map<std::pair<int32_t, uint32_t>, event_record*> queuers;
  uint8_t index_lost;
  // Records a later play looks up by serial (records_hold).
  std::unordered_map<uint32_t, event_record*> held;
  // The serials a dropped family left, by the serial of the record whose
  // family takes them back (records_drop_queued).
  struct pooled {
    uint32_t serial;
    uint64_t text;  // text_key of the record that left it
    run_memory ran;
    line_changes changes;  // and what its act changed (records_changes), if it kept any
  };
  struct serial_pool {
    std::vector<pooled> serials;  // smallest first
    size_t next;
  };
  std::unordered_map<uint32_t, serial_pool> pools;
  // What the acts of the records marked MARK_CHANGES changed outside the
  // records (records_keep_changes), by serial: it leaves with the record,
  // or goes into its family's pool with its serial.
  std::unordered_map<uint32_t, line_changes> changes;
};

records_module recs;

void record_free_texts(event_record* r) {
  std::free(r->cmd);
  std::free(r->args);
  r->cmd = nullptr;
  r->args = nullptr;
}

void stops_drop() {
  recs.stops.clear();
  recs.stops_valid = 0;
}

// Walks the list once from the write head back. Without memory for the
// index, record_add walks as it would without one.
bool stops_build() {
  if (recs.stops_valid) return true;
  try {
    int32_t lowest = 0;
    for (event_record* r = rec_head; r != &rec_first;) {
      r = r->prev;
      ++recs.add_steps;
      if (r->next == rec_head || r->time < lowest) {
        recs.stops.emplace_hint(recs.stops.begin(), r->time, r);
        lowest = r->time;
      }
    }
    recs.stops_valid = 1;
  } catch (const std::bad_alloc&) {
    stops_drop();
  }
  return recs.stops_valid;
}

// r, just linked in, is earlier than every record behind it: it replaces
// the stops of the same time or later (those before it in the list).
void stops_note(event_record* r) {
  if (!recs.stops_valid) return;
  try {
    if (r->next == rec_head) recs.stops.erase(recs.stops.lower_bound(r->time), recs.stops.end());
    recs.stops[r->time] = r;
  } catch (const std::bad_alloc&) {
    stops_drop();
  }
}

// r is about to leave an in-order list: the record of its time before it,
// if any, becomes the stop of that time.
void stops_forget(const event_record* r) {
  if (!recs.stops_valid) return;
  if (recs.out_of_order) {
    stops_drop();
    return;
  }
  auto stop = recs.stops.find(r->time);
  if (stop == recs.stops.end() || stop->second != r) return;
  event_record* before = r == &rec_first ? nullptr : r->prev;
  if (before && before->time == r->time)
    stop->second = before;
  else
    recs.stops.erase(stop);
}

// The first record at or after time t of an in-order list whose stops are
// built (rec_head when there is none).
event_record* first_at_or_after(int32_t t) {
  auto stop = recs.stops.lower_bound(t);
  return stop == recs.stops.begin() ? &rec_first : std::prev(stop)->second->next;
}

// r counts as done without its mark: a jump forward passed over it. In a
// list that rises in time such records lie before pending_from, and none
// from pending_from on is earlier than skip_below; whatever moves
// pending_from back makes those it passes done for real first
// (pending_back_to).
bool passed_over(const event_record* r) { return !r->done && r->time < records_detail::skip_below; }

// The next pass starts back at `to`, a record of an in-order list before
// its start: the records passed over from to's time up to the old start,
// but `keep` (pending now), become done for real, and skip_below falls to
// to's time.
void pending_back_to(event_record* to, const event_record* keep) {
  event_record*& from = recs.pending_from;
  if (records_detail::skip_below != INT32_MIN) {
    for (event_record* q = to; q != &rec_first && q->prev->time == to->time;) {
      q = q->prev;
      if (q != keep && passed_over(q)) q->done = 1;
    }
    for (event_record* q = to; q != from && q != rec_head; q = q->next)
      if (q != keep && passed_over(q)) q->done = 1;
    if (to->time < records_detail::skip_below) records_detail::skip_below = to->time;
  }
  from = to;
}

// Every record passed over becomes done for real (before the start of the
// next pass moves back to the list's start).
void passed_over_marked() {
  if (records_detail::skip_below == INT32_MIN) return;
  for (event_record* q = &rec_first; q != recs.pending_from && q != rec_head; q = q->next)
    if (passed_over(q)) q->done = 1;
  records_detail::skip_below = INT32_MIN;
}

// r became pending: the next pass starts no later than r.
void note_pending(event_record* r) {
  if (recs.out_of_order) return;
  event_record*& from = recs.pending_from;
  if (from != rec_head && from->time < r->time) return;  // r lies behind it
  if (from == rec_head || from->time > r->time)
    pending_back_to(r, r);
  else  // one time: r may lie before it
    pending_back_to(stops_build() ? first_at_or_after(r->time) : &rec_first, r);
}

constexpr uint8_t MARK_SCRIPT = 1;  // in recs.scripts
constexpr uint8_t MARK_LOGO = 2;    // in recs.logos
constexpr uint8_t MARK_HELD = 4;    // in recs.held
constexpr uint8_t MARK_LATER = 8;   // queues its records in a later frame (records_queues_later)
constexpr uint8_t MARK_STEPS = 16;  // its play added the steps of its sequence (records_added_steps)
constexpr uint8_t MARK_QUEUED = 32;  // in recs.queuers: its play added records or steps
constexpr uint8_t MARK_SKIPPED = 64;  // done without playing: a skip passed over what queued it
constexpr uint8_t MARK_CHANGES = 128;  // in recs.changes: what its act changed (records_keep_changes)

bool is_insert_cmd(const char* cmd) {
  return cmd && cmd[0] == 'i' &&
         (!std::strcmp(cmd, "insert") || !std::strcmp(cmd, "insert+") || !std::strcmp(cmd, "insert_rand"));
}

bool is_logo_cmd(const char* cmd) { return cmd && cmd[0] == 't' && !std::strcmp(cmd, "tavrel"); }

// One of the scripts a jump looks up by time (records_scripts_each).
bool is_own_insert(const event_record* r) { return !r->parent && is_insert_cmd(r->cmd); }

void index_lose() {
  recs.scripts.clear();
  recs.logos.clear();
  recs.queuers.clear();
  recs.index_lost = 1;
}

// r's play has added records (its own, or the steps of its sequence).
void queuer_add(event_record* r) {
  if (recs.index_lost || (r->marks & MARK_QUEUED)) return;
  try {
    recs.queuers.emplace(std::make_pair(r->time, r->serial), r);
    r->marks |= MARK_QUEUED;
  } catch (const std::bad_alloc&) {
    index_lose();
  }
}

// A record just stamped joins the look-ups it belongs to.
void index_add(event_record* r) {
  if (recs.index_lost) return;
  try {
    if (!r->parent && is_insert_cmd(r->cmd)) {
      recs.scripts.emplace(std::make_pair(r->time, r->serial), r);
      r->marks |= MARK_SCRIPT;
    }
    if (is_logo_cmd(r->cmd)) {
      recs.logos.emplace(std::make_pair(r->time, r->serial), r);
      r->marks |= MARK_LOGO;
    }
  } catch (const std::bad_alloc&) {
    index_lose();
  }
}

// r's family block, made when it has none; null when memory runs out.
event_family* family_of(event_record* r) {
  if (!r->family) {
    r->family = static_cast<event_family*>(heap_calloc(sizeof(event_family)));
    if (r->family) r->family->rec = r;
  }
  return r->family;
}

// Links of a record that may have no family block.
event_record* up_of(const event_record* r) { return r->family ? r->family->up : nullptr; }
event_record* kids_of(const event_record* r) { return r->family ? r->family->kids : nullptr; }
event_record* kin_next_of(const event_record* r) { return r->family ? r->family->kin_next : nullptr; }

// r leaves its family, and its family block goes: its adder no longer
// reaches it, and the records it added are nobody's from now on (they keep
// their serials' note).
void family_unlink(event_record* r) {
  event_family* f = r->family;
  if (!f) return;
  if (f->up && f->up->family->kids == r) f->up->family->kids = f->kin_next;
  if (f->kin_prev) f->kin_prev->family->kin_next = f->kin_next;
  if (f->kin_next) f->kin_next->family->kin_prev = f->kin_prev;
  for (event_record* k = f->kids; k; k = k->family->kin_next) k->family->up = nullptr;
  std::free(f);
  r->family = nullptr;
}

// What r's act changed (records_keep_changes), taken out of the look-up.
line_changes changes_of(event_record* r) {
  if (!(r->marks & MARK_CHANGES)) return {};
  r->marks &= uint8_t(~MARK_CHANGES);
  auto found = recs.changes.find(r->serial);
  if (found == recs.changes.end()) return {};
  line_changes out = std::move(found->second);
  recs.changes.erase(found);
  return out;
}

// Without memory for it, r keeps nothing: a jump that plays it again finds
// it reached nothing.
void keep_changes(event_record* r, line_changes changes) {
  try {
    recs.changes[r->serial] = std::move(changes);
    r->marks |= MARK_CHANGES;
  } catch (const std::bad_alloc&) {
    changes_of(r);
  }
}

// r leaves the list: nothing names it any more.
void forget(event_record* r) {
  if (!recs.index_lost) {
    if (r->marks & MARK_SCRIPT) recs.scripts.erase(std::make_pair(r->time, r->serial));
    if (r->marks & MARK_LOGO) recs.logos.erase(std::make_pair(r->time, r->serial));
    if (r->marks & MARK_QUEUED) recs.queuers.erase(std::make_pair(r->time, r->serial));
  }
  if (r->marks & MARK_HELD) recs.held.erase(r->serial);
  if (r->marks & MARK_CHANGES) recs.changes.erase(r->serial);
  if (!recs.pools.empty()) recs.pools.erase(r->serial);
  r->marks = 0;
  family_unlink(r);
  for (records_detail::adding_scope* s = records_detail::adding; s; s = s->outer)
    if (s->rec == r) s->rec = nullptr;
}

// The record in block `from` moved to block `to` (rec_first's record, when
// a record lands before it): what named the old block names the new one.
void moved(event_record* from, event_record* to) {
  if (event_family* f = to->family) {
    f->rec = to;
    if (f->up && f->up->family->kids == from) f->up->family->kids = to;
    if (f->kin_prev) f->kin_prev->family->kin_next = to;
    if (f->kin_next) f->kin_next->family->kin_prev = to;
    for (event_record* k = f->kids; k; k = k->family->kin_next) k->family->up = to;
  }
  const auto key = std::make_pair(to->time, to->serial);
  if (!recs.index_lost && (to->marks & MARK_SCRIPT)) recs.scripts[key] = to;
  if (!recs.index_lost && (to->marks & MARK_LOGO)) recs.logos[key] = to;
  if (!recs.index_lost && (to->marks & MARK_QUEUED)) recs.queuers[key] = to;
  if (to->marks & MARK_HELD) recs.held[to->serial] = to;
  for (records_detail::adding_scope* s = records_detail::adding; s; s = s->outer)
    if (s->rec == from) s->rec = to;
}

// Visits r's family below r (what its play added, and theirs in turn),
// through the links, parents before their records; fn must not change the
// links. With `all` unset the records of a member that queues its records
// later are passed over.
template <class Fn>
void each_of_family(const event_record* r, Fn fn, bool all = true) {
  for (event_record* m = kids_of(r); m;) {
    fn(m);
    if (kids_of(m) && (all || !(m->marks & MARK_LATER))) {
      m = kids_of(m);
      continue;
    }
    while (m != r && !kin_next_of(m)) m = up_of(m);
    m = m == r ? nullptr : kin_next_of(m);
  }
}

// Releases r (a heap record), or parks it while a walk runs. r may be the
// walk's current record or the record it goes on behind; both then move to
// `kept`, the nearest record before r that stays in the list (null when the
// released run starts at rec_first). The caller keeps the placement index
// and the start of the next pass right.
void record_release(event_record* r, event_record* kept) {
  forget(r);
  rec_walk& w = recs.walk;
  if (w.active) {
    if (r == w.cur) {
      w.cur_gone = 1;
      w.anchor = kept;
    }
    if (r == w.anchor) w.anchor = kept;
    r->next = w.graveyard;
    w.graveyard = r;
    return;
  }
  record_free_texts(r);
  std::free(r);
}

// rec_first becomes the empty list. While a walk plays it, its texts move to
// a parked copy, so that texts the running command holds stay valid until
// the pass ends.
void first_release() {
  stops_drop();
  recs.pending_from = &rec_first;
  records_detail::skip_below = INT32_MIN;
  recs.out_of_order = 0;
  forget(&rec_first);
  rec_walk& w = recs.walk;
  if (w.active && w.cur == &rec_first) {
    w.cur_gone = 1;
    w.anchor = nullptr;
    auto* copy = static_cast<event_record*>(heap_calloc(sizeof(event_record)));
    if (copy) {
      *copy = rec_first;
      copy->next = w.graveyard;
      w.graveyard = copy;
      rec_first.cmd = rec_first.args = nullptr;
    }
  }
  if (w.active && w.anchor == &rec_first) w.anchor = nullptr;
  record_free_texts(&rec_first);
  rec_first = event_record{};
  rec_head = &rec_first;
}

// Releases every record from r up to the write head, and the head itself
// when with_head is set.
void release_from(event_record* r, event_record* kept, bool with_head) {
  stops_drop();
  passed_over_marked();
  recs.pending_from = &rec_first;
  event_record* end = rec_head;
  while (r && r != end) {
    event_record* next = r->next;
    record_release(r, kept);
    r = next;
  }
  if (with_head && end != &rec_first) record_release(end, kept);
}

void alloc_failed() { records_stop(); }

// A record's command and arguments as one key (FNV-1a): a record that
// takes back a dropped one's serial is that line again when the keys match.
uint64_t text_key(const char* cmd, const char* args) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const char* t) {
    for (; t && *t; ++t) h = (h ^ static_cast<unsigned char>(*t)) * 1099511628211ull;
    h = (h ^ 0xFF) * 1099511628211ull;  // the end of a text
  };
  mix(cmd);
  mix(args);
  return h;
}

// The serial a record about to be added takes, and, for one a dropped
// record left, what this run did with that one.
using taken_serial = records_module::pooled;

// One its family's dropped records left (the nearest of its adder and
// theirs that has a pool), else a new one, larger than every other.
taken_serial take_serial() {
  if (!recs.pools.empty() && records_detail::adding)
    for (const event_record* a = records_detail::adding->rec; a; a = up_of(a)) {
      auto p = recs.pools.find(a->serial);
      if (p == recs.pools.end()) continue;
      taken_serial taken = std::move(p->second.serials[p->second.next++]);
      if (p->second.next == p->second.serials.size()) recs.pools.erase(p);
      return taken;
    }
  const uint32_t serial = recs.next_serial++;
  if (!recs.next_serial) recs.next_serial = 1;  // 0 stays "none"
  return {serial, 0, run_memory{}, {}};
}

// What the scope adds at `time` is late.
bool late_by(const records_detail::adding_scope* s, int32_t time) {
  return s->late_until != INT32_MIN && time <= s->late_until;
}

// When straight play added a record added now (event_record::born).
struct birth {
  int32_t born;
  uint8_t phase;
  int32_t tie;
  // Added again by a jump's play of what straight play added before (a
  // late record's play, a late ask's preset lines, an overdue trigger),
  // not as the frame playing now adds it.
  bool again;
};
bool outside_any_play(uint8_t phase) {
  return phase == records_detail::PHASE_INPUT || phase == records_detail::PHASE_OUTSIDE;
}

// When straight play played r: at its time, or later, when it added r
// later (a preset's lines at its tick, a trigger's record at its check),
// and in the frame after that, when the walk's play of the record that
// added it queued it behind that record (a scene's line timed before the
// scene's start).
int32_t straight_played_at(const event_record* r) {
  if (outside_any_play(r->phase)) return r->time;
  const event_record* up = r->phase == records_detail::PHASE_WALK ? up_of(r) : nullptr;
  if (up && r->time < up->time) return clock_frame_after(r->born);
  return std::max(r->time, r->born);
}

// A late record that waits, anew or again, behind the record the walk
// plays: a line of a script played again that lies before the script's own
// time (or before the line that queued it). Straight play plays it in the
// frame after the one it was queued in, before that frame's records; the
// walk goes back to it when it comes to that frame (records_walk_back).
void note_behind(const event_record* r) {
  rec_walk& w = recs.walk;
  if (!w.active || !w.cur || !r->late || recs.out_of_order || r->time >= w.cur->time) return;
  w.behind_frame = std::min(w.behind_frame, straight_played_at(r));
}

birth birth_now() {
  using namespace records_detail;
  const adding_scope* s = adding;
  // Outside any play: after the walk of the frame of the clock, or before
  // the next frame's check once the clock has moved on.
  if (!s) return {rec_clock, rec_clock == recs.walked_at ? PHASE_OUTSIDE : PHASE_INPUT, 0, false};
  const adding_scope* p = s->played;
  const int32_t tie = p->phase == PHASE_CHECK && p->rec ? p->rec->born : 0;
  const bool again = s->late_until != INT32_MIN;
  if (p->born != BORN_AT_PLAY) return {p->born, p->phase, tie, again};
  return {p->rec && late_by(p, p->rec->time) ? straight_played_at(p->rec) : rec_clock, p->phase, tie, again};
}

// A records text's record, or the timeline's: there from the start.
birth birth_at_start() { return {INT32_MIN, records_detail::PHASE_OUTSIDE, 0, false}; }

// A record of the key (b, serial) goes before q among the records of one
// time. One added outside any play goes before none, and one a play adds
// now goes before none either: they go behind what was there. One a jump's
// play adds again, where straight play added it before, goes before one
// added outside any play that came after that (a line typed in an earlier
// pass, after the frame of a trigger that a jump fires again), never
// before one there from the start.
bool goes_before(const birth& b, uint32_t serial, const event_record* q) {
  if (outside_any_play(b.phase)) return false;
  if (outside_any_play(q->phase) && !b.again) return false;
  if (b.born != q->born) return b.born < q->born;
  if (b.phase != q->phase) return b.phase < q->phase;
  const int32_t tie = q->family ? q->family->tie : 0;
  if (b.tie != tie) return b.tie < tie;
  return serial < q->serial;
}

// A new record's serial, the record it counts as added by (it joins that
// record's family), whether it is late, and the look-ups it belongs to.
// A record a record's play adds joins its family (both get a family
// block); without memory for one it counts as nobody's.
void stamp(event_record* r, const taken_serial& taken, const birth& b) {
  r->serial = taken.serial;
  r->phase = b.phase;
  r->born = b.born;
  r->family = nullptr;
  const records_detail::adding_scope* s = records_detail::adding;
  event_record* owner = s ? s->rec : nullptr;
  event_family* f = owner ? family_of(r) : nullptr;
  event_family* of = f ? family_of(owner) : nullptr;
  if (f && !of) family_unlink(r);
  r->parent = of ? owner->serial : 0;
  r->late = s && late_by(s, r->time);
  if (of) {
    f->tie = b.tie;
    f->sequence = s->sequence;
    f->late_at = r->late && r->time < s->floor ? s->floor : r->time;
    f->up = owner;
    f->kin_next = of->kids;
    if (of->kids) of->kids->family->kin_prev = r;
    of->kids = r;
    if (taken.text && taken.text == text_key(r->cmd, r->args)) f->ran = taken.ran;
  }
  r->marks = 0;
  if (of && f->ran.plays && (taken.changes.reached || !taken.changes.bytes.empty())) keep_changes(r, taken.changes);
  index_add(r);
  if (of) queuer_add(owner);
  note_behind(r);
}

// Moves the start of the next pass over the done records ahead of it.
void pending_from_advance() {
  if (recs.out_of_order) return;
  event_record*& from = recs.pending_from;
  while (from != rec_head && from->done) {
    from = from->next;
    ++recs.walk_steps;
  }
}

// A zeroed record block and copies of the texts: all of them, or none.
event_record* alloc_record(const char* cmd, const char* args, char** c, char** a) {
  auto* r = static_cast<event_record*>(heap_calloc(sizeof(event_record)));
  *c = r ? heap_text_copy(cmd) : nullptr;
  *a = (*c && args) ? heap_text_copy(args) : nullptr;
  if (r && *c && (!args || *a)) return r;
  std::free(r);
  std::free(*c);
  std::free(*a);
  return nullptr;
}

// Fills the write head with one record and appends a new blank head.
// Returns 0 (list unchanged) when memory runs out.
int append_at_head(int32_t time, const char* cmd, const char* args, uint8_t done, const taken_serial& serial,
                   const birth& b) {
  char *c, *a;
  event_record* blank = alloc_record(cmd, args, &c, &a);
  if (!blank) return 0;
  event_record* h = rec_head;
  if (h != &rec_first && time < h->prev->time) {
    passed_over_marked();
    recs.out_of_order = 1;
    recs.pending_from = &rec_first;
  }
  record_free_texts(h);  // a head left by records_drop_nodes still holds rec_first's texts
  h->time = time;
  h->cmd = c;
  h->args = a;
  h->done = done;
  h->scene = h->late = 0;  // a head left by records_drop_nodes is rec_first's block
  stamp(h, serial, b);
  h->next = blank;
  blank->prev = h;
  rec_head = blank;
  stops_note(h);
  return 1;
}

// r was just linked in: behind every record of its time, it is that time's
// stop; among them, it may lie before the start of the next pass.
void placed_among(event_record* r, bool among) {
  if (!among) {
    stops_note(r);
    return;
  }
  if (!r->done) note_pending(r);
}

// Reads a records text of len bytes; the list must be empty.
void load_lines(const char* text, int32_t len) {
  char line[REC_LINE_MAX];
  int32_t pos = 0;
  int32_t time = 0;
  while (mem_read_line(text, &len, &pos, line, REC_LINE_MAX, 1)) {
    if (rec_is_comment(line)) continue;
    const char* rest = line;
    if (rec_is_time_stamp(line) && line[REC_STAMP_LEN] == ',') {
      time = rec_time_parse(line);
      rest = line + REC_STAMP_LEN + 1;
    } else if (line[0] == '+') {
      char* comma = std::strchr(line, ',');
      if (comma) *comma = '\0';
      time = rec_time_add(time, define_value(line));
      if (!comma) continue;  // a relative time alone only moves the running time
      rest = comma + 1;
    }
    std::string cmd(rest);
    const char* args = nullptr;
    size_t comma = cmd.find(',');
    if (comma != std::string::npos) {
      args = rest + comma + 1;
      cmd.resize(comma);
    }
    uint8_t done = 0;
    if (cmd == "$define") {
      const char* a = args ? args : "";
      define_add(rec_field(a, 0, ',', 1).c_str(), crt_atoi(rec_field(a, 1, ',', 1).c_str()));
      done = 1;
    }
    if (!append_at_head(time, cmd.c_str(), args, done, take_serial(), birth_at_start())) {
      alloc_failed();
      return;
    }
  }
}

bool write_all(int fd, const std::string& s) {
  return fs_write(fd, s.data(), static_cast<int64_t>(s.size())) == static_cast<int64_t>(s.size());
}

}  // namespace

std::string rec_field(const char* text, int n, char sep, uint8_t trimmed) {
  std::string out(std::strlen(text) + 1, '\0');
  size_t len = field_n(text, out.data(), out.size(), n, sep, trimmed);
  out.resize(len < out.size() ? len : out.size() - 1);
  return out;
}

void records_stop() {
  rec_enabled = 0;
  log_line("Record ALLOC ERROR - stopping event recording");
}

void records_reset() {
  recs.walk = rec_walk{};
  records_detail::adding = nullptr;
  records_clear();
  records_detail::jump_time = INT32_MIN;
  recs.walked_at = INT32_MIN;
  for (auto& d : recs.defines) d = define_entry{};
  recs.define_count = 0;
  rec_enabled = 1;
  rec_norecord = 0;
}

uint8_t rec_is_time_stamp(const char* text) {
  return std::strlen(text) >= REC_STAMP_LEN && text[2] == ':' && text[5] == ':' && text[8] == '.';
}

int32_t rec_time_parse(const char* t) {
  // A shorter text (a command argument) reads its missing places as '0'.
  const size_t len = strnlen(t, REC_STAMP_LEN);
  auto d = [t, len](size_t i) {
    return i < len ? static_cast<int64_t>(static_cast<unsigned char>(t[i])) - '0' : 0;
  };
  // Other characters than digits can push the sum past 32 bits; it wraps.
  return static_cast<int32_t>((d(0) * 10 + d(1)) * 3600000 + (d(3) * 10 + d(4)) * 60000 +
                              (d(6) * 10 + d(7)) * 1000 + d(9) * 100 + d(10) * 10 + d(11));
}

void rec_time_format(char* out, int32_t ms) {
  std::snprintf(out, REC_STAMP_SIZE, "%02d:%02d:%02d.%03d", ms / 3600000, (ms / 60000) % 60,
                (ms / 1000) % 60, ms % 1000);
}

void record_add(int32_t time, const char* cmd, const char* args, uint8_t done) { record_place(time, cmd, args, done); }

event_record* record_place(int32_t time, const char* cmd, const char* args, uint8_t done, bool from_start) {
  if (!rec_enabled || rec_norecord) return nullptr;
  rec_walk& w = recs.walk;
  if (w.active && w.added++ >= REC_PASS_ADD_MAX) {
    alloc_failed();
    return nullptr;
  }
  // Behind the last record of a time not later than this one.
  event_record* place = rec_head;
  if (stops_build()) {
    auto stop = recs.stops.upper_bound(time);
    place = stop == recs.stops.begin() ? &rec_first : std::prev(stop)->second->next;
  } else {
    while (place != &rec_first && place->prev->time > time) {
      place = place->prev;
      ++recs.add_steps;
    }
  }
  // The records of one time lie in the order straight play added them
  // (event_record::born), then of their serials: one added late goes back
  // among them, and so does one that takes a serial a dropped family left.
  const taken_serial serial = take_serial();
  const birth b = from_start ? birth_at_start() : birth_now();
  bool among = false;
  // Never before the record whose play adds it, nor the one it counts as
  // added by, or theirs in turn: straight play added those first. (A record
  // played again keeps when it was first added, which on a clock that
  // gives another pass other frames may lie after its new records' time.)
  auto adds_it = [](const event_record* q) {
    const records_detail::adding_scope* s = records_detail::adding;
    if (!s) return false;
    for (const event_record* from : {s->rec, s->played->rec})
      for (const event_record* a = from; a; a = up_of(a))
        if (a == q) return true;
    return false;
  };
  while (place != &rec_first && place->prev->time == time && goes_before(b, serial.serial, place->prev) &&
         !adds_it(place->prev)) {
    place = place->prev;
    among = true;
  }
  // In a list that rises in time a record lands before the first pending
  // one exactly when it is earlier (a record of the same time goes behind
  // it, unless it goes back among them); a pending record there is where
  // the next pass starts. Appended at the head, it takes the head's block,
  // which pending_from may name.
  event_record*& from = recs.pending_from;
  const bool starts_pass = !done && !recs.out_of_order && (from == rec_head || from->time > time);
  if (place == rec_head) {
    event_record* h = rec_head;
    if (append_at_head(time, cmd, args, done, serial, b)) {
      // Behind every record, and earlier than what a jump passed over.
      if (!done && !recs.out_of_order && time < records_detail::skip_below) pending_back_to(h, h);
      return h;
    }
    alloc_failed();
    return nullptr;
  }
  char *c, *a;
  event_record* r = alloc_record(cmd, args, &c, &a);
  if (!r) {
    alloc_failed();
    return nullptr;
  }
  if (place == &rec_first) {
    // The old first record moves behind into the new block; rec_first
    // takes the new record.
    *r = rec_first;
    r->prev = &rec_first;
    r->next->prev = r;
    moved(&rec_first, r);
    rec_first = event_record{time, c, a, done, nullptr, r};
    stamp(&rec_first, serial, b);
    if (recs.stops_valid) {
      auto moved = recs.stops.find(r->time);
      if (moved != recs.stops.end() && moved->second == &rec_first) moved->second = r;
    }
    if (starts_pass) {
      pending_back_to(&rec_first, &rec_first);
    } else if (from == &rec_first && !recs.out_of_order) {
      from = r;  // the record it named moved into r, behind a done one
    }
    placed_among(&rec_first, among);
    return &rec_first;
  }
  *r = event_record{time, c, a, done, place->prev, place};
  stamp(r, serial, b);
  place->prev->next = r;
  place->prev = r;
  if (starts_pass) pending_back_to(r, r);
  placed_among(r, among);
  return r;
}

uint8_t records_walk_script_allowed(const char* name) {
  rec_walk& w = recs.walk;
  if (!w.active) return 1;
  if (w.scripts < REC_PASS_SCRIPTS_MAX && w.script_bytes < REC_PASS_SCRIPT_BYTES_MAX) {
    ++w.scripts;
    return 1;
  }
  if (!w.scripts_refused)
    log_printf("script > %d scripts (%lld bytes) inserted in one pass: %s and later inserts skipped", w.scripts,
               static_cast<long long>(w.script_bytes), name);
  w.scripts_refused = 1;
  return 0;
}

void records_walk_script_read(int32_t bytes) {
  if (recs.walk.active && bytes > 0) recs.walk.script_bytes += bytes;
}

int64_t records_add_steps() { return recs.add_steps; }

int64_t records_index_entries() { return recs.stops_valid ? int64_t(recs.stops.size()) : 0; }

int32_t records_load(const char* name) {
  records_clear();
  char* text = nullptr;
  int32_t len = load_file(name, &text, 0);
  if (len < 0) return 0;
  load_lines(text, len);
  std::free(text);
  return 1;
}

int32_t records_load_text(const char* text) {
  records_clear();
  load_lines(text, static_cast<int32_t>(std::strlen(text)));
  return 1;
}

void records_save(const char* name) {
  int fd = file_create(name, 0, 1);
  if (fd < 0) {
    log_printf("error saving records to %s", name);
    return;
  }
  char stamp[REC_STAMP_SIZE];
  std::string line;
  bool ok = true;
  for (event_record* r = &rec_first; r != rec_head && ok; r = r->next) {
    rec_time_format(stamp, r->time);
    line.assign(stamp).append(",").append(r->cmd ? r->cmd : "");
    if (r->args) line.append(",").append(r->args);
    line.append("\r\n");
    ok = write_all(fd, line);
  }
  if (ok) write_all(fd, "EOF");
  fs_close(fd);
  dat_chmod(name, 0x180);
}

void records_clear() {
  if (rec_head != &rec_first) release_from(rec_first.next, nullptr, true);
  first_release();
  recs.scripts.clear();
  recs.logos.clear();
  recs.queuers.clear();
  recs.index_lost = 0;
  recs.held.clear();
  recs.pools.clear();
  recs.changes.clear();
}

void records_cut_after(int32_t t) {
  event_record* r = &rec_first;
  while (r != rec_head && r->time <= t) r = r->next;
  if (r == rec_head) return;
  if (r == &rec_first) {
    records_clear();
    return;
  }
  event_record* keep = r->prev;
  release_from(r, keep, false);
  keep->next = rec_head;
  rec_head->prev = keep;
}

int32_t records_find_cmd(const char* cmd) {
  for (event_record* r = &rec_first; r != rec_head; r = r->next)
    if (std::strcmp(r->cmd, cmd) == 0) return r->time;
  return -1;
}

namespace {

// m, which waits to play, is done without playing: a skip passed over the
// record that queued it.
int32_t skipped_with_its_adder(event_record* m) {
  if (records_is_done(m)) return 0;
  m->late = 0;
  m->done = 1;
  m->marks |= MARK_SKIPPED;
  return 1;
}

// m waits to play again, or has played: its done mark is its own again.
void done_is_own(event_record* m) { m->marks &= uint8_t(~MARK_SKIPPED); }

// q waits, and a skip passes over it in this pass. What an earlier pass's
// play of q queued (after a jump into the stretch let it play then) waits
// in the list too, and straight play of this pass never queues it: the
// records q's play added, the steps of its sequence, and what theirs added,
// wherever they lie, are passed over with it, down to what a preset or
// trigger line among them queued in a later frame. Returns how many.
int32_t skip_what_it_queued(const event_record* q) {
  int32_t skipped = 0;
  const auto skip = [&skipped](event_record* m) { skipped += skipped_with_its_adder(m); };
  each_of_family(q, skip);
  // A step's own steps count as the first holder's: only a holder finds them.
  if (!(q->marks & MARK_STEPS) || (q->family && q->family->sequence)) return skipped;
  const event_record* up = up_of(q);
  for (event_record* k = up ? kids_of(up) : nullptr; k; k = kin_next_of(k)) {
    if (k->family->sequence != q->serial) continue;
    skip(k);
    each_of_family(k, skip);
  }
  return skipped;
}

// Read from the mark alone while the look-ups hold (no look at the family
// block of every record a skip passes).
bool has_queued(const event_record* q) {
  return recs.index_lost ? kids_of(q) || (q->marks & MARK_STEPS) : (q->marks & MARK_QUEUED) != 0;
}

}  // namespace

void records_added_steps(event_record* r) {
  r->marks |= MARK_STEPS;
  queuer_add(r);
}

void records_skip_until(int32_t t) {
  // In a list that rises in time the records up to t are passed over at
  // once: the next pass starts behind them, and they count as done.
  event_record*& from = recs.pending_from;
  if (!recs.out_of_order && t != INT32_MAX && stops_build()) {
    if (from == rec_head || from->time > t) return;
    event_record* end = first_at_or_after(t + 1);
    if (!recs.index_lost) {
      // Only records that queued some may have: those an earlier pass
      // played and a jump back made wait again.
      for (auto e = recs.queuers.lower_bound(std::make_pair(from->time, uint32_t{0}));
           e != recs.queuers.end() && e->first.first <= t; ++e)
        if (!records_is_done(e->second)) skip_what_it_queued(e->second);
    } else {
      for (event_record* q = from; q != end; q = q->next)
        if (!records_is_done(q) && has_queued(q)) skip_what_it_queued(q);
    }
    from = end;
    records_detail::skip_below = t + 1;
    return;
  }
  // Every record before the start of the next pass is done already.
  event_record* r = recs.out_of_order ? &rec_first : from;
  for (; r != rec_head && (recs.out_of_order || r->time <= t); r = r->next) {
    if (r->done || r->time > t) continue;
    if (has_queued(r)) skip_what_it_queued(r);
    r->done = 1;
  }
}

namespace {

// r belongs to a record from t on that queues its records in a later
// frame, or that lies after r (whose play queued r behind itself): played
// again, that record queues them anew itself, or plays them again where
// straight play plays them.
bool queued_later_from(const event_record* r, int32_t t) {
  for (const event_record* a = up_of(r); a; a = up_of(a))
    if (a->time >= t && ((a->marks & MARK_LATER) || r->time < a->time)) return true;
  return false;
}

}  // namespace

void records_rearm_from(int32_t t) {
  // In a list that rises in time the records from t on are one run. Before
  // start every record is earlier than t: the next pass starts no later
  // than start (those passed over from there on are done for real first).
  const bool run = !recs.out_of_order && stops_build();
  event_record* start = run ? first_at_or_after(t) : &rec_first;
  event_record*& from = recs.pending_from;
  if (run && start != rec_head && (from == rec_head || from->time >= t)) pending_back_to(start, nullptr);
  for (event_record* r = start; r != rec_head; r = r->next) {
    if (r->time < t) continue;
    r->late = 0;
    // A pass begins before it: a skip it made belongs to the pass before.
    if (r->family) r->family->ran.skip_kept = 0;
    if (!records_is_done(r) || queued_later_from(r, t)) continue;
    r->done = 0;
    done_is_own(r);
    if (!run) note_pending(r);
  }
}

void records_walk_play_on_at(int32_t t) {
  rec_walk& w = recs.walk;
  if (w.active && t < w.limit) w.limit = t;
}

int32_t records_rearm_queued(const event_record* r) {
  const records_detail::adding_scope* s = records_detail::adding;
  int32_t picked = 0;
  each_of_family(
      r,
      [s, &picked](event_record* m) {
        ++picked;
        // One that played, and is pending again already (re-armed with an
        // older record's family), stays one that played.
        const bool played = m->done && !(m->marks & MARK_SKIPPED);
        m->late = s && late_by(s, m->time) ? (played || m->late == LATE_AGAIN ? LATE_AGAIN : LATE) : 0;
        m->family->late_at = m->time;
        if (!m->done && !passed_over(m)) return;
        m->done = 0;
        done_is_own(m);
        note_pending(m);
        note_behind(m);
      },
      false);
  return picked;
}

int32_t records_hold_queued(const event_record* r) {
  int32_t held = 0;
  each_of_family(r, [&held](event_record* m) {
    if (records_is_done(m)) return;
    m->late = 0;
    m->done = 1;
    ++held;
  });
  return held;
}

void records_drop_queued(const event_record* r, void (*gone)(const event_record* q), int32_t born) {
  // Gathered first: the links go as the records leave. Records before the
  // ones they added, released last to first, so that each one's adder is
  // still there when it leaves.
  std::vector<event_record*> family;
  try {
    if (born == INT32_MIN) {
      each_of_family(r, [&family](event_record* m) { family.push_back(m); });
    } else {
      // The records of the firings of that time, then their steps.
      std::vector<uint32_t> heads;
      for (event_record* k = kids_of(r); k; k = kin_next_of(k))
        if (k->born == born && !k->family->sequence) heads.push_back(k->serial);
      for (event_record* k = kids_of(r); k; k = kin_next_of(k)) {
        const uint32_t of = k->family->sequence ? k->family->sequence : k->serial;
        if (std::find(heads.begin(), heads.end(), of) == heads.end()) continue;
        family.push_back(k);
        each_of_family(k, [&family](event_record* m) { family.push_back(m); });
      }
    }
  } catch (const std::bad_alloc&) {
    return;  // the records stay; the next pick adds to them
  }
  if (family.empty()) return;
  // The serials the family takes back, each with what this run did with
  // its record; without memory for them, the family queued anew goes
  // behind, as any new record, and starts with nothing done.
  if (r->serial) {
    try {
      records_module::serial_pool pool{{}, 0};
      for (event_record* m : family)
        if (m != &rec_first)  // the first block stays, a "nop"
          pool.serials.push_back({m->serial, text_key(m->cmd, m->args), m->family ? m->family->ran : run_memory{},
                                  changes_of(m)});
      // Those an earlier drop left that the family has not taken back yet
      // stay its own: the records that took them in straight play (what a
      // line of the family queues in a later frame) may be added again.
      if (const auto left = recs.pools.find(r->serial); left != recs.pools.end())
        pool.serials.insert(pool.serials.end(), left->second.serials.begin() + long(left->second.next),
                            left->second.serials.end());
      std::sort(pool.serials.begin(), pool.serials.end(),
                [](const records_module::pooled& a, const records_module::pooled& b) { return a.serial < b.serial; });
      if (!pool.serials.empty()) recs.pools[r->serial] = std::move(pool);
    } catch (const std::bad_alloc&) {
      recs.pools.erase(r->serial);
    }
  }
  for (auto q = family.rbegin(); q != family.rend(); ++q) {
    event_record* m = *q;
    if (gone) gone(m);
    if (m == &rec_first) {
      // The static first block stays in the list: it becomes a played
      // "nop" of nobody's.
      forget(m);
      char* nop = heap_text_copy("nop");
      if (nop) {
        record_free_texts(m);
        m->cmd = nop;
      }
      m->done = 1;
      m->parent = 0;
      continue;
    }
    event_record* next = m->next;
    stops_forget(m);
    if (recs.pending_from == m) recs.pending_from = next;
    m->prev->next = next;
    next->prev = m->prev;
    record_release(m, m->prev);
  }
}

void records_set_done(event_record* r, uint8_t done) {
  r->late = 0;
  if (!done && passed_over(r)) {
    note_pending(r);
    return;
  }
  if (r->done == done) return;
  r->done = done;
  done_is_own(r);
  if (!done) note_pending(r);
}

void records_make_late(event_record* r) {
  const bool passed = passed_over(r);
  r->late = r->done && !(r->marks & MARK_SKIPPED) ? LATE_AGAIN : LATE;
  if (r->family) r->family->late_at = r->time;
  if (!r->done && !passed) return;
  r->done = 0;
  done_is_own(r);
  note_pending(r);
}

void records_queues_later(event_record* r) { r->marks |= MARK_LATER; }

uint32_t records_hold(event_record* r) {
  if (!r || !r->serial) return 0;
  try {
    recs.held[r->serial] = r;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  r->marks |= MARK_HELD;
  return r->serial;
}

uint32_t records_adding_hold() {
  const records_detail::adding_scope* s = records_detail::adding;
  return s ? records_hold(s->rec) : 0;
}

event_record* records_held(uint32_t serial) {
  if (!serial) return nullptr;
  auto found = recs.held.find(serial);
  return found == recs.held.end() ? nullptr : found->second;
}

int32_t records_now() {
  const records_detail::adding_scope* s = records_detail::adding;
  return s && s->rec && late_by(s, s->rec->time) ? straight_played_at(s->rec) : rec_clock;
}

void records_mark_jump(int32_t t) { records_detail::jump_time = t; }

int32_t records_effect_start(const event_record* r) {
  if (!r->late) return rec_clock;
  return r->family ? r->family->late_at : r->time;
}

event_record* records_up(const event_record* r) { return up_of(r); }

uint32_t records_sequence_of(const event_record* r) {
  return r->family && r->family->sequence ? r->family->sequence : r->serial;
}

void records_mark_late_at(int32_t t) {
  // In a list that rises in time the records at t are one run.
  const bool run = !recs.out_of_order && stops_build();
  for (event_record* r = run ? first_at_or_after(t) : &rec_first; r != rec_head; r = r->next) {
    if (run && r->time != t) break;
    if (r->time == t && !records_is_done(r)) records_make_late(r);
  }
}

int32_t records_jump_time() { return records_detail::jump_time; }

bool records_acted_before_jump(const event_record* r) {
  if (r->late == LATE_AGAIN) return true;
  if (!r->late) return false;
  return straight_played_at(r) < records_detail::jump_time;
}

bool records_played_again(const event_record* r) {
  return r->family && r->family->ran.plays == 2 && records_acted_before_jump(r);
}

bool records_skip_end(const event_record* r, int32_t* end) {
  if (!r->family || !r->family->ran.skip_kept) return false;
  *end = r->family->ran.skip_end;
  return true;
}

void records_keep_skip_end(const event_record* r, int32_t end) {
  if (!r->family) return;
  r->family->ran.skip_kept = 1;
  r->family->ran.skip_end = end;
}

bool records_removed(const event_record* r, uint32_t* line) {
  if (!r->family || !r->family->ran.removed_kept) return false;
  *line = r->family->ran.removed;
  return true;
}

void records_keep_changes(event_record* r, line_changes changes) {
  if (r->family && r->serial) keep_changes(r, std::move(changes));
}

const line_changes* records_changes(const event_record* r) {
  if (!(r->marks & MARK_CHANGES)) return nullptr;
  const auto found = recs.changes.find(r->serial);
  return found == recs.changes.end() ? nullptr : &found->second;
}

void records_keep_removed(const event_record* r, uint32_t line) {
  if (!r->family) return;
  r->family->ran.removed_kept = 1;
  r->family->ran.removed = line;
}

int32_t records_pass_over_again(int32_t until) {
  int32_t passed = 0;
  // From where the walk may start: the records behind r, and those a
  // preset's tick queued just now in front of it. In a list that rises in
  // time the stretch ends at the first record of `until`; one a records
  // text left out of order is walked to its end.
  pending_from_advance();
  for (event_record* q = recs.out_of_order ? &rec_first : recs.pending_from;
       q != rec_head && (recs.out_of_order || q->time < until); q = q->next) {
    if (q->time >= until || records_is_done(q)) continue;
    records_set_done(q, 1);
    ++passed;
    if (has_queued(q)) passed += skip_what_it_queued(q);
  }
  return passed;
}

void records_scripts_each(int64_t lo, int64_t hi, bool backward, const std::function<bool(event_record*)>& fn) {
  auto in_range = [lo, hi](const event_record* r) { return r->time >= lo && r->time < hi; };
  if (recs.out_of_order || recs.index_lost) {
    // The list's order is not its times': walk it.
    if (rec_head == &rec_first) return;
    for (event_record* r = backward ? rec_head->prev : &rec_first;; r = backward ? r->prev : r->next) {
      if (r == rec_head) return;
      if (is_own_insert(r) && in_range(r) && !fn(r)) return;
      if (backward && r == &rec_first) return;
    }
  }
  if (lo >= hi) return;
  const auto key = [](int64_t t) {
    return std::make_pair(int32_t(t < INT32_MIN ? INT32_MIN : (t > INT32_MAX ? INT32_MAX : t)), uint32_t{0});
  };
  auto first = recs.scripts.lower_bound(key(lo));
  auto last = hi > INT32_MAX ? recs.scripts.end() : recs.scripts.lower_bound(key(hi));
  if (!backward) {
    for (auto e = first; e != last; ++e)
      if (!fn(e->second)) return;
    return;
  }
  for (auto e = last; e != first;)
    if (!fn((--e)->second)) return;
}

uint8_t records_logo_flips() {
  uint8_t on = 0;
  if (recs.index_lost) {
    for (const event_record* r = &rec_first; r != rec_head; r = r->next)
      if (records_is_done(r) && is_logo_cmd(r->cmd)) on ^= 1;
    return on;
  }
  for (const auto& e : recs.logos) on ^= records_is_done(e.second) ? 1 : 0;
  return on;
}

void records_purge_done() {
  passed_over_marked();
  if (rec_head == &rec_first || !rec_first.done) return;
  stops_drop();
  recs.pending_from = &rec_first;
  event_record* r = rec_first.next;
  while (r != rec_head && r->done) {
    event_record* next = r->next;
    record_release(r, &rec_first);
    r = next;
  }
  rec_first.next = r;
  r->prev = &rec_first;
}

void records_drop_nodes() {
  if (rec_head == &rec_first) return;
  if (passed_over(&rec_first)) rec_first.done = 1;
  records_detail::skip_below = INT32_MIN;
  release_from(rec_first.next, nullptr, true);
  forget(&rec_first);
  rec_walk& w = recs.walk;
  if (w.active && w.cur == &rec_first) {
    w.cur_gone = 1;
    w.anchor = nullptr;
  }
  if (w.active && w.anchor == &rec_first) w.anchor = nullptr;
  rec_first.next = nullptr;
  rec_head = &rec_first;
  recs.pending_from = &rec_first;
  recs.out_of_order = 0;
}

void define_add(const char* name, int32_t value) {
  if (recs.define_count >= DEFINE_ROWS) return;
  define_entry& d = recs.defines[recs.define_count++];
  d.name = '$';
  d.name += name;
  d.value = value;
}

int32_t define_value(const char* text) {
  int32_t sign = 1;
  const char* name = text;
  if (*name == '+' || *name == '-') sign = (*name++ == '-') ? -1 : 1;
  for (int i = 0; i < recs.define_count; ++i)
    if (recs.defines[i].name == name) return static_cast<int32_t>(sign * static_cast<int64_t>(recs.defines[i].value));
  return crt_atoi(text);
}

int32_t define_value_clamped(const char* text, int32_t lo, int32_t hi) {
  int32_t v = define_value(text);
  return v < lo ? lo : (v > hi ? hi : v);
}

uint8_t define_exists(const char* name) {
  for (int i = 0; i < recs.define_count; ++i)
    if (recs.defines[i].name == name) return 1;
  return 0;
}

uint8_t records_walk_begin() {
  if (recs.walk.active) return 0;
  recs.walk = rec_walk{};
  recs.walk.active = 1;
  return 1;
}

event_record* records_walk_start() {
  pending_from_advance();
  return recs.out_of_order ? &rec_first : recs.pending_from;
}

uint8_t records_walk_past_due(const event_record* r, int32_t clock) {
  ++recs.walk_steps;
  return !recs.out_of_order && r->time > clock;
}

int32_t records_walk_clock(int32_t clock) { return clock < recs.walk.limit ? clock : recs.walk.limit; }

event_record* records_walk_back(int32_t time) {
  rec_walk& w = recs.walk;
  if (w.behind_frame == INT32_MAX || time == INT32_MIN || clock_frame_of(time) < w.behind_frame) return nullptr;
  w.behind_frame = INT32_MAX;
  return records_walk_start();
}

int64_t records_walk_steps() { return recs.walk_steps; }

void records_walk_reach(int32_t frame) {
  rec_walk& w = recs.walk;
  if (w.active && frame > w.frame) w.frame = frame;
}

int32_t records_walk_frame() {
  const rec_walk& w = recs.walk;
  return w.active && w.frame != INT32_MIN ? w.frame : rec_clock;
}

void records_walk_visit(event_record* r) {
  ++recs.walk_steps;
  if (r->family) r->family->ran.plays = r->family->ran.plays ? 2 : 1;
  done_is_own(r);
  recs.walk.cur = r;
  recs.walk.cur_gone = 0;
  recs.walk.anchor = nullptr;
}

event_record* records_walk_next(event_record* r) {
  rec_walk& w = recs.walk;
  if (w.cur == r && w.cur_gone) {
    w.cur = nullptr;
    w.cur_gone = 0;
    return w.anchor ? w.anchor->next : &rec_first;
  }
  return r->next;
}

void records_walk_end() {
  rec_walk& w = recs.walk;
  w.active = 0;
  recs.walked_at = rec_clock;
  while (w.graveyard) {
    event_record* next = w.graveyard->next;
    record_free_texts(w.graveyard);
    std::free(w.graveyard);
    w.graveyard = next;
  }
  w = rec_walk{};
  // Past what this walk played, while it is at hand, so that the next pass
  // starts at its first record not yet played.
  pending_from_advance();
}
