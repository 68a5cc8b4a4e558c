#pragma once
// GUI state that the timeline shares with the timeline windows.
#include "gui/core/cells.h"                 // gui_redraw_frames
#include "gui/windows/timeline_windows.h"  // timeline_cursor, timeline_redraw
