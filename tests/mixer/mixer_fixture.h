#pragma once
// Shared by the mixer tests: a small frame, the product table the asset
// generator writes, clean mixer, fader, record, input and configuration
// state, and counting input providers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/script/interp.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "mixer/modes/luma.h"
#include "mixer/modes/modes.h"

namespace mixer_test {

// Input A and B of the fader being rendered, and the order they were asked for.
inline std::vector<uint32_t> frame_a, frame_b;
inline std::string asked;
inline uint32_t* provide_a() {
  asked += 'A';
  return frame_a.data();
}
inline uint32_t* provide_b() {
  asked += 'B';
  return frame_b.data();
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_w_ = gfx_frame_width;
    saved_h_ = gfx_frame_height;
    saved_table_ = gfx_mul_table;
    gfx_mul_table_build(table_.data());
    gfx_mul_table = table_.data();
    clean();
    mixer_commands_bind();
    frame(4, 2);
  }
  void TearDown() override {
    clean();
    gfx_mul_table = saved_table_;
    gfx_frame_width = saved_w_;
    gfx_frame_height = saved_h_;
  }
  static void clean() {
    faders_free();
    mixer_free();
    records_reset();
    ini_reset();
    input_state_reset();
    clock_vars_reset();
    interp_reset();
    pix_kernels_reset();
    alloc_reset();
    log_reset();
    datapack_reset();
    asset_reset();
    asked.clear();
  }
  // A w x h frame; A and B of that size, filled with a and b.
  static void frame(int w, int h, uint32_t a = 0, uint32_t b = 0) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    frame_a.assign(size_t(w) * h, a);
    frame_b.assign(size_t(w) * h, b);
  }
  static void install() {
    fader_input_a = provide_a;
    fader_input_b = provide_b;
  }
  // Sends one message to the mode of that name.
  static mix_args send(const char* mode, uint8_t msg, int32_t level = 0, const char* param = "",
                       uint8_t fader = 0, input_state* in = nullptr) {
    mix_args args{};
    args.level = level;
    std::snprintf(args.param, sizeof args.param, "%s", param);
    args.fader = fader;
    args.input = in;
    const int32_t i = mixmode_index(mode);
    EXPECT_GE(i, 0) << mode;
    if (i >= 0) mix_modes[i].fn(msg, &args);
    return args;
  }

 private:
  int32_t saved_w_ = 0, saved_h_ = 0;
  uint8_t* saved_table_ = nullptr;
  std::vector<uint8_t> table_ = std::vector<uint8_t>(GFX_MUL_ROWS * 256);
};

// Bytes of a pixel, blue first.
inline uint32_t px(int r, int g, int b, int a = 0) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

}  // namespace mixer_test
