#include "core/script/triggers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Set while a record played again checks: nothing fires.
uint8_t replaying;

// When straight play fired a time trigger due at `due`: then, or when the
// record that installed it played, if later.
int32_t straight_fire_time(const trigger_entry* t, int32_t due) { return std::max(due, t->owner_time); }

// The entry waits since before the last jump, or a late line installed it:
// what straight play fired by the jump's new time is overdue.
bool caught_up(const trigger_entry* t) { return t->owner_late || t->jumps != records_jump_count(); }

// Appends field `cmd_field` of the entry's data as a record, with the text
// after that field's comma as its arguments. Fired in a record's play (a
// module line's), it is that record's and counts as played then. Fired by
// the engine's check or by input, and a time trigger (`due`) always, it is
// the installing line's, at the record clock; but a time trigger that
// straight play had fired by the last jump's new time, installed by a late
// line or waiting since before the jump, fires late, at the time straight
// play fired it, and so does one the records player's walk fires (in_walk)
// at a time before the record clock. The record it fired last, when its
// line has played again since, plays again in its place if it is of that
// time, as a record played again plays what its first play queued.
void trigger_fire(trigger_entry* t, int cmd_field, int32_t due = INT32_MIN, bool in_walk = false) {
  if (replaying) return;
  const std::string cmd = data_field(t->data, cmd_field);
  const char* args = after_comma(t->data, cmd_field + 1);
  if (due == INT32_MIN && records_in_play()) {
    record_add(records_now(), cmd.c_str(), args, 0);
    return;
  }
  const int32_t straight = straight_fire_time(t, due);
  const bool late =
      in_walk ? straight < rec_clock : due != INT32_MIN && straight <= records_jump_time() && caught_up(t);
  const int32_t at = late || in_walk ? straight : rec_clock;
  event_record* line = records_held(t->owner);
  event_record* before = records_held(t->fired);
  if (before && line && records_up(before) == line && before->done && before->time == at) {
    if (late)
      records_make_late(before);
    else
      records_set_done(before, 0);
    return;
  }
  // Straight play's check fired it at `at`, before the walk of that frame.
  const records_adding_as by(line, INT32_MIN, late ? at : INT32_MIN, at, records_detail::PHASE_CHECK);
  t->fired = records_hold(record_place(at, cmd.c_str(), args, 0));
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
  trigger_fire(t, 1, ms);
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

// Whom an entry fires for: the line that installs it, as it is now, and
// the jumps there were then.
void entry_owned(trigger_entry* t, uint32_t owner) {
  t->owner = owner;
  const event_record* by = records_held(owner);
  t->owner_time = by ? by->time : INT32_MIN;
  t->owner_late = by ? by->late : 0;
  t->jumps = records_jump_count();
}

// A trigger line's entry. Its records are fired when their events come,
// after the line: played again (a loop's pass, a jump's scene), the line
// keeps its one entry, which waits again as at the first play; the records
// it fired wait for it (re-arming the line's family passes them over).
void cmd_trigger(const char* type, const char* data) {
  const uint32_t owner = records_adding_hold();
  event_record* line = records_held(owner);
  if (line) records_queues_later(line);
  trigger_entry* entry = nullptr;
  if (line)
    for (trigger_entry* t = &trig_first; t != trig_open && !entry; t = t->next)
      if (t->owner == owner) entry = t;
  if (entry) {
    entry->done = 0;
    entry_owned(entry, owner);
  } else {
    trigger_insert(type, data);
  }
}

void cmd_trigger_remove(const char* type, const char* data) { trigger_remove_cmd(type, data); }

// "set,str,name,value": the value is everything after the second comma.
void cmd_set(const char* type, const char* data) {
  if (!type || std::strcmp(type, "str") != 0 || !data) return;
  const char* value = after_comma(data, 1);
  if (!value) return;
  str_set(data_field(data, 0).c_str(), value);
}

// Commands of the trigger handler: the first field of the arguments and the
// text after its comma (null when there is none) are handed on.
struct trigger_command {
  const char* word;
  void (*run)(const char* first, const char* rest);
};
const trigger_command trigger_commands[] = {
    {"trigger", cmd_trigger},
    {"trigger_remove", cmd_trigger_remove},
    {"set", cmd_set},
    {nullptr, nullptr},
};

}  // namespace

int32_t trigger_cmd(event_record* r) {
  if (!r->cmd) return 0;
  for (const trigger_command* c = trigger_commands; c->word; ++c) {
    if (std::strcmp(r->cmd, c->word) != 0) continue;
    if (!r->args) {
      c->run(nullptr, nullptr);
    } else {
      const std::string first = data_field(r->args, 0);
      c->run(first.c_str(), after_comma(r->args, 1));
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
  entry_owned(t, records_adding_hold());
  open->kind = -1;
  open->prev = t;
  t->next = open;
  trig_open = open;
}

void trigger_remove_cmd(const char* type, const char* data) {
  if (!type || !data) {
    log_line("!! error trigger remove");
    return;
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
    if (key.empty()) return;
    const char c = key_lower(key[0]);
    // The first match only, wherever it stands.
    for (trigger_entry* t = &trig_first; t != trig_open; t = t->next) {
      if (t->kind == kind && t->data[0] == c) {
        trigger_remove(t);
        return;
      }
    }
  }
}

void triggers_check(uint8_t kind, trigger_check_fn fn) {
  if (!fn) return;
  for (trigger_entry* t = &trig_first; t != trig_open; t = t->next)
    if (t->kind == kind && t->done == 0) t->done = fn(t);
}

void triggers_check_replayed(uint8_t kind) {
  replaying = 1;
  triggers_check(kind, parse_trigger_data);
  replaying = 0;
}

void triggers_in_walk(int32_t time) {
  for (trigger_entry* t = &trig_first; t != trig_open; t = t->next) {
    int32_t ms;
    if (t->kind == TRIG_TIME && !t->done && t->data && caught_up(t) && trigger_time(t, &ms) &&
        straight_fire_time(t, ms) <= time) {
      trigger_fire(t, 1, ms, true);
      t->done = 1;
    }
  }
}

void triggers_passed(int32_t t) {
  for (trigger_entry* e = &trig_first; e != trig_open; e = e->next) {
    int32_t ms;
    if (e->kind == TRIG_TIME && !e->done && e->data && trigger_time(e, &ms) && ms < t) e->done = 1;
  }
}

void triggers_owner_gone(const event_record* q) {
  if (!q->serial) return;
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
}

void trigger_remove(trigger_entry* t) {
  if (t == trig_open) return;  // the open entry is no trigger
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

void triggers_reset() { triggers_clear(); }
