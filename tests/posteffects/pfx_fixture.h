#pragma once
// Shared start of the post-effect tests: the module, the deck chains, the
// input record, generators and GUI flags at their start; four deck blocks at
// their defaults; a frame of 640 x 480 unless a test says otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/confman.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/input/touchpad.h"
#include "core/time/gen.h"
#include "gfx/text/font.h"
#include "plat/timer.h"
#include "posteffects/effects.h"
#include "posteffects/pipeline.h"
#include "posteffects/posteffects.h"

class pfx_fixture : public ::testing::Test {
 public:
  void SetUp() override {
    reset_all();
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    timer_fake_on(0);
  }
  void TearDown() override {
    timer_fake_off();
    reset_all();
    gfx_frame_width = 640;
    gfx_frame_height = 480;
  }
  static void reset_all() {
    posteffects_reset();
    decks_reset();
    input_state_reset();
    gen_module_reset();
    touchpad_reset();
    ini_reset();
    confman_reset();
    log_reset();
    alloc_reset();
    posteffect_rows = posteffect_table;
    gui_active = 0;
    crt_srand(1);
  }

  // Four chain blocks at the defaults, the template as the work copy.
  static void chains() {
    for (int d = 0; d < PFX_DECKS; ++d) {
      fx_chain[d] = std::calloc(1, sizeof(posteffect_settings));
      pfx_settings_defaults(block(d), gfx_frame_width, gfx_frame_height);
    }
    fx_chain_size = sizeof(posteffect_settings);
    fx_work = &pfx.pfx_template;
  }
  static posteffect_settings* block(int d) { return static_cast<posteffect_settings*>(fx_chain[d]); }

  // A call for the deck with its block.
  static source_call call_for(int d, uint8_t t = 0) {
    source_call c;
    c.slot = uint8_t(d);
    c.state = fx_chain[d];
    c.time_step = t;
    c.next_deck = -1;
    return c;
  }

  // A combo at position n: the defaults with a mark in pos_x.
  static posteffect_settings* put_combo(int n, int32_t mark) {
    auto* s = static_cast<posteffect_settings*>(std::calloc(1, sizeof(posteffect_settings)));
    pfx_settings_defaults(s, gfx_frame_width, gfx_frame_height);
    s->pos_x = mark;
    pfx.combo_table[n].used = 1;
    pfx.combo_table[n].settings = s;
    return s;
  }
};
