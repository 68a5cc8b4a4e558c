#pragma once
// Shared by the interpreter tests: a small registry of recording sources, a
// recording post-effects handler, a recording binding and a small mixer
// parameter table, over the clean start of the command-language tests. The
// binding records what reaches the mixer, so the interpreter's tests link
// the interpreter alone; the host's tests drive the same commands into the
// mixer's own tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/runstate.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/interp.h"
#include "core/startup/control.h"
#include "gfx/gl/shader_state.h"
#include "mixer/state.h"
#include "tests/core/decks/decks_fakes.h"
#include "tests/core/script/script_fixture.h"

namespace interp_test {

constexpr int FX = -1;  // `who` of the post-effects handler

// One message as a module saw it, with the input copy it was given.
struct seen {
  int who;  // registry row or FX
  int msg;
  int slot;
  std::string line;
  int type;
  int key;
  int keycode;
  int ctrl, lctrl, rctrl, alt, lalt, ralt, shift;
  int x, y, left, right, wheel, middle;
  uint32_t state_word;  // first word of the block handed in, after the call
};
inline std::vector<seen> seen_calls;
inline std::vector<std::string> services;  // binding calls, as text

inline seen observe(int who, uint8_t msg, source_call* rec) {
  seen s{};
  s.who = who;
  s.msg = msg;
  s.slot = rec->slot;
  s.line = rec->line ? rec->line : "";
  if (const input_state* in = rec->input) {
    s.type = in->type;
    s.key = static_cast<unsigned char>(in->key);
    s.keycode = in->keycode;
    s.ctrl = in->ctrl, s.lctrl = in->lctrl, s.rctrl = in->rctrl;
    s.alt = in->alt, s.lalt = in->lalt, s.ralt = in->ralt, s.shift = in->shift;
    s.x = in->x, s.y = in->y, s.left = in->left, s.right = in->right;
    s.wheel = in->wheel, s.middle = in->middle;
  }
  return s;
}

// Template state of every source: the word 500; message 6 raises the slot's
// copy, so a fresh copy shows again as 500.
inline uint32_t templ[4][4] = {{500}, {500}, {500}, {500}};

template <int N>
void source(uint8_t msg, source_call* rec) {
  if (msg == MSG_APPLY_LINE && rec->state) ++*static_cast<uint32_t*>(rec->state);
  seen s = observe(N, msg, rec);
  if (rec->state) std::memcpy(&s.state_word, rec->state, 4);
  seen_calls.push_back(s);
  rec->state_size = 16;
  rec->default_state = templ[N];
}

inline void fx(uint8_t msg, source_call* rec) {
  seen_calls.push_back(observe(FX, msg, rec));
  rec->state_size = 8;
  rec->default_state = nullptr;
}

// Rows: two sources that load, one left off, one set to init-only after
// loading.
constexpr int NOISE = 0, PICWAVE = 1, OFFROW = 2, ONCE = 3;
inline source_row rows[] = {
    {source<0>, "noise", "noise", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {source<1>, "picwave", "picwave", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {source<2>, "offrow", "offrow", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {source<3>, "once", "once", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
};

// A small parameter table: a fade, a switch, a direction, the time
// distortion type and a row with a parse converter.
struct test_values {
  int32_t cross_fade, fader_invert, fader_rotate_dir, time_distort_type, fader_map;
};
inline test_values values;
inline int32_t map_of(const char* text, int32_t, int32_t) { return text[0] == 'w' ? 7 : 1; }
inline mixer_param params[] = {
    {"cross_fade", &values.cross_fade, -1, 0, 255, nullptr, nullptr},
    {"fader_invert", &values.fader_invert, -1, 0, 1, nullptr, nullptr},
    {"fader_rotate_dir", &values.fader_rotate_dir, -1, -1, 1, nullptr, nullptr},
    {"time_distort_type", &values.time_distort_type, -1, 0, 3, nullptr, nullptr},
    {"fader_map", &values.fader_map, -1, 0, 255, map_of, nullptr},
    {nullptr, nullptr, -1, 0, 0, nullptr, nullptr},
};

inline uint8_t gui_shown;
inline int32_t pfx_refresh;
inline int32_t snap_notice;
inline int32_t map_controller_answer;
inline std::string mods_text() {
  return std::to_string(input.ctrl) + std::to_string(input.lctrl) + std::to_string(input.rctrl) +
         std::to_string(input.alt) + std::to_string(input.lalt) + std::to_string(input.ralt) +
         std::to_string(input.shift);
}

// A start other than the frame's own, which the effect takes unless told.
inline std::string started_at(int32_t start) {
  return start < 0 || start == rec_clock ? "" : " @" + std::to_string(start);
}

inline void fill_binding() {
  interp_svc.mixer_params = params;
  interp_svc.fader_set_mode = [](const char* n) { services.push_back(std::string("fader1 ") + n); };
  interp_svc.fader2_set_mode = [](const char* n) { services.push_back(std::string("fader2 ") + n); };
  interp_svc.fader3_set_mode = [](const char* n) { services.push_back(std::string("fader3 ") + n); };
  interp_svc.blur_select = [](const char* n) { services.push_back(std::string("blur ") + n); };
  // A one-shot effect that starts at a given time (a record played late)
  // says where: " @ms".
  interp_svc.scene_fade = [](const char* n, int32_t ms, const char* p, int32_t start) {
    services.push_back("fade " + std::string(n) + " " + std::to_string(ms) + " " + p + started_at(start));
  };
  interp_svc.overlay_start = [](const char* n, const fx_overlay_envelope& e, const char* p) {
    services.push_back("overlay " + std::string(n) + " " + std::to_string(e.fade_in_ms) + "-" +
                       std::to_string(e.hold_ms) + "-" + std::to_string(e.fade_out_ms) + " " +
                       std::to_string(e.level_start) + "-" + std::to_string(e.level_peak) + " " + p +
                       started_at(e.start_ms));
  };
  interp_svc.overlay_switch = [](const char* n, int32_t how) {
    services.push_back("overlay_switch " + std::string(n) + " " + std::to_string(how));
  };
  interp_svc.preset_command = [](const char* n) { services.push_back(std::string("preset ") + n); };
  interp_svc.shader_command = [](source_call* c) { services.push_back(std::string("shader ") + c->line); };
  interp_svc.midi_map_controller = [](const char* n) {
    services.push_back(std::string("map ") + n);
    return map_controller_answer;
  };
  interp_svc.midi_controller_event = [](int32_t c, int32_t v) {
    services.push_back("midi " + std::to_string(c) + " " + std::to_string(v) + " " + mods_text());
  };
  interp_svc.src_tavrel = [](uint8_t msg, source_call*) { services.push_back("tavrel " + std::to_string(msg)); };
  interp_svc.combo_command = [](source_call* c) {
    services.push_back("combo " + std::to_string(c->slot) + " " + c->line);
  };
  interp_svc.triggers_check = [](uint8_t kind, trigger_check_fn fn) {
    services.push_back("triggers " + std::to_string(kind) + (fn ? " parse" : " none"));
  };
  interp_svc.parse_trigger_data = [](trigger_entry*) -> uint8_t { return 0; };
  interp_svc.music_stop = [](int32_t slot) { services.push_back("music_stop " + std::to_string(slot)); };
  interp_svc.gui_shown = &gui_shown;
  interp_svc.pfx_refresh = &pfx_refresh;
  interp_svc.snap_notice = &snap_notice;
}

// Messages one party got, as "who msg slot".
inline std::vector<std::string> trace() {
  std::vector<std::string> out;
  for (const seen& s : seen_calls)
    out.push_back((s.who == FX ? std::string("fx") : std::string(rows[s.who].name)) + " " +
                  std::to_string(s.msg) + " " + std::to_string(s.slot));
  return out;
}

class InterpTest : public PackScriptTest {
 protected:
  void SetUp() override {
    PackScriptTest::SetUp();
    fakes::reset();
    source_rows = rows;
    deck_svc.posteffects_handler = fx;
    for (source_row& r : rows) {
      if (!r.entry) break;
      r.state = SOURCE_OFF;
      r.default_state = nullptr;
      r.state_size = 0;
    }
    for (const char* key : {"source_noise", "source_picwave", "source_once"}) ini_add_line(key);
    sources_init();
    posteffects_start();
    rows[ONCE].state = SOURCE_INIT_ONLY;
    interp_reset();
    control_reset();
    runstate_reset();
    fill_binding();
    values = {100, 0, 1, 0, 0};
    for (mixer_param* p = params; p->name; ++p) p->last = -1;
    std::memset(&mixer, 0, sizeof mixer);
    xf_request = xf_request_state{};
    master_last = logo_screen_on = 0;
    shader_mix_state.on = 0;
    gui_shown = 0;
    pfx_refresh = snap_notice = 0;
    map_controller_answer = -1;
    seen_calls.clear();
    services.clear();
    fakes::events.clear();
  }
  void TearDown() override {
    interp_reset();
    control_reset();
    runstate_reset();
    fakes::restore();
    PackScriptTest::TearDown();
  }
};

}  // namespace interp_test
