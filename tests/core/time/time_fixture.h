#pragma once
// Shared start for the generator and tempo tests: beat-locked generators at
// full master level, the tempo clock and the frame clock at their start,
// rand seeded with 1, no touchpad.
#include <gtest/gtest.h>

#include "core/base/crt.h"
#include "core/decks/input_state.h"
#include "core/input/touchpad.h"
#include "core/startup/clock.h"
#include "core/time/gen.h"
#include "core/time/tempo.h"
#include "mixer/state.h"

class TimeTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_all(); }
  void TearDown() override { reset_all(); }
  static void reset_all() {
    gen_module_reset();
    tempo_module_reset();
    clock_vars_reset();
    input_state_reset();
    touchpad_reset();
    mixer.generators_master_level = 127;
    crt_srand(1);
  }
};
