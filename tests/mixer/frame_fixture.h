#pragma once
// Shared by the mixer-frame and animation tests: a fake registry whose four
// sources fill their frame with a colour of their own (plus the frame count
// when `moving`) and count their calls, a fake maker-logo row, a quiet
// post-effects handler, and the engine's frames, deck frames and mixer at a
// small size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/interp.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "mixer/finish/overlays.h"
#include "mixer/finish/transitions.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "mixer/modes/modes.h"
#include "posteffects/kernels/tables.h"
#include "tests/support/deck_fakes.h"

namespace frame_test {

// Deck colours: down, up, right, master.
constexpr uint32_t colour[4] = {0x00100000, 0x00002000, 0x00000030, 0x00404040};

struct fake_source {
  int renders = 0;
  std::vector<int> steps;  // time steps of message 2
  uint8_t fixed_tick = 0;
  bool moving = false;
};
inline fake_source fakes[5];
inline std::vector<std::string> events;  // logo and chain messages
inline std::vector<int> chain_steps[4];

template <int N>
void source(uint8_t msg, source_call* rec) {
  fake_source& f = fakes[N];
  rec->state_size = 4;
  if (msg == MSG_ATTACH) rec->fixed_tick = f.fixed_tick;
  if (msg == MSG_TIME_STEP) f.steps.push_back(rec->time_step);
  if (msg != MSG_RENDER || N > 3) return;
  ++f.renders;
  const uint32_t v = colour[N] + (f.moving ? uint32_t(f.renders) : 0u);
  uint32_t* out = *rec->frame;
  for (int i = 0; i < gfx_frame_width * gfx_frame_height; ++i) out[i] = v;
}

inline void logo(uint8_t msg, source_call* rec) {
  rec->state_size = 4;
  if (msg != MSG_TIME_STEP && msg != MSG_RENDER) return;
  events.push_back("logo " + std::to_string(msg) + " " + std::to_string(rec->time_step));
  if (msg == MSG_RENDER)
    for (int i = 0; i < gfx_frame_width * gfx_frame_height; ++i) (*rec->frame)[i] = 0x00777777;
}

inline uint8_t fx_state[8];
inline void fx_handler(uint8_t msg, source_call* rec) {
  rec->state_size = 8;
  rec->default_state = fx_state;
  if (msg == MSG_TIME_STEP) chain_steps[rec->slot].push_back(rec->time_step);
  if (msg == MSG_RENDER && rec->slot == DECK_MASTER && rec->frame == &gfx_frame) events.push_back("master fx");
}

inline source_row table[] = {
    {source<0>, "a", "a", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {source<1>, "b", "b", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {source<2>, "c", "c", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {source<3>, "d", "d", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {source<4>, "t", "t", SOURCE_KIND_TOOL, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {logo, "tavrel", "tavrel", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
};

// Overlay row o runs from the next frame: 100 ms in, 100 ms out, 0 to 100 %.
inline void overlay_start(fx_overlay_row& o) {
  o.active = 1;
  o.start_ms = -1;
  o.fade_in_ms = 100;
  o.hold_ms = 0;
  o.fade_out_ms = 100;
  o.total_ms = 200;
  o.level_start = 0;
  o.level_peak = 100;
  fx_overlay_count = 1;
}

inline int pixels() { return gfx_frame_width * gfx_frame_height; }
inline bool all_of(const uint32_t* f, uint32_t v) {
  for (int i = 0; i < pixels(); ++i)
    if (f[i] != v) return false;
  return true;
}
inline bool none_of(const uint32_t* f, uint32_t v) {
  for (int i = 0; i < pixels(); ++i)
    if (f[i] == v) return false;
  return true;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_table_ = gfx_mul_table;
    gfx_mul_table_build(table_.data());
    gfx_mul_table = table_.data();
    bilinear_weights_init();
    start(8, 4);
  }
  void TearDown() override {
    clean();
    gfx_mul_table = saved_table_;
    gfx_frame = nullptr;
    gfx_frame2 = nullptr;
    gfx_frame_width = 640;
    gfx_frame_height = 480;
  }
  static void clean() {
    mixer_free();
    faders_free();
    gfx_frames_free();
    decks_reset();
    records_reset();
    ini_reset();
    input_state_reset();
    clock_vars_reset();
    interp_reset();
    mix_modes_reset();
    alloc_reset();
    log_reset();
    datapack_reset();
    asset_reset();
    master_last = 0;
    logo_screen_on = 0;
    master_with_fx = 0;
    glgpu_on = 0;
    output_shift_x = output_shift_y = 0;
    preset_fade_settings = preset_fade_block{};
    xf_request = xf_request_state{};
  }
  // Everything at w x h: the frames, the faders and the mixer, the four
  // fake sources in decks 0..3, the mixer at its defaults.
  static void start(int w, int h, bool with_tool = false) {
    clean();
    mixer_commands_bind();
    for (fake_source& f : fakes) f = fake_source{};
    events.clear();
    for (auto& c : chain_steps) c.clear();
    gfx_frame_width = w;
    gfx_frame_height = h;
    gfx_frames_alloc();
    gfx_frame = gfx_frame_main();
    crt_srand(1);
    source_rows = table;
    for (source_row* r = table; r->entry; ++r) r->state = SOURCE_OFF;
    deck_services_quiet(fx_handler);
    for (const char* k : {"source_a", "source_b", "source_c", "source_d", "source_tavrel"}) ini_add_line(k);
    if (with_tool) ini_add_line("tool_t");
    sources_init();
    posteffects_start();
    for (int d = 0; d < 4; ++d) slot_put(d, d);
    if (with_tool) slot_put(DECK_TOOL, 4);
    faders_init();
    mixer_init();
    mixer_reset();
    for (fake_source& f : fakes) f.renders = 0;
  }
  // One frame as the engine runs it without workers: the deck frame pairs
  // exchanged, nothing rendered yet, then the mixer frame.
  static void frame(int32_t elapsed = 20) {
    std::memset(mixer.deck_rendered, 0, sizeof mixer.deck_rendered);
    for (int d = 0; d < 4; ++d) std::swap(deck_frames[d], deck_frames_prev[d]);
    rec_clock += elapsed;
    mixer_frame(elapsed);
  }
  static void levels(int32_t a, int32_t b, int32_t c) {
    mixer.cross_fade_live = a;
    mixer.cross_fade2_live = b;
    mixer.cross_fade3_live = c;
  }
  static int renders(int d) { return fakes[d].renders; }

 private:
  uint8_t* saved_table_ = nullptr;
  std::vector<uint8_t> table_ = std::vector<uint8_t>(GFX_MUL_ROWS * 256);
};

}  // namespace frame_test
