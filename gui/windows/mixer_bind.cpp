// The mixer panels' bindings: named parameters and the switch rules.
#include "gui/windows/mixer_bind.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/base/log.h"
#include "mixer/mixer.h"

// Fills in widget definitions so that they read and write integer fields of the mixer. Bars and
// number fields get a field pointer looked up by parameter name. A switch takes two plain
// functions that carry no context, so each bind claims a numbered slot holding the field and its
// rule, and receives the function pair instantiated for that number. Slots are handed out in order
// and come free only all together, through mixer_bind_reset.
const choice_labels LABELS_GEN{"#03#gen~166~#05#~160~~161~", "#03#gen~166~#01#~162~~163~"};
const choice_labels LABELS_SEQ{"#03#seq~166~#05#~160~~161~", "#03#seq~166~#01#~162~~163~"};
const choice_labels LABELS_FAD{"#03#fad~166~#05#~160~~161~", "#03#fad~166~#01#~162~~163~"};
const choice_labels LABELS_MS3{"#03#ms3~166~#05#~160~~161~", "#03#ms3~166~#01#~162~~163~"};
const choice_labels LABELS_DIR{"#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~"};

namespace {

constexpr int CHOICE_SLOTS = 48;

struct choice_slot {
  int32_t* value;
  choice_rule rule;
};

struct bind_state {
  choice_slot slots[CHOICE_SLOTS];
  int used;
  int32_t spare;  // the field of a name the table lacks
};
bind_state binds;

int32_t rule_get(const choice_slot& s) {
  const int32_t v = *s.value;
  switch (s.rule) {
    case RULE_SWITCH: return v != 0;
    case RULE_PLAIN: return v;
    case RULE_SIGN_A: return v < 0;
    // Zero is where the two sign rules differ: RULE_SIGN_A shows 0 for it, RULE_SIGN_B shows 1.
    case RULE_SIGN_B: return v < 1;
  }
  return 0;
}

void rule_set(const choice_slot& s, int32_t index) {
  if (s.rule == RULE_SIGN_A || s.rule == RULE_SIGN_B) *s.value = index == 1 ? -1 : 1;
  else *s.value = index;
}

template <int N>
int32_t slot_get() {
  // A slot without a value, as after a reset, answers -1, so a switch still holding its functions
  // does not follow a null pointer.
  return binds.slots[N].value ? rule_get(binds.slots[N]) : -1;
}
template <int N>
void slot_set(int32_t index) {
  if (binds.slots[N].value) rule_set(binds.slots[N], index);
}

struct slot_fns {
  int32_t (*get)();
  void (*set)(int32_t);
};
template <size_t... N>
constexpr auto slot_table(std::index_sequence<N...>) {
  return std::array<slot_fns, sizeof...(N)>{slot_fns{slot_get<N>, slot_set<N>}...};
}
constexpr auto slot_functions = slot_table(std::make_index_sequence<CHOICE_SLOTS>{});

int32_t inert_get() { return -1; }

}  // namespace

void mixer_choice_bind(mixer_choice* c, int32_t* value, choice_rule rule, choice_labels labels) {
  *c = mixer_choice{{2, -1, inert_get, nullptr}, {{labels.off, ""}, {labels.on, ""}}};
  if (binds.used == CHOICE_SLOTS) {
    log_line("gui mixer: no switch slot left");
    return;
  }
  const int n = binds.used++;
  binds.slots[n] = {value, rule};
  c->head.get_index = slot_functions[n].get;
  c->head.on_select = slot_functions[n].set;
}

// A widget range of 0..127 over a parameter of 10..100 becomes 10..100. Ranges that do not meet
// collapse to one value, so max does not end below min.
int32_t* mixer_bound(const char* name, int32_t* min, int32_t* max) {
  mixer_param* row = mixer_param_find(name);
  if (!row || !row->value) {
    log_line("gui mixer: no parameter %s", name);
    return &binds.spare;
  }
  *min = std::max(*min, row->min);
  *max = std::max(*min, std::min(*max, row->max));
  return row->value;
}

wt_bar_def mixer_bar(const char* param, uint8_t flags, uint8_t w, uint8_t h, int32_t min, int32_t max,
                     const char* label) {
  // The lookup changes this function's own min and max, so it must run before the definition is
  // filled from them.
  int32_t* v = mixer_bound(param, &min, &max);
  return wt_bar_def{flags, label, w, h, min, max, v, -1, "", 0, nullptr, {}, 0};
}

wt_int_def mixer_int(const char* param, int32_t min, int32_t max, const char* label) {
  int32_t* v = mixer_bound(param, &min, &max);
  return wt_int_def{label, min, max, v, -1, "", -1};
}

void mixer_bind_reset() { binds = bind_state{}; }
