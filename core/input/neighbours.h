#pragma once
// Services of neighbouring modules that the window procedures, the key
// and pointer routing and the windowed GUI host call. Each is declared here
// until its own module lands; that module then declares it in its own
// header, which this file includes instead, and removes its stand-in from
// the standins.cpp of this folder.
#include <cstdint>

#include "core/script/triggers.h"
#include "gui/core/state.h"
#include "mixer/control/presets.h"

struct source_call;

// GUI: its state, layout shift and entry points come from the GUI core;
// the start and cover flags are still stood in.
extern uint8_t gui_initialised;  // the GUI core was started
// The GUI's full pages (menu, structure, about) cover the main preview.
extern uint8_t menu_open;
extern uint8_t structure_open;
extern uint8_t about_open;

// Mixer and live control.
#include "mixer/control/hotkeys.h"
// The MIDI hand-over (controller ring, pending note and Launchpad slots),
// the mapper's names and the open ports with the clock and Launchpad
// devices.
#include "mixer/control/midi_map.h"
#include "mixer/control/midi_ports.h"

// Media sources: the PC emulator's keyboard.
#include "sources/media/pcemu/pcemu.h"  // pcemu_key

// Display output and the splash.
#include "core/display/display.h"
#include "core/display/splash.h"
