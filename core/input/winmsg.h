#pragma once
// Window procedures, the queued-message list and the key ring. The
// procedures run in the shell owner's pump (under pump_lock) and only set
// flags and append messages; the keyboard hook writes every key into the
// ring. Once per frame the engine thread takes both out under pump_lock and
// handles the copies after releasing it: display_state_change for the
// messages (raw mouse, focus loss and re-activation), keyboard_input for
// the keys.
#include <atomic>
#include <cstdint>

struct shell_msg;

struct queued_msg {
  void* window;
  uint32_t message;
  uint32_t wparam;
  int32_t lparam;
};

struct key_event {
  uint8_t down;   // 1 press, 0 release
  uint8_t scan;   // low byte of the scan code
  uint8_t flags;  // hook flags & 0x0F (bit 0 extended key)
  uint8_t vk;     // virtual-key code
};

// The raw mouse of the last window messages, read by the pointer routing.
struct mouse_raw_record {
  int32_t x;  // client coordinates
  int32_t y;
  int32_t wheel;  // steps of the last wheel message (delta / 120 toward zero)
  int32_t left;   // 1 pressed
  int32_t right;
  int32_t middle;
};

constexpr int QUEUED_MSGS = 1024;
constexpr int KEY_RING = 128;

struct winmsg_block {
  queued_msg queue[QUEUED_MSGS];
  int32_t queue_count;
  key_event ring[KEY_RING];
  int32_t ring_count;
  int32_t last_activation_ms;  // rec_clock of the last activation or focus gain
  uint8_t esc_abort_count;     // Escapes seen during the start-up
};
extern winmsg_block winmsg;
extern mouse_raw_record mouse_raw;

// Bytes the main thread writes and the engine thread reads.
extern std::atomic<uint8_t> displays_suspended;  // gui-role displays released after a focus loss
extern std::atomic<int32_t> last_hook_vk;        // the last key the hook saw
extern std::atomic<int32_t> last_hook_scan;
// Frames during which the GUI repaints its whole background.
extern uint8_t gui_repaint_frames;

// The low-level keyboard record the hook gets.
struct key_hook_event {
  uint32_t vk;
  uint32_t scan;
  uint32_t flags;  // bit 0 extended, bit 5 Alt held, bit 7 released
};

// Free entries of the queue (the pumps dispatch while it is above 0).
int queued_msg_room();
// Appends when the queue has room; a full queue drops the message.
void queued_msg_add(void* window, uint32_t message, uint32_t wparam, int32_t lparam);

// The shell owner's dispatch (under pump_lock): waiting events go to the
// procedures while the queue has room; the rest wait in the system's queue
// for the next turn. Returns how many were dispatched.
int queued_msgs_pump();

// The procedure of the output window, the windowed engine GUI and the tray
// window; the procedure of the set-up screen's window.
void output_wndproc(const shell_msg& m);
void gui_wndproc(const shell_msg& m);

// The keyboard hook: 1 when the key is kept from other programs, 0 when
// passed on. A code other than 0 is passed on untouched.
int keyboard_hook(int code, uint32_t wparam, const key_hook_event& ev);
// The shell's key hook: a WM_KEYDOWN / WM_KEYUP message into keyboard_hook.
void keyboard_hook_msg(const shell_msg& m);

// Takes the queued messages out (copies them and empties the queue) under
// pump_lock; returns how many.
int queued_msgs_take(queued_msg* out);
// Takes the queue out and hands each message to display_state_change.
void queued_msgs_drain();
// One queued message: raw mouse, focus loss and re-activation. Returns 0.
int display_state_change(void* window, uint32_t message, uint32_t wparam, int32_t lparam);
// After a focus change: cursor, modifier keys, and after a suspension the
// capture and the windowed GUI's focus.
void input_restore();

// Empty queue and ring, flags at their start values (tests).
void winmsg_reset();
