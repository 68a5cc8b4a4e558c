#include "core/script/interp.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/base/runstate.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/script/interp_cmds.h"
#include "core/script/triggers.h"
#include "core/startup/control.h"

music_module_state module_state;

namespace {

// Defaults until the start-up binds the mixer, the combos, the MIDI mapper,
// the music player, the maker-logo source and the GUI (tests replace them):
// the mixer's and the combos' commands change nothing, no controller is
// mapped, nothing plays, and the GUI's notices land in flags of the
// interpreter's own.
void mode_default(const char*) {}
void scene_fade_default(const char*, int32_t, const char*, int32_t) {}
void overlay_start_default(const char*, const fx_overlay_envelope&, const char*) {}
void overlay_switch_default(const char*, int32_t) {}
void combo_command_default(source_call*) {}
int32_t midi_map_controller_default(const char*) { return -1; }
void midi_controller_event_default(int32_t, int32_t) {}
void music_stop_default(int32_t) {}
// No maker-logo source until the start-up binds it.
void src_tavrel_default(uint8_t, source_call*) {}
// No preset banks and no GL shader stage until the start-up binds them.
void preset_command_default(const char*) {}
void presets_settle_default(int32_t) {}
int32_t presets_tick_frame_default() { return INT32_MAX; }
void presets_tick_at_default(int32_t) {}
void shader_command_default(source_call*) {}

struct gui_default_flags {
  int32_t pfx_refresh;
  int32_t snap_notice;
};
gui_default_flags gui_flags;

// The slots whose source a "source" line has put (or emptied) since the
// last jump of the record clock, a bit a slot: a key or pointer line the
// jump plays again goes to these sources only (send_to_focus).
uint32_t slots_put_since_jump;

// Which line's play last changed each byte of the decks' effect chains
// (chain_after_play): its serial (0: none since the start), its time, and
// the jump of the record clock it came after. A key or pointer line played
// again reads there whether another line's play has changed what its event
// changed, and where that line lies (send_to_focus).
struct chain_writer {
  uint32_t serial;
  int32_t time;
  uint32_t jump;
};
std::vector<chain_writer> chain_writers[DECK_CHAINS];
uint32_t jumps;  // jumps of the record clock since the start
// Each chain's block as the line playing now found it (chain_before_play),
// kept only for a chain where a key or pointer line's event has changed
// something: the writers of the other chains' bytes are never read.
std::vector<uint8_t> chain_found[DECK_CHAINS];
bool chain_watched[DECK_CHAINS];

chain_writer* writers_of(int deck) {
  std::vector<chain_writer>& w = chain_writers[deck];
  if (w.size() != fx_chain_size) w.assign(fx_chain_size, chain_writer{0, 0, 0});
  return w.data();
}

interp_services default_services() {
  return interp_services{nullptr,
                         mode_default,
                         mode_default,
                         mode_default,
                         mode_default,
                         scene_fade_default,
                         overlay_start_default,
                         overlay_switch_default,
                         preset_command_default,
                         presets_settle_default,
                         presets_tick_frame_default,
                         presets_tick_at_default,
                         shader_command_default,
                         midi_map_controller_default,
                         midi_controller_event_default,
                         src_tavrel_default,
                         combo_command_default,
                         triggers_check,
                         parse_trigger_data,
                         music_stop_default,
                         &gui_active,
                         &gui_flags.pfx_refresh,
                         &gui_flags.snap_notice};
}

// One keyword. Gated commands replay the operator's hands ("source" and the
// keys); they are passed over while a replay loop runs without live control.
struct keyword_row {
  const char* word;
  void (*run)(event_record* r, int arg);
  int arg;
  uint8_t gated;
};

enum { KEY_UP = 1, KEY_DOWN = 2 };
enum { INSERT_ABSOLUTE = 0, INSERT_RELATIVE = 1 };

// In compare order.
const keyword_row keywords[] = {
    {"source", cmd_source, 0, 1},
    {"key_down", cmd_key, KEY_DOWN, 1},
    {"key_up", cmd_key, KEY_UP, 1},
    {"mixer", cmd_mixer, 0, 0},
    {"value", cmd_mixer, 0, 0},
    {"fader", cmd_fader, 0, 0},
    {"fader2", cmd_fader, 1, 0},
    {"fader3", cmd_fader, 2, 0},
    {"fader_param", cmd_fader_param, 0, 0},
    {"fader_seq", cmd_fader_seq, 0, 0},
    {"fader_param_seq", cmd_fader_param_seq, 0, 0},
    {"fader2_param", cmd_fader_param, 1, 0},
    {"fader2_seq", cmd_fader_seq, 1, 0},
    {"fader2_param_seq", cmd_fader_param_seq, 1, 0},
    {"fader3_param", cmd_fader_param, 2, 0},
    {"fader3_seq", cmd_fader_seq, 2, 0},
    {"fader3_param_seq", cmd_fader_param_seq, 2, 0},
    {"blur", cmd_blur, 0, 0},
    {"blur_seq", cmd_blur_seq, 0, 0},
    {"midiOFF", cmd_midi_off, 0, 0},
    {"mouse_position", cmd_mouse_position, 0, 0},
    {"mouse_buttons", cmd_mouse_buttons, 0, 0},
    {"mouse_wheel", cmd_mouse_wheel, 0, 0},
    {"mouse_wheel_button", cmd_mouse_wheel_button, 0, 0},
    {"posteffect", cmd_posteffect, 0, 0},
    {"combo", cmd_combo, 0, 0},
    {"state", cmd_state, 0, 0},
    {"insert", cmd_insert, INSERT_ABSOLUTE, 0},
    {"insert+", cmd_insert, INSERT_RELATIVE, 0},
    {"insert_rand", cmd_insert_rand, 0, 0},
    {"goto", cmd_goto, 0, 0},
    {"music", cmd_nothing, 0, 0},
    {"music_play", cmd_nothing, 0, 0},
    {"music_replay", cmd_nothing, 0, 0},
    {"music_stop", cmd_music_stop, 0, 0},
    {"module_position", cmd_module_position, 0, 0},
    {"module_instrument", cmd_module_instrument, 0, 0},
    {"log", cmd_log, 0, 0},
    {"time", cmd_time, 0, 0},
    {"date", cmd_time, 0, 0},
    {"screen_snap", cmd_screen_snap, 0, 0},
    {"state_snap", cmd_state_snap, 0, 0},
    {"timeline_delete_up", cmd_timeline_delete_up, 0, 0},
    {"tavrel", cmd_tavrel, 0, 0},
    {"nop", cmd_nothing, 0, 0},
    {"end", cmd_end, 0, 0},
    {"cmd", cmd_cmd, 0, 0},
    {"record", cmd_record, 0, 0},
    {"screenshot", cmd_screen_snap, 0, 0},
    {"eof", cmd_nothing, 0, 0},
    {"fx_scene_fade", cmd_fx_scene_fade, 0, 0},
    {"fx_overlay", cmd_fx_overlay, 0, 0},
    {"$define", cmd_define, 0, 0},
    {"preset", cmd_preset, 0, 0},
    {"shader", cmd_shader, 0, 0},
    {"engine", cmd_engine, 0, 0},
    {nullptr, nullptr, 0, 0},
};

struct deck_word_row {
  const char* word;
  int decks;
};

const deck_word_row deck_words[] = {
    {"down", DECK_DOWN},   {"s1", DECK_DOWN},        {"up", DECK_UP},         {"s2", DECK_UP},
    {"right", DECK_RIGHT}, {"s3", DECK_RIGHT},       {"master", DECK_MASTER}, {"mst", DECK_MASTER},
    {"downup", DECKS_PAIR}, {"updown", DECKS_PAIR}, {"s1s2", DECKS_PAIR},    {"all", DECKS_ALL},
    {nullptr, -1},
};

struct modifier_row {
  const char* word;
  uint8_t input_state::*side;
  uint8_t input_state::*both;
};

const modifier_row modifiers[] = {
    {"lctrl", &input_state::lctrl, &input_state::ctrl},
    {"rctrl", &input_state::rctrl, &input_state::ctrl},
    {"lalt", &input_state::lalt, &input_state::alt},
    {"ralt", &input_state::ralt, &input_state::alt},
    {"shift", &input_state::shift, nullptr},
    {nullptr, nullptr, nullptr},
};

// The slots that a focus value reaches, ended by -1. The tool slot gets no
// chain call.
void focus_slots(int focus, int out[5]) {
  int n = 0;
  if (focus >= DECK_DOWN && focus <= DECK_MASTER) {
    out[n++] = focus;
  } else if (focus == DECKS_PAIR) {
    out[n++] = DECK_DOWN;
    out[n++] = DECK_UP;
  } else if (focus == DECKS_ALL) {
    for (int d = DECK_DOWN; d <= DECK_MASTER; ++d) out[n++] = d;
  } else if (focus == 8) {
    out[n++] = DECK_TOOL;
  }
  out[n] = -1;
}

}  // namespace

interp_services interp_svc = default_services();

void module_state_init() {
  std::memset(&module_state, 0, sizeof module_state);
  module_state.position = -1;
  module_state.row = -1;
}

void interp_reset() {
  interp_svc = default_services();
  gui_flags = gui_default_flags{};
  slots_put_since_jump = 0;
  for (std::vector<chain_writer>& w : chain_writers) std::vector<chain_writer>().swap(w);
  for (std::vector<uint8_t>& f : chain_found) std::vector<uint8_t>().swap(f);
  for (bool& w : chain_watched) w = false;
  jumps = 0;
  module_state_init();
}

void interp_jump_began() {
  slots_put_since_jump = 0;
  ++jumps;
}

void slot_put_by_line(int slot) {
  if (slot >= 0 && slot < DECK_SLOTS) slots_put_since_jump |= 1u << slot;
}

void exec_record(event_record* r) {
  if (!r || !r->cmd) return;
  const bool hands_off = live_ctl.replay_loop && !live_ctl.live_control;
  for (const keyword_row* k = keywords; k->word; ++k) {
    if (std::strcmp(r->cmd, k->word) != 0) continue;
    if (k->gated && hands_off) continue;
    k->run(r, k->arg);
    return;
  }
}

const char* args_whole(const event_record* r) { return r->args ? r->args : ""; }

const char* args_rest(const event_record* r) {
  const char* comma = r->args ? std::strchr(r->args, ',') : nullptr;
  return comma ? comma + 1 : nullptr;
}

arg_field args_field(const event_record* r, int n) {
  arg_field f;
  field_n(args_whole(r), f.s, n, ',', 1);
  return f;
}

int deck_word(const char* word) {
  for (const deck_word_row* w = deck_words; w->word; ++w)
    if (!std::strcmp(word, w->word)) return w->decks;
  return -1;
}

void focus_channels(int focus, int out[5]) {
  focus_slots(focus, out);
  for (int i = 0; out[i] != -1; ++i) out[i] += 3;  // slot k uses pointer channel k + 3
}

namespace {

void keep_found(int deck) {
  std::vector<uint8_t>& found = chain_found[deck];
  found.clear();
  if (!fx_chain[deck] || !fx_chain_size) return;
  const auto* block = static_cast<const uint8_t*>(fx_chain[deck]);
  found.assign(block, block + fx_chain_size);
}

void note_changed(int deck, const event_record* by, line_changes* made) {
  std::vector<uint8_t>& found = chain_found[deck];
  if (found.empty() || !fx_chain[deck] || found.size() != fx_chain_size) return;
  const auto* block = static_cast<const uint8_t*>(fx_chain[deck]);
  chain_writer* writers = writers_of(deck);
  // A piece at a time first: a line changes a few bytes of the block.
  constexpr uint32_t PIECE = 64;
  for (uint32_t at = 0; at < fx_chain_size;) {
    const uint32_t end = std::min(at + PIECE, fx_chain_size);
    if (!std::memcmp(block + at, found.data() + at, end - at)) {
      at = end;
      continue;
    }
    for (; at < end; ++at) {
      if (block[at] == found[at]) continue;
      writers[at] = {by ? by->serial : 0, by ? by->time : 0, jumps};
      if (made) made->bytes.push_back({at, uint8_t(deck), block[at]});
    }
  }
  found.clear();
}

}  // namespace

void chain_before_play(int deck) {
  if (deck >= 0 && deck < DECK_CHAINS && chain_watched[deck]) keep_found(deck);
}

void chain_after_play(int deck, const event_record* by) {
  if (deck >= 0 && deck < DECK_CHAINS) note_changed(deck, by, nullptr);
}

namespace {

// Whether the line whose play wrote w comes before `line` in the show: by
// time, then in the order they were added.
bool before_in_show(const chain_writer& w, const event_record* line) {
  return w.time != line->time ? w.time < line->time : w.serial < line->serial;
}

// The event to the deck's effect chain, and what it changed there into
// `made`. Played again, `kept` is what this run's last play of the line
// changed (see send_to_focus): by the writers of those bytes, the chain
// gets the event again, or each byte holds or takes back that play's
// value.
void chain_event(int deck, const event_record* line, const line_changes* kept, line_changes* made) {
  if (deck < 0 || deck >= DECK_CHAINS || !fx_chain[deck] || !fx_chain_size) return;
  const uint32_t bit = 1u << deck;
  made->reached |= bit;
  if (kept && (kept->reached & bit)) {
    auto* block = static_cast<uint8_t*>(fx_chain[deck]);
    chain_writer* writers = writers_of(deck);
    bool again = false;
    for (const byte_change& c : kept->bytes) {
      if (c.block != deck || c.offset >= fx_chain_size) continue;
      const chain_writer& w = writers[c.offset];
      again = again || (w.serial && w.serial != line->serial && (w.jump == jumps || before_in_show(w, line)));
    }
    if (!again) {
      for (const byte_change& c : kept->bytes) {
        if (c.block != deck || c.offset >= fx_chain_size) continue;
        chain_writer& w = writers[c.offset];
        if (w.serial && w.serial != line->serial) {
          block[c.offset] = c.after;
          w = {line->serial, line->time, jumps};
        }
        made->bytes.push_back(c);
      }
      return;
    }
  }
  keep_found(deck);
  source_call rec;
  pfx_deck_call(deck, MSG_INPUT, &rec);
  const size_t had = made->bytes.size();
  note_changed(deck, line, made);
  chain_watched[deck] = chain_watched[deck] || made->bytes.size() != had;
}

}  // namespace

// A key or pointer line this run has not played (a jump from before it)
// sends its event as straight play did. One it played re-makes only what
// the replay undid, never twice: its event goes again to the sources a
// "source" line has put since the jump began, which never had it. In an
// effect chain each setting its last play changed keeps its value where
// it holds or where something other than a line changed it, and takes that
// play's value back where a line after it in the show (of an earlier pass)
// changed it; where a line before it in the show (the replay's own among
// them), or any line since the jump began, changed one of them, the chain
// gets the event again, as straight play gives it to what that line left.
// Left approximate: a line that sets a setting to the value it has counts
// as not changing it; a setting is a byte of the chain's block, and what
// the event does outside the block (a chain reset's defaults) is not made
// again; a source a "state" line set again, or that the setup window or a
// drop put, gets no second event.
void send_to_focus(int focus, event_record* line) {
  input_select_channel(&input, -1);
  const bool again = line && records_played_again(line);
  line_changes made;
  int slots[5];
  focus_slots(focus, slots);
  for (int i = 0; slots[i] != -1; ++i) {
    source_call rec;
    if (!again || (slots_put_since_jump & (1u << slots[i]))) slot_call(slots[i], MSG_INPUT, &rec);
    chain_event(slots[i], line, again ? records_changes(line) : nullptr, &made);
  }
  if (line) records_keep_changes(line, std::move(made));
}

saved_mods mods_from_text(const char* text) {
  const saved_mods kept{input.lctrl, input.rctrl, input.lalt, input.ralt, input.shift};
  input.ctrl = 0;
  input.alt = 0;
  input.shift = 0;
  for (const modifier_row* m = modifiers; m->word; ++m) {
    if (!std::strstr(text, m->word)) continue;
    input.*(m->side) = 1;
    if (m->both) input.*(m->both) = 1;
  }
  return kept;
}

void mods_restore(const saved_mods& m) {
  input.lctrl = m.lctrl;
  input.rctrl = m.rctrl;
  input.lalt = m.lalt;
  input.ralt = m.ralt;
  input.shift = m.shift;
  input.ctrl = (m.lctrl || m.rctrl) ? 1 : 0;
  input.alt = (m.lalt || m.ralt) ? 1 : 0;
}
