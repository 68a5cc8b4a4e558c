/*
 * Puts the shared GUI globals at fixed values before and after each test, so that no test sees
 * what another left in them. SetUp starts the GUI, registers the widget types and then calls
 * clean(); TearDown calls clean() before the base teardown. Derived fixtures call this SetUp first
 * and this TearDown last.
 */
#pragma once
// A 1024 x 768 GUI with the widget types registered and the main screen,
// composer and structure page at their start.
#include <string>
#include <vector>

#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/startup/engine.h"
#include "core/input/pointer.h"
#include "core/input/winmsg.h"
#include "gui/core/pointer.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/composer.h"
#include "gui/windows/main_screen.h"
#include "gui/windows/structure.h"
#include "mixer/control/hotkeys.h"
#include "tests/gui/core/gui_fixture.h"

constexpr int MS_W = 1024, MS_H = 768;

// Packs to 0x00RRGGBB: rgb_of(192, 0, 0) is 0xC00000.
inline uint32_t rgb_of(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

class MainScreenTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    start(MS_W, MS_H);
    gui_widgets_register();
    clean();
  }
  void TearDown() override {
    clean();
    GuiTest::TearDown();
  }
  void clean() {
    main_screen_reset();
    gui_composer_reset();
    structure_reset();
    hotkeys_state.gui_hidden = 0;
    gui_repaint_frames = 0;
    view_mode = 0;
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    pointer_region = 0;
    pointer_capture = -1;
    gui_shift = 0;
    deck_focus = 0;
  }
};
