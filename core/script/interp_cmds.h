#pragma once
// Shared by the interpreter and its three command families: how a handler
// reads its arguments, the deck words, and the delivery of an input event
// to the keyboard focus. Not for use outside the interpreter.
#include <cstdint>

#include "core/script/records.h"

// A field holds at most 128 characters (a line read from text is shorter).
constexpr int ARG_FIELD_SIZE = 129;
struct arg_field {
  char s[ARG_FIELD_SIZE];
};

// The whole argument text; a record without arguments reads as empty text.
const char* args_whole(const event_record* r);
// The text after the first comma of the arguments, unchanged; null when there
// is no comma.
const char* args_rest(const event_record* r);
// Comma-separated field n (0 = the first), trimmed and lower-cased.
arg_field args_field(const event_record* r, int n);

// Deck words: 0-3 one deck, DECKS_PAIR decks down and up, DECKS_ALL the four
// channel decks; -1 for a word that names no deck.
constexpr int DECKS_PAIR = 4;
constexpr int DECKS_ALL = 32;
int deck_word(const char* word);

// Message 3 with the global input record to the focus: 0-3 that deck's source
// and chain, 4 decks down and up, 32 the four channel decks, 8 the tool
// slot's source; the view's pointer channel is selected first. `line` is
// the key or pointer line that sends it (null: none), which keeps what its
// event changed in the chains (records_keep_changes); played again late,
// it re-makes only what the jump's replay undid (the rule is at its
// definition and in the comment of records_jump).
void send_to_focus(int focus, event_record* line);
// A "source" line put a source on the slot, or emptied it.
void slot_put_by_line(int slot);
// A line's play that may change deck's effect chain, around the call that
// reaches the chain: after the play, the bytes it changed count as `by`'s
// (null: no line's), where a key or pointer line played again may ask
// (send_to_focus).
void chain_before_play(int deck);
void chain_after_play(int deck, const event_record* by);
// The pointer channels of the decks that send_to_focus(focus) reaches, ended
// by -1; at most four.
void focus_channels(int focus, int out[5]);

// Modifier words of a key or MIDI text ("lctrl", "rctrl", "lalt", "ralt",
// "shift") set their flags on the global input record after ctrl, alt and
// shift were cleared; the live flags come back with mods_restore.
struct saved_mods {
  uint8_t lctrl, rctrl, lalt, ralt, shift;
};
saved_mods mods_from_text(const char* text);
void mods_restore(const saved_mods& m);

// The handlers. arg selects the variant of a shared handler (the fader, the
// key direction, ...).
void cmd_source(event_record* r, int arg);
void cmd_state(event_record* r, int arg);
void cmd_posteffect(event_record* r, int arg);
void cmd_combo(event_record* r, int arg);
void cmd_key(event_record* r, int arg);
void cmd_mouse_position(event_record* r, int arg);
void cmd_mouse_buttons(event_record* r, int arg);
void cmd_mouse_wheel(event_record* r, int arg);
void cmd_mouse_wheel_button(event_record* r, int arg);
void cmd_midi_off(event_record* r, int arg);

void cmd_mixer(event_record* r, int arg);
void cmd_fader(event_record* r, int arg);
void cmd_fader_param(event_record* r, int arg);
void cmd_fader_seq(event_record* r, int arg);
void cmd_fader_param_seq(event_record* r, int arg);
void cmd_blur(event_record* r, int arg);
void cmd_blur_seq(event_record* r, int arg);
void cmd_fx_scene_fade(event_record* r, int arg);
void cmd_fx_overlay(event_record* r, int arg);
void cmd_preset(event_record* r, int arg);
void cmd_shader(event_record* r, int arg);
void cmd_engine(event_record* r, int arg);
void cmd_tavrel(event_record* r, int arg);

// Played again (a loop's pass, a jump's scene), a record whose first play
// queued records ("insert", "cmd", a module line's triggers) plays those
// again, wherever they lie and at any depth, instead of queuing a second
// copy: true when it did.
bool queued_again(const event_record* r);
void cmd_insert(event_record* r, int arg);
void cmd_insert_rand(event_record* r, int arg);
void cmd_cmd(event_record* r, int arg);
void cmd_define(event_record* r, int arg);
void cmd_goto(event_record* r, int arg);
void cmd_timeline_delete_up(event_record* r, int arg);
void cmd_nothing(event_record* r, int arg);
void cmd_music_stop(event_record* r, int arg);
void cmd_module_position(event_record* r, int arg);
void cmd_module_instrument(event_record* r, int arg);
void cmd_log(event_record* r, int arg);
void cmd_time(event_record* r, int arg);
void cmd_screen_snap(event_record* r, int arg);
void cmd_state_snap(event_record* r, int arg);
void cmd_record(event_record* r, int arg);
void cmd_end(event_record* r, int arg);
