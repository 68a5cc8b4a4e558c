/*
 * The service table engine_svc is the seam between the engine and its tests. install() fills it
 * with small lambdas that append their names to one mutex-guarded list, and tests read that list
 * back through only(). use_engine_modules() then puts real functions over some of those entries,
 * so it has to run after install(). The engine_test fixture brings global state to a known start
 * before and after each test, since the modules under test keep their state in globals that
 * outlive a test.
 */
#pragma once
// Test fixture for the start-up modules: every neighbour of the engine is a
// fake that records its call by name, the timer is fake, and the frames are
// small.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/script/cmdline.h"
#include "core/script/player.h"
#include "core/script/records.h"
#include "core/startup/engine.h"
#include "core/startup/services.h"
#include "core/startup/startup.h"
#include "core/startup/timing.h"
#include "core/time/tempo.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "plat/timer.h"
#include "sources/production/sources.h"

namespace fakes {

// A function-local static in an inline function is one object for the whole program, so all test
// sources that include this header share the same lock and list.
inline std::mutex& mu() {
  static std::mutex m;
  return m;
}
// Returns the list itself without locking. note(), calls() and clear() take mu() around their use
// of it, and new code that touches the list must do the same.
inline std::vector<std::string>& log() {
  static std::vector<std::string> v;
  return v;
}
// Locks for each entry, so services called from several threads can't corrupt the list. The mutex
// isn't recursive: calling note() while holding mu() would deadlock.
inline void note(const std::string& s) {
  std::lock_guard<std::mutex> l(mu());
  log().push_back(s);
}
// Copies the list under the lock, so a test can walk the result while other threads go on
// recording.
inline std::vector<std::string> calls() {
  std::lock_guard<std::mutex> l(mu());
  return log();
}
inline void clear() {
  std::lock_guard<std::mutex> l(mu());
  log().clear();
}
// The recorded calls that are in `names`, in order.
inline std::vector<std::string> only(const std::vector<std::string>& names) {
  // Entries are compared as whole strings. A fake that records arguments has to be asked for with
  // them: "render 0" matches, plain "render" doesn't.
  std::vector<std::string> out;
  for (const auto& c : calls())
    if (std::find(names.begin(), names.end(), c) != names.end()) out.push_back(c);
  return out;
}

// What the gl_output_init and music_open fakes return. The lambdas read these variables at call
// time, so a test may change them after install().
inline int32_t gl_result = 0;
inline int32_t music_result = 0;
inline uint32_t fake_now = 0;  // the limiter's timer: each read advances it by one
inline unsigned processors = 8;

// Builds a lambda without captures, which converts to a plain function pointer as the table needs.
// #name turns the service's name into the recorded text.
#define LV_FAKE0(name) [] { fakes::note(#name); }

// Every service records its name; the timer of the limiter counts reads.
inline void install() {
  // Works on the live table, not on a copy. Entries not assigned below, such as records_load and
  // records_save, keep what they held before.
  engine_services& s = engine_svc;
  s.gl_output_init = [](int32_t, int32_t) {
    note("gl_output_init");
    return gl_result;
  };
  s.gl_present = [](int32_t src, int32_t, uint32_t*, uint8_t) { note("gl_present " + std::to_string(src)); };
  s.gl_output_close = LV_FAKE0(gl_output_close);
  s.gl_readback_frame = [](uint32_t*) { note("gl_readback_frame"); };
  s.gl_stage_prime = [] { note("gl_stage_prime"); };
  s.gfxlib_init = LV_FAKE0(gfxlib_init);
  s.ft_init = LV_FAKE0(ft_init);
  s.splash_show = LV_FAKE0(splash_show);
  s.splash_close = LV_FAKE0(splash_close);
  s.displays_init = [] {
    note("displays_init");
    // The braces give the lambda the return type int32_t, which has to match the table's function
    // pointer.
    return int32_t{0};
  };
  s.displays_present = LV_FAKE0(displays_present);
  s.displays_prime = LV_FAKE0(displays_prime);
  s.displays_release = LV_FAKE0(displays_release);
  s.faders_init = LV_FAKE0(faders_init);
  s.mixer_init = LV_FAKE0(mixer_init);
  s.mixer_reset = LV_FAKE0(mixer_reset);
  s.midi_mapper_init = LV_FAKE0(midi_mapper_init);
  s.presets_clear = LV_FAKE0(presets_clear);
  s.glshaders_load = LV_FAKE0(glshaders_load);
  s.mixer_gens_step = LV_FAKE0(mixer_gens_step);
  s.decks_animate = [](int32_t e) { note("decks_animate " + std::to_string(e)); };
  s.mixer_fades_swap = LV_FAKE0(mixer_fades_swap);
  s.mixer_frame = [](int32_t) { note("mixer_frame"); };
  s.midi_input = LV_FAKE0(midi_input);
  s.launchpad_leds_off = LV_FAKE0(launchpad_leds_off);
  s.launchpad_draw_pages = LV_FAKE0(launchpad_draw_pages);
  s.timeline_init = LV_FAKE0(timeline_init);
  s.timeline_start = LV_FAKE0(timeline_start);
  s.sound_init = LV_FAKE0(sound_init);
  s.music_open = [](int32_t, const char*) {
    note("music_open");
    return music_result;
  };
  s.music_run = [](int32_t) { note("music_run"); };
  s.music_release_all = LV_FAKE0(music_release_all);
  s.triggers_check = [](uint8_t, trigger_check_fn) { note("triggers_check"); };
  // Left null here, like triggers_in_walk below; use_engine_modules() binds the real functions for
  // tests that need them.
  s.parse_trigger_data = nullptr;
  s.trigger_cmd = [](event_record*) { return int32_t{0}; };
  s.triggers_in_walk = nullptr;
  s.exec_record = [](event_record* r) { note(std::string("exec ") + r->cmd); };
  s.queued_msgs_drain = LV_FAKE0(queued_msgs_drain);
  s.keyboard_input = LV_FAKE0(keyboard_input);
  s.mouse_input = LV_FAKE0(mouse_input);
  s.rec_mixer_changes = LV_FAKE0(rec_mixer_changes);
  s.input_reset = LV_FAKE0(input_reset);
  s.midi_inputs_close = LV_FAKE0(midi_inputs_close);
  s.gui_windowed_engine = LV_FAKE0(gui_windowed_engine);
  s.sources_early = LV_FAKE0(sources_early);
  s.sources_early_end = LV_FAKE0(sources_early_end);
  s.sources_init = LV_FAKE0(sources_init);
  s.posteffects_start = LV_FAKE0(posteffects_start);
  s.sources_free = LV_FAKE0(sources_free);
  s.render_deck = [](int deck, uint32_t**) { note("render " + std::to_string(deck)); };
  s.decks_apply_leaves = LV_FAKE0(decks_apply_leaves);
  s.slot_copy = [](uint8_t a, uint8_t b, uint8_t fx) {
    note("slot_copy " + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(fx));
  };
  s.slot_swap = [](uint8_t a, uint8_t b, uint8_t fx) {
    note("slot_swap " + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(fx));
  };
  s.decks_rotate = [](uint8_t m, uint8_t fx) { note("decks_rotate " + std::to_string(m) + "," + std::to_string(fx)); };
  s.scene_maps_step = LV_FAKE0(scene_maps_step);
  s.scene_free = LV_FAKE0(scene_free);
  s.clipboard_frame = LV_FAKE0(clipboard_frame);
  s.osc_shutdown = LV_FAKE0(osc_shutdown);
  s.tray_create = [] {
    note("tray_create");
    // Static, so the handle is a valid non-null address that stays the same for the whole run.
    static int tray;
    return static_cast<void*>(&tray);
  };
  s.tray_destroy = [](void*) { note("tray_destroy"); };
  // Returns the old value and then advances: after a reset the reads give 0, 1, 2. Time passes
  // only through reads, because the sleep_ms fake records its argument and leaves fake_now alone.
  s.timer_ms = [] { return fake_now++; };
  s.sleep_ms = [](uint32_t ms) { note("sleep " + std::to_string(ms)); };
  s.processor_count = [] { return processors; };
}

// The engine's own modules in place of the fakes (graphics tables, faders,
// mixer, interpreter and records, registry, post-effects, deck rendering);
// the platform (displays, sound, timer, input) stays fake.
inline void use_engine_modules() {
  // Call this from a test after SetUp(), since reset_all() runs install() and would put the fakes
  // back over these entries.
  engine_services& s = engine_svc;
  s.gfxlib_init = gfxlib_init;
  s.faders_init = faders_init;
  s.mixer_init = mixer_init;
  s.mixer_reset = mixer_reset;
  s.mixer_gens_step = mixer_gens_step;
  s.decks_animate = decks_animate;
  s.mixer_fades_swap = mixer_fades_swap;
  s.mixer_frame = mixer_frame;
  s.triggers_check = triggers_check;
  s.parse_trigger_data = parse_trigger_data;
  s.trigger_cmd = trigger_cmd;
  s.triggers_in_walk = triggers_in_walk;
  s.exec_record = exec_record;
  s.records_load = records_load;
  s.sources_init = sources_init;
  s.posteffects_start = posteffects_start;
  s.sources_free = sources_free;
  s.render_deck = render_deck;
  s.decks_apply_leaves = decks_apply_leaves;
  s.input_reset = input_reset;
  // This belongs to the interpreter's own table, which install() doesn't touch.
  interp_svc.src_tavrel = src_tavrel;  // as the start-up binds the maker-logo source
}

}  // namespace fakes

// Every start-up module at its start values, the fakes in place, a 16 x 8
// frame and the fake timer at 1000.
class engine_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_all(); }
  // The frames go first, because reset_all() sets gfx_frame to null without freeing it. The deck
  // pointers are then cleared so that none is left pointing into a freed frame. The service table
  // is reset and the timer fake switched off last, since reset_all() installs the fakes and
  // switches that timer on.
  void TearDown() override {
    gfx_frames_free();
    for (auto& f : deck_frames) f = nullptr;
    for (auto& f : deck_frames_prev) f = nullptr;
    reset_all();
    engine_services_reset();
    timer_fake_off();
  }

  // Runs from both SetUp() and TearDown(). The module resets come first and the fixture's own
  // values after them, so that a reset can't overwrite the small frame size or the frame rates.
  static void reset_all() {
    runstate_reset();
    startup_reset();
    engine_reset();
    timing_reset();
    ini_reset();
    alloc_reset();
    log_reset();
    records_reset();
    player_reset();
    cmdline_reset();
    decks_reset();
    input_state_reset();
    tempo_module_reset();
    std::memset(mixer.deck_rendered, 0, sizeof mixer.deck_rendered);
    std::memset(mixer.deck_input_request, 0, sizeof mixer.deck_input_request);
    std::memset(mixer.deck_needed, 0, sizeof mixer.deck_needed);
    mixer.cross_fade = mixer.cross_fade2 = mixer.cross_fade3 = 0;
    deck_request = deck_request_block{};
    clipboard_paste_pending = 0;
    gui_snap_notice = gui_state_snap_notice = 0;
    gfx_frame = nullptr;
    gfx_frame_width = 16;
    gfx_frame_height = 8;
    // Emptied after the module resets, so anything recorded up to here doesn't show up in a test's
    // expectations.
    fakes::clear();
    fakes::install();
    fakes::gl_result = 0;
    fakes::music_result = 0;
    fakes::fake_now = 0;
    fakes::processors = 8;
    engine_settings.fps_video = 25;
    engine_settings.fps_max = 50;
    // This is the platform timer's fake and separate from fakes::fake_now, which feeds only the
    // timer_ms service.
    timer_fake_on(1000);
  }

  // Adds the lines in the order given, on top of the keys already there.
  static void add_ini(std::initializer_list<const char*> lines) {
    for (const char* l : lines) ini_add_line(l);
  }
};
