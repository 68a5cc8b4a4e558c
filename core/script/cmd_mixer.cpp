// Mixer, fader and effect commands.
#include <algorithm>
#include <cstring>

#include "core/base/crt.h"
#include "core/base/text.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/interp.h"
#include "core/script/interp_cmds.h"
#include "mixer/state.h"

namespace {

// Rows that name some of their values.
struct value_word {
  const char* row;
  const char* word;
  int32_t value;
};

const value_word value_words[] = {
    {"time_distort_type", "norm", 1},
    {"time_distort_type", "fast", 2},
    {"time_distort_type", "framemap", 3},
    {nullptr, nullptr, 0},
};

// The new value of a row from a value text; returns 0 to leave the value.
int new_value(const mixer_param& p, const char* text, int32_t* out) {
  if (p.min == 0 && p.max == 1) {  // a switch
    const int v = parse_on_off(text);
    if (v == -1) return 0;
    *out = v;
    return 1;
  }
  if (p.min == -1 && p.max == 1) {  // a direction: the mixer divides by it
    *out = (!std::strcmp(text, "down") || crt_atoi(text) < 0) ? -1 : 1;
    return 1;
  }
  for (const value_word* w = value_words; w->row; ++w) {
    if (!std::strcmp(p.name, w->row) && !std::strcmp(text, w->word)) {
      *out = w->value;
      return 1;
    }
  }
  *out = p.parse ? p.parse(text, p.min, p.max) : atoi_clamp(text, p.min, p.max);
  return 1;
}

void write_history_entry(event_record* r, char (&history)[MIXER_HISTORY][MIXER_TEXT]) {
  const int entry = atoi_clamp(args_field(r, 0).s, 0, MIXER_HISTORY - 1);
  mixer_text_set(history[entry], args_field(r, 1).s);
}

}  // namespace

void cmd_mixer(event_record* r, int) {
  const arg_field name = args_field(r, 0);
  mixer_param* p = interp_svc.mixer_params;
  while (p && p->name && std::strcmp(p->name, name.s) != 0) ++p;
  if (!p || !p->name) return;
  int32_t v = 0;
  if (new_value(*p, args_field(r, 1).s, &v)) *p->value = v;
  p->last = *p->value;
}

void cmd_fader(event_record* r, int n) {
  void (*const set_mode[])(const char*) = {interp_svc.fader_set_mode, interp_svc.fader2_set_mode,
                                           interp_svc.fader3_set_mode};
  set_mode[n](args_field(r, 0).s);
}

void cmd_fader_param(event_record* r, int n) {
  const fader_fields& f = fader_fields_of(n);
  const arg_field text = args_field(r, 0);
  mixer_text_set(*f.param, text.s);
  // The entry the latest mode change filled.
  const int entry = ((*f.history_index & (MIXER_HISTORY - 1)) + MIXER_HISTORY - 1) & (MIXER_HISTORY - 1);
  mixer_text_set((*f.param_history)[entry], text.s);
}

void cmd_fader_seq(event_record* r, int n) { write_history_entry(r, *fader_fields_of(n).mode_history); }

void cmd_fader_param_seq(event_record* r, int n) { write_history_entry(r, *fader_fields_of(n).param_history); }

void cmd_blur(event_record* r, int) { interp_svc.blur_select(args_field(r, 0).s); }

void cmd_blur_seq(event_record* r, int) { write_history_entry(r, mixer.blur_history); }

namespace {

// A one-shot effect of `length` ms that r starts: where it begins on the
// record clock, or false when r plays late, after a jump past it, and the
// effect would be over by now.
bool effect_start(const event_record* r, int64_t length, int32_t* start) {
  *start = records_effect_start(r);
  return !r->late || int64_t{rec_clock} - *start < length;
}

}  // namespace

void cmd_fx_scene_fade(event_record* r, int) {
  const int32_t duration = define_value(args_field(r, 0).s);
  int32_t start;
  if (effect_start(r, duration, &start))
    interp_svc.scene_fade(args_field(r, 1).s, duration, args_field(r, 2).s, start);
}

namespace {

// Part n of a '-'-separated field (untrimmed), as a clamped macro value.
int32_t sub_value(const char* field, int n, int32_t hi) {
  char part[ARG_FIELD_SIZE];
  field_n(field, part, n, '-', 0);
  return define_value_clamped(part, 0, hi);
}

}  // namespace

void cmd_fx_overlay(event_record* r, int) {
  const arg_field first = args_field(r, 0);
  const int32_t how = !std::strcmp(first.s, "on")    ? FX_OVERLAY_SHOW
                      : !std::strcmp(first.s, "off") ? FX_OVERLAY_HIDE
                      : !std::strcmp(first.s, "end") ? FX_OVERLAY_END
                                                     : -1;
  if (how != -1) {
    interp_svc.overlay_switch(args_field(r, 1).s, how);
    return;
  }
  const arg_field levels = args_field(r, 1);
  fx_overlay_envelope envelope{sub_value(first.s, 0, 9999999), sub_value(first.s, 1, 9999999),
                               sub_value(first.s, 2, 9999999), sub_value(levels.s, 0, 100),
                               sub_value(levels.s, 1, 100)};
  const int64_t length = int64_t{envelope.fade_in_ms} + envelope.hold_ms + envelope.fade_out_ms;
  if (effect_start(r, length, &envelope.start_ms))
    interp_svc.overlay_start(args_field(r, 2).s, envelope, args_field(r, 3).s);
}

void cmd_preset(event_record* r, int) {
  // The preset's lines count as added by r; the preset tick queues them,
  // in the next frame, at every play of r, the lines of its play before
  // leaving first, so that played again they keep straight play's frame.
  // Played again by a jump, those of its lines a loop from a time between
  // r and them waits again wait for that tick, not play before it (where
  // the clock's frames fell otherwise, they may lie after r's time).
  records_queues_later(r);
  if (r->late) records_hold_queued(r);
  interp_svc.preset_command(args_field(r, 0).s);
}

void cmd_shader(event_record* r, int) {
  source_call rec;
  rec.line = args_whole(r);
  interp_svc.shader_command(&rec);
}

void cmd_engine(event_record* r, int) {
  const arg_field which = args_field(r, 0);
  const uint8_t value = uint8_t(crt_atoi(args_field(r, 1).s));
  if (!std::strcmp(which.s, "master_last"))
    master_last = value;
  else if (!std::strcmp(which.s, "master_with_fx"))
    master_with_fx = value;
}

namespace {

// The switch, and the logo's animation from its start when it comes on.
void logo_screen_set(uint8_t on) {
  logo_screen_on = on;
  if (!on) return;
  source_call rec;
  interp_svc.src_tavrel(MSG_ATTACH, &rec);
}

}  // namespace

void cmd_tavrel(event_record*, int) { logo_screen_set(logo_screen_on ? 0 : 1); }

void logo_screen_follow_records() {
  // Each "tavrel" record that is done has flipped the switch once, or would
  // have, had a jump or a skip not passed it over.
  const uint8_t on = records_logo_flips();
  if (on != logo_screen_on) logo_screen_set(on);
}
