#pragma once
// The hand-over between the MIDI driver's thread and the engine thread: the
// controller ring and the pending note and Launchpad slots. The driver's
// thread only writes them, the engine thread's MIDI processing only takes
// from them; no lock is held on either side.
#include <atomic>
#include <cstdint>

constexpr int MIDI_CC_RING = 1024;

// One controller change as the mapper takes it.
struct midi_cc_event {
  int32_t time;  // record clock when it arrived
  uint8_t cc;
  uint8_t value;
  uint8_t device;
};

// An entry keeps controller, value and device in one word so that the
// handler can still replace the value of the newest waiting entry while the
// reader takes entries whole: the reader marks a word taken as it takes it,
// and a replacement only lands on a word not yet taken.
struct midi_cc_slot {
  int32_t time;  // written before the entry is published, never after
  std::atomic<uint32_t> word;  // cc | value << 8 | device << 16 | taken << 24
};

// The ring is empty when the indices are equal; the newest entry sits at
// `write`, the next to take at read + 1. One place always stays free, so
// 1,023 entries can wait.
struct midi_cc_ring_block {
  midi_cc_slot ev[MIDI_CC_RING];
  std::atomic<int32_t> write;
  std::atomic<int32_t> read;
  std::atomic<uint32_t> dropped;  // events refused because the ring was full
};
extern midi_cc_ring_block midi_cc_ring;

// Driver's thread. While entries wait, the newest decides: the same
// controller in the same 20 ms slot of the clock takes the new value; the
// same controller with the same value is dropped (0). Otherwise a new entry
// (1), or, when the ring is full, nothing and the drop is counted (-1).
int midi_cc_ring_add(int32_t time, uint8_t cc, uint8_t value, uint8_t device);
// Engine thread: the oldest waiting entry into *out (1), or 0 when empty.
int midi_cc_ring_take(midi_cc_event* out);
// Engine thread: forget every waiting entry.
void midi_cc_ring_discard();

// A pending message: one slot that a newer message replaces.
struct midi_mailbox {
  std::atomic<uint32_t> word;  // status | data1 << 8 | data2 << 16 | pending << 24
};
extern midi_mailbox midi_note_pending;
extern midi_mailbox launchpad_pending;

// Driver's thread: store a note-on or a Launchpad message for the next frame.
// A note-on of velocity 0 is a release and is not handed on.
void midi_post_note(int status, int note, int velocity);
void launchpad_post_input(int status, int data1, int data2);
// Engine thread: takes the pending message (1) and clears the slot.
int midi_mailbox_take(midi_mailbox* box, int* status, int* data1, int* data2);

// Both sides back to empty (tests; no thread may be using them).
void midi_ring_reset();
