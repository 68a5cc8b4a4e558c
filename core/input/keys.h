#pragma once
// Keyboard routing on the input record: the frame's keys taken from the
// key ring, the modifier bytes, the quit question, text entry, the routing
// to the GUI, the focused decks, the keyboard triggers or the overcontrol
// module, the PC-emulator keyboard; delivery of an event to decks; the
// recording of mixer changes; the end-of-frame clearing of the event.
// Engine thread (or the set-up loop) only.
#include <cstdint>

extern uint8_t caps_mode;       // copy of the record's caps: keys go to the triggers
extern uint8_t interactive_on;  // "interactive": keys reach the decks
extern uint8_t app_switch_on;   // "app_switch_on": the system's switch keys pass
extern uint8_t mac_keyb;        // "mac_keyb": Mac keyboard translation
extern int32_t key_flags;       // hook flags of the key being handled (bit 0 extended)
extern uint8_t gui_text_capture;  // a GUI text field takes typing
extern uint8_t pcemu_keyboard;    // the PC emulator owns the keyboard
// Set by the hot keys while they collect typed text; null otherwise.
extern void (*key_grab_fn)(int ch);

// Takes the ring's keys out under pump_lock and handles each.
void keyboard_input();
// The key of the record, pressed or released: recorded and delivered to the
// focused deck(s); a press no deck takes goes to the hot keys.
void input_key_down();
void input_key_up();
// Message 3 to the deck of a pointer channel (3-7); other channels nothing.
void input_send_channel(int channel);
// Message 3 to the focused deck(s), the view channel selected.
void input_send_focused();
// Records every mixer parameter whose value changed since it was recorded.
void rec_mixer_changes();
// Clears the event fields of the frame.
void input_reset();
// The character of a key for text entry: letters by shift, the US layout's
// punctuation by scan code, other codes as they are.
int key_translate(int code, int scan, uint8_t shift);

// Switches and hooks back to zero (tests).
void keys_reset();
