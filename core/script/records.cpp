#include "core/script/records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <unordered_set>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "plat/fs.h"

event_record rec_first{};
uint32_t records_detail::adding = 0;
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
  // The serials of the records whose play added records: only they have
  // records to play again.
  std::unordered_set<uint32_t> parents;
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

// Releases r (a heap record), or parks it while a walk runs. r may be the
// walk's current record or the record it goes on behind; both then move to
// `kept`, the nearest record before r that stays in the list (null when the
// released run starts at rec_first).
void record_release(event_record* r, event_record* kept) {
  stops_drop();
  recs.pending_from = &rec_first;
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
  recs.out_of_order = 0;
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
  event_record* end = rec_head;
  while (r && r != end) {
    event_record* next = r->next;
    record_release(r, kept);
    r = next;
  }
  if (with_head && end != &rec_first) record_release(end, kept);
}

void alloc_failed() { records_stop(); }

// A new record's serial, and the record it counts as added by.
void stamp(event_record* r) {
  r->serial = recs.next_serial++;
  if (!recs.next_serial) recs.next_serial = 1;  // 0 stays "none"
  r->parent = records_detail::adding;
  if (!r->parent) return;
  try {
    recs.parents.insert(r->parent);
  } catch (const std::bad_alloc&) {
    r->parent = 0;  // without the note the parent queues its records anew when played again
  }
}

// Makes the done records that pred picks pending; the next pass starts no
// later than the first of them. Returns how many records pred picks, done
// or not.
template <class Pred>
int32_t rearm_where(Pred pred) {
  event_record*& from = recs.pending_from;
  bool behind_from = false;  // r is at or behind where the next pass starts
  int32_t picked = 0;
  for (event_record* r = &rec_first; r != rec_head; r = r->next) {
    if (r == from) behind_from = true;
    if (!pred(r)) continue;
    ++picked;
    if (!r->done) continue;
    r->done = 0;
    if (!behind_from) {
      from = r;
      behind_from = true;
    }
  }
  return picked;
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
int append_at_head(int32_t time, const char* cmd, const char* args, uint8_t done) {
  char *c, *a;
  event_record* blank = alloc_record(cmd, args, &c, &a);
  if (!blank) return 0;
  event_record* h = rec_head;
  if (h != &rec_first && time < h->prev->time) {
    recs.out_of_order = 1;
    recs.pending_from = &rec_first;
  }
  record_free_texts(h);  // a head left by records_drop_nodes still holds rec_first's texts
  h->time = time;
  h->cmd = c;
  h->args = a;
  h->done = done;
  h->scene = h->late = 0;  // a head left by records_drop_nodes is rec_first's block
  stamp(h);
  h->next = blank;
  blank->prev = h;
  rec_head = blank;
  stops_note(h);
  return 1;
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
    if (!append_at_head(time, cmd.c_str(), args, done)) {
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
  records_detail::adding = 0;
  records_clear();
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

event_record* record_place(int32_t time, const char* cmd, const char* args, uint8_t done) {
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
  // In a list that rises in time a record lands before the first pending
  // one exactly when it is earlier (a record of the same time goes behind
  // it); a pending record there is where the next pass starts. Appended at
  // the head, it takes the head's block, which pending_from may name.
  event_record*& from = recs.pending_from;
  const bool starts_pass = !done && !recs.out_of_order && (from == rec_head || from->time > time);
  if (place == rec_head) {
    event_record* h = rec_head;
    if (append_at_head(time, cmd, args, done)) return h;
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
    rec_first = event_record{time, c, a, done, nullptr, r};
    stamp(&rec_first);
    if (recs.stops_valid) {
      auto moved = recs.stops.find(r->time);
      if (moved != recs.stops.end() && moved->second == &rec_first) moved->second = r;
    }
    if (starts_pass) {
      from = &rec_first;
    } else if (from == &rec_first && !recs.out_of_order) {
      from = r;  // the record it named moved into r, behind a done one
    }
    stops_note(&rec_first);
    return &rec_first;
  }
  *r = event_record{time, c, a, done, place->prev, place};
  stamp(r);
  place->prev->next = r;
  place->prev = r;
  if (starts_pass) from = r;
  stops_note(r);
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
  recs.parents.clear();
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

void records_skip_until(int32_t t) {
  for (event_record* r = &rec_first; r != rec_head; r = r->next)
    if (!r->done && r->time <= t) r->done = 1;
}

void records_rearm_from(int32_t t) {
  rearm_where([t](const event_record* r) { return r->time >= t; });
}

void records_walk_play_on_at(int32_t t) {
  rec_walk& w = recs.walk;
  if (w.active && t < w.limit) w.limit = t;
}

namespace {

// r and the serials of the records r's play added, then of those that they
// added, and so on; false when r added none or memory ran out. A record
// may lie before the one that added it (an earlier time stamp), so the
// family grows pass by pass, one pass a generation.
bool family_of(const event_record* r, std::unordered_set<uint32_t>* family) {
  if (!r->serial || !recs.parents.count(r->serial)) return false;
  try {
    family->insert(r->serial);
    for (size_t before = 0; before != family->size();) {
      before = family->size();
      for (const event_record* q = &rec_first; q != rec_head; q = q->next)
        if (q->parent && family->count(q->parent)) family->insert(q->serial);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

int32_t records_rearm_queued(const event_record* r) {
  std::unordered_set<uint32_t> family;
  if (!family_of(r, &family)) return 0;  // r queues its records anew
  return rearm_where([&family](const event_record* q) { return q->parent && family.count(q->parent); });
}

void records_drop_queued(const event_record* r) {
  std::unordered_set<uint32_t> family;
  if (!family_of(r, &family)) return;
  for (event_record* q = &rec_first; q != rec_head;) {
    event_record* next = q->next;
    if (!q->parent || !family.count(q->parent)) {
      q = next;
      continue;
    }
    if (q == &rec_first) {
      // The static first block stays in the list: it becomes a played
      // "nop" of nobody's.
      char* nop = heap_text_copy("nop");
      if (nop) {
        record_free_texts(q);
        q->cmd = nop;
      }
      q->done = 1;
      q->parent = 0;
    } else {
      q->prev->next = next;
      next->prev = q->prev;
      record_release(q, q->prev);
    }
    q = next;
  }
}

void records_mark_late(int32_t t) {
  for (event_record* r = &rec_first; r != rec_head; r = r->next) r->late = !r->done && r->time < t;
}

void records_purge_done() {
  if (rec_head == &rec_first || !rec_first.done) return;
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
  release_from(rec_first.next, nullptr, true);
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

int64_t records_walk_steps() { return recs.walk_steps; }

void records_walk_visit(event_record* r) {
  ++recs.walk_steps;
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
