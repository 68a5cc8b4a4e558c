#pragma once
// Services of neighbouring modules that the engine thread, the clocks and
// the control tick call. Each is declared here until its own module lands;
// that module then declares it in its own header, which this file includes
// instead, and removes its stand-in from the standins.cpp of its folder.
#include <cstdint>

#include "core/decks/source.h"
#include "core/input/gui_host.h"
#include "core/input/keys.h"
#include "core/input/midi_in.h"
#include "core/input/pointer.h"
#include "core/input/winmsg.h"
#include "core/osc/osc.h"
#include "core/script/interp.h"
#include "core/script/records.h"
#include "gfx/gl/glgpu.h"
#include "mixer/control/presets.h"
#include "mixer/control/shaders.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "core/script/triggers.h"
#include "core/time/music.h"
#include "core/time/timeline.h"

struct shell_msg;

// Graphics library: the TrueType engine.
void ft_init();

// Mixer and live control: the mixer block (fader levels, render
// bookkeeping), the decks' frame pairs and the tool slot's frame come from
// the mixer's headers.
void midi_mapper_init();
void mixer_gens_step();
void decks_animate(int32_t elapsed);
void mixer_fades_swap();
void mixer_frame(int32_t elapsed);
void midi_input();
void launchpad_leds_off();
void launchpad_draw_pages();

extern uint8_t launchpad_redraw_pending;
// The output shader picture (frame-sized, 32-bit; no pixels when absent or
// of the wrong size) and the output shift, set by the engine's initialisation.
struct picture;
extern picture output_shader;
extern int32_t output_shift_x;
extern int32_t output_shift_y;

// The deck requests of the hot keys and the GUI's two sides, one channel a
// side, served by the frame tick for the selected channel: kind 1 copy,
// 2 swap, 3 rotate (rotate_mode 1: the master deck too).
struct deck_request_entry {
  uint8_t kind;
  uint8_t with_fx;
  uint8_t rotate_mode;
  uint8_t from;
  uint8_t to;
};
constexpr int DECK_REQUEST_CHANNELS = 2;
struct deck_request_block {
  uint8_t channel;  // the selected request channel
  deck_request_entry req[DECK_REQUEST_CHANNELS];
};
extern deck_request_block deck_request;
extern uint8_t hotkeys_save_request;

// Display output and the splash.
#include "core/display/display.h"
#include "core/display/splash.h"

// GUI: its snapshot notices and the clipboard tool's paste.
#include "gui/windows/upbar.h"
extern int32_t gui_pfx_refresh;  // the post-effect window redraws when set
#include "gui/tools/tools.h"  // clipboard_paste_pending, clipboard_frame
