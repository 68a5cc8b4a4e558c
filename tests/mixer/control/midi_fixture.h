#pragma once
// Shared by the MIDI tests: the fake MIDI backend, a clean mapper, launcher
// and mixer block, and fakes that record what the mapper hands on.
#include <string>
#include <vector>

#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/input/midi_in.h"
#include "core/input/midi_ports.h"
#include "mixer/control/launcher.h"
#include "mixer/control/midi_map.h"
#include "mixer/mixer.h"
#include "plat/midi.h"
#include "posteffects/posteffects.h"
#include "tests/mixer/control/control_fixture.h"

struct midi_calls {
  std::vector<std::string> records;  // "cmd args"
  std::vector<std::string> calls;    // "slot k", "pfx k", "focused", "note n"
};
inline midi_calls midi_seen;

class MidiTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    midi_clean();
    ini_add_line("interactive");
  }
  void TearDown() override {
    midi_clean();
    ControlTest::TearDown();
  }
  static void midi_clean() {
    midi_ports_reset();
    midi_fake_reset();
    midi_api = &midi_fake;
    midi_mapper_reset();
    midi_in_reset();
    launcher_reset();
    launchpad_redraw_pending = 0;
    mixer = mixer_state{};
    midi_seen = midi_calls{};
    for (combo_entry& c : pfx.combo_table) c.used = 0;
    midi_map_svc.record_add = [](int32_t, const char* cmd, const char* args, uint8_t done) {
      midi_seen.records.push_back(std::string(cmd) + " " + args + (done ? "" : " (not done)"));
    };
    midi_map_svc.slot_call = [](int slot, uint8_t, source_call*) {
      midi_seen.calls.push_back("slot " + std::to_string(slot));
    };
    midi_map_svc.pfx_deck_call = [](int deck, uint8_t, source_call*) {
      midi_seen.calls.push_back("pfx " + std::to_string(deck));
    };
    midi_map_svc.input_send_focused = [] { midi_seen.calls.push_back("focused"); };
    midi_map_svc.preset_note_input = [](uint8_t n) { midi_seen.calls.push_back("note " + std::to_string(n)); };
    launcher_svc.pfx_deck_call = [](int deck, uint8_t msg, source_call*) {
      midi_seen.calls.push_back("pfx " + std::to_string(deck) + " msg " + std::to_string(msg));
    };
    launcher_svc.timeline_rec_note = [](const char* name) {
      midi_seen.calls.push_back(std::string("timeline ") + (name ? name : "-"));
    };
  }
  // Configuration lines, then the mapper's start-up.
  static void init(std::initializer_list<const char*> lines) {
    for (const char* l : lines) ini_add_line(l);
    midi_mapper_init();
  }
  // One controller event through the fake port 0 and the frame's intake.
  static void cc(int controller, int value) {
    midi_fake_inject(0, {0xB0, static_cast<uint8_t>(controller), static_cast<uint8_t>(value)});
    midi_input();
  }
};
