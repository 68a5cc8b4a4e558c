/*
 * Drains the key ring and works each event into the one global input record, then hands that
 * record to whoever should act on it. For each key keyboard_input first settles code, flags and
 * modifiers, then tries the emulator, typed text and the quit question, and finally either the
 * decks, hot keys and GUI or, when interactive_on is off or caps_mode is on, the triggers and the
 * overcontrol row. Decks and the overcontrol row get a pointer to the record, so its fields must
 * be complete before delivery.
 */
#include "core/input/keys.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "core/base/runstate.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/input/gui_shared.h"
#include "core/input/services.h"
#include "core/input/winmsg.h"
#include "core/script/triggers.h"
#include "core/startup/clock.h"
#include "mixer/state.h"
#include "plat/keymap.h"

uint8_t caps_mode;
uint8_t interactive_on;
uint8_t app_switch_on;
uint8_t mac_keyb;
int32_t key_flags;
uint8_t gui_text_capture;
uint8_t pcemu_keyboard;
void (*key_grab_fn)(int ch);

namespace {

// The US layout of the keys whose character the virtual-key code does not
// give: scan code, unshifted and shifted character.
struct layout_row {
  uint8_t scan;  // 0 ends the table
  char plain;
  char shifted;
};
const layout_row scan_layout[] = {
    {0x29, '`', '~'}, {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'},  {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('},  {0x0B, '0', ')'}, {0x0C, '-', '_'},
    {0x0D, '=', '+'}, {0x1A, '[', '{'}, {0x1B, ']', '}'},  {0x2B, '\\', '|'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x33, ',', '<'}, {0x34, '.', '>'}, {0x35, '/', '?'},  {0, 0, 0},
};

// The deck word of a key record, by deck_focus 0-4.
const char* const deck_words[] = {"down", "up", "right", "master", "downup"};

// 0 to 4 index deck_words; 8 is the tool deck, which deck_key_route handles before record_key
// could use it as an index.
bool focus_takes_keys() { return (deck_focus >= 0 && deck_focus <= 4) || deck_focus == 8; }

// Virtual-key codes of letters and digits equal their upper-case ASCII characters. '+' and '-'
// count because deck_key_route writes them for scan codes 0x0D and 0x0C, and scan 0x34 is the '.'
// key of scan_layout.
bool is_deck_key() {
  const int k = static_cast<unsigned char>(input.key);
  return (k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9') || k == VK_BACK || k == VK_SPACE || k == VK_RETURN ||
         k == '+' || k == '-' || input.keycode == 0x34;
}

// Message 3 to one deck and its effect chain.
void send_deck(int deck) {
  source_call rec;
  rec.input = &input;
  input_svc.slot_call(deck, MSG_INPUT, &rec);
  source_call fx;
  fx.input = &input;
  input_svc.pfx_deck_call(deck, MSG_INPUT, &fx);
}

// Message 3 by deck_focus: one deck, or down then up for 4.
void send_by_focus() {
  if (deck_focus >= 0 && deck_focus <= 3) {
    send_deck(deck_focus);
  } else if (deck_focus == 4) {
    send_deck(0);
    send_deck(1);
  }
}

void send_tool() {
  source_call rec;
  rec.input = &input;
  input_svc.slot_call(DECK_TOOL, MSG_INPUT, &rec);
}

// "key_down" / "key_up" with the deck word, the modifiers held and the key.
void record_key(const char* cmd) {
  // deck_focus must be 0 to 4 here. With focus 1, left Ctrl and the A key the text is
  // "up,lctrl-A"; with Shift as well it is "up,lctrlshift-A", the modifiers run together before
  // one dash.
  const input_state& in = input;
  char key_text[8];
  const int k = static_cast<unsigned char>(in.key);
  if (k == VK_RETURN) std::snprintf(key_text, sizeof key_text, "enter");
  else if (k == VK_SPACE) std::snprintf(key_text, sizeof key_text, "space");
  else std::snprintf(key_text, sizeof key_text, "%c", in.key);
  char args[96];
  std::snprintf(args, sizeof args, "%s,%s%s%s%s%s%s%s", deck_words[deck_focus], in.lctrl ? "lctrl" : "",
                in.rctrl ? "rctrl" : "", in.lalt ? "lalt" : "", in.ralt ? "ralt" : "", in.shift ? "shift" : "",
                (in.ctrl || in.alt || in.shift) ? "-" : "", key_text);
  input_svc.record_add(rec_clock, cmd, args, 1);
}

// Steps common to a press and a release; false when the key is not for
// the decks.
bool deck_key_route(const char* cmd) {
  if (input.keycode == 0x0C) input.key = '-';
  if (input.keycode == 0x0D) input.key = '+';
  if (!focus_takes_keys() || !is_deck_key()) return false;
  if (deck_focus == 8) {
    input_select_channel(&input, -1);
    send_tool();
    return true;
  }
  record_key(cmd);
  input_select_channel(&input, -1);
  send_by_focus();
  return true;
}

// The modifier bytes and mask for one key; true for a shift key.
bool track_modifiers(int vk, bool down) {
  input_state& in = input;
  // The side comes from the extended bit, not from vk: the tests mask off the lowest bit of vk, so
  // VK_LCONTROL and VK_RCONTROL share a branch.
  const bool right = (key_flags & 1) != 0;
  const uint8_t d = down ? 1 : 0;
  if ((vk & ~1) == VK_LCONTROL) {
    in.ctrl = d;
    (right ? in.rctrl : in.lctrl) = d;
    // In the mask 2 stands for either Ctrl, 4 for the left and 8 for the right, hence 6 and 10.
    // Alt is built alike from 0x10, 0x20 and 0x40. Pressing left Ctrl, then Shift gives 6 | 1 = 7.
    if (down) in.mods |= right ? 10 : 6;
    else in.mods = (right ? in.lctrl : in.rctrl) ? 2 : 0;
  } else if (vk == VK_LWIN) {
    in.lwin = d;
    if (down) in.mods |= 0x80;
    else in.mods = 0;
  } else if ((vk & ~1) == VK_LMENU) {
    in.alt = d;
    (right ? in.ralt : in.lalt) = d;
    if (down) {
      in.mods |= right ? 0x50 : 0x30;
    } else if ((right ? in.lalt : in.ralt)) {
      in.mods = 0x10;
    } else {
      in.alt = 0;
      in.mods = 0;
    }
  } else if ((vk & ~1) == VK_LSHIFT) {
    in.shift = d;
    if (down) in.mods |= 1;
    else in.mods = 0;
    return true;
  }
  return false;
}

// The PC-emulator keyboard: a character for the main block, a scan code
// for the rest.
void pcemu_send(int ch) {
  const int scan = input.keycode;
  if ((scan < 0x36 && scan != 0x1D) || scan == 0x39 || scan == 0x4A || scan == 0x4E)
    input_svc.pcemu_key(ch, 0, input.ctrl, input.alt);
  else
    input_svc.pcemu_key(0, scan, input.ctrl, input.alt);
}

void to_overcontrol() {
  if (overcontrol_row == 0) return;
  source_call rec;
  rec.input = &input;  // the global record itself, not a copy
  source_rows[overcontrol_row].entry(MSG_INPUT, &rec);
}

}  // namespace

// Code 'A' without shift gives 0x41 + 0x20 = 0x61, 'a'; scan 0x02 with shift gives '!'. Scan 0
// matches no row, as it ends the table, so a non-letter code is then returned unchanged.
int key_translate(int code, int scan, uint8_t shift) {
  if (code >= 'A' && code <= 'Z') return shift ? code : code + 0x20;
  if (code >= 0x61 && code <= 0x7A) return code;
  for (const layout_row* r = scan_layout; r->scan; ++r)
    if (r->scan == scan) return static_cast<unsigned char>(shift ? r->shifted : r->plain);
  return code;
}

void keyboard_input() {
  key_event keys[KEY_RING];
  int n = 0;
  {
    // The lock covers only the copy, so the pump can refill the ring while the handlers below run,
    // except when the caller already holds it as the set-up loop does.
    std::lock_guard<std::recursive_mutex> l(pump_lock);
    n = winmsg.ring_count;
    std::copy(winmsg.ring, winmsg.ring + n, keys);
    winmsg.ring_count = 0;
  }
  input_state& in = input;
  // Kept across the loop: after one character went to the GUI as event 4, neither that key nor a
  // later one of this batch is sent as event 1.
  bool gui_took_keys = false;
  for (int i = 0; i < n; ++i) {
    const key_event& e = keys[i];
    in.keycode = e.scan;
    key_flags = e.flags;
    int vk = e.vk;
    // This comes before track_modifiers, which then sees an ordinary right Ctrl or right Alt. The
    // replaced right Windows key needs key_flags = 1, or it would count as the left Alt.
    if (mac_keyb) {
      if (vk == VK_RETURN && (key_flags & 1)) {
        vk = VK_RCONTROL;
      } else if (vk == VK_RWIN) {
        vk = VK_RMENU;
        in.keycode = 0;
        key_flags = 1;
      }
    }
    const bool down = e.down != 0;
    in.key = static_cast<char>(vk);
    in.type = down ? 2 : 1;
    // caps_mode changes before the routing below, so with interactive_on set the press that turns
    // it on already goes to the triggers and the one that turns it off does not.
    if (vk == VK_CAPITAL && down) {
      in.caps = !in.caps;
      caps_mode = in.caps;
    }
    const bool shift_entry = track_modifiers(vk, down);
    if (vk == VK_RETURN) in.enter = down;

    if (pcemu_keyboard) {
      // One key a frame reaches the emulator; the rest of the frame's keys
      // are dropped.
      const int ch = key_translate(vk, in.keycode, in.shift);
      // A release or a shift key sends nothing, yet it still uses up the frame.
      if (!shift_entry && down) pcemu_send(ch);
      break;
    }
    if (down && engine_state.load(std::memory_order_acquire) == ENGINE_RUNNING && (gui_text_capture || key_grab_fn)) {
      const int ch = key_translate(vk, in.keycode, in.shift);
      const bool typed = ch == VK_BACK || ch == VK_RETURN || ch == VK_ESCAPE || (ch >= 0x20 && ch <= 0x7F);
      if (typed && interactive_on && !caps_mode) {
        if (key_grab_fn) key_grab_fn(ch);
        if (gui_active) {
          gui_in.event = 4;
          gui_in.text_ch = static_cast<uint8_t>(ch);
          gui_in.scan = static_cast<uint8_t>(in.keycode);
          input_svc.gui_input();
          gui_took_keys = true;
        }
      }
    }
    if (vk == VK_ESCAPE && down && !gui_text_capture && engine_state.load() != ENGINE_QUIT) {
      // This relies on the state values rising towards quit. A failed exchange reloads expected,
      // so the comparison is made again with the fresh state.
      uint8_t expected = engine_state.load();
      const uint8_t next = ini_has("fastquit") ? ENGINE_QUIT : ENGINE_CLOSE_REQUESTED;
      // Never lowers a quit that another thread set meanwhile.
      while (expected < next && !engine_state.compare_exchange_weak(expected, next)) {
      }
    }
    if (engine_state.load() == ENGINE_CLOSE_REQUESTED) {
      if (vk == 'Y') engine_state.store(ENGINE_QUIT);
      else if (vk == 'N') engine_state.store(ENGINE_RUNNING);
    }

    if (interactive_on && !caps_mode) {
      if (engine_state.load() != ENGINE_RUNNING) continue;
      if (!gui_text_capture) {
        if (down) input_key_down();
        else input_key_up();
      }
      if (gui_active && !gui_took_keys) {
        gui_in.alt = in.alt;
        gui_in.ctrl = in.ctrl;
        gui_in.shift = in.shift;
        if (down) {
          gui_in.event = 1;
          gui_in.vkey = static_cast<uint8_t>(in.key);
          gui_in.scan = static_cast<uint8_t>(in.keycode);
          input_svc.gui_input();
        }
      }
    } else {
      input_svc.triggers_check(TRIG_KEY_DOWN, parse_trigger_data);
      to_overcontrol();
      in.type = -1;
    }
  }
}

// A key the tool deck takes ends here. One taken by the other decks, or passed to the hot keys,
// still reaches tempo_keys.
void input_key_down() {
  if (!deck_key_route("key_down")) {
    input_svc.hotkeys();
  } else if (deck_focus == 8) {
    return;
  }
  input_svc.tempo_keys();
}

void input_key_up() { deck_key_route("key_up"); }

void input_send_channel(int channel) {
  if (channel < 3 || channel > 7) return;
  const int slot = channel - 3;
  if (slot < DECK_CHAINS) {
    send_deck(slot);
  } else {
    send_tool();
  }
}

void input_send_focused() {
  input_select_channel(&input, -1);
  if (deck_focus == 8) send_tool();
  else send_by_focus();
}

void rec_mixer_changes() {
  for (mixer_param* row = interp_svc.mixer_params; row && row->name; ++row) {
    // last is brought up to value as each change is recorded, so an unchanged value adds nothing
    // on the next call. Rows without a value pointer are skipped, and a null name ends the table.
    if (!row->value || *row->value == row->last) continue;
    char args[MIXER_PRINT_SIZE + 64];
    mixer_param_text(row, args, sizeof args);
    row->last = *row->value;
    input_svc.record_add(rec_clock, "mixer", args, 1);
  }
}

// Modifiers and caps stay, because they describe keys still held or toggled and outlast a frame.
void input_reset() {
  input_state& in = input;
  in.type = -1;
  in.key = 0;
  in.keycode = 0;
  in.wheel = 0;
  in.enter = 0;
  std::fill(std::begin(in.joy_edge), std::end(in.joy_edge), 0);
}

void keys_reset() {
  caps_mode = 0;
  interactive_on = 0;
  app_switch_on = 0;
  mac_keyb = 0;
  key_flags = 0;
  gui_text_capture = 0;
  pcemu_keyboard = 0;
  key_grab_fn = nullptr;
}
