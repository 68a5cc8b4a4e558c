#include "core/script/player.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"

namespace {

struct str_entry {
  char* name;
  char* value;
};

struct player_module {
  str_entry strs[STR_ROWS];
  int str_count;
};

player_module player;

char* alloc_copy(const char* s) {
  int32_t n = static_cast<int32_t>(std::strlen(s) + 1);
  char* p = nullptr;
  if (ALLOC_MEM(&p, n, 0)) std::memcpy(p, s, n);
  return p;
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Field n of the brace group, trimmed and lower-cased.
std::string group_field(const std::string& group, int n) {
  std::string f = rec_field(group.c_str(), n, ',', 1);
  if (f.size() > EXPAND_FIELD_MAX) f.resize(EXPAND_FIELD_MAX);
  return f;
}

int32_t operand(const std::string& group, int n, int32_t lo, int32_t hi) {
  return clamp(define_value(group_field(group, n).c_str()), lo, hi);
}

void set_args(event_record* r, const std::string& args) {
  char* p = static_cast<char*>(heap_calloc(args.size() + 1));
  if (!p) return;  // out of memory: the record plays as it was
  std::memcpy(p, args.c_str(), args.size() + 1);
  std::free(r->args);
  r->args = p;
}

// A rewritten text, cut to its limit; records added by a sequence carry it
// too.
std::string rewritten(std::string text) {
  if (text.size() > EXPAND_TEXT_MAX) text.resize(EXPAND_TEXT_MAX);
  return text;
}

std::string with_value(const std::string& prefix, int32_t v, const std::string& suffix) {
  return rewritten(prefix + std::to_string(v) + suffix);
}

// The first brace group of an argument text, as the expansion sees it: the
// first '{' before the first '}', within EXPAND_ARGS_MAX characters.
struct brace_split {
  std::string prefix, group, suffix;
};
bool split_group(const std::string& text, brace_split* out) {
  const std::string args = text.substr(0, EXPAND_ARGS_MAX);
  const size_t open = args.find('{');
  const size_t close = args.find('}');
  if (open == std::string::npos || close == std::string::npos || open > close) return false;
  *out = brace_split{args.substr(0, open), args.substr(open + 1, close - open - 1), args.substr(close + 1)};
  return true;
}

bool is_sequence(const std::string& key) { return key == "for" || key == "f0r"; }

// A sequence group's start, end, step and duration.
struct sequence_operands {
  int32_t s, e, step, dur;
};
sequence_operands operands_of(const std::string& group) {
  return {operand(group, 1, -10240, 10240), operand(group, 2, -10240, 10240), operand(group, 3, 0, 512),
          operand(group, 4, 0, 65536)};
}

// Records a sequence adds: its steps between start and end, then the end
// record.
int64_t sequence_records(const sequence_operands& q) {
  if (q.s == q.e || q.step == 0) return 1;
  const int32_t span = q.s < q.e ? q.e - q.s : q.s - q.e;
  return (span - 1) / q.step + 1;
}

// Records a sequence's record text brings as it plays: every sequence group
// that follows in turn multiplies the records of the one before (counted up
// to a little past EXPAND_LINE_RECORDS_MAX).
int64_t carried_records(std::string text) {
  int64_t total = 1;
  brace_split b;
  while (total <= EXPAND_LINE_RECORDS_MAX && split_group(text, &b) && is_sequence(group_field(b.group, 0))) {
    const sequence_operands q = operands_of(b.group);
    total *= sequence_records(q) + 1;  // its records, and each one's own
    text = with_value(b.prefix, q.s, b.suffix);
  }
  return total;
}

// A counted sequence: the first value now, the others spread over the
// duration as new records, and the end value at r.time + duration.
void expand_sequence(event_record* r, bool random, const std::string& group,
                     const std::string& prefix, const std::string& suffix) {
  const sequence_operands q = operands_of(group);
  const int32_t s = q.s, e = q.e, step = q.step, dur = q.dur;
  auto value = [random](int32_t i) { return (random && i != 0) ? crt_rand() % i : i; };
  const int32_t t0 = r->time;
  const char* cmd = r->cmd;
  // The first value now; with nothing to step through (or a step that would
  // never arrive) the start itself, and the end record below.
  const bool steps = s != e && step != 0;
  set_args(r, with_value(prefix, steps ? value(s) : s, suffix));
  if (rec_enabled && !rec_norecord &&
      sequence_records(q) * carried_records(with_value(prefix, s, suffix)) > EXPAND_LINE_RECORDS_MAX) {
    records_stop();
    return;
  }
  if (steps) {
    const int32_t span = s < e ? e - s : s - e;
    const int32_t dir = s < e ? 1 : -1;
    // Once recording is off nothing more can be added.
    for (int32_t k = 1; rec_enabled && !rec_norecord; ++k) {
      const int32_t i = s + dir * k * step;
      if (dir > 0 ? i >= e : i <= e) break;
      const int64_t t = t0 + static_cast<int64_t>(k) * step * dur / span;
      record_add(static_cast<int32_t>(t), cmd, with_value(prefix, value(i), suffix).c_str(), 0);
    }
  }
  record_add(static_cast<int32_t>(t0 + static_cast<int64_t>(dur)), cmd,
             with_value(prefix, e, suffix).c_str(), 0);
  records_added_steps(r);
}

}  // namespace

void player_reset() {
  for (int i = 0; i < player.str_count; ++i) {
    std::free(player.strs[i].name);
    std::free(player.strs[i].value);
  }
  player = player_module{};
}

namespace {

void str_store(const char* name, const char* value, bool say_replaced) {
  if (player.str_count >= STR_ROWS) return;
  for (int i = 0; i < player.str_count; ++i) {
    str_entry& row = player.strs[i];
    if (std::strcmp(row.name, name) != 0) continue;
    char* v = alloc_copy(value);
    if (!v) return;
    std::free(row.value);
    row.value = v;
    if (say_replaced) log_line("replac");
    return;
  }
  char* n = alloc_copy(name);
  char* v = n ? alloc_copy(value) : nullptr;
  if (!v) {
    std::free(n);
    return;
  }
  player.strs[player.str_count++] = str_entry{n, v};
}

}  // namespace

void str_set(const char* name, const char* value) { str_store(name, value, true); }

void str_set_quietly(const char* name, const char* value) { str_store(name, value, false); }

const char* str_get(const char* name) {
  for (int i = 0; i < player.str_count; ++i)
    if (std::strcmp(player.strs[i].name, name) == 0) return player.strs[i].value;
  return nullptr;
}

void records_expand(event_record* r) {
  if (!r->args) return;
  brace_split b;
  if (!split_group(std::string(r->args, strnlen(r->args, EXPAND_ARGS_MAX)), &b)) return;
  const std::string &prefix = b.prefix, &group = b.group, &suffix = b.suffix;
  const std::string key = group_field(group, 0);
  if (key == "rnd") {
    const int32_t lo = operand(group, 1, -512, 512);
    const int32_t hi = operand(group, 2, -512, 512);
    if (hi < lo) return;
    set_args(r, with_value(prefix, lo + crt_rand() % (hi - lo + 1), suffix));
  } else if (key == "str") {
    const char* v = str_get(group_field(group, 1).c_str());
    set_args(r, rewritten(prefix + (v ? v : "") + suffix));
  } else if (is_sequence(key)) {
    expand_sequence(r, key == "f0r", group, prefix, suffix);
  }
}

void records_play(int32_t clock, rec_trigger_fn trigger_fn, rec_exec_fn exec_fn, rec_time_fn time_fn) {
  // A command that plays the records itself would pull the list out from
  // under this pass; only the outermost pass walks.
  if (rec_head == &rec_first || !records_walk_begin()) return;
  // rec_head is read again after every record: records added during the
  // pass are met in it. The records before the start are all done, and
  // those after the first not yet due are none of them due, so a long show
  // costs a pass only what it plays.
  const event_record* heard = nullptr;  // the record time_fn last heard of; rec_head: the end
  for (event_record* r = records_walk_start();;) {
    // The time the walk comes to next: that of r, or, at its end, the clock.
    const bool end = r == rec_head || ((records_is_done(r) || r->time > clock) && records_walk_past_due(r, clock));
    const event_record* at = end ? rec_head : r;
    if (at != heard && (end || (!records_is_done(r) && r->time <= clock))) {
      heard = at;
      const int32_t time = end ? clock : r->time;
      // What the time hook added at or before this time may lie before r,
      // and so may late records that straight play played in an earlier
      // frame than this time's: the walk goes back to them, and hears
      // again of the times it comes to.
      event_record* back = nullptr;
      if (time_fn) {
        const event_record* start = records_walk_start();
        const event_record* head = rec_head;  // a record appended at the end takes the head's block
        time_fn(time);
        if (records_walk_start() != start || rec_head != head) back = records_walk_start();
      }
      if (event_record* behind = records_walk_back(time)) back = behind;
      if (back) {
        r = back;
        heard = nullptr;
      }
      if (back || time_fn) continue;
    }
    if (end) break;
    if (records_is_done(r) || r->time > clock) {
      r = r->next;
      continue;
    }
    r = records_play_one(r, trigger_fn, exec_fn);
    clock = records_walk_clock(clock);  // a jump back plays on at its time
  }
  records_walk_end();
}

namespace {

// A sequence's further steps are more lines of whatever added r (the
// records r's own run adds are r's): played again, that parent plays them
// again with its other lines. A line nothing added (a records text's, a
// typed one) has its steps itself, so that a skip that passes it over
// finds them. They are timed from r, and late when r is.
void expand_and_run(event_record* r, rec_exec_fn exec_fn) {
  if (r->args && !std::strchr(r->args, ';')) {
    event_record* up = records_up(r);
    const records_adding_as by(up ? up : r, r->late, r);
    records_expand(r);
  }
  if (exec_fn) exec_fn(r);
}

}  // namespace

event_record* records_play_one(event_record* r, rec_trigger_fn trigger_fn, rec_exec_fn exec_fn) {
  records_walk_visit(r);
  r->done = 1;
  {
    const records_adding_as by(r);
    if (!(trigger_fn && trigger_fn(r))) expand_and_run(r, exec_fn);
  }
  return records_walk_next(r);
}

