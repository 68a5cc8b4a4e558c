#pragma once
// GUI state that the timeline shares with the timeline windows. Declared
// here until the GUI lands; the GUI then declares it in its own header,
// which this file includes instead, and removes the stand-ins from
// gui/standins.cpp.
#include <cstdint>

extern int32_t timeline_cursor;         // time under the window's cursor, ms: where entries are added
extern int32_t timeline_redraw;         // the timeline windows redraw while this counts down
#include "gui/core/cells.h"   // gui_redraw_frames: renders a changed cell keeps being drawn
