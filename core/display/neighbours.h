#pragma once
// Services of neighbouring modules that the display output and the splash
// call. Each is declared here until its own module lands; that module then
// declares it in its own header, which this file includes instead, and
// removes its stand-in from the standins.cpp of its folder.
#include <cstdint>

#include "core/input/gui_host.h"  // gui_dib, gui_present
#include "core/input/winmsg.h"    // displays_suspended, input_restore
#include "core/startup/neighbours.h"

#include "gui/setup/setup.h"  // gui_setup_active
