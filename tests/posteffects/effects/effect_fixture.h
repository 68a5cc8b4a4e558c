#pragma once
// Shared by the effect tests: a small frame (64 x 48 unless a test says
// otherwise), each deck's frame, work and aux frames and module buffers on
// zero-filled blocks of W x (H + 1) pixels, the four settings blocks at
// their defaults, and a call per deck.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/log.h"
#include "core/decks/input_state.h"
#include "core/input/touchpad.h"
#include "core/time/gen.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "posteffects/effects.h"
#include "posteffects/effects/shared.h"
#include "posteffects/posteffects.h"

class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override { size(64, 48); }
  void TearDown() override {
    release();
    posteffects_reset();
    gfx_mul_table = saved_mul_;
    touchpad_reset();
    gen_module_reset();
    log_reset();
    pix_kernels_reset();
    gfx_frame_width = 640;
    gfx_frame_height = 480;
  }

  // The frame size and fresh zero-filled buffers for it; every block to
  // its defaults.
  void size(int32_t w, int32_t h) {
    release();
    posteffects_reset();
    gfx_frame_width = w;
    gfx_frame_height = h;
    for (int d = 0; d < PFX_DECKS; ++d) {
      pfx.pfx_hold_frame[d] = block();
      pfx.pfx_feedback_frame[d] = block();
      pfx.pfx_merge_frame[d] = block();
      pfx.pfx_gapper_frames[0][d] = block();
      pfx.pfx_gapper_frames[1][d] = block();
      pfx.pfx_zoom_table[d] = static_cast<int32_t*>(std::calloc(pixels(), 4));
      pfx.pfx_offset_table[d] = static_cast<int32_t*>(std::calloc(pixels(), 4));
      pfx.pfx_lens_table[d] = static_cast<int32_t*>(std::calloc(PFX_DISTORT_CELLS, 4));
      pfx.pfx_twirl_table[d] = static_cast<int32_t*>(std::calloc(PFX_DISTORT_CELLS, 4));
      frames_[d] = block();
      pfx_settings_defaults(&set_[d], w, h);
    }
    for (uint8_t role : {FRAME_ROLE_WORK, FRAME_ROLE_AUX})
      for (int s = 0; s < FRAME_ROLE_SLOTS; ++s) *slot_frame(role, s) = block();
  }

  source_call call(int d = 0) {
    source_call c;
    c.slot = uint8_t(d);
    c.state = &set_[d];
    c.frame = &frames_[d];
    c.input = &input_[d];
    c.next_deck = -1;
    return c;
  }
  posteffect_settings& s(int d = 0) { return set_[d]; }
  input_state& pointer(int d = 0) { return input_[d]; }
  uint32_t*& frame(int d = 0) { return frames_[d]; }
  static size_t pixels() { return size_t(gfx_frame_width) * size_t(gfx_frame_height + 1); }
  static size_t frame_pixels() { return size_t(gfx_frame_width) * size_t(gfx_frame_height); }
  static uint32_t& at(uint32_t* f, int x, int y) { return f[int64_t(y) * gfx_frame_width + x]; }
  static std::vector<uint32_t> copy(const uint32_t* f) { return std::vector<uint32_t>(f, f + frame_pixels()); }
  static void fill(uint32_t* f, uint32_t v) {
    for (size_t i = 0; i < frame_pixels(); ++i) f[i] = v;
  }
  // Each pixel its own value: y in the high half, x in the low half.
  static uint32_t xy(int x, int y) { return uint32_t(y) << 16 | uint32_t(x); }
  static void ramp(uint32_t* f) {
    for (int y = 0; y < gfx_frame_height; ++y)
      for (int x = 0; x < gfx_frame_width; ++x) at(f, x, y) = xy(x, y);
  }
  // gfx_mul_table as the start-up builds it: row k scales by k / 127
  // (saturating), rows 256..383 repeat rows 127..0.
  void mul_table() {
    mul_.resize(384 * 256);
    gfx_mul_table_build(mul_.data());
    gfx_mul_table = mul_.data();
  }
  // Runs a row's process when its is-on answers.
  void run(const char* name, int d = 0) {
    for (int i = 0; i < PFX_EFFECTS; ++i) {
      if (std::strcmp(posteffect_table[i].name, name)) continue;
      source_call c = call(d);
      if (posteffect_table[i].is_on(&set_[d])) posteffect_table[i].process(&c);
      return;
    }
    ADD_FAILURE() << name;
  }

 private:
  uint32_t* block() {
    auto* p = static_cast<uint32_t*>(std::calloc(pixels(), 4));
    owned_.push_back(p);
    return p;
  }
  void release() {
    // The module's own pointers are freed by posteffects_reset; the rest here.
    for (uint8_t role : {FRAME_ROLE_WORK, FRAME_ROLE_AUX})
      for (int s = 0; s < FRAME_ROLE_SLOTS; ++s) *slot_frame(role, s) = nullptr;
    for (int d = 0; d < PFX_DECKS; ++d) {
      for (uint32_t** p : {&pfx.pfx_hold_frame[d], &pfx.pfx_feedback_frame[d], &pfx.pfx_merge_frame[d],
                           &pfx.pfx_gapper_frames[0][d], &pfx.pfx_gapper_frames[1][d]})
        *p = nullptr;
    }
    for (uint32_t* p : owned_) std::free(p);
    owned_.clear();
  }

  posteffect_settings set_[PFX_DECKS]{};
  input_state input_[PFX_DECKS]{};
  uint32_t* frames_[PFX_DECKS]{};
  std::vector<uint32_t*> owned_;
  std::vector<uint8_t> mul_;
  uint8_t* saved_mul_ = gfx_mul_table;
};
