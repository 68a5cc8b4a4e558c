// Deck, source and input commands.
#include <cstring>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/interp.h"
#include "core/script/interp_cmds.h"

namespace {

void raise_pfx_refresh() {
  if (*interp_svc.gui_shown) *interp_svc.pfx_refresh = 1;
}

// The single deck 0-3 of a word, or -1 (pair and "all" words included).
int single_deck(const char* word) {
  const int d = deck_word(word);
  return d >= DECK_DOWN && d <= DECK_MASTER ? d : -1;
}

// The key of a key text: Enter, Space, or the last character with letters in
// capitals; 0 for an empty text.
char key_of(const char* text) {
  const size_t n = std::strlen(text);
  if (n == 0) return 0;
  if (n >= 5 && !std::strcmp(text + n - 5, "enter")) return 13;
  if (n >= 5 && !std::strcmp(text + n - 5, "space")) return 32;
  const char c = text[n - 1];
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Writes a pointer value into the current field and into the channel of
// every slot that the focus reaches, so the decks see it in their copies.
template <class T, class C>
void pointer_value(T input_state::*current, C (input_state::*channel)[INPUT_CHANNELS], int value) {
  input.*current = T(value);
  int channels[5];
  focus_channels(deck_focus, channels);
  for (int i = 0; channels[i] != -1; ++i) (input.*channel)[channels[i]] = C(T(value));
}

}  // namespace

void cmd_source(event_record* r, int) {
  const arg_field word = args_field(r, 0);
  const arg_field name = args_field(r, 1);
  const int deck = deck_by_name(word.s);
  if (deck != -1) slot_put_by_line(deck);
  if (!std::strcmp(name.s, "<none>")) {
    if (deck != -1) slot_clear(deck);
    return;
  }
  // Only loaded rows can enter a deck; the deck word is the same for every
  // row, so a row of the right name places the source or none does.
  if (deck != -1) {
    for (int32_t row = 0; source_rows[row].entry; ++row) {
      const source_row& s = source_rows[row];
      if (s.state != SOURCE_LOADED || !s.name || std::strcmp(s.name, name.s) != 0) continue;
      slot_put(deck, row);
      return;
    }
    slot_clear(deck);
  }
  log_printf("Records: can't find source %s", name.s);
}

void cmd_state(event_record* r, int) {
  const char* line = args_rest(r);
  if (!line) return;
  const int decks = deck_word(args_field(r, 0).s);
  int from = decks, to = decks;
  if (decks == DECKS_PAIR) {
    from = DECK_DOWN;
    to = DECK_UP;
  } else if (decks == DECKS_ALL) {
    from = DECK_DOWN;
    to = DECK_MASTER;
  } else if (decks == -1) {
    return;
  }
  source_call rec;
  rec.line = line;
  for (int d = from; d <= to; ++d) slot_call(d, MSG_APPLY_LINE, &rec);
}

void cmd_posteffect(event_record* r, int) {
  const char* line = args_rest(r);
  const int deck = single_deck(args_field(r, 0).s);
  if (line && deck != -1) {
    chain_before_play(deck);
    source_call rec;
    rec.line = line;
    pfx_deck_call(deck, MSG_APPLY_LINE, &rec);
    chain_after_play(deck, r);
  }
  raise_pfx_refresh();
}

void cmd_combo(event_record* r, int) {
  const char* line = args_rest(r);
  const int deck = single_deck(args_field(r, 0).s);
  if (line && deck != -1) {
    chain_before_play(deck);
    source_call rec;
    rec.slot = uint8_t(deck);
    rec.line = line;
    interp_svc.combo_command(&rec);
    chain_after_play(deck, r);
  }
  raise_pfx_refresh();
}

void cmd_key(event_record* r, int type) {
  const arg_field text = args_field(r, 1);
  const char key = key_of(text.s);
  if (!key) return;
  const int kept_focus = deck_focus;
  const int decks = deck_word(args_field(r, 0).s);
  if (decks != -1) deck_focus = decks;
  input.key = key;
  input.keycode = -1;
  const saved_mods kept = mods_from_text(text.s);
  input.type = type;
  send_to_focus(deck_focus, r);
  mods_restore(kept);
  deck_focus = kept_focus;
}

void cmd_mouse_position(event_record* r, int) {
  pointer_value(&input_state::x, &input_state::chan_x, crt_atoi(args_field(r, 0).s));
  pointer_value(&input_state::y, &input_state::chan_y, crt_atoi(args_field(r, 1).s));
  input.type = 3;
  send_to_focus(deck_focus, r);
}

void cmd_mouse_buttons(event_record* r, int) {
  pointer_value(&input_state::left, &input_state::chan_left, crt_atoi(args_field(r, 0).s));
  pointer_value(&input_state::right, &input_state::chan_right, crt_atoi(args_field(r, 1).s));
  input.type = 3;
  send_to_focus(deck_focus, r);
}

void cmd_mouse_wheel(event_record* r, int) {
  pointer_value(&input_state::wheel, &input_state::chan_wheel, crt_atoi(args_whole(r)));
  send_to_focus(deck_focus, r);
}

void cmd_mouse_wheel_button(event_record* r, int) {
  pointer_value(&input_state::middle, &input_state::chan_middle, crt_atoi(args_whole(r)));
  send_to_focus(deck_focus, r);
}

void cmd_midi_off(event_record* r, int) {
  const arg_field control = args_field(r, 0);
  const arg_field text = args_field(r, 1);
  const saved_mods kept = mods_from_text(text.s);
  const char* dash = std::strrchr(text.s, '-');
  const int32_t value = crt_atoi(dash ? dash + 1 : text.s);
  int32_t controller = interp_svc.midi_map_controller(control.s);
  if (controller == -1) controller = crt_atoi(control.s);
  interp_svc.midi_controller_event(controller, value);
  mods_restore(kept);
}
