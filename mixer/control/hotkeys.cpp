/*
 * hotkeys() passes the current key through a fixed series of sections, each with its own
 * conditions on modifiers and on deck_focus, where 0 to 4 address decks and 5 to 7 the three
 * faders. The sections do not exclude one another: one key can serve several, and a focus or enter
 * flag set early is seen by those after it. Calls into many other modules go through the
 * hotkeys_svc table, and changes are written to the shared mixer, deck and request state. While
 * the command line is open the pass stops early and text_input_key collects the characters.
 */
#include "mixer/control/hotkeys.h"

#include <cstdio>
#include <cstring>

#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/config/engine_settings.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/display/display.h"
#include "core/input/keys.h"
#include "core/input/midi_in.h"
#include "core/input/winmsg.h"
#include "core/script/cmdline.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "mixer/finish/mblur.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "mixer/modes/modes.h"
#include "plat/keymap.h"

hotkeys_block hotkeys_state;
// The hot keys' save request; the frame tick clears it (nothing serves it).
uint8_t hotkeys_save_request = 0;

namespace {

// The entries are matched to the struct's fields by position, so both must change together.
constexpr hotkeys_services real_services = {
    record_add,
    rec_queue_line,
    midi_in_close,
    slot_call,
    slot_attach,
    slot_clear,
    pfx_deck_reset,
    {fader_set_mode, fader2_set_mode, fader3_set_mode},
    {fader_mode_input, fader2_mode_input, fader3_mode_input},
    displays_release,
    displays_recreate,
    output_recreate,
};

constexpr int32_t DOUBLE_PRESS_MS = 200;

// The rotation and outline fields of one fader.
struct fader_knobs {
  // Pointers into the mixer let the same key code work on all three faders; a row's index in knobs
  // is the focus minus 5.
  int32_t* invert;
  int32_t* rotate;
  int32_t* rotate_dir;
  int32_t* rotate_add;
  int32_t* rotate_pos;
  float* rotate_posf;
  int32_t* outline;
  int32_t* outline_fade;
  int32_t* outline_fade_dir;
  int32_t* map;
  int32_t* seq_play;
};
const fader_knobs knobs[3] = {
    {&mixer.fader_invert, &mixer.fader_rotate, &mixer.fader_rotate_dir, &mixer.fader_rotate_add,
     &mixer.fader_rotate_pos, &mixer.fader_rotate_posf, &mixer.fader_outline, &mixer.fader_outline_fade,
     &mixer.fader_outline_fade_dir, &mixer.fader_map, &mixer.fader_seq_play},
    {&mixer.fader2_invert, &mixer.fader2_rotate, &mixer.fader2_rotate_dir, &mixer.fader2_rotate_add,
     &mixer.fader2_rotate_pos, &mixer.fader2_rotate_posf, &mixer.fader2_outline, &mixer.fader2_outline_fade,
     &mixer.fader2_outline_fade_dir, &mixer.fader2_map, &mixer.fader2_seq_play},
    {&mixer.fader3_invert, &mixer.fader3_rotate, &mixer.fader3_rotate_dir, &mixer.fader3_rotate_add,
     &mixer.fader3_rotate_pos, &mixer.fader3_rotate_posf, &mixer.fader3_outline, &mixer.fader3_outline_fade,
     &mixer.fader3_outline_fade_dir, &mixer.fader3_map, &mixer.fader3_seq_play},
};
constexpr const char* fader_records[3] = {"fader", "fader2", "fader3"};

bool on_fader() { return deck_focus >= 5 && deck_focus <= 7; }
// Gives a usable index only while on_fader() holds.
int focused_fader() { return deck_focus - 5; }

// done is 1 where the code here makes the change itself, and 0 for a command still to be carried
// out, such as the insert from browse.
void record(const char* cmd, const char* args, uint8_t done) { hotkeys_svc.record_add(rec_clock, cmd, args, done); }

void toggle(int32_t& v) { v ^= 1; }

// Q and W: the previous or next state script of the browse folder, inserted
// as a command. A name that would split the recorded line is passed over.
void browse(int step) {
  hotkeys_block& h = hotkeys_state;
  const char* folder = ini_get_str("browse_states_dir");
  char pattern[128];
  std::snprintf(pattern, sizeof pattern, "%s\\*.lvs", folder);
  const int32_t count = dir_count(pattern, 1);
  if (count <= 0) return;
  // Wraps at both ends: with 5 files, stepping back from 0 gives 4 and stepping on from 4 gives 0.
  // The index moves before it is used, so after a reset the first step forward takes entry 1 if
  // there is one.
  if (step < 0) h.states_browse_index = h.states_browse_index <= 0 ? count - 1 : h.states_browse_index - 1;
  else h.states_browse_index = h.states_browse_index >= count - 1 ? 0 : h.states_browse_index + 1;
  const char* name = dir_get_entry(pattern, h.states_browse_index, 1, nullptr);
  if (!name) return;
  if (std::strpbrk(name, "\r\n")) {
    log_line("hotkeys: state name with a line break skipped");
    return;
  }
  char path[400];
  std::snprintf(path, sizeof path, "%s\\%s", folder, name);
  log_line("%s", path);
  record("insert", path, 0);
}

void reset_all_decks() {
  for (int d = 0; d < 4; ++d) {
    hotkeys_svc.pfx_deck_reset(d);
    hotkeys_svc.slot_clear(d);
    // -1 marks a deck without a source, which the arrow keys test for with source >= 0.
    deck_slots[d].source = -1;
  }
}

// Old displays are released before new ones are made, and the output is rebuilt after them. The
// GUI then repaints, since its earlier picture belonged to the old setup.
void rk_displays() {
  hotkeys_svc.displays_release();
  hotkeys_svc.displays_recreate();
  hotkeys_svc.output_recreate();
  gui_repaint_frames = static_cast<uint8_t>(mixer_svc.gui_redraw_frames());
}
void rk_gui_view() {
  hotkeys_state.gui_hidden ^= 1;
  // Only the return to view needs a repaint.
  if (!hotkeys_state.gui_hidden) gui_repaint_frames = 1;
}
void rk_monoscope() { monoscope_on ^= 1; }
void rk_key_clear() { toggle(mixer.key_level_clear); }
void rk_redraw() { gui_repaint_frames = static_cast<uint8_t>(mixer_svc.gui_redraw_frames()); }
void rk_gray() { toggle(mixer.gray); }
void rk_info() { hotkeys_state.info_switch ^= 1; }
void rk_corner() { corner_picture_on ^= 1; }
void rk_pointer() { hotkeys_state.pointer_cursor_switch ^= 1; }
void rk_prev() { browse(-1); }
void rk_next() { browse(1); }
void rk_snap() {
  screen_snap_request = 1;
  if (engine_settings.gui_windowed_mode) mixer_svc.snap_notice(0);
}
// Choosing the active type again turns the effect off; another type replaces it directly.
void td_type(int32_t t) { mixer.time_distort_type = mixer.time_distort_type == t ? 0 : t; }
void rk_td1() { td_type(1); }
void rk_td2() { td_type(2); }
void rk_td3() { td_type(3); }
void rk_scanline() { mixer.scanline_blank ^= 1; }

struct rctrl_key {
  char key;  // 0 ends the table
  void (*action)();
};
// Only letters and digits are let through to this table by letter_or_digit, so an entry with any
// other key would not fire.
const rctrl_key rctrl_keys[] = {
    {'1', rk_displays}, {'4', rk_gui_view}, {'A', hotkeys_reset_all}, {'B', rk_monoscope}, {'C', rk_key_clear},
    {'F', rk_redraw},   {'G', rk_gray},     {'I', rk_info},    {'L', rk_corner},    {'P', rk_pointer},
    {'Q', rk_prev},     {'R', hotkeys_mixer_reset}, {'S', rk_snap},    {'T', rk_td1},       {'U', rk_td3},
    {'W', rk_next},     {'Y', rk_td2},      {'Z', rk_scanline}, {0, nullptr},
};

bool letter_or_digit(int k) { return (k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9'); }

// The caller admits only F1 to F10, so n is 0 to 9. An empty name means the key has no source
// assigned and does nothing.
void function_key(int key) {
  const input_state& in = input;
  const int n = key - VK_F1;
  const char* name =
      in.ctrl ? mixer_bufs.cfkey_source_names[n] : mixer_bufs.fkey_source_names[n];
  if (!*name) return;
  auto pend = [name](int deck) { std::snprintf(deck_slots[deck].pending, sizeof deck_slots[deck].pending, "%s", name); };
  // Focus 4 stands for decks 0 and 1 together; 0 to 3 mean the deck itself.
  if (deck_focus == 4) {
    pend(0);
    pend(1);
  } else {
    pend(deck_focus);
  }
  // Acts as a pressed Enter, so take_pending_sources puts the source in later in this same pass.
  input.enter = 1;
}

void map_keys(int key) {
  const input_state& in = input;
  auto first_map = [key]() {
    for (int i = 0; i < fadermap_count; ++i)
      if (fadermaps[i].key == key) return i;
    return -1;
  };
  if (in.shift) {
    const int m = first_map();
    // A key without a map leaves the present map as it is.
    if (m >= 0) *knobs[focused_fader()].map = m;
  }
  if (in.lctrl && key == '3' && deck_focus == 5) toggle(mixer.fader_map_3rd);
  if (in.alt) {
    const int m = first_map();
    if (m >= 0) mixer.time_distort_map = m;
  }
}

// The source gets its leave message and is attached again; the slot's source number is left alone,
// so the same one starts over.
void restart_deck(int deck) {
  source_call rec;
  hotkeys_svc.slot_call(deck, MSG_LEAVE, &rec);
  hotkeys_svc.slot_attach(deck);
}

void request(uint8_t kind, uint8_t from, uint8_t to) {
  deck_request_block& d = deck_request;
  // When the channel number is past the array, the request is dropped. A second request on the
  // same channel replaces the first, as the channel is not moved on here.
  if (d.channel >= DECK_REQUEST_CHANNELS) return;
  deck_request_entry& r = d.req[d.channel];
  r.kind = kind;
  r.from = from;
  r.to = to;
}

void arrow_keys(int key) {
  const input_state& in = input;
  hotkeys_block& h = hotkeys_state;
  // Without Ctrl the arrows only move the focus: down and up to decks 0 and 1, right to deck 2,
  // left to the first fader.
  if (!in.lctrl && !in.rctrl) {
    if (key == VK_DOWN) deck_focus = 0;
    else if (key == VK_UP) deck_focus = 1;
    else if (key == VK_LEFT) deck_focus = 5;
    else if (key == VK_RIGHT) deck_focus = 2;
    return;
  }
  switch (key) {
    case VK_LEFT:
      if (in.rctrl) deck_focus = 6;
      break;
    case VK_RIGHT:
      if (in.rctrl) {
        // The first press goes to deck 3, a second within 200 ms on to the third fader, or to 8
        // with right Alt. Presses at 1000 and 1150 reach 7; at 1000 and 1300 the focus stays at 3
        // and the wait starts again from 1300.
        if (h.right_pressed && rec_clock - h.right_ms <= DOUBLE_PRESS_MS) {
          deck_focus = in.ralt ? 8 : 7;
          h.right_pressed = 0;
        } else {
          deck_focus = 3;
          h.right_pressed = 1;
          h.right_ms = rec_clock;
        }
      } else if (in.lctrl) {
        restart_deck(2);
      }
      break;
    case VK_DOWN:
      if (in.lctrl) restart_deck(0);
      else if (deck_slots[1].source >= 0) request(1, 1, 0);
      break;
    case VK_UP:
      if (in.lctrl) restart_deck(1);
      else if (deck_slots[0].source >= 0) request(1, 0, 1);
      break;
    default:
      break;
  }
}

void mode_keys(int key) {
  const input_state& in = input;
  if (in.ctrl || in.alt || in.shift) return;
  const int f = focused_fader();
  for (const mix_mode* m = mix_modes; m->fn; ++m) {
    if (static_cast<int>(m->key) != key) continue;
    // The mode is set before the record is put together, because the text is read back from the
    // fader's fields. An empty parameter leaves out the comma as well.
    hotkeys_svc.set_mode[f](m->name);
    const fader_fields& ff = fader_fields_of(f);
    char args[2 * MIXER_TEXT + 2];
    if ((*ff.param)[0]) std::snprintf(args, sizeof args, "%s,%s", *ff.mode, *ff.param);
    else std::snprintf(args, sizeof args, "%s", *ff.mode);
    record(fader_records[f], args, 1);
    break;
  }
  // Stands outside the loop, so 0 toggles the sequence whether or not a mode uses that key.
  if (key == '0') toggle(*knobs[f].seq_play);
}

void rotation_keys(int key) {
  const input_state& in = input;
  // This runs with the focus on a deck too, and then works on the first fader.
  const fader_knobs& k = knobs[deck_focus == 6 ? 1 : deck_focus == 7 ? 2 : 0];
  switch (key) {
    case VK_HOME:
      *k.invert = 1;
      if (!in.shift) *k.rotate_dir = *k.rotate_dir > 0 ? -1 : 1;
      break;
    case VK_INSERT:
      // With Shift, Insert and Delete step the rotation speed down and up, held within 0 to 255.
      if (!in.shift) toggle(*k.rotate);
      else if (*k.rotate_add > 0) *k.rotate_add -= 1;
      break;
    case VK_DELETE:
      if (!in.shift) {
        *k.rotate = 0;
        *k.rotate_pos = 0;
        *k.rotate_posf = 0;
        *k.rotate_add = 1;
        *k.rotate_dir = 1;
      } else if (*k.rotate_add < 255) {
        *k.rotate_add += 1;
      }
      break;
    case VK_PAUSE:
      // Shift toggles the fade, no modifier the outline itself, and Alt turns the fade's
      // direction. Shift and Alt together do both of their parts.
      if (in.shift) toggle(*k.outline_fade);
      else if (!in.alt) toggle(*k.outline);
      if (in.alt) *k.outline_fade_dir = -*k.outline_fade_dir;
      break;
    default:
      break;
  }
}

void blur_keys(int key) {
  const input_state& in = input;
  // Comes before the modifier test, so M works with Shift, Ctrl or Alt held; the mode keys below
  // do not.
  if (key == 'M') toggle(mixer.blur_seq_play);
  if (in.shift || in.ctrl || in.alt) return;
  for (const mblur_mode* m = mblur_modes; m->fn; ++m) {
    if (static_cast<int>(m->key) != key) continue;
    blur_select(m->name);
    record("blur", m->name, 1);
    return;
  }
}

// Enter: the pending source names become the decks' sources.
void take_pending_sources() {
  for (int d = 0; d < 4; ++d) {
    deck_slot& s = deck_slots[d];
    if (!s.pending[0]) continue;
    for (int32_t row = 0; source_rows[row].entry; ++row) {
      if (source_rows[row].state != 1 || std::strcmp(source_rows[row].name, s.pending) != 0) continue;
      // Room for both texts at full length: the two terminators' places hold the comma and the
      // final zero.
      char args[sizeof s.name + sizeof s.pending];
      std::snprintf(args, sizeof args, "%.*s,%.*s", static_cast<int>(sizeof s.name - 1), s.name,
                    static_cast<int>(sizeof s.pending - 1), s.pending);
      record("source", args, 1);
      // The old source is cleared while its row is still in the slot; the new row has to be set
      // before attaching.
      hotkeys_svc.slot_clear(d);
      s.source = row;
      hotkeys_svc.slot_attach(d);
      break;
    }
  }
  // Names that matched no ready source are dropped too, so they do not wait for the next Enter.
  for (deck_slot& s : deck_slots) s.pending[0] = 0;
}

}  // namespace

hotkeys_services hotkeys_svc = real_services;

void hotkeys() {
  input_state& in = input;
  hotkeys_block& h = hotkeys_state;
  // Through unsigned char, key codes above 127 stay positive even where char is signed.
  const int key = static_cast<unsigned char>(in.key);
  // 1. The command line.
  if (on_fader() && in.enter && h.info_switch) {
    if (!h.command_active) {
      h.command_active = 1;
      h.command_text[0] = 0;
      // From here typed characters go to text_input_key, until the next Enter queues the line and
      // gives the keys back.
      key_grab_fn = text_input_key;
      return;
    }
    int32_t t = rec_clock;
    hotkeys_svc.rec_queue_line(&t, h.command_text, 0);
    h.command_active = 0;
    key_grab_fn = nullptr;
  } else if (h.command_active) {
    // Keys typed into the command line must not also work as hot keys.
    return;
  }
  // 2. MIDI off.
  if (in.lwin && key == 'M' && on_fader()) hotkeys_svc.midi_in_close();
  // 3. Right Ctrl keys.
  if (in.rctrl && !in.ralt && letter_or_digit(key) && on_fader()) {
    for (const rctrl_key* r = rctrl_keys; r->key; ++r)
      if (r->key == key) {
        r->action();
        break;
      }
  }
  // 4. Left Ctrl: the focused fader's mix mode sees the key too.
  if (in.lctrl && on_fader()) hotkeys_svc.mode_input[focused_fader()]();
  // 5. Function keys: a source for the focused deck.
  if (key >= VK_F1 && key <= VK_F10 && deck_focus >= 0 && deck_focus <= 4 && !in.alt && !in.shift)
    function_key(key);
  // 6. Map keys.
  if (on_fader()) map_keys(key);
  // 7. Arrows.
  if (key >= VK_LEFT && key <= VK_DOWN) arrow_keys(key);
  // 8. Mix-mode keys.
  if (on_fader()) mode_keys(key);
  // 9. End.
  if (key == VK_END && engine_pause != 0) engine_pause = 2;
  // 10. Rotation and outline.
  rotation_keys(key);
  // 11. Blur keys.
  if (on_fader()) blur_keys(key);
  // 12. Tab swaps decks down and up.
  if (key == VK_TAB && !in.ctrl && !in.alt) request(2, 0, 1);
  // 13. Enter puts the pending sources in.
  if (in.enter) take_pending_sources();
}

void text_input_key(int ch) {
  hotkeys_block& h = hotkeys_state;
  const size_t n = std::strlen(h.command_text);
  if (ch == 8) {
    if (n > 0) h.command_text[n - 1] = 0;
    return;
  }
  // Enter is left to hotkeys(), which closes the line. At the length limit further characters are
  // dropped, which leaves room for the final zero.
  if (ch == 13 || n >= COMMAND_LINE_MAX) return;
  h.command_text[n] = static_cast<char>(ch);
  h.command_text[n + 1] = 0;
}

// The numbering is shifted: 1 is the first fader, 2 the second and 0 the third. Other values do
// nothing.
void fader_mode_input_select(int selector) {
  if (selector == 1) hotkeys_svc.mode_input[0]();
  else if (selector == 2) hotkeys_svc.mode_input[1]();
  else if (selector == 0) hotkeys_svc.mode_input[2]();
}

void hotkeys_mixer_reset() {
  mixer_reset();
  hotkeys_reset_switches();
}

void hotkeys_reset_all() {
  reset_all_decks();
  hotkeys_mixer_reset();
}

// Leaves gui_hidden and an open command line as they are; hotkeys_reset clears those.
void hotkeys_reset_switches() {
  hotkeys_block& h = hotkeys_state;
  h.info_switch = 0;
  h.pointer_cursor_switch = 0;
  monoscope_on = 0;
  h.states_browse_index = 0;
}

// The key grab is released along with the block, since a cleared block says that no command line
// is open.
void hotkeys_reset() {
  hotkeys_state = hotkeys_block{};
  hotkeys_svc = real_services;
  key_grab_fn = nullptr;
}
