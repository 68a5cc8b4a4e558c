#pragma once
// Every input module at its start values, the neighbours replaced by fakes
// that note their calls in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/engine_settings.h"
#include "core/config/ini.h"
#include "core/config/process.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/display/display.h"
#include "core/input/gui_host.h"
#include "core/input/gui_shared.h"
#include "core/input/keys.h"
#include "core/input/midi_in.h"
#include "core/input/midi_ports.h"
#include "core/input/midi_ring.h"
#include "core/input/pointer.h"
#include "core/input/services.h"
#include "core/input/winmsg.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "core/time/tempo.h"
#include "gfx/picture.h"
#include "plat/shell.h"

namespace fakes {

inline std::vector<std::string> calls;
inline void note(const std::string& s) { calls.push_back(s); }
inline std::string joined() {
  std::string out;
  for (const std::string& c : calls) out += (out.empty() ? "" : "|") + c;
  return out;
}
inline std::vector<std::string> records;  // "cmd args"

inline void bind() {
  input_services& s = input_svc;
  s.slot_call = [](int slot, uint8_t msg, source_call* rec) {
    note("slot " + std::to_string(slot) + "," + std::to_string(msg) + (rec->input == &input ? ",global" : ""));
  };
  s.pfx_deck_call = [](int deck, uint8_t msg, source_call*) {
    note("pfx " + std::to_string(deck) + "," + std::to_string(msg));
  };
  s.triggers_check = [](uint8_t kind, trigger_check_fn) { note("triggers " + std::to_string(kind)); };
  s.tempo_keys = [] { note("tempo_keys"); };
  s.record_add = [](int32_t, const char* cmd, const char* args, uint8_t) {
    records.push_back(std::string(cmd) + " " + args);
  };
  s.timeline_start = [] { note("timeline_start"); };
  s.timeline_stop = [] { note("timeline_stop"); };
  s.hotkeys = [] { note("hotkeys"); };
  s.preset_drop = [](const char* p) { note(std::string("drop ") + p); };
  s.fader_mode_input_select = [](int ch) { note("fader_select " + std::to_string(ch)); };
  s.midi_post_note = [](int st, int n, int v) {
    note("note " + std::to_string(st) + "," + std::to_string(n) + "," + std::to_string(v));
  };
  s.launchpad_post_input = [](int st, int a, int b) {
    note("launchpad " + std::to_string(st) + "," + std::to_string(a) + "," + std::to_string(b));
  };
  s.midi_cc_mapping_name = [](int, int) -> const char* { return nullptr; };
  s.pcemu_key = [](int ch, int scan, int ctrl, int alt) {
    note("pcemu " + std::to_string(ch) + "," + std::to_string(scan) + "," + std::to_string(ctrl) + "," +
         std::to_string(alt));
  };
  s.gui_input = [] {
    note("gui_input " + std::to_string(gui_in.event) + (gui_in.event == 4 ? "," + std::to_string(gui_in.text_ch) : ""));
  };
  s.gui_render = [](uint32_t*, int32_t pitch) { note("gui_render " + std::to_string(pitch)); };
  s.gui_setup_init = [] { note("gui_setup_init"); };
  s.gui_pointer_set = [](int32_t x, int32_t y) { note("pointer " + std::to_string(x) + "," + std::to_string(y)); };
  s.splash_close_now = [] { note("splash_close_now"); };
  s.displays_release_all = [] { note("displays_release_all"); };
  s.display_release = [](int d) { note("display_release " + std::to_string(d)); };
  s.displays_recreate = [] { note("displays_recreate"); };
  s.output_recreate = [] { note("output_recreate"); };
  s.process_exit = [](int code) { note("exit " + std::to_string(code)); };
}

}  // namespace fakes

class input_test : public ::testing::Test {
 protected:
  void SetUp() override {
    runstate_reset();
    ini_reset();
    engine_settings = engine_settings_block{};
    decks_reset();
    input_state_reset();
    winmsg_reset();
    keys_reset();
    pointer_reset();
    midi_in_reset();
    gui_host_reset();
    tempo_module_reset();
    control_reset();
    clock_vars_reset();
    gui_in = gui_input_record{};
    gui_initialised = 0;
    gui_shift = 0;
    menu_open = structure_open = about_open = 0;
    displays_ready = 0;
    midi_ring_reset();
    gfx_frame_width = 1280;
    gfx_frame_height = 720;
    gui_width = 1280;
    gui_height = 720;
    fakes::calls.clear();
    fakes::records.clear();
    fakes::bind();
  }
  void TearDown() override {
    if (shell_is_open()) shell_close();
    shell_fake_reset();
    input_services_reset();
    gui_host_reset();
    log_set_observer(nullptr);
  }

  // A key through the keyboard hook, as the shell hands it on.
  static void key(uint32_t vk, uint32_t scan, bool down, uint32_t flags = 0) {
    keyboard_hook(0, 0, key_hook_event{vk, scan, flags | (down ? 0u : uint32_t{KEYF_UP})});
  }
  // Pressed and released.
  static void tap(uint32_t vk, uint32_t scan, uint32_t flags = 0) {
    key(vk, scan, true, flags);
    key(vk, scan, false, flags);
  }
};
