#pragma once
// Recording fakes for the registry and slot tests: a small test registry of
// fake modules, a fake post-effects handler and fake neighbour services. Every
// call is logged with the record fields it carried; each state block (slot or
// chain) keeps a counter in its first four bytes that every call raises.
#include <gtest/gtest.h>

#include <cstdint>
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
#include "core/decks/source.h"
#include "gfx/picture.h"

namespace fakes {

constexpr int FX = -1;  // `who` of the post-effects handler

struct call {
  int who;  // row of the test registry, or FX
  uint8_t msg;
  uint8_t slot;
  void* state;
  bool has_input;
  int32_t input_x;  // x of the record's input
  std::string name;
  uint8_t focused, selected_a, selected_b, rotate_four, fixed_tick, copy_from, swap_a, swap_b;
  int32_t level, next_deck;
  uint32_t** frame;
  uint8_t row_state;  // the row's state while it was called
  uint32_t counter;   // the state block's counter after the call
};

// The replies of one fake module.
struct module {
  uint32_t state_size = 16;
  uint32_t start = 0;  // counter value held by the template
  bool error = false;
  bool has_window = false;
  uint8_t fixed_tick = 0;
  int close_on = -1;    // message that answers close
  int changed_on = -1;  // message that answers changed
  int64_t grow = 0;     // picture bytes added during message 0
  bool scribble = false;  // writes into its input copy
  uint8_t templ[64] = {};
};

constexpr int ROWS = 6;
inline module mods[ROWS];
inline std::vector<call> calls;
inline std::vector<std::string> events;
inline std::mutex record_lock;  // render workers call the fakes at once

// Post-effects handler replies.
constexpr uint32_t FX_SIZE = 24;
inline uint8_t fx_settings[FX_SIZE];
inline int fx_forward[DECK_CHAINS];  // next_deck reply to message 4 per deck, -1 none

inline void count(void* state, call& c) {
  if (!state) return;
  uint32_t n;
  std::memcpy(&n, state, 4);
  ++n;
  std::memcpy(state, &n, 4);
  c.counter = n;
}

inline call record(int who, uint8_t msg, const source_call* rec) {
  call c{};
  c.who = who;
  c.msg = msg;
  c.slot = rec->slot;
  c.state = rec->state;
  c.has_input = rec->input != nullptr;
  c.input_x = rec->input ? rec->input->x : 0;
  c.name = rec->name ? rec->name : "";
  c.focused = rec->focused;
  c.selected_a = rec->selected_a;
  c.selected_b = rec->selected_b;
  c.rotate_four = rec->rotate_four;
  c.fixed_tick = rec->fixed_tick;
  c.copy_from = rec->copy_from;
  c.swap_a = rec->swap_a;
  c.swap_b = rec->swap_b;
  c.level = rec->level;
  c.next_deck = rec->next_deck;
  c.frame = rec->frame;
  return c;
}

template <int N>
void entry(uint8_t msg, source_call* rec) {
  module& m = mods[N];
  call c = record(N, msg, rec);
  c.row_state = source_rows[N].state;
  count(rec->state, c);
  if (msg == MSG_LOAD) {
    gfx_image_bytes.fetch_add(m.grow);
    rec->error = m.error;
    if (m.has_window) rec->has_window = 1;
  }
  if (msg == MSG_ATTACH) rec->fixed_tick = m.fixed_tick;
  if (msg == m.close_on) rec->close = 1;
  if (msg == m.changed_on) rec->changed = 1;
  if (m.scribble && rec->input) {
    rec->input->x = 4242;
    rec->input->type = 77;
    rec->input->chan_x[0] = 4242;
  }
  if (msg == MSG_LOAD || msg == MSG_ATTACH) std::memcpy(m.templ, &m.start, 4);  // template defaults
  rec->state_size = m.state_size;
  rec->default_state = m.templ;
  std::lock_guard<std::mutex> hold(record_lock);
  events.push_back(std::string(source_rows[N].name) + " " + std::to_string(msg) + " " + std::to_string(rec->slot));
  calls.push_back(c);
}

// Answers with the row's name only; used for copies of the built-in table.
inline void named_entry(uint8_t msg, source_call* rec) {
  call c = record(0, msg, rec);
  calls.push_back(c);
  rec->state_size = 8;
  rec->default_state = nullptr;
}

inline void fx_handler(uint8_t msg, source_call* rec) {
  call c = record(FX, msg, rec);
  count(rec->state, c);
  if (msg == MSG_ATTACH) std::memset(fx_settings + 4, 0xD0, FX_SIZE - 4);  // defaults
  if (msg == MSG_RENDER && rec->slot < DECK_CHAINS && fx_forward[rec->slot] != -1) rec->next_deck = fx_forward[rec->slot];
  rec->state_size = FX_SIZE;
  rec->default_state = fx_settings;
  rec->fx_out = uint8_t(0x40 + rec->slot);
  std::lock_guard<std::mutex> hold(record_lock);
  events.push_back("fx " + std::to_string(msg) + " " + std::to_string(rec->slot));
  calls.push_back(c);
}

inline void on_log(const char* text) { events.push_back(std::string("log ") + text); }

inline source_row table[ROWS + 1] = {
    {entry<0>, "a", "a", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {entry<1>, "b", "b", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {entry<2>, "c", "c", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {entry<3>, "d", "d", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {entry<4>, "t", "t", SOURCE_KIND_TOOL, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {entry<5>, "u", "u", SOURCE_KIND_TOOL, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
};

// Small frame so clears can be checked.
constexpr int W = 8, H = 4;
inline uint32_t frame_a[W * H];
inline uint32_t frame_b[W * H];

inline bool frame_is(const uint32_t* f, uint32_t v) {
  for (int i = 0; i < W * H; ++i)
    if (f[i] != v) return false;
  return true;
}

// Messages of the log, without the handler or services.
inline std::vector<std::string> logged() {
  std::vector<std::string> out;
  for (auto& e : events)
    if (e.rfind("log ", 0) == 0) out.push_back(e.substr(4));
  return out;
}

// Everything back to the start: the test registry in use with every row off,
// the fakes' replies at their defaults, recording services, a small frame.
inline void reset() {
  decks_reset();
  input_state_reset();
  ini_reset();
  log_reset();
  alloc_reset();
  log_set_observer(on_log);
  calls.clear();
  events.clear();
  for (int i = 0; i < ROWS; ++i) {
    mods[i] = module{};
    mods[i].start = 1000u * uint32_t(i + 1);
    table[i].state = SOURCE_OFF;
    table[i].kind &= uint8_t(~SOURCE_KIND_WINDOW);
    table[i].default_state = nullptr;
    table[i].state_size = 0;
  }
  for (int& f : fx_forward) f = -1;
  std::memset(fx_settings, 0, sizeof fx_settings);
  source_rows = table;
  deck_svc.posteffects_handler = fx_handler;
  deck_svc.combo_load_all = [] { events.push_back("combo_load_all"); };
  deck_svc.imgcache_init = [] { events.push_back("imgcache_init"); };
  deck_svc.gfx_static_init = [] { events.push_back("gfx_static_init"); };
  deck_svc.gfx_static_free = [] { events.push_back("gfx_static_free"); };
  gfx_frame_width = W;
  gfx_frame_height = H;
  gfx_frame = frame_a;
  gui_active = 0;
  side_source[0] = side_source[1] = -1;
}

// Loads every row of the test registry and starts the chains, then forgets
// the calls.
inline void load_all() {
  for (int i = 0; i < ROWS; ++i) {
    std::string key = std::string(table[i].kind & SOURCE_KIND_SOURCE ? "source_" : "tool_") + table[i].name;
    ini_add_line(key.c_str());
  }
  sources_init();
  posteffects_start();
  calls.clear();
  events.clear();
}

inline void restore() {
  log_set_observer(nullptr);
  decks_reset();
  input_state_reset();
  ini_reset();
  log_reset();
  alloc_reset();
  gfx_frame = nullptr;
  gfx_frame_width = 640;
  gfx_frame_height = 480;
}

// Calls of one party (a row or FX) with one message.
inline std::vector<call> of(int who, int msg = -1) {
  std::vector<call> out;
  for (auto& c : calls)
    if (c.who == who && (msg < 0 || c.msg == msg)) out.push_back(c);
  return out;
}

inline uint32_t counter_of(const void* block) {
  uint32_t n;
  std::memcpy(&n, block, 4);
  return n;
}

}  // namespace fakes

class DecksTest : public ::testing::Test {
 protected:
  void SetUp() override { fakes::reset(); }
  void TearDown() override { fakes::restore(); }
};
