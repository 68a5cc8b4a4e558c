#pragma once
// Binding the mixer panels' widgets to the mixer: named parameters by exact
// name, and the two-item switches with their four rules.
#include <cstdint>

#include "gui/widgets/widgets.h"

// How a two-item switch reads and writes its value.
enum choice_rule : uint8_t {
  RULE_SWITCH,  // shows 1 for any non-zero value; stores the index
  RULE_PLAIN,   // shows the value; stores the index
  RULE_SIGN_A,  // shows 1 for a negative value; stores -1 for 1, +1 for 0
  RULE_SIGN_B,  // shows 1 below 1; stores -1 for 1, +1 for 0
};

using mixer_choice = wt_choice_of<2>;

struct choice_labels {
  const char* off;  // index 0
  const char* on;   // index 1
};
// The word pairs of the panels: "#03#<word>~166~" and two glyphs each side.
extern const choice_labels LABELS_GEN, LABELS_SEQ, LABELS_FAD, LABELS_MS3, LABELS_DIR;

// Makes c a two-item switch over value. The switches draw on a fixed pool of
// getter and setter pairs; a bind past the pool logs and leaves c inert.
void mixer_choice_bind(mixer_choice* c, int32_t* value, choice_rule rule, choice_labels labels);

// The field of the named parameter, with the widget range narrowed to the
// parameter's (so a value set here survives the parameter's record). A name
// the table lacks logs and binds a spare field.
int32_t* mixer_bound(const char* name, int32_t* min, int32_t* max);

wt_bar_def mixer_bar(const char* param, uint8_t flags, uint8_t w, uint8_t h, int32_t min, int32_t max,
                     const char* label);
wt_int_def mixer_int(const char* param, int32_t min, int32_t max, const char* label);

// Every switch slot free again (the builders' reset).
void mixer_bind_reset();
