/*
 * Gives display tests a known starting state and puts the frame globals back afterwards. SetUp
 * clears the engine's globals and installs the fake backend, then set_frame points the gfx frame
 * pointers at two buffers the fixture owns. TearDown restores the saved pointers before those
 * buffers are destroyed. Tests read what the fake recorded through calls().
 */
#pragma once
// Display tests: the fake display backend, clean settings, a small
// frame-sized output frame and a fake owner window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/display/display.h"
#include "core/display/output.h"
#include "core/input/gui_host.h"
#include "core/input/winmsg.h"
#include "core/startup/clock.h"
#include "core/startup/engine.h"
#include "gfx/picture.h"
#include "gui/setup/setup.h"
#include "plat/display.h"
#include "tests/support/log_capture.h"

class display_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    runstate_reset();
    engine_reset();
    ini_reset();
    log_reset();
    display_fake_reset();
    displays_reset(&display_fake);
    output_kernels_reset();
    displays_suspended = 0;
    gui_setup_active = 0;
    rec_clock = 0;
    input = input_state{};
    tray_window.store(&tray_);
    set_frame(64, 32);
  }
  void TearDown() override {
    displays_reset(&display_fake);
    tray_window.store(nullptr);
    gfx_frame2 = saved_frame2_;
    gfx_frame = saved_frame_;
    gfx_frame_width = saved_w_;
    gfx_frame_height = saved_h_;
    output_kernels_reset();
    ini_reset();
  }

  // A frame of w x h whose pixel (x, y) is (y << 12) | x, the output at the
  // frame size with the whole scan-line window.
  void set_frame(int w, int h) {
    // One row beyond h is allocated and stays zero. The x part has 12 bits, so w may be at most
    // 4096; pixel (3, 2) holds 0x2003.
    frame_.assign(static_cast<size_t>(w) * (h + 1), 0);
    other_.assign(frame_.size(), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) frame_[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(y << 12 | x);
    gfx_frame2 = frame_.data();
    gfx_frame = other_.data();
    gfx_frame_width = w;
    gfx_frame_height = h;
    engine_settings_block& es = engine_settings;
    es.output_width = w;
    es.output_height = h;
    es.output_row_first = 0;
    es.output_row_last = h - 1;
  }

  static std::string calls() {
    std::vector<char> buf(1 << 16);
    display_fake_calls(buf.data(), static_cast<int>(buf.size()));
    return buf.data();
  }

  static int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    // A match inside a longer word counts too: "release" is also found in "surfaces_release".
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  int tray_ = 0;
  std::vector<uint32_t> frame_, other_;
  // Saved when the fixture is constructed, before SetUp, so a test that calls SetUp again does not
  // overwrite them with the fixture's own pointers.
  uint32_t* saved_frame2_ = gfx_frame2;
  uint32_t* saved_frame_ = gfx_frame;
  int32_t saved_w_ = gfx_frame_width;
  int32_t saved_h_ = gfx_frame_height;
};
