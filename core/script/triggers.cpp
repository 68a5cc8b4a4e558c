#include "core/script/triggers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "core/script/interp.h"
#include "core/script/player.h"
#include "core/startup/clock.h"
#include "mixer/state.h"
#include "plat/joystick.h"

trigger_entry trig_first{-1, nullptr, 0, nullptr, nullptr};
trigger_entry* trig_open = &trig_first;

namespace {

constexpr int JOY_BUTTONS = 32;

// Type words in compare order; the row index is the kind.
const char* const trigger_types[] = {
    "time", "module_instrument", "module_position", "key_down", "key_up",
    "joy_button_down", "joy_button_up", "joy_analog", nullptr,
};

int32_t trigger_kind_of(const char* type) {
  for (int32_t k = 0; trigger_types[k]; ++k)
    if (std::strcmp(type, trigger_types[k]) == 0) return k;
  return -1;
}

// The text after the n-th comma of s, or null when s has fewer commas.
const char* after_comma(const char* s, int n) {
  for (; n > 0 && s; --n) {
    s = std::strchr(s, ',');
    if (s) ++s;
  }
  return s;
}

// Field n of a trigger's data, trimmed and lower-cased.
std::string data_field(const char* data, int n) { return rec_field(data, n, ',', 1); }

char key_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The module's look-ups, so that a frame's check costs the triggers due and
// a line played again finds its entry without a walk of the list: the
// armed time triggers by time, those the walk after a jump fires by
// straight play's frame, and every entry by the line that armed it. An
// entry's `indexed` bits say which hold it. Should memory for them run
// out, index_lost is set until the list is emptied and the look-ups walk
// the list.
using trigger_key = std::pair<int32_t, uint64_t>;  // a time or a frame, then the entry's order
constexpr uint8_t IN_WAITING = 1;
constexpr uint8_t IN_CATCH_UP = 2;
constexpr uint8_t IN_OWNED = 4;

struct triggers_module {
  uint64_t next_order = 1;
  uint8_t replaying = 0;  // a record played again checks: nothing fires
  std::map<trigger_key, trigger_entry*> waiting;
  std::map<trigger_key, trigger_entry*> catching_up;
  std::unordered_map<uint32_t, trigger_entry*> owned;
  uint8_t index_lost = 0;
  uint64_t removals = 0;  // entries taken out of the list since the start
  uint32_t rewinds = 0;   // jumps back since the start: a loop's passes
};
triggers_module trig;

void index_lose() {
  trig.waiting.clear();
  trig.catching_up.clear();
  trig.owned.clear();
  for (trigger_entry* t = &trig_first; t != trig_open; t = t->next) t->indexed = 0;
  trig.index_lost = 1;
}

// t leaves the look-ups by time and by frame.
void unindex_times(trigger_entry* t) {
  if (t->indexed & IN_WAITING) trig.waiting.erase({t->due, t->order});
  if (t->indexed & IN_CATCH_UP) trig.catching_up.erase({t->catch_up, t->order});
  t->indexed &= uint8_t(~(IN_WAITING | IN_CATCH_UP));
  t->catch_up = INT32_MIN;
}

void unindex(trigger_entry* t) {
  unindex_times(t);
  if (t->indexed & IN_OWNED) {
    auto e = trig.owned.find(t->owner);
    if (e != trig.owned.end() && e->second == t) trig.owned.erase(e);
  }
  t->indexed = 0;
}

// The entry of another block now lives in block `to` (trig_first takes
// over its follower): the look-ups name the new block.
void moved(trigger_entry* to) {
  if (to->indexed & IN_WAITING) trig.waiting[{to->due, to->order}] = to;
  if (to->indexed & IN_CATCH_UP) trig.catching_up[{to->catch_up, to->order}] = to;
  if (to->indexed & IN_OWNED) trig.owned[to->owner] = to;
}

template <class Fn>
bool indexing(Fn fn) {
  if (trig.index_lost) return false;
  try {
    fn();
    return true;
  } catch (const std::bad_alloc&) {
    index_lose();
    return false;
  }
}

// The entry the line of this serial armed, or null.
trigger_entry* owned_by(uint32_t owner) {
  if (!owner) return nullptr;
  if (trig.index_lost) {
    for (trigger_entry* t = &trig_first; t != trig_open; t = t->next)
      if (t->owner == owner) return t;
    return nullptr;
  }
  auto e = trig.owned.find(owner);
  return e == trig.owned.end() ? nullptr : e->second;
}

// Appends field `cmd_field` of the entry's data as a record, with the text
// after that field's comma as its arguments. A module trigger fired in a
// record's play (a module line's) adds it as that record's, at the time the
// record counts as played. Otherwise it is the arming line's, fired at the
// record clock, or at `frame`, straight play's frame for a time trigger the
// walk after a jump fires, late when that lies at or before the jump's new
// time. A firing again replaces the one before it in its places: what the
// line's last firing queued (the fired record, a sequence's steps, a "cmd"
// line's parts, an insert's lines) goes, a time trigger's whole firing, and
// the new one takes the serials it left. A key's or a button's replaces
// only what an earlier pass fired at the same time, which a jump back
// re-armed to play again: that is the same press played again. Each event
// the routing hands it in one frame of a pass fires once more, behind the
// frame's firings before it.
void trigger_fire(trigger_entry* t, int cmd_field, int32_t frame = INT32_MIN) {
  if (trig.replaying) return;
  const std::string cmd = data_field(t->data, cmd_field);
  const char* args = after_comma(t->data, cmd_field + 1);
  if (t->kind != TRIG_TIME && records_in_play()) {
    record_add(records_now(), cmd.c_str(), args, 0);
    return;
  }
  event_record* line = records_held(t->owner);
  const int32_t at = frame != INT32_MIN ? frame : rec_clock;
  const bool late = frame != INT32_MIN && at <= records_jump_time();
  const bool again_this_pass = t->kind != TRIG_TIME && t->fired_at == at && t->fired_pass == trig.rewinds;
  t->fired_at = at;
  t->fired_pass = trig.rewinds;
  if (line && !again_this_pass) records_drop_queued(line, triggers_owner_gone, t->kind == TRIG_TIME ? INT32_MIN : at);
  // Straight play's check fired it at `at`, before the walk of that frame.
  const records_adding_as by(line, INT32_MIN, late ? at : INT32_MIN, at, records_detail::PHASE_CHECK);
  record_add(at, cmd.c_str(), args, 0);
}

// A time trigger's time, or false when its data has none or no command.
bool trigger_time(const trigger_entry* t, int32_t* ms) {
  const std::string when = data_field(t->data, 0);
  if (when.empty() || data_field(t->data, 1).empty()) return false;
  *ms = rec_is_time_stamp(when.c_str()) ? rec_time_parse(when.c_str()) : crt_atoi(when.c_str());
  return true;
}

uint8_t bad_data() {
  log_line("bad trigger data");
  return 1;
}

uint8_t check_time(trigger_entry* t) {
  int32_t ms;
  if (!trigger_time(t, &ms)) return data_field(t->data, 0).empty() ? bad_data() : 0;
  if (rec_clock < ms) return 0;
  // Straight play's check fired it in a frame at or before the last jump's
  // new time (one due at that time itself, or one a late line armed): it
  // fires there, late, as the walk after the jump fires it, whichever
  // comes first.
  const bool late = t->catch_up != INT32_MIN && t->catch_up <= records_jump_time() && t->catch_up <= rec_clock;
  trigger_fire(t, 1, late ? t->catch_up : INT32_MIN);
  return 1;
}

uint8_t check_instrument(trigger_entry* t) {
  const std::string which = data_field(t->data, 0);
  if (which.empty()) return bad_data();
  const int32_t n = crt_atoi(which.c_str());
  if (n < 0 || n >= MODULE_INSTRUMENTS) return 0;  // no such instrument: never fires
  instrument_state& in = module_state.instruments[n];
  if (!in.struck) return 0;
  in.struck = 0;  // one trigger per strike, the first in list order
  if (data_field(t->data, 1).empty()) return 0;
  trigger_fire(t, 1);
  return 0;
}

uint8_t check_position(trigger_entry* t) {
  const std::string pos = data_field(t->data, 0);
  const std::string row = data_field(t->data, 1);
  if (pos.empty() || row.empty()) return bad_data();
  if (crt_atoi(pos.c_str()) != module_state.position || crt_atoi(row.c_str()) != module_state.row) return 0;
  trigger_fire(t, 2);
  return 0;
}

// The data's own first character is compared, not a lower-cased copy.
uint8_t check_key(trigger_entry* t) {
  if (data_field(t->data, 0).empty() || t->data[0] != key_lower(input.key)) return 0;
  if (data_field(t->data, 1).empty()) return 1;
  trigger_fire(t, 1);
  return 0;
}

uint8_t check_joy_button(trigger_entry* t) {
  const std::string which = data_field(t->data, 0);
  if (which.empty()) return 0;
  const int32_t button = atoi_clamp(which.c_str(), 1, JOY_BUTTONS);
  const int32_t edge = t->kind == TRIG_JOY_BUTTON_DOWN ? 1 : 2;
  if (input.joy_edge[button - 1] != edge) return 0;
  if (data_field(t->data, 1).empty()) return 1;
  trigger_fire(t, 1);
  return 0;
}

uint8_t check_never(trigger_entry*) { return 0; }

// Check functions by kind.
using kind_check_fn = uint8_t (*)(trigger_entry* t);
const kind_check_fn kind_checks[] = {
    check_time, check_instrument, check_position, check_key, check_key,
    check_joy_button, check_joy_button, check_never,
};
constexpr int32_t KINDS = int32_t(sizeof kind_checks / sizeof kind_checks[0]);

// Frees an entry and its text.
void entry_free(trigger_entry* t) {
  std::free(t->data);
  std::free(t);
}

// A firing may take entries out of the list (those a dropped record
// armed) and move the first entry's follower into the first block: its
// caller finds the entry again through these, by its order, never through
// a pointer taken before the firing. The first entry of that order or a
// later one (the list's entries lie in the order they were inserted; the
// cost is the entries before it), and the entry itself, or null once it is
// gone.
trigger_entry* first_from_order(uint64_t order) {
  trigger_entry* u = &trig_first;
  while (u != trig_open && u->order < order) u = u->next;
  return u;
}
trigger_entry* found_by_order(uint64_t order) {
  trigger_entry* u = first_from_order(order);
  return u != trig_open && u->order == order ? u : nullptr;
}
// The same through the look-up `in`, under `key`, while the look-ups hold.
trigger_entry* found_again(const std::map<trigger_key, trigger_entry*>& in, const trigger_key& key) {
  if (trig.index_lost) return found_by_order(key.second);
  auto e = in.find(key);
  return e == in.end() ? nullptr : e->second;
}

// The walk after a jump fires t in straight play's frame `frame`.
void catch_up_in(trigger_entry* t, int32_t frame) {
  t->catch_up = frame;
  indexing([t] {
    trig.catching_up.emplace(trigger_key{t->catch_up, t->order}, t);
    t->indexed |= IN_CATCH_UP;
  });
}

// A time trigger armed: due at its time, or at once with data the check
// reports as bad; one without a command never fires and waits in no
// look-up. A late line (a jump's play of what straight play played before
// the jump's new time) arms it in straight play's frame the walk has come
// to: straight play's check fires it in the first frame after that one that
// reaches its time, which the walk after the jump fires it in when it gets
// there.
void arm_time(trigger_entry* t, bool late) {
  int32_t ms;
  const bool timed = trigger_time(t, &ms);
  if (timed)
    t->due = ms;
  else if (data_field(t->data, 0).empty())
    t->due = INT32_MIN;
  else
    return;
  indexing([t] {
    trig.waiting.emplace(trigger_key{t->due, t->order}, t);
    t->indexed |= IN_WAITING;
  });
  if (late && timed) catch_up_in(t, std::max(clock_frame_after(records_walk_frame()), clock_frame_of(ms)));
}

// The entry waits again for its event, as armed by the line that plays now
// (late or not).
void arm(trigger_entry* t, bool late) {
  unindex_times(t);
  t->done = 0;
  if (t->kind == TRIG_TIME) arm_time(t, late);
}

// A trigger line's entry. Its records are fired when their events come,
// after the line: played again (a loop's pass, a jump's scene), the line
// arms its one entry again, waiting or, when straight play had fired it by
// the jump's new time, fired there by the walk after the jump; the records
// it fired wait for it (re-arming the line's family passes them over), and
// its next firing replaces them.
void cmd_trigger(const event_record*, const char* type, const char* data) {
  const uint32_t owner = records_adding_hold();
  event_record* line = records_held(owner);
  if (line) records_queues_later(line);
  trigger_entry* entry = line ? owned_by(owner) : nullptr;
  if (entry)
    arm(entry, line->late);
  else
    trigger_insert(type, data);
}

// Disarms the module triggers matching data, or removes the first key
// trigger matching it; returns the line that armed the key trigger it
// removed (0: none, or no line).
uint32_t remove_matching(const char* type, const char* data) {
  if (!type || !data) {
    log_line("!! error trigger remove");
    return 0;
  }
  const int32_t kind = trigger_kind_of(type);
  if (kind == TRIG_MODULE_INSTRUMENT || kind == TRIG_MODULE_POSITION) {
    const int fields = kind == TRIG_MODULE_INSTRUMENT ? 1 : 2;
    for (trigger_entry* t = &trig_first; t != trig_open; t = t->next) {
      if (t->kind != kind || t->done) continue;
      bool same = true;
      for (int f = 0; f < fields && same; ++f) same = data_field(t->data, f) == data_field(data, f);
      if (same) t->done = 1;
    }
  } else if (kind == TRIG_KEY_DOWN || kind == TRIG_KEY_UP) {
    const std::string key = data_field(data, 0);
    if (key.empty()) return 0;
    const char c = key_lower(key[0]);
    // The first match only, wherever it stands.
    for (trigger_entry* t = &trig_first; t != trig_open; t = t->next) {
      if (t->kind == kind && t->data[0] == c) {
        const uint32_t armed_by = t->owner;
        trigger_remove(t);
        return armed_by;
      }
    }
  }
  return 0;
}

bool key_kind(const char* type) {
  const int32_t kind = type ? trigger_kind_of(type) : -1;
  return kind == TRIG_KEY_DOWN || kind == TRIG_KEY_UP;
}

// A "trigger_remove" line of a key kind removes the first entry that
// matches. Played again late after this run played it (records_played_again),
// it removes what it removed at its last play, once more: the entry of the
// line that had armed that one, when that line armed it again (a loop that
// plays both lines again), and nothing otherwise; never another entry that
// matches now. One that has not played in this run (a jump from before its
// scene) removes the first match, as straight play did at its time on what
// was armed then. Module kinds disarm every match, again and again alike.
void cmd_trigger_remove(const event_record* r, const char* type, const char* data) {
  if (!key_kind(type)) {
    trigger_remove_cmd(type, data);
    return;
  }
  uint32_t armed_by = 0;
  if (records_played_again(r) && records_removed(r, &armed_by)) {
    if (trigger_entry* t = owned_by(armed_by)) trigger_remove(t);
    return;
  }
  records_keep_removed(r, remove_matching(type, data));
}

// "set,str,name,value": the value is everything after the second comma. A
// late line that straight play played before the jump's new time sets its
// value again without a word: straight play said it then, once.
void cmd_set(const event_record* r, const char* type, const char* data) {
  if (!type || std::strcmp(type, "str") != 0 || !data) return;
  const char* value = after_comma(data, 1);
  if (!value) return;
  if (records_acted_before_jump(r))
    str_set_quietly(data_field(data, 0).c_str(), value);
  else
    str_set(data_field(data, 0).c_str(), value);
}

// Commands of the trigger handler: the first field of the arguments and the
// text after its comma (null when there is none) are handed on.
struct trigger_command {
  const char* word;
  void (*run)(const event_record* r, const char* first, const char* rest);
};
const trigger_command trigger_commands[] = {
    {"trigger", cmd_trigger},
    {"trigger_remove", cmd_trigger_remove},
    {"set", cmd_set},
    {nullptr, nullptr},
};

// The frame's check of the time triggers: those due, in list order. A
// firing may take entries out of the list (those a dropped record armed):
// each is looked up again before its turn.
void check_due_times() {
  std::vector<trigger_key> due;
  for (auto e = trig.waiting.begin(); e != trig.waiting.end() && e->first.first <= rec_clock; ++e)
    due.push_back(e->first);
  std::sort(due.begin(), due.end(), [](const trigger_key& a, const trigger_key& b) { return a.second < b.second; });
  for (const trigger_key& k : due) {
    trigger_entry* t = found_again(trig.waiting, k);
    if (!t) continue;
    if (!t->done) {
      const uint8_t done = check_time(t);
      if (!(t = found_again(trig.waiting, k))) continue;
      t->done = done;
    }
    if (t->done) unindex_times(t);
  }
}

// The earliest frame a time trigger waits for the walk after a jump to fire
// it in, or INT32_MAX.
int32_t next_catch_up() {
  if (trig.index_lost) {
    int32_t first = INT32_MAX;
    for (const trigger_entry* t = &trig_first; t != trig_open; t = t->next)
      if (!t->done && t->catch_up != INT32_MIN) first = std::min(first, t->catch_up);
    return first;
  }
  return trig.catching_up.empty() ? INT32_MAX : trig.catching_up.begin()->first.first;
}

// Fires, in list order, the time triggers straight play's check fired in
// this frame.
void fire_catch_up(int32_t frame) {
  std::vector<trigger_key> now;
  if (trig.index_lost) {
    for (const trigger_entry* t = &trig_first; t != trig_open; t = t->next)
      if (!t->done && t->catch_up == frame) now.push_back({frame, t->order});
  } else {
    for (auto e = trig.catching_up.lower_bound({frame, 0}); e != trig.catching_up.end() && e->first.first == frame; ++e)
      now.push_back(e->first);
  }
  for (const trigger_key& k : now) {
    trigger_entry* t = found_again(trig.catching_up, k);
    if (!t || t->catch_up != frame) continue;
    if (!t->done) {
      trigger_fire(t, 1, frame);
      if (!(t = found_again(trig.catching_up, k))) continue;
    }
    t->done = 1;
    unindex_times(t);
  }
}

}  // namespace

int32_t trigger_cmd(event_record* r) {
  if (!r->cmd) return 0;
  for (const trigger_command* c = trigger_commands; c->word; ++c) {
    if (std::strcmp(r->cmd, c->word) != 0) continue;
    if (!r->args) {
      c->run(r, nullptr, nullptr);
    } else {
      const std::string first = data_field(r->args, 0);
      c->run(r, first.c_str(), after_comma(r->args, 1));
    }
    return 1;
  }
  return 0;
}

void trigger_insert(const char* type, const char* data) {
  if (!type || !data) {
    log_line("!! error insert trigger");
    return;
  }
  trigger_entry* t = trig_open;
  t->kind = -1;
  const int32_t kind = trigger_kind_of(type);
  if (kind < 0) {
    log_line("trigger: unknown type '%s'", type);
    return;
  }
  // Both blocks first, so that a refusal leaves the list as it was.
  char* copy = heap_text_copy(data);
  auto* open = copy ? static_cast<trigger_entry*>(heap_calloc(sizeof(trigger_entry))) : nullptr;
  if (!open) {
    std::free(copy);
    log_line("!! error insert trigger");
    return;
  }
  t->kind = kind;
  t->data = copy;
  t->done = 0;
  t->owner = records_adding_hold();
  t->order = trig.next_order++;
  t->indexed = 0;
  t->catch_up = INT32_MIN;
  t->fired_at = INT32_MIN;
  t->fired_pass = 0;
  open->kind = -1;
  open->catch_up = INT32_MIN;
  open->prev = t;
  t->next = open;
  trig_open = open;
  if (t->owner && owned_by(t->owner) == nullptr)
    indexing([t] {
      trig.owned[t->owner] = t;
      t->indexed |= IN_OWNED;
    });
  const event_record* line = records_held(t->owner);
  arm(t, line && line->late);
}

void trigger_remove_cmd(const char* type, const char* data) { remove_matching(type, data); }

void triggers_check(uint8_t kind, trigger_check_fn fn) {
  if (!fn) return;
  if (kind == TRIG_TIME && fn == parse_trigger_data && !trig.index_lost) {
    check_due_times();
    return;
  }
  // In list order; after a firing that took entries out, the entry is found
  // again by its order, and the walk goes on behind it (or behind where it
  // stood).
  for (trigger_entry* t = &trig_first; t != trig_open;) {
    if (t->kind != kind || t->done) {
      t = t->next;
      continue;
    }
    const uint64_t order = t->order;
    const uint64_t removals = trig.removals;
    const uint8_t done = fn(t);
    if (trig.removals != removals) {
      t = first_from_order(order);
      if (t == trig_open || t->order != order) continue;
    }
    if (done) {
      t->done = 1;
      unindex_times(t);
    }
    t = t->next;
  }
}

void triggers_check_replayed(uint8_t kind) {
  trig.replaying = 1;
  triggers_check(kind, parse_trigger_data);
  trig.replaying = 0;
}

void triggers_in_walk(int32_t time) {
  const int32_t frame = std::min(clock_frame_of(time), rec_clock);
  // Straight play's frames up to this one, each as it began: its check,
  // then its tick. What one of them adds before the walk's place is that
  // frame's to play: the walk goes back to it before the next frame.
  for (;;) {
    const int32_t by_trigger = next_catch_up();
    const int32_t by_preset = interp_svc.presets_tick_frame();
    const int32_t next = std::min(by_trigger, by_preset);
    if (next > frame) break;
    const event_record* start = records_walk_start();
    const event_record* head = rec_head;  // a record appended at the end takes the head's block
    if (by_trigger == next) fire_catch_up(next);
    if (by_preset == next) interp_svc.presets_tick_at(next);
    records_walk_reach(next);
    if (records_walk_start() != start || rec_head != head) return;
    if (next_catch_up() == by_trigger && interp_svc.presets_tick_frame() == by_preset) break;  // nothing moved
  }
  records_walk_reach(frame);
}

namespace {

// The time triggers waiting for a time before t are done without firing;
// with at_t set, those due at t itself fire in the walk at straight play's
// frame of t.
void pass_time_triggers(int32_t t, bool at_t) {
  auto pass = [t, at_t](trigger_entry* e) {
    if (e->kind != TRIG_TIME || e->done || !((e->indexed & IN_WAITING) || trig.index_lost)) return;
    int32_t ms;
    if (!e->data || !trigger_time(e, &ms) || ms > t) return;
    if (ms < t) {
      e->done = 1;
      unindex_times(e);
      return;
    }
    // Due at t itself: straight play's check fired it in the frame of t.
    if (at_t && e->catch_up == INT32_MIN) catch_up_in(e, clock_frame_of(t));
  };
  if (trig.index_lost) {
    for (trigger_entry* e = &trig_first; e != trig_open; e = e->next) pass(e);
    return;
  }
  std::vector<trigger_entry*> passed;
  for (auto e = trig.waiting.begin(); e != trig.waiting.end() && e->first.first <= t; ++e) passed.push_back(e->second);
  for (trigger_entry* e : passed) pass(e);
}

}  // namespace

void triggers_passed(int32_t t) { pass_time_triggers(t, true); }

void triggers_passed_again(int32_t t) { pass_time_triggers(t, false); }

void triggers_rewound(int32_t t) {
  ++trig.rewinds;
  for (trigger_entry* e = &trig_first; e != trig_open; e = e->next) {
    const event_record* line = e->done ? nullptr : records_held(e->owner);
    if (!line || line->time < t) continue;
    e->done = 1;
    unindex_times(e);
  }
}

void triggers_owner_gone(const event_record* q) {
  if (!q->serial) return;
  if (!trig.index_lost) {
    if (trigger_entry* t = owned_by(q->serial)) trigger_remove(t);
    return;
  }
  for (trigger_entry* t = &trig_first; t != trig_open;) {
    trigger_entry* next = t->next;
    if (t->owner == q->serial) {
      // trig_first takes over its follower's entry in place.
      const bool first = t == &trig_first;
      trigger_remove(t);
      if (first) {
        t = &trig_first;
        continue;
      }
    }
    t = next;
  }
}

uint8_t parse_trigger_data(trigger_entry* t) {
  if (t->kind < 0 || t->kind >= KINDS || !t->data) return 0;
  return kind_checks[t->kind](t);
}

void triggers_clear() {
  trigger_entry* t = trig_first.next;
  while (t) {
    trigger_entry* next = t->next;
    entry_free(t);
    t = next;
  }
  std::free(trig_first.data);
  trig_first = trigger_entry{-1, nullptr, 0, nullptr, nullptr};
  trig_open = &trig_first;
  trig.waiting.clear();
  trig.catching_up.clear();
  trig.owned.clear();
  trig.index_lost = 0;
}

void trigger_remove(trigger_entry* t) {
  if (t == trig_open) return;  // the open entry is no trigger
  ++trig.removals;
  unindex(t);
  if (t != &trig_first) {
    t->prev->next = t->next;
    t->next->prev = t->prev;
    entry_free(t);
    return;
  }
  std::free(trig_first.data);
  trigger_entry* follower = trig_first.next;
  if (follower != trig_open) {
    trig_first = *follower;
    trig_first.prev = nullptr;
    trig_first.next->prev = &trig_first;
    moved(&trig_first);
    std::free(follower);  // its text now belongs to trig_first
    return;
  }
  std::free(follower);
  trig_first = trigger_entry{-1, nullptr, 0, nullptr, nullptr};
  trig_open = &trig_first;
}

void joystick_poll() {
  joy_reading j{};
  if (!joy_read(&j)) return;
  const int32_t dy = (j.y - 32767) / 2048;
  const int32_t dx = (j.x - 32767) / 2048;
  mixer.cross_fade = clamp_int(mixer.cross_fade - dy, 0, 255);
  mixer.cross_fade2 = clamp_int(mixer.cross_fade2 + dx, 0, 255);

  input.joy_buttons = static_cast<int32_t>(j.buttons);
  int pressed = 0, released = 0;
  if (input.joy_buttons != input.joy_prev) {
    const auto now = static_cast<uint32_t>(input.joy_buttons);
    const auto before = static_cast<uint32_t>(input.joy_prev);
    for (int i = 0; i < JOY_BUTTONS; ++i) {
      const uint32_t bit = 1u << i;
      int32_t edge = 0;
      if ((now & bit) && !(before & bit)) edge = 1;
      if (!(now & bit) && (before & bit)) edge = 2;
      input.joy_edge[i] = edge;
      pressed += edge == 1;
      released += edge == 2;
    }
  }
  if (pressed) triggers_check(TRIG_JOY_BUTTON_DOWN, parse_trigger_data);
  if (released) triggers_check(TRIG_JOY_BUTTON_UP, parse_trigger_data);
  input.joy_prev = input.joy_buttons;
}

void triggers_reset() {
  triggers_clear();
  trig.next_order = 1;
  trig.replaying = 0;
  trig.rewinds = 0;
}
