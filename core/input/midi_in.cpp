/*
 * Takes packed MIDI messages and sorts them by device and status byte. Start, tick and stop from
 * the clock device adjust tempo_clock and the timeline and go no further; Launchpad messages and
 * notes are passed on through input_svc. A controller message enters the ring first and, once
 * accepted, also goes onto the end of the display lines and the event log, and into the GUI input
 * record while the GUI is active.
 */
#include "core/input/midi_in.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/runstate.h"
#include "core/config/engine_settings.h"
#include "core/config/ini.h"
#include "core/input/gui_shared.h"
#include "core/input/midi_ports.h"
#include "core/input/midi_ring.h"
#include "core/input/services.h"
#include "core/startup/clock.h"
#include "core/time/tempo.h"
#include "plat/timer.h"

midi_in_block midi_in = {1, 0, 0, {}, {}, {}, 0, 0, 0};

namespace {

void midi_clock(uint8_t status) {
  tempo_state& t = tempo_clock;
  const auto now = static_cast<int32_t>(timer_ms());
  switch (status) {
    case 0xFA:
      t.beat_start_ms = now;
      t.tick = 0;
      t.tick_count = 0;
      if (engine_settings.timeline_midi_start) {
        input_svc.timeline_stop();
        input_svc.timeline_start();
      }
      break;
    case 0xF8:
      t.tick_count = (t.tick_count + 1) % TEMPO_CYCLE_TICKS;
      t.tick += 1;
      // A beat of 500 ms gives 60000 / 500 = 120 bpm. If no time has passed the division is
      // skipped and tick keeps counting, so a later tick closes the beat.
      if (t.tick >= TEMPO_TICKS_PER_BEAT && now != t.beat_start_ms) {
        // A beat of zero measured tempo would leave a zero bpm behind, which
        // the internal clock later divides by: at least 1.
        t.bpm = std::clamp(60000 / (now - t.beat_start_ms), 1, 999);
        t.tick = 0;
        t.beat_start_ms = now;
      }
      break;
    case 0xFC:
      if (engine_settings.timeline_midi_start) input_svc.timeline_stop();
      break;
    default:
      break;
  }
}

void show_event(int device, uint8_t cc, uint8_t value) {
  midi_in_block& m = midi_in;
  char name[MIDI_TEXT];
  const char* mapped = input_svc.midi_cc_mapping_name(cc, device);
  if (mapped) std::snprintf(name, sizeof name, "%s", mapped);
  else std::snprintf(name, sizeof name, "cc %d (%x)", cc, cc);
  // memmove, because source and target overlap; the lines move one place up and the last is free
  // for the new entry.
  std::memmove(m.display_name[0], m.display_name[1], sizeof m.display_name[0] * (MIDI_DISPLAY_LINES - 1));
  std::memmove(&m.display_value[0], &m.display_value[1], sizeof m.display_value[0] * (MIDI_DISPLAY_LINES - 1));
  std::snprintf(m.display_name[MIDI_DISPLAY_LINES - 1], MIDI_TEXT, "%s", name);
  m.display_value[MIDI_DISPLAY_LINES - 1] = value;
  // At 75 entries the oldest is dropped and the count falls to 74, so the append below stays
  // inside the array.
  if (m.log_count == MIDI_LOG_ENTRIES) {
    std::memmove(&m.log[0], &m.log[1], sizeof m.log[0] * (MIDI_LOG_ENTRIES - 1));
    m.log_count -= 1;
  }
  midi_log_entry& e = m.log[m.log_count++];
  std::snprintf(e.text, sizeof e.text, "%s", name);
  e.cc = cc;
  e.value = value;
  e.device = device;
  e.time = rec_clock_load();
  e.translation[0] = 0;
  m.last_event_ms = e.time;
  m.msg_count += 1;
}

}  // namespace

void midi_in_handler(int device, uint32_t msg) {
  midi_in_block& m = midi_in;
  if (!m.input_on || !ini_has("interactive")) {
    m.input_on = 0;
    return;
  }
  // A packed 0x6407B0 gives status 0xB0, controller 7 and value 100; the 0x7F mask keeps both data
  // values within 0 to 127.
  const auto status = static_cast<uint8_t>(msg & 0xFF);
  const auto d1 = static_cast<uint8_t>((msg >> 8) & 0x7F);
  const auto d2 = static_cast<uint8_t>((msg >> 16) & 0x7F);
  // Tested ahead of the 0xF0 check, which would drop these status bytes.
  if (device == midi_clock_device && tempo_clock.bpm_sync == 1 && engine_in_loop.load(std::memory_order_acquire) &&
      (status == 0xFA || status == 0xF8 || status == 0xFC)) {
    midi_clock(status);
    return;
  }
  if (status >= 0xF0) return;
  if (device == launchpad_in_device) {
    input_svc.launchpad_post_input(status, d1, d2);
    return;
  }
  if ((status & 0xF0) == 0x90) {
    input_svc.midi_post_note(status, d1, d2);
    return;
  }
  if ((status & 0xF0) != 0xB0) return;
  if (midi_cc_ring_add(rec_clock_load(), d1, d2, static_cast<uint8_t>(device)) <= 0) return;
  if (gui_active) {
    gui_in.event = 5;
    gui_in.midi_cc = d1;
    gui_in.midi_value = d2;
  }
  show_event(device, d1, d2);
}

void midi_in_close() {
  midi_ports_close_inputs();
  midi_in.open_count = 0;
  midi_in.open = 0;
}

void midi_in_reset() { midi_in = midi_in_block{1, 0, 0, {}, {}, {}, 0, 0, 0}; }
