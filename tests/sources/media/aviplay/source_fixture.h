#pragma once
// The aviplay source driven through its entry function: decks attached from
// the template, the state lines written and applied, keys and controller
// events, the record clock set by hand, and frame buffers of a small frame.
#include <memory>
#include <string>
#include <vector>

#include "core/base/crt.h"
#include "core/base/runstate.h"
#include "core/decks/input_state.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "gfx/frames.h"
#include "sources/media/aviplay/aviplay.h"
#include "tests/sources/media/aviplay/aviplay_fixture.h"

namespace aviplay_test {

inline std::vector<std::string> lines_written;
inline void collect(const char* line) { lines_written.emplace_back(line); }

enum mod : uint8_t { LC = 1, LA = 2, SH = 4, ALT = 8 };

class AviSource : public Aviplay {
 protected:
  void SetUp() override {
    Aviplay::SetUp();
    aviplay_reset();
    clock_vars_reset();
    control_reset();
    crt_srand(1);
    gui_active = 0;
    frames(16, 12);
  }
  void TearDown() override {
    aviplay_reset();
    gfx_frames_free();
    gui_active = 0;
    Aviplay::TearDown();
  }

  // The engine's frame buffers at a new frame size.
  void frames(int32_t w, int32_t h) {
    gfx_frames_free();
    gfx_frame_width = w;
    gfx_frame_height = h;
    ASSERT_EQ(gfx_frames_alloc(), 0);
  }

  // A deck attached from the template, with its own frame buffer.
  struct sdeck : deck {
    std::vector<uint32_t> px;
    uint32_t* fp = nullptr;
    input_state in{};
    explicit sdeck(uint8_t slot) : deck(slot) {
      px.assign(size_t(gfx_frame_width) * (gfx_frame_height + 1), 0);
      fp = px.data();
      call.frame = &fp;
    }
    // Shape mode exchanges the deck's frame with its last frame: the engine's
    // buffer goes back to its role.
    ~sdeck() {
      if (fp == px.data()) return;
      for (uint8_t role : {FRAME_ROLE_WORK, FRAME_ROLE_KEEP, FRAME_ROLE_AUX})
        for (int slot = 0; slot < FRAME_ROLE_SLOTS; ++slot)
          if (uint32_t** p = slot_frame(role, slot); p && *p == px.data()) std::swap(*p, fp);
    }
    sdeck(const sdeck&) = delete;
    sdeck& operator=(const sdeck&) = delete;
    uint32_t at(int32_t x, int32_t y) const { return fp[size_t(y) * gfx_frame_width + x]; }
  };
  std::unique_ptr<sdeck> fresh(uint8_t slot = 0) {
    auto d = std::make_unique<sdeck>(slot);
    source_call rec;
    src_aviplay(MSG_ATTACH, &rec);
    d->s = aviplay.templ;
    return d;
  }
  static void send(sdeck& d, uint8_t msg) { src_aviplay(msg, &d.call); }
  static std::vector<std::string> lines(sdeck& d) {
    lines_written.clear();
    d.call.write_line = collect;
    send(d, MSG_WRITE_STATE);
    return lines_written;
  }
  static void apply(sdeck& d, const std::string& line) {
    d.call.line = line.c_str();
    send(d, MSG_APPLY_LINE);
    d.call.line = nullptr;
  }
  static void step(sdeck& d, int32_t now, uint8_t ms = 20) {
    rec_clock_store(now);
    d.call.time_step = ms;
    send(d, MSG_TIME_STEP);
  }
  static void event(sdeck& d, const input_state& in) {
    d.in = in;
    d.call.input = &d.in;
    send(d, MSG_INPUT);
    d.call.input = nullptr;
  }
  static input_state modified(int32_t type, char k, uint8_t mods) {
    input_state in{};
    in.type = type;
    in.key = k;
    in.lctrl = mods & LC;
    in.ctrl = in.lctrl;
    in.lalt = (mods & LA) ? 1 : 0;
    in.alt = (mods & (LA | ALT)) ? 1 : 0;
    in.shift = (mods & SH) ? 1 : 0;
    return in;
  }
  static void key(sdeck& d, char k, uint8_t mods = 0) { event(d, modified(2, k, mods)); }
  static void key_up(sdeck& d, char k, uint8_t mods = 0) { event(d, modified(1, k, mods)); }
  static void render(sdeck& d) { send(d, MSG_RENDER); }
  // The fake's pixel of frame n at (x, y) from the top.
  static uint32_t fake_px(int32_t x, int32_t y, int32_t n) {
    return uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t(n & 0xFF);
  }
};

}  // namespace aviplay_test
