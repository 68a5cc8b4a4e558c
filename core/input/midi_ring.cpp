/*
 * Passes MIDI messages from the driver's thread to the engine thread without locks. Controller
 * changes queue in a ring: adding moves the write index and taking moves the read index. Notes and
 * Launchpad messages each overwrite a single slot. Both kinds pack their three bytes into one
 * atomic word, so a message is never seen half written.
 */
#include "core/input/midi_ring.h"

midi_cc_ring_block midi_cc_ring;
midi_mailbox midi_note_pending;
midi_mailbox launchpad_pending;

namespace {

constexpr int CC_SLOT_MS = 20;
// Bit 24 lies just above the three bytes of pack, so a freshly packed word is neither taken nor
// pending.
constexpr uint32_t TAKEN = 1u << 24;
constexpr uint32_t PENDING = 1u << 24;

uint32_t pack(uint32_t a, uint32_t b, uint32_t c) { return (a & 0xFF) | (b & 0xFF) << 8 | (c & 0xFF) << 16; }

// The record clock's 20 ms slot; floor division so that a slot never spans 0.
int32_t cc_slot(int32_t t) { return t >= 0 ? t / CC_SLOT_MS : -((-(t + 1)) / CC_SLOT_MS) - 1; }

}  // namespace

int midi_cc_ring_add(int32_t time, uint8_t cc, uint8_t value, uint8_t device) {
  midi_cc_ring_block& r = midi_cc_ring;
  const int32_t w = r.write.load(std::memory_order_relaxed);
  const int32_t rd = r.read.load(std::memory_order_acquire);
  if (rd != w) {
    midi_cc_slot& last = r.ev[w];
    uint32_t old = last.word.load(std::memory_order_acquire);
    if (!(old & TAKEN) && (old & 0xFF) == cc) {
      // Slot 2 covers 40 to 59 ms, so changes at 41 and 58 merge, and the entry keeps the time 41.
      if (cc_slot(last.time) == cc_slot(time)) {
        const uint32_t repl = (old & ~0xFF00u) | uint32_t{value} << 8;
        // Fails when the reader has set TAKEN since the load above; a plain store would put the
        // value into an entry already read.
        if (last.word.compare_exchange_strong(old, repl, std::memory_order_acq_rel)) return 1;
        // Taken meanwhile: the value goes in as a new entry.
      } else if (((old >> 8) & 0xFF) == value) {
        return 0;
      }
    }
  }
  const int32_t next = (w + 1) % MIDI_CC_RING;
  // rd may lag behind the reader, which can only make the ring look fuller, so no waiting entry is
  // overwritten.
  if (next == rd) {
    r.dropped.fetch_add(1, std::memory_order_relaxed);
    return -1;
  }
  r.ev[next].time = time;
  r.ev[next].word.store(pack(cc, value, device), std::memory_order_relaxed);
  // The release publishes the time and word written above to the reader's acquire of this index.
  r.write.store(next, std::memory_order_release);
  return 1;
}

int midi_cc_ring_take(midi_cc_event* out) {
  midi_cc_ring_block& r = midi_cc_ring;
  const int32_t rd = r.read.load(std::memory_order_relaxed);
  if (rd == r.write.load(std::memory_order_acquire)) return 0;
  const int32_t i = (rd + 1) % MIDI_CC_RING;
  midi_cc_slot& e = r.ev[i];
  out->time = e.time;
  // Marks and reads in one step: a replacement either came earlier and is returned here, or fails
  // and becomes a new entry.
  const uint32_t word = e.word.fetch_or(TAKEN, std::memory_order_acq_rel);
  out->cc = static_cast<uint8_t>(word);
  out->value = static_cast<uint8_t>(word >> 8);
  out->device = static_cast<uint8_t>(word >> 16);
  // Opens the place of the previous take; place i becomes the free one and stays unwritten until
  // the next take.
  r.read.store(i, std::memory_order_release);
  return 1;
}

void midi_cc_ring_discard() {
  midi_cc_ring_block& r = midi_cc_ring;
  midi_cc_event e;
  while (midi_cc_ring_take(&e)) {
  }
  r.dropped.store(0, std::memory_order_relaxed);
}

void midi_post_note(int status, int note, int velocity) {
  if (velocity == 0) return;
  // pack(0x90, 60, 100) gives 0x643C90, stored as 0x1643C90.
  midi_note_pending.word.store(pack(status, note, velocity) | PENDING, std::memory_order_release);
}

void launchpad_post_input(int status, int data1, int data2) {
  launchpad_pending.word.store(pack(status, data1, data2) | PENDING, std::memory_order_release);
}

int midi_mailbox_take(midi_mailbox* box, int* status, int* data1, int* data2) {
  const uint32_t word = box->word.exchange(0, std::memory_order_acq_rel);
  if (!(word & PENDING)) return 0;
  *status = static_cast<int>(word & 0xFF);
  *data1 = static_cast<int>((word >> 8) & 0xFF);
  *data2 = static_cast<int>((word >> 16) & 0xFF);
  return 1;
}

void midi_ring_reset() {
  midi_cc_ring_block& r = midi_cc_ring;
  for (midi_cc_slot& e : r.ev) {
    e.time = 0;
    e.word.store(0, std::memory_order_relaxed);
  }
  r.write.store(0, std::memory_order_relaxed);
  r.read.store(0, std::memory_order_relaxed);
  r.dropped.store(0, std::memory_order_relaxed);
  midi_note_pending.word.store(0, std::memory_order_relaxed);
  launchpad_pending.word.store(0, std::memory_order_relaxed);
}
