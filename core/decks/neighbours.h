#pragma once
// Services of neighbouring modules that the registry and the slots call:
// their own headers, and the few declarations no header of theirs holds.
#include <cstdint>

#include "core/base/runstate.h"
#include "core/decks/source.h"
#include "gfx/imgcache.h"
#include "gfx/raster/line.h"   // gfx_static_init, gfx_static_free
#include "gfx/raster/pixel.h"  // gfx_clear_frame
#include "posteffects/posteffects.h"  // posteffects_handler
#include "sources/3d/sources.h"       // the 3D sources
#include "sources/media/aviplay/aviplay.h"  // src_aviplay
#include "sources/media/capture/capture.h"  // src_capture
#include "sources/media/geoplay/geoplay.h"  // src_geoplay
#include "sources/media/pcemu/msdos.h"  // src_ms_dos
#include "sources/media/spectrum/spectrum.h"  // src_spectrum
#include "sources/media/vectvid/vectvid.h"  // src_vectvid
#include "sources/picture/sources.h"  // the picture sources
#include "sources/production/sources.h"  // the production sources
#include "gui/tools/picture_tools.h"  // the GIF maker, browser, painter and colours tools
#include "gui/tools/tools.h"  // clipboard, generators, launchpad, shaders

// Post-effects module: the combo files read at start-up.
void combo_load_all();

// GUI: the registry row each GUI side shows (side_source, -1 none).
#include "gui/core/state.h"
