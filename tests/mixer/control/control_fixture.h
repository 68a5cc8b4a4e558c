#pragma once
// Shared by the live-control tests: a scratch folder with a data pack, clean
// interpreter (with the mixer's commands bound), input and configuration
// state, and one command run through the interpreter.
#include <string>

#include "core/base/text.h"
#include "core/config/confman.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/script/interp.h"
#include "core/script/records.h"
#include "gfx/picture.h"
#include "mixer/mixer.h"
#include "tests/core/script/script_fixture.h"
#include "tests/support/live_control.h"
#include "tests/support/log_capture.h"

class ControlTest : public PackScriptTest {
 protected:
  void SetUp() override {
    PackScriptTest::SetUp();
    clean();
    mixer_commands_bind();
  }
  void TearDown() override {
    clean();
    PackScriptTest::TearDown();
  }
  static void clean() {
    interp_reset();
    live_control_bind_commands();
    input_state_reset();
    confman_reset();
    ini_reset();
    gfx_frame_width = 640;
    gfx_frame_height = 480;
  }
  // Runs "cmd,args" as a due record.
  static void command(const char* cmd, const char* args) {
    std::string c = cmd, a = args;
    event_record r{};
    r.cmd = c.data();
    r.args = a.data();
    exec_record(&r);
  }
};
